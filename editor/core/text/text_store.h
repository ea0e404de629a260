// The document behind one or more editors: the row chain, counts, undo stack, bookmarks and markers.
#pragma once
#include "editor/core/base/owning_list.h"
#include "editor/core/text/line_node.h"
#include "editor/core/text/row_index.h"
#include "platform/codepage.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TUndoStack;
class TObjectList;
class TQP_Breakpoints;
class TQP_CodeBreak;
class TQuillopaneView;

enum TSelLineStyle : uint8_t { lsCRLF = 0, lsLF = 1 };

struct TCustBookmark {
    std::string Name;
    int32_t Position = 0;
    TCustBookmark* Next = nullptr;
    TCustBookmark* Prev = nullptr;
};

// Named bookmarks: a chain in position order and a name list sorted without regard to ASCII case.
class TCustomBookmarks {
public:
    TCustomBookmarks() = default;
    TCustomBookmarks(const TCustomBookmarks&) = delete;
    TCustomBookmarks& operator=(const TCustomBookmarks&) = delete;

    std::function<void(TCustomBookmarks& sender, const std::string& name)> OnCustomBookmarkFree;

    void Clear();
    void TextInserted(int32_t count, int32_t position);
    void TextDeleted(int32_t count, int32_t position);

    // Adds a bookmark, or moves the one of that name.
    void Add(const std::string& name, int32_t position);
    // Position of the named bookmark, or -1.
    int32_t Find(const std::string& name) const;
    int Count() const { return int(names_.size()); }
    const TCustBookmark* First() const { return chain_.First(); }

private:
    struct NameEntry {
        std::string Name;
        TCustBookmark* Mark;
    };
    size_t LowerBound(const std::string& name) const;
    int IndexOfName(const std::string& name) const;
    // The bookmark that a mark at position goes before (nil: the end).
    TCustBookmark* PlaceFor(int32_t position) const;

    TOwningList<TCustBookmark> chain_;
    std::vector<NameEntry> names_;
};

class TTextStore {
public:
    TTextStore();
    ~TTextStore();
    TTextStore(const TTextStore&) = delete;
    TTextStore& operator=(const TTextStore&) = delete;

    TLineNode* FirstLine() const { return firstLine_; }
    // The row the last position look-up found (nil after the text was replaced).
    TLineNode* CurrentLine() const { return currentLine_; }
    int32_t LineCount() const { return lineCount_; }
    int32_t TextLength() const { return textLength_; }
    // Rows that end in CR.
    int32_t LineEndCount() const { return index_.LineEndCount(); }
    int32_t MaxLineLength() const { return maxLineLength_; }
    TUndoStack& UndoStack() { return *undoStack_; }
    TObjectList* MarkList() { return markList_.get(); }
    TCustomBookmarks& Bookmarks() { return bookmarks_; }
    TSelLineStyle SelLineStyle() const { return selLineStyle_; }
    TQP_Breakpoints& Breakpoints() { return *breakpoints_; }
    TQP_CodeBreak& CodeBreak() { return *codeBreak_; }
    // The code page of the text's bytes, decided when it is loaded; whatever enters the text is written in it.
    TCodePage CodePage() const { return codePage_; }
    void SetCodePage(TCodePage page) { codePage_ = page; }
    // Where the text proper starts: after the byte order mark that begins a UTF-8 text, which stays first
    // (the caret never stands before it), else 0.
    int32_t TextStart() const;

    // The rows are the store's own: they change only through the editing primitives below, which keep the
    // counts and the row index. The longest length can be set back (after a relayout).
    void SetMaxLineLength(int32_t n) { maxLineLength_ = n; }
    // The length of the longest row, counted again.
    void RecountMaxLineLength();
    // A new cut of the same text: chain's rows take the place of rows first..last (first starting at
    // offset firstStart, row number firstIndex). The first new row keeps the old rows' bookmarks and the
    // continuation mark of first; the text, bookmarks, marks and markers stay where they are.
    void RelayoutRows(TLineNode* first, TLineNode* last, int32_t firstStart, int32_t firstIndex, TRowChain chain);
    void SetUndoStack(std::shared_ptr<TUndoStack> stack);
    std::shared_ptr<TUndoStack> SharedUndoStack() const { return undoStack_; }
    void SetMarkList(std::unique_ptr<TObjectList> list);
    // Creates the mark list when there is none, with its callbacks pointed at the event view.
    TObjectList& EnsureMarkList();
    void SetSelLineStyle(TSelLineStyle s) { selLineStyle_ = s; }
    // Numbered bookmark columns (1-based, 0 = not set); EQuillopane "Bookmark index range error" beyond 9.
    void SetBookmarkColumn(int n, uint16_t column);
    uint16_t GetBookmarkColumn(int n) const;
    // The row that carries numbered bookmark n's bit (Row nil when none does), found in O(log n): the store
    // follows the carrier's start through every edit.
    TRowPosition BookmarkRow(int n) const;
    // Puts bit n on the row (which starts at rowStart), or takes every bookmark bit off it.
    void SetBookmarkBit(int n, TLineNode& row, int32_t rowStart);
    void ClearBookmarkBits(TLineNode& row);

    // Passes an insertion (delta > 0) or deletion (delta < 0) to the breakpoints, then the code-break marker.
    // For a deletion the rows must still hold the deleted text, so whole deleted lines can be recognised.
    void TextChanged(int32_t position, int32_t delta);

