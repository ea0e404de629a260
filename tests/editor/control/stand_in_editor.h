// A small editor widget for the tests: one text store, a caret and a selection, keys fed to the settings'
// templates, auto-replace and key bindings the way the editor does, text drawn in a fixed cell grid.
#pragma once
#include "editor/control/macro_pick_list.h"
#include "editor/core/lang/keyboard_action_contoller.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/text_store.h"
#include "platform/codepage.h"
#include "platform/gui/key_event_map.h"
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <vector>

// Joins a text store, the settings and a caret in one widget, so that templates, auto-replace and
// key bindings can be driven by real Qt key events. A key is offered to the template hot key
// first, then to auto-replace, then to the key controller, and only what none of them takes is
// inserted as text. The constructor registers the widget with the store and the settings' helpers,
// and the destructor takes it out again while those members still exist.
class StandInEditor : public QWidget, public TQuillopaneView, public TMacroPickListHost {
public:
    static constexpr int kCellWidth = 8;
    static constexpr int kLineHeight = 16;

    StandInEditor()
    {
        setFocusPolicy(Qt::StrongFocus);
        store_.AttachView(this);
        settings_.Templates().SetEditor(this);
        settings_.AutoReplace().SetEditor(this);
        // Recognised commands are only recorded, not carried out, so a test reads from Actions
        // which bindings fired and in what order.
        settings_.KeyController().OnCommandRecognised = [this](TKeyboardActionContoller&, TKeyCommand& c) {
            Actions.push_back(c.Action);
        };
    }
    ~StandInEditor() override
    {
        settings_.Templates().DetachEditor(this);
        settings_.AutoReplace().DetachEditor(this);
        store_.DetachView(this);
    }

    TQP_Settings& Settings_() { return settings_; }
    std::vector<int32_t> Actions;

    TTextStore& Store() const override { return store_; }
    int32_t CaretPosition() const override { return caret_; }
    int32_t SelectionStart() const override { return anchor_; }
    int32_t SelectionEnd() const override { return caret_; }
    // The end becomes the caret and the order is kept, so a start greater than the end is a
    // backward selection.
    void SetSelection(int32_t start, int32_t end) override
    {
        anchor_ = start;
        caret_ = end;
    }
    int32_t DisplayColumn(int32_t position) const override { return settings_.DisplayColumn(store_, position); }
    std::unique_ptr<TMacroPickList> CreateMacroPickList(TMacroKeywords& owner) override
    {
        // The callback works out the rectangle when it is called, so it follows the caret. It
        // captures this widget, which must therefore outlive any use of it.
        return std::make_unique<TMacroPickListAdapter>(owner, this, [this] { return CaretRect(); });
    }

    QRect CaretRect()
    {
        // A caret in display column 3 of row 2 gives x = 24 and y = 32.
        const int32_t row = LineFromChar(caret_);
        return QRect(DisplayColumn(caret_) * kCellWidth, row * kLineHeight, 2, kLineHeight);
    }
    // The text with "^" at the caret, or the selection between "[" and "]".
    std::string TextWithCaret()
    {
        std::string t = store_.GetText();
        const int32_t a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
        if (a == b)
            return t.insert(size_t(a), "^");
        // The closing bracket goes in first, because inserting at the lower offset would shift the
        // higher one: "abcd" with 1 to 3 selected becomes "abc]d", then "a[bc]d".
        t.insert(size_t(b), "]");
        return t.insert(size_t(a), "[");
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        uint16_t key;
        TShiftState shift;
        KeyEventToVirtualKey(*event, key, shift);
        bool consumed = false;
        // A template hot key ends the handling here, whatever the template code reports in
        // consumed.
        if (settings_.Templates().IsHotKey(key, shift)) {
            settings_.Templates().HandleKey(*this, key, consumed, shift);
            return;
        }
        if (settings_.AutoReplace().IsActivationKey(key, shift))
            settings_.AutoReplace().HandleKey(*this, key, consumed, shift);
        if (consumed)
            return;
        bool handled = false;
        settings_.KeyController().ProcessKey(key, shift, handled);
        if (handled)
            return;
        const std::string text = QStringToBytes(event->text());
        // The cast keeps bytes from 128 up, which start non-ASCII characters, from counting as
        // negative where char is signed. Control characters such as Tab or Backspace insert
        // nothing; only a carriage return gets through.
        if (!text.empty() && (static_cast<unsigned char>(text[0]) >= 32 || text[0] == '\r'))
            ReplaceSelection(text, 14);
    }

private:
    mutable TTextStore store_; // the document; a const view still hands it out to edit
    TQP_Settings settings_;
    int32_t caret_ = 0;
    int32_t anchor_ = 0;
};
