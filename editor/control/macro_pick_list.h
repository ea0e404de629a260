// The pick list of code templates: owner-drawn rows of description and bold name, with incremental search.
#pragma once
#include "editor/core/lang/macro_keywords.h"
#include <QListWidget>
#include <QPointer>
#include <functional>

class TMacroPickListWidget : public QListWidget {
public:
    // A child of the editor widget, hidden until OpenAt.
    TMacroPickListWidget(TMacroKeywords& owner, QWidget* editor);

    // Fills one row per entry, sizes the list, places it on the line below caretRect (editor coordinates),
    // or above it when it does not fit below, selects row `selected` and takes the focus.
    void OpenAt(const QRect& caretRect, int selected);
    int DescriptionColumn() const { return descriptionColumn_; }
    int RowHeight() const { return rowHeight_; }
    // Cuts the list off from its owner and editor, which are going away.
    void Detach();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Choose();
    void Close();

    TMacroKeywords* owner_;
    QPointer<QWidget> editor_;
    int descriptionColumn_ = 0;
    int rowHeight_ = 0;
    bool closing_ = false;
};

// What an editor hands to its template list: the widget at the editor's caret.
class TMacroPickListAdapter : public TMacroPickList {
public:
    // caretRect gives the caret's line in editor coordinates.
    TMacroPickListAdapter(TMacroKeywords& owner, QWidget* editor, std::function<QRect()> caretRect);
    ~TMacroPickListAdapter() override;
    TMacroPickListAdapter(const TMacroPickListAdapter&) = delete;
    TMacroPickListAdapter& operator=(const TMacroPickListAdapter&) = delete;

    void Open(int selected) override;
    TMacroPickListWidget* Widget() const { return widget_; }

private:
    QPointer<TMacroPickListWidget> widget_;
    std::function<QRect()> caretRect_;
};
