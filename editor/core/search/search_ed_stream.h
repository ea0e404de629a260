// The editor's plain-text search: bad-character skip tables, forward or backward, with or without case.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class TEdStream;
class TQuillopaneView;

// Kept by the caller between searches so the tables are rebuilt only when the pattern changes.
// Entries are bytes: for patterns longer than 255 characters they saturate at 255, a shorter
// but still safe shift.
struct TSkipTable {
    std::string Pattern;      // as last prepared
    std::string UpperPattern; // its ASCII upper-case form
    uint8_t Forward[256] = {};  // n - 1 - last index of the character in the pattern (n when absent)
    uint8_t Backward[256] = {}; // first index of the character in the pattern (n when absent)
    uint8_t UpperForward[256] = {};
    uint8_t UpperBackward[256] = {};
};

// Finds pattern in the editor's text. limit is the last position a match may cover.
// Forward: the first match starting at or after start. Backward: the nearest match whose last
// character lies at or before start. Whole-word mode skips matches with a word character (in-word
// or word-start by the editor's rules) just before or just after them; the character after a match
// that reaches limit is not looked at. Returns the match position, or limit + 1 when there is none;
// matchEnd, when given, receives the match's end. In a UTF-8 text a byte that is no part of a valid
// sequence matches the Windows-1252 character it is shown as, so a match may cover fewer bytes than the
// pattern holds. The stream is set to start; the text is then read from its rows directly.
int32_t SearchEdStream(TQuillopaneView* editor, TEdStream& stream, int32_t limit, TSkipTable& skipTable,
                       bool wholeWord, bool caseSensitive, bool backward, int32_t start,
                       std::string_view pattern, int32_t* matchEnd = nullptr);
