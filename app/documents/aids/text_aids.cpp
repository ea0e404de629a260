#include "text_aids.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/text_store.h"
#include "platform/strutil.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
bool IsBracket(char c) { return c == '<' || c == '>'; }

// Characters of the text by position, read through one stream that walks from where it stands.
class TTextCursor {
public:
    TTextCursor(TQuillopaneView& view, int32_t position)
        : stream_(CreateEdStreamAt(&view, position)), length_(view.Store().TextLength())
    {
    }
    int32_t Length() const { return length_; }
    // NUL outside the text.
    char At(int32_t position)
    {
        if (position < 0 || position >= length_)
            return '\0';
        stream_->SetPosition(position);
        return stream_->CurChar();
    }

private:
    std::unique_ptr<TEdStream> stream_;
    int32_t length_;
};

// Bytes of the text looked at row by row, a whole piece of a row at a time, until a budget of bytes is
// spent; a scan that runs out of it says so, and its caller then finds nothing rather than guess.
class TRowScanner {
public:
    static constexpr int32_t kNone = -1;  // the scan reached its end of the text
    static constexpr int32_t kSpent = -2; // the budget ran out first
    TRowScanner(const TTextStore& store, int64_t budget) : store_(store), budget_(budget) {}

    // The first position from `from` on whose byte find takes (find.First(p, n): an index, n for none).
    template <class Find>
    int32_t Forward(int32_t from, const Find& find)
    {
        if (from >= store_.TextLength())
            return kNone;
        TRowPosition at = store_.RowAt(std::max(from, 0));
        for (int32_t offset = std::max(from, 0) - at.RowStart; at.Row; offset = 0) {
            const int32_t n = at.Row->Length - offset;
            const int32_t allowed = Allowed(n);
            const int32_t i = find.First(at.Row->Text + offset, allowed);
            budget_ -= i < allowed ? i + 1 : allowed;
            if (i < allowed)
                return at.RowStart + offset + i;
            if (allowed < n)
                return kSpent;
            at.RowStart += at.Row->Length;
            at.Row = at.Row->Next;
        }
        return kNone;
    }

    // The last position from `from` back to lowest whose byte find takes (find.Last(p, n): an index, n for
    // none).
    template <class Find>
    int32_t Backward(int32_t from, int32_t lowest, const Find& find)
    {
        from = std::min(from, store_.TextLength() - 1);
        if (from < std::max(lowest, 0))
            return kNone;
        TRowPosition at = store_.RowAt(from);
        for (int32_t end = from - at.RowStart + 1; at.Row;) {
            const int32_t begin = std::max(0, lowest - at.RowStart);
            const int32_t allowed = Allowed(end - begin);
            const int32_t i = find.Last(at.Row->Text + end - allowed, allowed);
            budget_ -= i < allowed ? allowed - i : allowed;
            if (i < allowed)
                return at.RowStart + end - allowed + i;
            if (allowed < end - begin)
                return kSpent;
            if (at.RowStart <= lowest || !at.Row->Prev)
                return kNone;
            at.Row = at.Row->Prev;
            at.RowStart -= at.Row->Length;
            end = at.Row->Length;
        }
        return kNone;
    }

private:
    int32_t Allowed(int32_t n) const { return int32_t(std::clamp<int64_t>(budget_, 0, n)); }
    const TTextStore& store_;
    int64_t budget_;
};

// Either of two characters (the same one twice for one), found by the C library's byte search.
struct TEitherChar {
    char A, B;
    int32_t First(const char* p, int32_t n) const
    {
        const auto* a = static_cast<const char*>(std::memchr(p, A, size_t(n)));
        const int32_t limit = a ? int32_t(a - p) : n;
        const auto* b = A == B ? nullptr : static_cast<const char*>(std::memchr(p, B, size_t(limit)));
        return b ? int32_t(b - p) : limit;
    }
    int32_t Last(const char* p, int32_t n) const
    {
        const auto* a = static_cast<const char*>(memrchr(p, A, size_t(n)));
        const int32_t from = a ? int32_t(a - p) + 1 : 0;
        const auto* b = A == B ? nullptr : static_cast<const char*>(memrchr(p + from, B, size_t(n - from)));
        return b ? int32_t(b - p) : a ? from - 1 : n;
    }
};
constexpr TEitherChar kBracket{'<', '>'};

