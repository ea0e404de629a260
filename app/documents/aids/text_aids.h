// The scans behind the text window's editing aids, over an editor's character stream: the tag around the
// caret, the end tag a typed ">" completes, the mnemonic word, the quotes to escape, the colour value at the
// caret and the style block; and over texts: the style block's parts, the linked style sheet's address and
// the entity of a typed letter. Nothing here edits; the window applies the results.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TQuillopaneView;

// What the tag scans may read of the text, counted in bytes of the rows they look at: a bracket farther
// away counts as not found, and the aid then does nothing (no tag, no selection, no end tag), so that a
// huge text without tags costs no walk over it and a far bracket never gives another answer. The tag read
// on every caret move reads less than the commands (Ctrl+T, the triple click, a typed ">").
inline constexpr int64_t kCaretTagScanBytes = int64_t(1) << 20;
inline constexpr int64_t kTagCommandScanBytes = int64_t(16) << 20;
// The characters after its "<" that the tag text of the caret may have.
inline constexpr int32_t kTagTextLimit = 500;

struct TTextRange {
    int32_t Start = 0;
    int32_t End = 0;
    int32_t Length() const { return End - Start; }
    bool operator==(const TTextRange&) const = default;
};

// The tag around the caret: from its "<" to its ">" inclusive, or up to the next "<" or the end when it has
// no ">". Empty (at the start of what was found) when the caret is in no tag or its ends lie beyond what
// the scan may read.
TTextRange TagBoundsAtCaret(TQuillopaneView& view);

// The tag around the caret as the tag inspector gets it: the start tag up to its ">", a comment as
// "<!-- -->", a processing instruction as "<?php ?>" or "<?xml ?>", an ASP block as "<% %>"; "" when
// the caret is in no tag, the tag is longer than kTagTextLimit or its "<" lies beyond what the scan may read.
std::string TagTextAtCaret(TQuillopaneView& view);

struct TTagCompletionSettings {
    // 0: the next tag or the one after it may close this one; 1: only the next; 2: always complete.
    int32_t Mode = 0;
    std::vector<std::string> SingleTags; // compared without regard to case
    bool AllowSingles = true;
};
// What typing ">" at the caret adds first: Text goes in at the caret; with CaretBefore (an end tag) the
// caret then goes back before it, so the ">" lands between the tags; otherwise (the "/" of an empty
// element) it stays behind. Empty Text: nothing, also when a tag that decides lies beyond what the scans
// may read.
struct TTagCompletion {
    std::string Text;
    bool CaretBefore = false;
};
TTagCompletion CompleteTagAtCaret(TQuillopaneView& view, const TTagCompletionSettings& settings);

// The word a mnemonic is looked up by: the word characters before the caret and those from it on, lower
// case, with their range. Empty Word when there is none.
struct TMnemonicWord {
    std::string Word;
    TTextRange Range;
};
TMnemonicWord MnemonicWordAtCaret(TQuillopaneView& view);

// Escaping quotes from position first down to last (first >= last, as for the characters first - 1 down to
// last - 1): the offsets of the double quotes a backslash goes before, the last first. A quote counts when
// it is the first character of the text or follows no backslash.
std::vector<int32_t> QuotesToEscape(TQuillopaneView& view, int32_t first, int32_t last);

// A colour value under or just before the caret: "#" and six hexadecimal digits found at most eight
// characters back. Empty at the caret when there is none.
TTextRange ColorValueAtCaret(TQuillopaneView& view);

// The style element around the caret, from its "<style" to the ">" after its "</style" (any letter case),
// or none. Each character is looked at once.
std::optional<TTextRange> StyleBlockAtCaret(TQuillopaneView& view);

// A style element split for the outside editor: Head is its start tag, Sheet what stands between "<!--"
// and "//-->" (each when present) and before its end tag.
struct TStyleBlockParts {
    std::string Head;
    std::string Sheet;
};
TStyleBlockParts SplitStyleBlock(std::string_view block);
// The element again around an edited sheet.
std::string JoinStyleBlock(std::string_view head, std::string_view sheet);

// The address of the first "<link" element in an LF text that names a "stylesheet", as its href gives it
// (in double or single quotes or bare); "" when there is none or it has no href.
std::string LinkedStyleSheetHref(std::string_view text);

// What a typed character becomes with entity replacement on: its entity name, or with numeric its
// "&#xHH;" reference, when it is one of letters (UTF-8 texts) whose entity names has; "" otherwise.
std::string EntityForCharacter(char32_t code, bool numeric, const std::vector<std::string>& letters,
                               const std::vector<std::string>& names);
