// What the non-visual editor core asks of an editor that shows a text store.
// The editor control implements it; TPlainStoreView is the window-less one of tools and tests.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TTextStore;
class TQP_BreakpointData;
struct TQP_Mark;
class TCustomEdStream;
class TQuillopaneView;
class TQP_Settings;

// Run-time fonts of the style entries of one settings object. The painting side makes them (an editor's
// CreateStyleFonts); the settings hold them while they have users.
class TStyleFonts {
public:
    virtual ~TStyleFonts() = default;
    virtual void Rebuild(const TQP_Settings& settings) = 0;
};

// A component that holds editors (a scheme): it hears through Notification when one of them goes away.
class TEditorUser {
public:
    virtual void Notification(TQuillopaneView* editor) = 0;

protected:
    ~TEditorUser() = default;
};

class TQuillopaneView {
public:
    TQuillopaneView() = default;
    TQuillopaneView(const TQuillopaneView&) = delete;
    TQuillopaneView& operator=(const TQuillopaneView&) = delete;
    // Sends the removal notice to every user registered through FreeNotification.
    virtual ~TQuillopaneView();

    // The store the editor shows. A view is a handle on a shared document, so a const view still gives
    // the store to edit.
    virtual TTextStore& Store() const = 0;
    // Character offset of the caret.
    virtual int32_t CaretPosition() const = 0;
    // The editor's line-from-character query: the 0-based row that holds position.
    virtual int32_t LineFromChar(int32_t position) const;
    // The editor's line-to-offset query: where row line starts (-1 when there is no such row).
    virtual int32_t LineIndex(int32_t line) const;
    virtual void Repaint() {}

    // Word rules of the editor, which whole-word search and templates share.
    virtual bool CharIsInWord(char c) const;
    virtual bool CharStartsWord(char c) const;

    // The selection as character offsets (either order). The default is an empty selection at the caret.
    virtual int32_t SelectionStart() const { return CaretPosition(); }
    virtual int32_t SelectionEnd() const { return CaretPosition(); }
    // Selects start..end with the caret at end; the default cannot move the caret and does nothing.
    virtual void SetSelection(int32_t /*start*/, int32_t /*end*/) {}
    // Replaces the selection by store-form text as one step of undo group `group` and puts the caret
    // behind it. The default edits the store directly.
    virtual void ReplaceSelection(std::string_view text, int32_t group);
    // The 0-based display column of a character offset, TABs spread to their stops. The default lays the
    // row out with the default tab stops; an editor with settings lays it out with theirs.
    virtual int32_t DisplayColumn(int32_t position) const;

    // Hooks of code templates and auto-replace: the text may be changed, the replacement refused.
    virtual void TemplateEvent(const std::string& /*name*/, std::string& /*text*/) {}
    virtual void AutoReplaceEvent(TCustomEdStream& /*stream*/, bool& /*allowed*/, std::string& /*text*/,
                                  const std::string& /*name*/) {}

    // The store's text changed: deleted characters at position gave way to inserted ones (a whole new text
    // is 0, the old length, the new length). Every view of the store hears of every edit, so editors that
    // share a document keep their carets and selections on the text they stood on.
    virtual void StoreEdited(int32_t /*position*/, int32_t /*deleted*/, int32_t /*inserted*/) {}
    // Rows of a text still being read came behind its end (at position, inserted characters): nothing of
    // what stood before moved.
    virtual void StoreAppended(int32_t /*position*/, int32_t /*inserted*/) {}

    // Events of the store's lists, delivered to the editor that attached the store last.
    virtual void CustomBookmarkFreed(const std::string& /*name*/) {}
    virtual void MarkFreed(TQP_Mark& /*mark*/) {}
    virtual void MarkChanged(TQP_Mark& /*mark*/) {}
    virtual void BreakpointFreed(TQP_BreakpointData& /*breakpoint*/) {}
    virtual void BreakpointStateChanged(TQP_BreakpointData& /*breakpoint*/) {}

    // Schemes that hold this editor: each is told (Notification) when the editor goes away. A scheme that
    // goes first unregisters itself and calls SchemeFreed.
    void FreeNotification(TEditorUser* scheme);
    void RemoveFreeNotification(TEditorUser* scheme);
    virtual void SchemeFreed(TEditorUser* /*scheme*/) {}
    // Apply the active scheme again (the editor assigns its active slot to itself).
    virtual void ReapplyScheme() {}
    // The style fonts of settings this editor paints with; a view without a window makes none.
    virtual std::unique_ptr<TStyleFonts> CreateStyleFonts() { return nullptr; }
    // Wrap and repaint again, after the shared wrap column changed.
    virtual void Relayout() { Repaint(); }
    // The rows before offset end must hold their final token bytes (a view whose passes run in slices
    // finishes them).
    virtual void TokensNeeded(int32_t /*end*/) {}

private:
    std::vector<TEditorUser*> freeNotifies_;
};