// A character for which test holds, byte by byte.
template <class Test>
struct TCharWhere {
    Test test;
    int32_t First(const char* p, int32_t n) const
    {
        int32_t i = 0;
        while (i < n && !test(p[i]))
            ++i;
        return i;
    }
    int32_t Last(const char* p, int32_t n) const
    {
        for (int32_t i = n - 1; i >= 0; --i)
            if (test(p[i]))
                return i;
        return n;
    }
};
template <class Test>
TCharWhere<Test> CharWhere(Test test)
{
    return {test};
}

// A PHP block opens at position ("<?").
bool CodeOpensAt(TTextCursor& text, int32_t position) { return text.At(position) == '<' && text.At(position + 1) == '?'; }

// The ">" of the "?>" that closes the PHP block opened at open, or a scanner code.
int32_t CodeCloseForward(TTextCursor& text, TRowScanner& scan, int32_t open)
{
    for (int32_t from = open + 2;;) {
        const int32_t close = scan.Forward(from, TEitherChar{'>', '>'});
        if (close < 0 || text.At(close - 1) == '?')
            return close;
        from = close + 1;
    }
}

// Where the tag that opens at start stops: its ">" or the next "<" that opens no PHP block inside it
// (a value written by PHP, <a href="<?php echo $u; ?>">), or a scanner code.
int32_t TagEndForward(TTextCursor& text, TRowScanner& scan, int32_t start)
{
    for (int32_t from = start + 1;;) {
        const int32_t end = scan.Forward(from, kBracket);
        if (end < 0 || end == start + 1 || !CodeOpensAt(text, end))
            return end;
        const int32_t close = CodeCloseForward(text, scan, end);
        if (close < 0)
            return end;
        from = close + 1;
    }
}

// The caret stands after a "?>" at close: the "<" of a tag that holds that PHP block (and any before it)
// and reaches the caret, or none.
std::optional<int32_t> TagAroundCode(TTextCursor& text, TRowScanner& scan, int32_t close, int32_t caret)
{
    constexpr int kMaxBlocks = 16;
    for (int blocks = 0; blocks < kMaxBlocks; ++blocks) {
        int32_t open = close;
        do
            open = scan.Backward(open - 1, 1, TEitherChar{'<', '<'});
        while (open > 0 && !CodeOpensAt(text, open));
        if (open <= 0)
            return std::nullopt;
        const int32_t before = scan.Backward(open - 1, 0, kBracket);
        if (before < 0)
            return std::nullopt;
        if (text.At(before) == '>' && text.At(before - 1) == '?') {
            close = before;
            continue;
        }
        if (text.At(before) != '<' || !IsLetter(text.At(before + 1)))
            return std::nullopt;
        const int32_t end = TagEndForward(text, scan, before);
        if (end == TRowScanner::kSpent || (end != TRowScanner::kNone && end < caret))
            return std::nullopt;
        return before;
    }
    return std::nullopt;
}

// The start of the tag the caret is in: the nearest "<" or ">" back from the caret (from the character
// before a ">" at the caret), or the text's start; none when the scan ran out. A "?>" closing PHP code
// written inside a tag does not end that tag.
std::optional<int32_t> TagStartBack(TTextCursor& text, TRowScanner& scan, int32_t caret)
{
    const int32_t from = text.At(caret) == '>' ? caret - 1 : caret;
    // Position 0 starts the tag whatever stands there.
    const int32_t found = scan.Backward(from, 1, kBracket);
    if (found == TRowScanner::kSpent)
        return std::nullopt;
    if (found > 0 && text.At(found) == '>' && text.At(found - 1) == '?')
        if (const std::optional<int32_t> tag = TagAroundCode(text, scan, found, caret))
            return tag;
    return found == TRowScanner::kNone ? 0 : found;
}

// A tag read for completion: its name equal to the one completed, an end tag. Unknown when it lies beyond
// what the scans may read; none at the end of the text.
struct TLookedTag {
    enum { Found, None, Unknown } What = None;
    bool SameName = false;
    bool Closing = false;
    int32_t After = 0; // where its name ended
};

