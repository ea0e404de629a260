/*
 * Reads numbers, quoted strings, addresses, comments and labels from a TEdStream, moving the
 * stream and length in step through Take and GiveBack. BuiltInRecogniser turns a stored number
 * into one of the functions, and RecogniserClassStartSet gives the characters that a token of a
 * recogniser class starts with. The heredoc and nowdoc readers go through RememberLabel and Whole,
 * so a failed try leaves stream, length and label as before; the name they store is what
 * RecogniseClosingLabel later matches. A CR counts as the line end.
 */
#include "editor/core/scheme/scheme_recognisers.h"

namespace {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsIdentChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// The current character, NUL at the end of the text.
inline char Cur(const TEdStream& s) { return s.Eof() ? '\0' : s.CurChar(); }

// Does nothing at the end of the text, so callers may take an optional character without testing
// first, and length still equals what was consumed.
inline void Take(TEdStream& s, int32_t& length)
{
    if (!s.Eof()) {
        s.Next();
        ++length;
    }
}

// Has no check of its own: the caller must already have taken the character that goes back.
inline void GiveBack(TEdStream& s, int32_t& length)
{
    s.Back();
    --length;
}

inline void TakeDigits(TEdStream& s, int32_t& length)
{
    // Cur gives NUL at the end of the text, which is no digit, so the loop needs no end test.
    while (IsDigit(Cur(s)))
        Take(s, length);
}

// After the mantissa: e or E, an optional sign and the digits.
inline void TakeExponent(TEdStream& s, int32_t& length)
{
    const char c = Cur(s);
    if (c != 'e' && c != 'E')
        return;
    // The letter is taken before anything behind it is looked at, and the digits are optional: 2e
    // and 2e+ are both consumed whole.
    Take(s, length);
    if (Cur(s) == '+' || Cur(s) == '-')
        Take(s, length);
    TakeDigits(s, length);
}

// The number forms after the first digit has been consumed. singleDigitDotFails: the signed form,
// where one digit followed by a dot and no digit is not a number.
bool NumberAfterFirstDigit(TEdStream& s, int32_t& length, bool singleDigitDotFails)
{
    char c = Cur(s);
    if (c == '.') {
        Take(s, length);
        if (!IsDigit(Cur(s))) {
            // The dot is left for the next token, so 1..5 yields 1 here. In the signed form +1.
            // fails, and the sign and digit stay consumed.
            GiveBack(s, length);
            return !singleDigitDotFails;
        }
        TakeDigits(s, length);
    } else if (IsDigit(c)) {
        TakeDigits(s, length);
        if (Cur(s) == '.') {
            Take(s, length);
            if (!IsDigit(Cur(s))) {
                // With two or more digits before it, a dangling dot is no failure in either form:
                // +12. succeeds as +12, where +1. does not.
                GiveBack(s, length);
                return true;
            }
            TakeDigits(s, length);
        }
    }
    TakeExponent(s, length);
    return true;
}

// A quoted text in which a backslash takes the next character too; stops before a CR.
bool QuotedWithEscapes(TEdStream& s, int32_t& length, char close)
{
    // The first character is taken whatever it is. Called on the opening quote, this keeps the
    // loop from seeing that quote as the closing one.
    Take(s, length);
    while (!s.Eof()) {
        const char c = s.CurChar();
        if (c == '\r')
            break;
        Take(s, length);
        // The escaped character is taken without being compared with close, so "a\"b" is read up
        // to its last quote. After a backslash that ends the text, Take does nothing.
        if (c == '\\')
            Take(s, length);
        else if (c == close)
            break;
    }
    return true;
}

} // namespace

// Reads one step of a string's body per call. A doubled quote is one step of length 2; a lone
// quote is given back and answers false, which leaves it for whatever closes the string.
bool RecognisePascalStringBody(TEdStream& s, int32_t& length)
{
    if (s.Eof())
        return false;
    const char c = s.CurChar();
    if (c == '\r')
        return false;
    Take(s, length);
    if (c == '\'') {
        if (Cur(s) == '\'') {
            Take(s, length);
            return true;
        }
        GiveBack(s, length);
        return false;
    }
    return true;
}

bool RecogniseWebAddress(TEdStream& s, int32_t& length)
{
    int32_t taken = 0;
    char last = 0;
    for (;;) {
        const char c = Cur(s);
        const bool ok = IsLetter(c) || IsDigit(c) || c == '@' || c == '#' || c == '&' || c == '-' || c == '.' ||
                        c == '/' || c == ':' || c == '=' || c == '?' || c == '\\' || c == '_' || c == '|' || c == '~';
        if (!ok)
            break;
        Take(s, length);
        ++taken;
        last = c;
    }
    // Just one trailing dot goes back: a.b. yields a.b, while a lone dot leaves nothing taken and
    // the answer is false.
    if (taken > 0 && last == '.') {
        GiveBack(s, length);
        --taken;
    }
    return taken > 0;
}

