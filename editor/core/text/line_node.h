// Rows of the text store, the helpers that build and free them, and the store form of text.
#pragma once
#include "editor/core/base/state_set.h"
#include "editor/core/text/row_pool.h"
#include "platform/line_breaks.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

constexpr int32_t kMaxRowLength = 2047;

// Row flags.
constexpr uint16_t lfRepaint = 1;       // row needs repainting
constexpr uint16_t lfChanged = 2;       // text or token bytes changed; a highlighting pass may start here
constexpr uint16_t lfHasTab = 4;        // row holds a TAB or a multi-byte character: not one column per byte
// The scheme was in a bound state at the row's end when its token bytes were made: rows of other states
// may give the same bytes (a comment inside a template's "${...}" and outside it), so equal bytes alone
// do not say that a pass met its old states again.
constexpr uint16_t lfEndsBound = 8;
constexpr uint16_t lfResumeHighlight = 16;
// The row's last token runs on into the next row: where that token ends the row's bytes do not say, so
// equal bytes here say nothing of the rows after it.
constexpr uint16_t lfEndsInToken = 32;
// Bits 6-8: the form a row's line end was read with (a TLineBreak) where it is not the text's own form (its
// first line break); 0 for the own form and for every line end made here, which a save writes in that form.
constexpr uint16_t lfEndForm = 0x1C0;
constexpr int kEndFormShift = 6;
// Row marks: bits 0-9 numbered bookmarks, bit 12 continuation of the row before.
constexpr uint16_t lmContinuation = 4096;
constexpr uint16_t lmBookmarks = 0x03FF;

struct TLineNode;

// A row's link to a neighbour: reads and is set as a pointer, and holds the pool's reference to the block,
// half a pointer where the pool gives compact ones.
class TRowLink {
public:
    TRowLink() = default;
    TRowLink& operator=(TLineNode* row)
    {
        ref_ = rowpool::RefOf(row);
        return *this;
    }
    operator TLineNode*() const { return static_cast<TLineNode*>(rowpool::BlockOf(ref_)); }
    TLineNode* operator->() const { return *this; }

private:
    rowpool::TBlockRef ref_{};
};

// A row and its text share one block of the row pool, and its token bytes take one more once it is
// highlighted; a row's text never changes (an edit puts new rows in place of old ones). The text follows
// the node, so that a text of millions of short rows pays no pointer for it: the node takes 24 bytes (32
// where links are pointers); the flags use bits 0-8 only, so 16 bits hold them.
struct TLineNode {
    // Reads as the pointer to the row's text (Length characters and a NUL), which starts where the node ends.
    struct TInlineText {
        operator char*() const
        {
            return const_cast<char*>(reinterpret_cast<const char*>(this) - offsetof(TLineNode, Text) +
                                     sizeof(TLineNode));
        }
    };
    uint8_t* Tokens = nullptr; // one token value per character once highlighted (SetLineNodeTokens)
    TRowLink Next;
    TRowLink Prev;
    int32_t Length = 0;       // characters, the final CR included when there is one
    uint16_t Flags = 0;
    uint16_t Marks = 0;
    [[no_unique_address]] TInlineText Text;

    bool EndsInCR() const { return Length > 0 && Text[Length - 1] == '\r'; }
    // The form its line end was read with, None for the text's own form.
    TLineBreak EndForm() const { return TLineBreak((Flags & lfEndForm) >> kEndFormShift); }
    void SetEndForm(TLineBreak form) { Flags = uint16_t((Flags & ~lfEndForm) | (uint16_t(form) << kEndFormShift)); }
    std::string_view View() const { return std::string_view(Text, size_t(Length)); }
};
static_assert(sizeof(TLineNode) == (sizeof(rowpool::TBlockRef) == 4 ? 24 : 32));

// Whether a row of this text needs its columns laid out (a TAB or a byte of a multi-byte character).
bool RowNeedsLayout(const char* text, int32_t length);
// A new unlinked row holding text (with its NUL), marked changed and to be repainted, and TAB when
// RowNeedsLayout. std::length_error beyond kMaxRowLength characters.
TLineNode* NewLineNode(const char* text, int32_t length);
// Gives the row Length token bytes copied from tokens (its block is kept when it has one).
void SetLineNodeTokens(TLineNode* node, const uint8_t* tokens);
// A block for the token bytes of a row of length characters, the size SetLineNodeTokens gives: written in
// place, then handed to a row that has none with AdoptLineNodeTokens, or freed with FreeTokenBytes.
uint8_t* NewTokenBytes(int32_t length);
void AdoptLineNodeTokens(TLineNode* node, uint8_t* tokens);
void FreeTokenBytes(uint8_t* tokens) noexcept;
// Drops the row's token bytes: it reads as never highlighted.
void ClearLineNodeTokens(TLineNode* node);
void FreeLineNode(TLineNode* node);
// Frees node and every node after it.
void FreeLineNodes(TLineNode* node);
// Offset of the row's start: the sum of the lengths of the rows before it (0 for nil).
int32_t LineNodeOffset(const TLineNode* node);

// A chain of rows made from store-form text.
struct TRowChain {
    TLineNode* First = nullptr;
    TLineNode* Last = nullptr;
    int32_t Count = 0;
    int32_t MaxLength = 0;
    // Links the unlinked row at the end, counted.
    void Add(TLineNode* node);
    // Links the rows of another chain at the end; it is then empty.
    void Append(TRowChain&& more);
};

// Builds a row chain from store-form text that arrives in pieces; a row may span pieces.
class TRowBuilder {
public:
    TRowBuilder() = default;
    ~TRowBuilder();
    TRowBuilder(const TRowBuilder&) = delete;
    TRowBuilder& operator=(const TRowBuilder&) = delete;
    void Append(const char* text, int32_t length, bool final);
    // The chain built so far, handed over to the caller.
    TRowChain Finish();

private:
    void AddRow(const char* text, int32_t n);
    int32_t Cut(const char* text, int32_t length, bool final);
    TRowChain chain_;
    bool continuation_ = false;
    std::string pending_;
};

// Cuts store-form text into rows: a row ends after a CR or at kMaxRowLength characters; a row cut
// without CR is continued by the next, which carries lmContinuation. A cut never splits a UTF-8
// sequence: it moves back before the sequence's lead byte. Empty text gives an empty chain.
TRowChain BuildRows(const char* text, int32_t length);
// Where the row that starts at text ends (exclusive), by the rules of BuildRows.
int32_t RowCutLength(const char* text, int32_t length);
// Rows of raw text in any line-end form, passed through NormalizeTextForStore piece by piece.
TRowChain BuildRowsFromRawText(std::string_view raw);

// Copies n (>= 1) characters into store form and returns the output length; out needs n + 1 bytes
// and gets a NUL after the text. CR LF, LF CR and a lone LF become CR; TAB and 32..255 are copied;
// other control characters become "."; a final LF becomes CR.
int32_t NormalizeTextForStore(char* out, const char* in, int32_t n);
// The same for a whole string (empty in, empty out).
std::string NormalizeTextForStore(std::string_view in);

// Small helpers of the editor family.
inline std::pair<int32_t, int32_t> NormalizeRange(std::pair<int32_t, int32_t> r)
{
    return r.first <= r.second ? r : std::pair<int32_t, int32_t>(r.second, r.first);
}
inline int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t MaxInteger(int32_t a, int32_t b) { return a > b ? a : b; }
void SortIntegers(int32_t* values, int32_t low, int32_t high);
void StrToBuffer(char* buffer, std::string_view text);
TStateSet CharsToSet(std::string_view text);
std::string ReverseString(std::string_view text);