TLookedTag LookAtTag(const TTextStore& store, TRowScanner& scan, int32_t from, const std::string& name)
{
    TLookedTag tag;
    const int32_t open = scan.Forward(from, TEitherChar{'<', '<'});
    if (open < 0) {
        tag.What = open == TRowScanner::kNone ? TLookedTag::None : TLookedTag::Unknown;
        return tag;
    }
    int32_t end = scan.Forward(open + 1, CharWhere([](char c) { return c == '>' || IsBlank(c); }));
    if (end == TRowScanner::kSpent) {
        tag.What = TLookedTag::Unknown;
        return tag;
    }
    if (end == TRowScanner::kNone)
        end = store.TextLength();
    const std::string taken = store.GetText(open, end - open);
    std::string rest;
    for (char c : taken)
        if (c != '<' && c != '>' && c != '/')
            rest += c;
    tag.What = TLookedTag::Found;
    tag.SameName = rest == name;
    tag.Closing = taken.size() > 1 && taken[1] == '/';
    tag.After = end;
    return tag;
}

// Whether the tag may be closed after a look at the tags behind the caret (mode 0 looks at two); a tag
// that decides but lies beyond the scans leaves it open.
bool ShouldComplete(const TTextStore& store, TRowScanner& scan, int32_t caret, const std::string& name, int32_t mode)
{
    if (mode == 2)
        return true;
    const int looks = mode == 1 ? 1 : 2;
    int32_t from = caret;
    for (int i = 0; i < looks; ++i) {
        const TLookedTag tag = LookAtTag(store, scan, from, name);
        if (tag.What != TLookedTag::Found)
            return tag.What == TLookedTag::None;
        if (tag.SameName)
            return !tag.Closing;
        from = tag.After;
    }
    return true;
}

// The name of the start tag whose "<" stands before the caret, or "" (an end tag, a declaration, a
// tag already closed, text that is no tag, a "<" beyond the scans).
std::string TagNameBeforeCaret(TTextCursor& text, TRowScanner& scan, int32_t caret)
{
    int32_t at = caret - 1;
    char c = text.At(at);
    if (at <= 0 || c == '>')
        return {};
    if (IsBlank(c)) {
        // Back over the blanks before the caret, to the character before them (position 0 at most).
        const int32_t last = scan.Backward(at, 0, CharWhere([](char b) { return !IsBlank(b); }));
        if (last == TRowScanner::kSpent)
            return {};
        at = last == TRowScanner::kNone ? 0 : last;
        c = text.At(at);
    }
    if (c == '<' || c == '?' || c == '%' || c == '/' || c == '-' || c == '>')
        return {};
    // A ">" between the caret and the "<": that tag is closed already.
    const int32_t open = scan.Backward(at - 1, 0, kBracket);
    if (open < 0 || text.At(open) != '<')
        return {};
    std::string name;
    for (int32_t i = open + 1; i < caret && !IsBlank(text.At(i)); ++i)
        name += text.At(i);
    if (name.empty() || !IsLetter(name[0]))
        return {};
    return name;
}

} // namespace

TTextRange TagBoundsAtCaret(TQuillopaneView& view)
{
    const int32_t caret = view.CaretPosition();
    TTextCursor text(view, caret);
    TRowScanner scan(view.Store(), kTagCommandScanBytes);
    const std::optional<int32_t> start = TagStartBack(text, scan, caret);
    if (!start)
        return {caret, caret};
    if (text.At(*start) != '<')
        return {*start, *start};
    const int32_t end = TagEndForward(text, scan, *start);
    if (end == TRowScanner::kSpent)
        return {*start, *start};
    if (end == TRowScanner::kNone)
        return {*start, text.Length()};
    return {*start, end + (text.At(end) == '>' ? 1 : 0)};
}

