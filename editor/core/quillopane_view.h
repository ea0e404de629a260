// What the non-visual editor core asks of an editor that shows a text store.
// The editor control implements it; TPlainStoreView is the window-less one of tools and tests.
#pragma once
#include <cstdint>
#include <string>

class TTextStore;
class TQP_BreakpointData;
struct TQP_Mark;

class TQuillopaneView {
public:
    virtual ~TQuillopaneView() = default;

    virtual TTextStore& Store() = 0;
    // Character offset of the caret.
    virtual int32_t CaretPosition() = 0;
    // The editor's line-from-character query: the 0-based row that holds position.
    virtual int32_t LineFromChar(int32_t position);
    // The editor's line-to-offset query: where row line starts (-1 when there is no such row).
    virtual int32_t LineIndex(int32_t line);
    virtual void Repaint() {}

    // Word rules of the editor, which whole-word search and templates share.
    virtual bool CharIsInWord(char c);
    virtual bool CharStartsWord(char c);

    // Events of the store's lists, delivered to the editor that attached the store last.
    virtual void CustomBookmarkFreed(const std::string& /*name*/) {}
    virtual void MarkFreed(TQP_Mark& /*mark*/) {}
    virtual void MarkChanged(TQP_Mark& /*mark*/) {}
    virtual void BreakpointFreed(TQP_BreakpointData& /*breakpoint*/) {}
    virtual void BreakpointStateChanged(TQP_BreakpointData& /*breakpoint*/) {}
};