    // Editors showing this store. Events of the bookmark and marker lists go to the last one attached;
    // when it detaches they go back to the one before, or nowhere.
    void AttachView(TQuillopaneView* view);
    void DetachView(TQuillopaneView* view);
    TQuillopaneView* EventView() const { return views_.empty() ? nullptr : views_.back(); }

    // Position look-ups through the row index in O(log n); the row found becomes the current row, and a
    // look-up at the current row or the one after it costs no search.
    TRowPosition RowAt(int32_t position) const;   // the row holding position (the last row at the text end)
    TRowPosition RowByIndex(int32_t index) const; // Row nil when index is out of range
    int32_t RowFromChar(int32_t position) const { return RowAt(position).RowIndex; }
    int32_t RowStart(int32_t index) const;        // -1 when out of range
    // Logical lines (rows joined by continuation) by the same index: the 0-based line of a row, and the
    // first row of a 0-based line (the last row past the last line).
    int32_t LineOfRow(int32_t index) const { return index_.LineOfRow(index); }
    TRowPosition FirstRowOfLine(int32_t line) const { return index_.FirstRowOfLine(line); }
    // UTF-16 units (as scripts count them) before a position, and the position of a count, by the same index.
    int32_t UnitsBefore(int32_t position) const { return index_.UnitsBefore(position); }
    int32_t PositionOfUnits(int32_t units) const { return index_.PositionOfUnits(units); }
    // The index itself, for checks.
    const TRowIndex& RowIndex() const { return index_; }

    // Editing primitives: text in store form inserted at position, or count characters deleted there.
    // Rows are rebuilt with BuildRows around the change, the index follows in O(log n) plus the rows
    // rebuilt; bookmarks, range marks and line markers follow. Every line end outside the change keeps the
    // form it was read with; the line ends of inserted text take ends (one TLineBreak a CR, as LineEndForms
    // gives them; the text's own form for those it does not name).
    void InsertText(int32_t position, std::string_view text, std::string_view ends = {});
    void DeleteText(int32_t position, int32_t count);
    // The forms the line ends of count characters at position were read with, one byte (a TLineBreak) for
    // each CR there up to the last one not in the text's own form; empty when all are in it.
    std::string LineEndForms(int32_t position, int32_t count) const;
    // Rows of a text still being read, linked behind the last row; views hear of them through StoreAppended.
    void AppendRows(TRowChain chain);
    // Replaces the whole text (store form) and clears every bookmark and mark, as loading does.
    void SetText(std::string_view text);
    // The same for rows built elsewhere (a loader's chain of `length` characters), taken over by the store;
    // tick is told now and then while a large text is indexed.
    void SetRows(TRowChain chain, int32_t length, const std::function<void()>& tick = {})
    {
        ReplaceAll(chain, length, tick);
    }
    // The same for raw text in any line-end form, normalised on the way in.
    void LoadRawText(std::string_view raw);
    std::string GetText() const;
    std::string GetText(int32_t position, int32_t count) const;

private:
    void ShiftNumberedBookmarks(uint16_t marks, TLineNode* target);
    // The edit behind a rebuild of rows: count characters deleted and inserted characters at position.
    struct TEditShift {
        int32_t Position = 0;
        int32_t Deleted = 0;
        int32_t Inserted = 0;
        int32_t Map(int32_t offset) const
        {
            if (offset < Position)
                return offset;
            return offset < Position + Deleted ? Position : offset - Deleted + Inserted;
        }
    };
    void ReplaceRows(TLineNode* first, TLineNode* last, int32_t firstStart, int32_t firstIndex,
                     std::string_view text, uint16_t firstMarks, const TEditShift& shift, std::string_view ends = {});
    void ReplaceRowsWith(TLineNode* first, TLineNode* last, int32_t firstStart, int32_t firstIndex,
                         TRowChain chain, int32_t chainLength, uint16_t firstMarks, const TEditShift& shift,
                         std::string_view ends = {});
    void ReplaceAll(TRowChain chain, int32_t chainLength, const std::function<void()>& tick = {});
    void PointListsAt(TQuillopaneView* view);
    void NotifyViews(int32_t position, int32_t deleted, int32_t inserted);

    // The current row: the cache of position look-ups.
    void SetCurrent(const TRowPosition& at) const;

    TLineNode* firstLine_ = nullptr;
    mutable TLineNode* currentLine_ = nullptr;
    mutable int32_t currentStart_ = 0; // offset and index of currentLine_, valid while it is set
    mutable int32_t currentIndex_ = 0;
    TRowIndex index_;
    int32_t lineCount_ = 0;
    int32_t textLength_ = 0;
    int32_t maxLineLength_ = 1;
    std::shared_ptr<TUndoStack> undoStack_;
    std::unique_ptr<TObjectList> markList_;
    uint16_t bookmarkColumns_[10] = {};
    int32_t bookmarkRowStarts_[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}; // of the carriers, -1 = none
    TCustomBookmarks bookmarks_;
    TSelLineStyle selLineStyle_ = lsCRLF;
    TCodePage codePage_ = TCodePage::Utf8;
    std::unique_ptr<TQP_Breakpoints> breakpoints_;
    std::unique_ptr<TQP_CodeBreak> codeBreak_;
    std::vector<TQuillopaneView*> views_;
};