std::string TagTextAtCaret(TQuillopaneView& view)
{
    const int32_t caret = view.CaretPosition();
    TTextCursor text(view, caret);
    TRowScanner scan(view.Store(), kCaretTagScanBytes);
    const std::optional<int32_t> start = TagStartBack(text, scan, caret);
    if (!start || text.At(*start) != '<')
        return {};
    std::string result = "<";
    int32_t at = *start + 1;
    int32_t taken = 0;
    for (; at < text.Length() && taken < kTagTextLimit; ++at) {
        const char c = text.At(at);
        if (IsBracket(c)) {
            if (at == *start + 1 || !CodeOpensAt(text, at))
                break;
            // PHP code inside the tag belongs to it, up to its "?>".
            const size_t blockStart = result.size();
            for (; at < text.Length() && taken < kTagTextLimit; ++at, ++taken) {
                result += text.At(at);
                if (result.size() - blockStart >= 4 && result.back() == '>' && result[result.size() - 2] == '?')
                    break;
            }
            ++taken;
            continue;
        }
        result += c;
        ++taken;
        if (result == "<!--")
            return "<!-- -->";
        if ((result.size() == 3 && result[1] == '?' && IsBlank(c)) || SameTextAscii(result, "<?php"))
            return "<?php ?>";
        if (SameTextAscii(result, "<?xml"))
            return "<?xml ?>";
        if (result == "<%")
            return "<% %>";
        if (result.size() == 2 && !(c == '!' || c == '-' || c == '/' || c == '?' || IsDigit(c) || IsLetter(c)))
            return {};
    }
    if (taken >= kTagTextLimit)
        return {};
    if (at < text.Length())
        result += text.At(at);
    return result;
}

TTagCompletion CompleteTagAtCaret(TQuillopaneView& view, const TTagCompletionSettings& settings)
{
    const int32_t caret = view.CaretPosition();
    if (caret <= 0)
        return {};
    TTextCursor text(view, caret);
    TRowScanner scan(view.Store(), kTagCommandScanBytes);
    const std::string name = TagNameBeforeCaret(text, scan, caret);
    if (name.empty() || !ShouldComplete(view.Store(), scan, caret, name, settings.Mode))
        return {};
    const bool single = std::any_of(settings.SingleTags.begin(), settings.SingleTags.end(),
                                    [&](const std::string& tag) { return SameTextAscii(tag, name); });
    if (!single)
        return {"</" + name + ">", true};
    if (!settings.AllowSingles)
        return {};
    return {text.At(caret - 1) == ' ' ? "/" : " /", false};
}

TMnemonicWord MnemonicWordAtCaret(TQuillopaneView& view)
{
    const int32_t caret = view.CaretPosition();
    if (caret < 1)
        return {};
    TTextCursor text(view, caret);
    int32_t start = caret;
    while (start > 0 && IsWordChar(text.At(start - 1)))
        --start;
    int32_t end = caret;
    while (end < text.Length() && IsWordChar(text.At(end)))
        ++end;
    TMnemonicWord word;
    word.Range = {start, end};
    for (int32_t at = start; at < end; ++at)
        word.Word += LowCaseChar(text.At(at));
    return word;
}

std::vector<int32_t> QuotesToEscape(TQuillopaneView& view, int32_t first, int32_t last)
{
    const int32_t top = std::min(first, view.Store().TextLength());
    const int32_t bottom = std::max(last, 1);
    std::vector<int32_t> quotes;
    if (top < bottom)
        return quotes;
    // The characters first - 1 down to last - 1 and the one before them, read in one go.
    const int32_t from = std::max(bottom - 2, 0);
    std::string range(size_t(top - from), '\0');
    std::unique_ptr<TEdStream> stream = CreateEdStreamAt(&view, from);
    range.resize(size_t(stream->Read(range.data(), int64_t(range.size()))));
    for (int32_t at = from + int32_t(range.size()) - 1; at >= bottom - 1; --at) {
        const size_t i = size_t(at - from);
        if (range[i] == '"' && (at == 0 || range[i - 1] != '\\'))
            quotes.push_back(at);
    }
    return quotes;
}

TTextRange ColorValueAtCaret(TQuillopaneView& view)
{
    const int32_t caret = view.CaretPosition();
    TTextCursor text(view, caret);
    int32_t at = caret;
    for (int passed = 0; passed < 8 && at > 0 && text.At(at) != '#'; ++passed)
        --at;
    if (text.At(at) != '#')
        return {caret, caret};
    int32_t end = at + 1;
    while (end - at < 8 && end < text.Length() && HexDigitValue(text.At(end)) >= 0)
        ++end;
    return end - at == 7 ? TTextRange{at, end} : TTextRange{caret, caret};
}

