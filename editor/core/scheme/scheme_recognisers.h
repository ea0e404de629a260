// The tokenizer's built-in recognisers and the start characters of the recogniser classes.
#pragma once
#include "editor/core/base/state_set.h"
#include "editor/core/scheme/scheme_tables.h"
#include "editor/core/text/ed_stream.h"
#include <cstddef>
#include <cstdint>
#include <string>

// A recogniser consumes characters from the stream position, adding 1 to length for each, and
// says whether it recognised something. Nothing is consumed at the end of the text.
using TRecogniser = bool (*)(TEdStream& stream, int32_t& length);

// The recognisers' numbers, as scripts and stored tables give them.
enum TRecogniserNumber : int32_t {
    rnPascalStringBody = 0,
    rnWebAddress = 1,
    rnLineAtLineStart = 2,
    rnIdentifier = 3,
    rnNumber = 4,
    rnPascalString = 5,
    rnCString = 6,
    rnCChar = 7,
    rnSignedNumber = 8,
    rnDigits = 9,
    rnMailUrl = 10,
    rnHtmlString = 11,
    rnJsLineComment = 12,
    rnCStringSingleQuoted = 13, // read as a C character
    // Our own (kFirstOwnRecogniser on).
    rnHeredocLabel = 21,   // blanks, then a name, bare or in double quotes, before the line end: remembered
    rnNowdocLabel = 22,    // after the opening quote: a name and the closing quote before the line end: remembered
    rnClosingLabel = 23,   // blanks, then the remembered name, not followed by a name character
    rnNumberTail = 24,     // the rest of a number after its first character
    rnAfterLineStart = 25, // nothing, where only blanks stand between the line's start and the token
};

// Recogniser n (0..13), nil for any other number.
TRecogniser BuiltInRecogniser(int32_t number);
// The start characters of a recogniser class (ClassOfRecogniser); empty for any other class.
TStateSet RecogniserClassStartSet(int32_t cls);

bool RecognisePascalStringBody(TEdStream& s, int32_t& length);  // 0
bool RecogniseWebAddress(TEdStream& s, int32_t& length);        // 1
bool RecogniseLineAtLineStart(TEdStream& s, int32_t& length);   // 2
bool RecogniseIdentifier(TEdStream& s, int32_t& length);        // 3, class 10
bool RecogniseNumber(TEdStream& s, int32_t& length);            // 4, class 11
bool RecognisePascalString(TEdStream& s, int32_t& length);      // 5, class 12
bool RecogniseCString(TEdStream& s, int32_t& length);           // 6, class 13
bool RecogniseCChar(TEdStream& s, int32_t& length);             // 7, class 14 (and 13, class 20)
bool RecogniseSignedNumber(TEdStream& s, int32_t& length);      // 8, class 15
bool RecogniseDigits(TEdStream& s, int32_t& length);            // 9, class 16
bool RecogniseMailUrl(TEdStream& s, int32_t& length);           // 10, class 17
bool RecogniseHtmlString(TEdStream& s, int32_t& length);        // 11, class 18
bool RecogniseJsLineComment(TEdStream& s, int32_t& length);     // 12, class 19

// A name (letters, digits, "_" and the bytes 128-255, not starting with a digit) of at most this many
// characters can be remembered as a label: a longer one is no label.
constexpr size_t kMaxLabelLength = 255;
bool RecogniseHeredocLabel(TEdStream& s, int32_t& length, std::string& label);  // 21
bool RecogniseNowdocLabel(TEdStream& s, int32_t& length, std::string& label);   // 22
bool RecogniseClosingLabel(TEdStream& s, int32_t& length, const std::string& label); // 23
// Letters, digits, "_" and "."; a sign right after an "e" or "E" when a digit follows, unless the tail
// starts with "x" or "X" (a hexadecimal number, where "e" is a digit).
bool RecogniseNumberTail(TEdStream& s, int32_t& length);        // 24
template <class Stream>
bool RecogniseNumberTailOn(Stream& s, int32_t& length);
// Consumes nothing: true when the token so far (length characters before the stream) has only blanks and
// TABs between its start and the line's start or the text's.
bool RecogniseAfterLineStart(TEdStream& s, int32_t length);      // 25

template <class Stream>
bool RecogniseNumberTailOn(Stream& s, int32_t& length)
{
    const auto cur = [&s] { return s.Eof() ? '\0' : s.CurChar(); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const bool hex = cur() == 'x' || cur() == 'X';
    char previous = '\0';
    while (!s.Eof()) {
        const char c = s.CurChar();
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || digit(c) || c == '_' || c == '.') {
            s.Next();
            ++length;
        } else if ((c == '+' || c == '-') && !hex && (previous == 'e' || previous == 'E')) {
            s.Next();
            ++length;
            if (!digit(cur())) {
                s.Back();
                --length;
                break;
            }
        } else {
            break;
        }
        previous = c;
    }
    return true;
}