bool RecogniseLineAtLineStart(TEdStream& s, int32_t& length)
{
    const int32_t position = s.GetPosition();
    // length tells where the token began: at position 12 with length 2 it began at 10, so the
    // character at 9 must be a CR. A start of 0 is the beginning of the text and needs no look
    // back.
    const int32_t start = position - length;
    if (start > 0) {
        s.SetPosition(start - 1);
        const char before = s.CurChar();
        s.SetPosition(position);
        if (before != '\r')
            return false;
    } else if (start < 0) {
        return false;
    }
    while (!s.Eof() && s.CurChar() != '\r')
        Take(s, length);
    return true;
}

bool RecogniseAfterLineStart(TEdStream& s, int32_t length)
{
    const int32_t position = s.GetPosition();
    int32_t at = position - length;
    if (at < 0)
        return false;
    // Holds CR as long as everything passed so far was blank, so reaching the start of the text
    // counts as a line start. A blank sets it back to CR; any other character leaves the loop and
    // decides the answer.
    char before = '\r';
    while (at > 0) {
        s.SetPosition(--at);
        before = s.CurChar();
        if (before != ' ' && before != '\t')
            break;
        before = '\r';
    }
    // The look back moved the stream, and this recogniser must consume nothing.
    s.SetPosition(position);
    return before == '\r';
}

bool RecogniseIdentifier(TEdStream& s, int32_t& length)
{
    const char c = Cur(s);
    if (!IsLetter(c) && c != '_')
        return false;
    Take(s, length);
    while (IsIdentChar(Cur(s)))
        Take(s, length);
    return true;
}

bool RecogniseNumber(TEdStream& s, int32_t& length)
{
    if (!IsDigit(Cur(s)))
        return false;
    Take(s, length);
    return NumberAfterFirstDigit(s, length, false);
}

bool RecognisePascalString(TEdStream& s, int32_t& length)
{
    Take(s, length);
    while (!s.Eof()) {
        const char c = s.CurChar();
        if (c == '\r')
            break;
        Take(s, length);
        if (c == '\'') {
            // A quote followed by another is an embedded quote and the string goes on, so all 7
            // characters of 'it''s' are taken. A string left open ends before the CR and still
            // succeeds.
            if (Cur(s) != '\'')
                break;
            Take(s, length);
        }
    }
    return true;
}

bool RecogniseCString(TEdStream& s, int32_t& length)
{
    return QuotedWithEscapes(s, length, '"');
}

bool RecogniseCChar(TEdStream& s, int32_t& length)
{
    return QuotedWithEscapes(s, length, '\'');
}

bool RecogniseSignedNumber(TEdStream& s, int32_t& length)
{
    if (Cur(s) == '+' || Cur(s) == '-')
        Take(s, length);
    if (!IsDigit(Cur(s)))
        return false;
    Take(s, length);
    return NumberAfterFirstDigit(s, length, true);
}

bool RecogniseDigits(TEdStream& s, int32_t& length)
{
    if (!IsDigit(Cur(s)))
        return false;
    TakeDigits(s, length);
    return true;
}

bool RecogniseMailUrl(TEdStream& s, int32_t& length)
{
    const int32_t start = s.GetPosition();
    const int32_t startLength = length;
    bool at = false;
    char last = 0;
    for (;;) {
        const char c = Cur(s);
        if (!(IsLetter(c) || IsDigit(c) || c == '@' || c == '~' || c == '.' || c == '-' || c == '_'))
            break;
        at = at || c == '@';
        last = c;
        Take(s, length);
    }
    if (!at) {
        s.SetPosition(start);
        length = startLength;
        return false;
    }
    if (last == '.')
        GiveBack(s, length);
    return true;
}

// A backslash has no meaning here: after the first character, which is taken unchecked, the next
// quote ends the string.
bool RecogniseHtmlString(TEdStream& s, int32_t& length)
{
    Take(s, length);
    while (!s.Eof() && s.CurChar() != '"' && s.CurChar() != '\r')
        Take(s, length);
    Take(s, length);
    return true;
}

bool RecogniseJsLineComment(TEdStream& s, int32_t& length)
{
    int32_t dashes = 0;
    while (!s.Eof()) {
        const char c = s.CurChar();
        if (c == '\r')
            break;
        // dashes counts the unbroken run just taken, so there are at least two characters to give
        // back. In a---> the first dash stays in the comment and the next token starts at the
        // second.
        if (c == '>' && dashes >= 2) {
            // "-->" stays for the next token.
            GiveBack(s, length);
            GiveBack(s, length);
            break;
        }
        dashes = c == '-' ? dashes + 1 : 0;
        Take(s, length);
    }
    return true;
}