std::optional<TTextRange> StyleBlockAtCaret(TQuillopaneView& view)
{
    const int32_t caret = view.CaretPosition();
    if (caret <= 0)
        return std::nullopt;
    TTextCursor text(view, caret);
    // Back from the caret, the last eight characters seen are the ones a start tag would begin with.
    std::string ahead;
    int32_t start = -1;
    for (int32_t at = std::min(caret, text.Length() - 1); at >= 0; --at) {
        ahead.insert(ahead.begin(), LowCaseChar(text.At(at)));
        if (ahead.size() > 8)
            ahead.pop_back();
        if (ahead.compare(0, 7, "</style") == 0)
            return std::nullopt;
        if (ahead.compare(0, 6, "<style") == 0) {
            start = at;
            break;
        }
    }
    if (start < 0)
        return std::nullopt;
    // On from the caret, the last seven characters seen are the ones an end tag would end with.
    constexpr std::string_view kEnd = "</style";
    std::string behind;
    int32_t at = std::max(start, caret - int32_t(kEnd.size()) + 1);
    for (; at < text.Length(); ++at) {
        behind += LowCaseChar(text.At(at));
        if (behind.size() > kEnd.size())
            behind.erase(behind.begin());
        if (behind == kEnd)
            break;
    }
    if (at >= text.Length())
        return std::nullopt;
    while (at < text.Length() && text.At(at) != '>')
        ++at;
    if (at >= text.Length())
        return std::nullopt;
    return TTextRange{start, at + 1};
}

TStyleBlockParts SplitStyleBlock(std::string_view block)
{
    TStyleBlockParts parts;
    const size_t headEnd = block.find('>');
    parts.Head = std::string(block.substr(0, headEnd == std::string_view::npos ? block.size() : headEnd + 1));
    std::string_view sheet = block.substr(parts.Head.size());
    if (const size_t open = sheet.find("<!--"); open != std::string_view::npos)
        sheet.remove_prefix(open + 4);
    if (const size_t close = sheet.find("//-->"); close != std::string_view::npos)
        sheet = sheet.substr(0, close);
    if (const size_t end = FindTextAscii(sheet, "</style"); end != std::string_view::npos)
        sheet = sheet.substr(0, end);
    parts.Sheet = std::string(sheet);
    return parts;
}

std::string JoinStyleBlock(std::string_view head, std::string_view sheet)
{
    return std::string(head) + "\n<!--" + std::string(sheet) + "//-->\r\n</style>";
}

std::string LinkedStyleSheetHref(std::string_view text)
{
    for (size_t at = text.find("<link"); at != std::string_view::npos; at = text.find("<link", at + 1)) {
        const size_t close = text.find('>', at);
        const std::string_view element =
            text.substr(at, close == std::string_view::npos ? std::string_view::npos : close - at + 1);
        const size_t sheet = element.find("stylesheet");
        if (sheet == std::string_view::npos || sheet == 0)
            continue;
        const size_t href = element.find("href=");
        if (href == std::string_view::npos)
            return {};
        std::string_view value = element.substr(href + 5);
        if (!value.empty() && (value[0] == '"' || value[0] == '\'')) {
            value.remove_prefix(1);
            return std::string(value.substr(0, std::min(value.find(element[href + 5]), value.find('>'))));
        }
        value = value.substr(0, value.find('>'));
        return std::string(value.substr(0, value.find_first_of(" \t\r\n")));
    }
    return {};
}

std::string EntityForCharacter(char32_t code, bool numeric, const std::vector<std::string>& letters,
                               const std::vector<std::string>& names)
{
    if (code < 0x80 || code > 0xFF)
        return {};
    const std::string letter{char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))};
    const auto found = std::find(letters.begin(), letters.end(), letter);
    const size_t index = size_t(found - letters.begin());
    if (found == letters.end() || index >= names.size())
        return {};
    return numeric ? Format("&#x%02X;", unsigned(code)) : names[index];
}
