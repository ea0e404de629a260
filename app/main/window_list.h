// The Window menu's list of the open documents, as an MDI frame shows it: "&1 caption" in creation order,
// the active one checked; choosing one brings that document forward.
#pragma once
#include <QPointer>
#include <vector>

class QAction;
class QMdiArea;
class QMenu;

class TWindowList {
public:
    // Replaces the items it added to menu before by the present documents, at the menu's end.
    void Refresh(QMenu& menu, QMdiArea& area);

private:
    std::vector<QPointer<QAction>> items_;
};