namespace {

// The cast matters where char is signed: bytes from 128 up would be negative there and fail the
// comparison.
inline bool IsNameStart(char c) { return IsLetter(c) || c == '_' || uint8_t(c) >= 0x80; }
inline bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

inline void TakeBlanks(TEdStream& s, int32_t& length)
{
    while (Cur(s) == ' ' || Cur(s) == '\t')
        Take(s, length);
}

// A name into name; false when none starts here or it is too long to be a label.
bool TakeName(TEdStream& s, int32_t& length, std::string& name)
{
    if (s.Eof() || !IsNameStart(s.CurChar()))
        return false;
    name.clear();
    while (!s.Eof() && IsNameChar(s.CurChar())) {
        // Tested before the append, so a name of 255 characters passes and a 256th makes it fail.
        // The characters already taken are put back by Whole, inside which the callers run this.
        if (name.size() == kMaxLabelLength)
            return false;
        name += s.CurChar();
        Take(s, length);
    }
    return true;
}

// Runs a recogniser that leaves the stream and the length where they were when it fails.
template <class Read> bool Whole(TEdStream& s, int32_t& length, Read read)
{
    // read must work on this same stream and length, since these two are what a failure restores.
    const int32_t position = s.GetPosition();
    const int32_t before = length;
    if (read())
        return true;
    s.SetPosition(position);
    length = before;
    return false;
}

inline bool AtLineEnd(const TEdStream& s) { return s.Eof() || s.CurChar() == '\r'; }

// A label read by read (into its name), which the line end must follow, is remembered.
template <class Read> bool RememberLabel(TEdStream& s, int32_t& length, std::string& label, Read read)
{
    // The name is gathered apart and moved into label only on success, so a failed try keeps the
    // label remembered earlier.
    std::string name;
    if (!Whole(s, length, [&] { return read(name) && AtLineEnd(s); }))
        return false;
    label = std::move(name);
    return true;
}

} // namespace

bool RecogniseHeredocLabel(TEdStream& s, int32_t& length, std::string& label)
{
    return RememberLabel(s, length, label, [&](std::string& name) {
        TakeBlanks(s, length);
        // The quotes must pair up: EOT and "EOT" both store EOT, while "EOT without its closing
        // quote fails as a whole.
        const bool quoted = Cur(s) == '"';
        if (quoted)
            Take(s, length);
        if (!TakeName(s, length, name))
            return false;
        if (quoted) {
            if (Cur(s) != '"')
                return false;
            Take(s, length);
        }
        return true;
    });
}

bool RecogniseNowdocLabel(TEdStream& s, int32_t& length, std::string& label)
{
    return RememberLabel(s, length, label, [&](std::string& name) {
        // The opening quote is not looked for here; it must have been consumed already.
        if (!TakeName(s, length, name) || Cur(s) != '\'')
            return false;
        Take(s, length);
        return true;
    });
}

bool RecogniseClosingLabel(TEdStream& s, int32_t& length, const std::string& label)
{
    // An empty label would match zero characters below and close the text wherever no name
    // character follows.
    if (label.empty())
        return false;
    return Whole(s, length, [&] {
        TakeBlanks(s, length);
        for (char c : label) {
            if (Cur(s) != c)
                return false;
            Take(s, length);
        }
        // The character after the label is tested but not taken: for EOT, the text EOT; matches
        // and leaves the semicolon, while EOTX fails and everything goes back.
        return s.Eof() || !IsNameChar(s.CurChar());
    });
}

bool RecogniseNumberTail(TEdStream& s, int32_t& length)
{
    return RecogniseNumberTailOn(s, length);
}

TRecogniser BuiltInRecogniser(int32_t number)
{
    // The position in the table is the recogniser number, so the order must not change; entry 13
    // repeats the C character reader of 7. The label readers and RecogniseAfterLineStart have
    // other signatures and do not fit this table.
    static const TRecogniser table[kRecogniserCount] = {
        RecognisePascalStringBody, RecogniseWebAddress, RecogniseLineAtLineStart, RecogniseIdentifier,
        RecogniseNumber, RecognisePascalString, RecogniseCString, RecogniseCChar, RecogniseSignedNumber,
        RecogniseDigits, RecogniseMailUrl, RecogniseHtmlString, RecogniseJsLineComment, RecogniseCChar,
    };
    return number >= 0 && number < kRecogniserCount ? table[number] : nullptr;
}

TStateSet RecogniserClassStartSet(int32_t cls)
{
    TStateSet set;
    auto range = [&set](char from, char to) {
        for (int c = uint8_t(from); c <= uint8_t(to); ++c)
            set.Include(c);
    };
    if (!IsRecogniserClass(cls))
        return set;
    // Classes 10 to 20 become recognisers 3 to 13 here; class 16, for example, becomes 9,
    // rnDigits, and yields the characters 0 to 9.
    switch (RecogniserOfClass(cls)) {
    case rnIdentifier: range('A', 'Z'); range('a', 'z'); set.Include('_'); break;
    case rnNumber: range('0', '9'); set.Include('.'); break;
    case rnPascalString: case rnCChar: case rnCStringSingleQuoted: set.Include('\''); break;
    case rnCString: case rnHtmlString: set.Include('"'); break;
    case rnSignedNumber: range('0', '9'); set.Include('+'); set.Include('-'); set.Include('.'); break;
    case rnDigits: range('0', '9'); break;
    case rnMailUrl: range('0', '9'); range('A', 'Z'); range('a', 'z'); break;
    case rnJsLineComment: set.Include('/'); break;
    default: break;
    }
    return set;
}
