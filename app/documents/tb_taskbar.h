// The document task bar: one checkable button per document window, the active document's pressed, a
// click on the pressed one minimising its window, a right click opening the document popup menu.
#pragma once
#include "app/documents/mdi_child_form.h"
#include <QAction>
#include <QPointer>
#include <QToolBar>
#include <functional>

class QActionGroup;
class QMdiArea;
class QMenu;
class QToolButton;
class TImageList;
class TTBTaskbar;
class TTaskFlow;

class TTBTaskItem : public QAction {
    Q_OBJECT
public:
    explicit TTBTaskItem(TMDIChildForm* window) : QAction(window), TaskForm(window) {}
    TMDIChildForm* TaskForm;
    TTBTaskbar* Taskbar = nullptr;
    // The window's own activation handler, run when this button brings the window forward.
    TMDIChildForm::TActivateHandler TaskActivate;
};

class TTBTaskbar : public QToolBar {
    Q_OBJECT
public:
    // area: the MDI area whose windows get buttons.
    explicit TTBTaskbar(QMdiArea* area, QWidget* parent = nullptr);

    bool UseSeparators = true;
    QMenu* TaskPopup = nullptr;
    std::function<void()> OnTaskAfterCreate;
    std::function<void()> OnTaskAfterDestroy;

    bool HideOnEmpty() const { return hideOnEmpty_; }
    void SetHideOnEmpty(bool value);
    bool Showed() const { return showed_; }
    void SetShowed(bool value);
    // The file-type icons the image indexes of AddTask pick from (not owned).
    void SetImages(const TImageList* images) { images_ = images; }
    // On: the buttons wrap onto further rows; off: those that do not fit go behind the chevron.
    void SetMultiLine(bool on);
    bool MultiLine() const { return flow_ != nullptr; }
    // The button that shows a task item, in either layout.
    QToolButton* TaskButton(const TTBTaskItem* item) const;

    // Text documents pass image index 1, image documents 2.
    void AddTask(TMDIChildForm* window, int imageIndex);
    void UpdateTaskCaptions();
    // The popup menu's commands, on the current window.
    void RestoreWindow();
    void MinimizeWindow();
    void MaximizeWindow();
    void CloseWindow();

    TMDIChildForm* CurrentWindow() const { return currentWindow_; }
    TTBTaskItem* CurrentButton() const { return currentButton_; }
    QList<TTBTaskItem*> TaskItems() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // What holds the task items and separators: the bar itself, or its wrapping row in multi-line mode.
    QWidget* Container() const;
    TTBTaskItem* ItemAt(const QPoint& point) const;
    void WindowActivated(TMDIChildForm* sender);
    void TaskClick(TTBTaskItem* item);
    void TaskDestroyed();
    TMDIChildForm* AreaWindow(TMDIChildForm* window) const;
    void BringToFront(TMDIChildForm* window);

    QMdiArea* area_;
    QActionGroup* group_;
    const TImageList* images_ = nullptr;
    bool hideOnEmpty_ = true;
    bool showed_ = false;
    TTaskFlow* flow_ = nullptr;
    QAction* flowAction_ = nullptr;
    QPointer<TMDIChildForm> currentWindow_;
    QPointer<TTBTaskItem> currentButton_;
};
