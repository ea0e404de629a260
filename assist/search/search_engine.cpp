#include "search_engine.h"
#include "assist/search/byte_scan.h"
#include "assist/changes/chg_func.h"
#include "platform/codepage.h"
#include "platform/regexpr.h"
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

bool IsBreak(char c) { return c == '\n' || c == '\r'; }
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool HasNonAscii(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// True when the eight bytes at p are all ASCII.
bool Ascii8(const unsigned char* p)
{
    uint64_t word;
    std::memcpy(&word, p, 8);
    return (word & 0x8080808080808080u) == 0;
}

// n characters back from from, not before lo; never inside a valid UTF-8 sequence.
size_t BackChars(std::string_view text, size_t from, size_t lo, size_t n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = from;
    // Runs of ASCII are one character a byte.
    while (n >= 8 && i - lo >= 8 && Ascii8(p + i - 8)) {
        i -= 8;
        n -= 8;
    }
    while (n-- > 0 && i > lo) {
        if (p[i - 1] < 0x80) {
            --i;
            continue;
        }
        size_t j = i - 1;
        for (int k = 0; k < 3 && j > lo && IsUtf8Continuation(p[j]); ++k)
            --j;
        i = size_t(Utf8SequenceLength(p + j, i - j)) == i - j ? j : i - 1;
    }
    return i;
}

size_t ForwardChars(std::string_view text, size_t from, size_t n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = from;
    while (n >= 8 && text.size() - i >= 8 && Ascii8(p + i)) {
        i += 8;
        n -= 8;
    }
    while (n-- > 0 && i < text.size())
        i += p[i] < 0x80 ? 1 : size_t(Utf8SequenceLength(p + i, text.size() - i));
    return i;
}

// The first CR or LF in [lo, hi), or npos.
size_t FirstBreakIn(std::string_view text, size_t lo, size_t hi)
{
    if (lo >= hi)
        return std::string_view::npos;
    const char* base = text.data();
    const void* lf = std::memchr(base + lo, '\n', hi - lo);
    const size_t end = lf ? size_t(static_cast<const char*>(lf) - base) : hi;
    const void* cr = end > lo ? std::memchr(base + lo, '\r', end - lo) : nullptr;
    if (cr)
        return size_t(static_cast<const char*>(cr) - base);
    return lf ? end : std::string_view::npos;
}

// The last CR or LF in [lo, hi), or npos.
size_t LastBreakIn(std::string_view text, size_t lo, size_t hi)
{
    if (lo >= hi)
        return std::string_view::npos;
    const char* base = text.data();
    const void* lf = memrchr(base + lo, '\n', hi - lo);
    const size_t from = lf ? size_t(static_cast<const char*>(lf) - base) + 1 : lo;
    const void* cr = hi > from ? memrchr(base + from, '\r', hi - from) : nullptr;
    if (cr)
        return size_t(static_cast<const char*>(cr) - base);
    return lf ? from - 1 : std::string_view::npos;
}

} // namespace

// Records the matches of one text: offsets only, the line counted on from the last match.
class TTextSearcher::TRecorder {
public:
    // text is what is searched; with shown, that is shown's text and the matches are recorded in bytes.
    TRecorder(std::string_view text, TMatchGroupCollectionItem& group, TSearchCounters& counters, int64_t cap,
              std::string_view bytes = {}, const TShownUtf8* shown = nullptr)
        : text_(text), bytes_(shown ? bytes : text), shown_(shown), group_(group), counters_(counters), cap_(cap)
    {
    }
    TRecorder(const TRecorder&) = delete;
    TRecorder& operator=(const TRecorder&) = delete;

    // True when the run holds as many matches as it may.
    bool Full() const { return counters_.MatchesFound >= cap_; }

    TMatchCollectionItem& Add(size_t start, size_t length)
    {
        ++counters_.MatchesFound;
        TMatchCollectionItem& m = group_.Add();
        const size_t at = Bytes(start), end = Bytes(start + length);
        m.SetStr(bytes_.substr(at, end - at));
        m.SelStart = int64_t(at) + 1;
        m.SelLength = int64_t(end - at);
        line_ += CountLineFeeds(text_.data() + linePos_, text_.data() + start);
        linePos_ = start;
        m.SelLine = line_;
        SetLineText(m, start, start + length);
        return m;
    }
    // A sub-match of the text searched as the bytes it stands for.
    std::string_view SubBytes(std::string_view sub) const
    {
        if (!shown_ || sub.data() < text_.data() || sub.data() > text_.data() + text_.size())
            return sub;
        const size_t at = Bytes(size_t(sub.data() - text_.data()));
        return bytes_.substr(at, Bytes(size_t(sub.data() - text_.data()) + sub.size()) - at);
    }

private:
    // Walks at most kLineContext characters either way; a match that begins with a line break begins its
    // own line text, and trimming never takes a character of the match.
    void SetLineText(TMatchCollectionItem& m, size_t b, size_t e)
    {
        size_t ls;
        if (b < text_.size() && IsBreak(text_[b])) {
            ls = b;
        } else if (const size_t near = NearBreakBefore(b); near != std::string_view::npos) {
            ls = near;
        } else {
            // The kLineContext bytes before b hold no break; the characters may reach further.
            ls = BackChars(text_, b, 0, kLineContext);
            if (const size_t at = LastBreakIn(text_, ls, b - kLineContext); at != std::string_view::npos)
                ls = at + 1;
        }
        size_t re = NearBreakFrom(e, b);
        if (re == std::string_view::npos) {
            const size_t limit = std::max(e, ForwardChars(text_, b, kLineContext));
            const size_t checked = std::max(e, std::min(text_.size(), b + kLineContext));
            const size_t at = FirstBreakIn(text_, checked, limit);
            re = at != std::string_view::npos ? at : limit;
        }
        while (ls < b && IsBlankOrControl(text_[ls]))
            ++ls;
        while (re > e && IsBlankOrControl(text_[re - 1]))
            --re;
        // Offsets only: the text is read again when a row shows the line.
        ls = Bytes(ls);
        m.SetLine(int64_t(ls), Bytes(re) - ls, Bytes(b) - ls);
    }
    size_t Bytes(size_t at) const { return shown_ ? shown_->ToBytes(at) : at; }

    // Within kLineContext bytes, which are never more characters: the line's start (just past a break,
    // or the text's start) before b, or npos when it lies further back.
    size_t NearBreakBefore(size_t b) const
    {
        const size_t stop = b > kLineContext ? b - kLineContext : 0;
        if (const size_t at = LastBreakIn(text_, stop, b); at != std::string_view::npos)
            return at + 1;
        return stop == 0 ? 0 : std::string_view::npos;
    }
    // The break at or after e, short of kLineContext bytes past b or the text's end (then the end); npos
    // when neither comes first.
    size_t NearBreakFrom(size_t e, size_t b) const
    {
        const size_t stop = std::min(text_.size(), b + kLineContext);
        if (const size_t at = FirstBreakIn(text_, e, stop); at != std::string_view::npos)
            return at;
        return stop == text_.size() && e <= stop ? stop : std::string_view::npos;
    }

    std::string_view text_;
    std::string_view bytes_;
    const TShownUtf8* shown_;
    TMatchGroupCollectionItem& group_;
    TSearchCounters& counters_;
    int64_t cap_;
    size_t linePos_ = 0;
    int64_t line_ = 1;
};

TTextSearcher::TTextSearcher(const TSearchSettings& settings) : settings_(settings)
{
    // An expression that does not compile is told now, for every page.
    CompiledFor(TCodePage::Utf8);
}

TTextSearcher::TCompiled& TTextSearcher::CompiledFor(TCodePage page)
{
    TCompiled& c = compiled_[size_t(page)];
    if (c.Ready)
        return c;
    c.Ready = true;
    const bool eightBit = page != TCodePage::Utf8;
    // An 8-bit page is matched byte by byte with the pattern in its bytes; an expression's character that
    // the page lacks stays as written and matches nothing there.
    if (!eightBit) {
        // A Windows-1252 character in the pattern is searched as what a UTF-8 text shows it as.
        const TShownUtf8 shown(settings_.Pattern);
        c.Pattern = shown.Changed() ? shown.Text() : settings_.Pattern;
    } else if (std::optional<TPageBytes> bytes = TextToPage(settings_.Pattern, page, false)) {
        c.Pattern = std::move(*bytes).TakeBytes();
    } else {
        c.Impossible = !settings_.RegEx;
        c.Pattern = settings_.Pattern;
    }
    TRegExprOptions o;
    o.Utf = !eightBit;
    o.CasePage = page;
    if (settings_.RegEx) {
        o.Caseless = !settings_.CaseSensitive;
        o.Ungreedy = settings_.Ungreedy;
        o.DotAll = settings_.SingleLine;
        o.Multiline = settings_.MultiLine;
        try {
            c.Regex = std::make_unique<TRegExpr>(c.Pattern, o);
        } catch (const ERegExpr&) {
            // The UTF-8 form compiled (the run was told of its errors before it began); what the page's
            // bytes make of it (a range of letters gone backwards) matches nothing there.
            if (!eightBit)
                throw;
            c.Impossible = true;
        }
        return c;
    }
    if (settings_.CaseSensitive || c.Pattern.empty() || c.Impossible) {
        c.Finder = TByteFinder(c.Pattern);
        return c;
    }
    // Without case the plain text folds as the expressions do.
    o.Literal = true;
    o.Caseless = true;
    try {
        c.Regex = std::make_unique<TRegExpr>(c.Pattern, o);
    } catch (const ERegExpr&) {
        // Not UTF-8 (a Windows-1252 pattern): its letters fold as ASCII.
        o.Utf = false;
        c.Regex = std::make_unique<TRegExpr>(c.Pattern, o);
    }
    return c;
}

TTextSearcher::~TTextSearcher() = default;

bool TTextSearcher::PageMatters() const
{
    // An expression's "." and classes, and folding, differ by page; ASCII bytes are the same in each.
    return settings_.RegEx || !settings_.CaseSensitive ||
           HasNonAscii(settings_.Pattern);
}

void TTextSearcher::SetRange(int64_t start, int64_t stop, bool stopActive)
{
    settings_.StartOffset = start;
    settings_.StopOffset = stop;
    settings_.StopActive = stopActive;
}

TTextEnd TTextSearcher::Search(std::string_view text, TMatchGroupCollectionItem& group, TSearchCounters& counters,
                               bool offsets, const std::atomic<bool>* cancel, TCodePage page)
{
    const size_t from = offsets && settings_.StartOffset > 0 ? size_t(settings_.StartOffset - 1) : 0;
    // An empty expression is one; an empty text to look for finds nothing.
    if ((!settings_.RegEx && settings_.Pattern.empty()) || from > text.size())
        return TTextEnd::Done;
    // Matches may begin at 0-based positions below stop: the stop offset is 1-based and inclusive.
    const bool stopActive = offsets && settings_.StopActive && settings_.StopOffset > 0;
    const size_t stop = stopActive ? size_t(settings_.StopOffset) : text.size() + 1;
    const TCompiled& compiled = CompiledFor(page);
    if (compiled.Impossible || (settings_.RegEx && !compiled.Regex))
        return TTextEnd::Done;
    // A UTF-8 text's stray bytes are searched as the characters the window shows for them. An ASCII text to
    // look for never meets them, so only an expression or a pattern beyond ASCII pays for the copy.
    if (page == TCodePage::Utf8 && (settings_.RegEx || HasNonAscii(settings_.Pattern)) && !IsValidUtf8(text)) {
        const TShownUtf8 shown(text);
        TRecorder recorder(shown.Text(), group, counters, matchCap_, text, &shown);
        const size_t shownStop = stop > text.size() ? shown.Text().size() + 1 : shown.ToShown(stop);
        return Run(compiled, shown.Text(), shown.ToShown(from), shownStop, recorder, cancel);
    }
    TRecorder recorder(text, group, counters, matchCap_);
    return Run(compiled, text, from, stop, recorder, cancel);
}

TTextEnd TTextSearcher::Run(const TCompiled& compiled, std::string_view text, size_t from, size_t stop,
                            TRecorder& recorder, const std::atomic<bool>* cancel)
{
    return settings_.RegEx ? RegexSearch(*compiled.Regex, text, from, stop, recorder, cancel)
                           : PlainSearch(compiled, text, from, stop, recorder, cancel);
}

bool TTextSearcher::WholeWordAt(std::string_view text, size_t at, size_t length) const
{
    if (at > 0 && IsIdentChar(text[at - 1]))
        return false;
    return at + length >= text.size() || !IsIdentChar(text[at + length]);
}

namespace {

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

} // namespace

TTextEnd TTextSearcher::PlainSearch(const TCompiled& compiled, std::string_view text, size_t from, size_t stop,
                                    TRecorder& recorder, const std::atomic<bool>* cancel)
{
    const std::string& pattern = compiled.Pattern;
    TRegExpr* regex = compiled.Regex.get();
    for (size_t at = from;;) {
        size_t hit, length;
        if (regex) {
            if (!regex->Exec(text, at))
                return regex->LimitHit() ? TTextEnd::LimitHit : TTextEnd::Done;
            hit = size_t(regex->MatchPos());
            length = regex->MatchLen();
        } else {
            hit = compiled.Finder.Find(text, at);
            if (hit == std::string_view::npos)
                return TTextEnd::Done;
            length = pattern.size();
        }
        if (hit >= stop)
            return TTextEnd::Done;
        // Occurrences never overlap, also when one is passed over as part of a word.
        at = hit + std::max<size_t>(length, 1);
        if (settings_.WholeWords && !WholeWordAt(text, hit, length))
            continue;
        if (recorder.Full())
            return TTextEnd::MatchCap;
        recorder.Add(hit, length);
        if (Cancelled(cancel))
            return TTextEnd::Cancelled;
    }
}

TTextEnd TTextSearcher::RegexSearch(TRegExpr& re, std::string_view text, size_t from, size_t stop,
                                    TRecorder& recorder, const std::atomic<bool>* cancel)
{
    for (bool found = re.Exec(text, from); found; found = re.ExecNext()) {
        const size_t at = size_t(re.MatchPos());
        if (at >= stop)
            return TTextEnd::Done;
        if (recorder.Full())
            return TTextEnd::MatchCap;
        TMatchCollectionItem& m = recorder.Add(at, re.MatchLen());
        if (const int groups = re.SubExprMatchCount(); groups > 0) {
            std::string_view subs[TRegExpr::kMaxGroups];
            for (int n = 1; n <= groups; ++n)
                subs[n - 1] = recorder.SubBytes(re.Match(n));
            m.SetSubPatterns(std::span<const std::string_view>(subs, size_t(groups)));
        }
        if (Cancelled(cancel))
            return TTextEnd::Cancelled;
    }
    return re.LimitHit() ? TTextEnd::LimitHit : TTextEnd::Done;
}

// ---- replacing ----

namespace {

std::string_view SubMatch(const TMatchCollectionItem& match, size_t n)
{
    if (n == 0)
        return match.Str();
    return n <= match.SubCount() ? match.Sub(n - 1) : std::string_view();
}

} // namespace

std::string ExpandReplacePattern(std::string_view replace, const TMatchCollectionItem& match)
{
    std::string out;
    out.reserve(replace.size());
    for (size_t i = 0; i < replace.size();) {
        const char c = replace[i];
        const char d = i + 1 < replace.size() ? replace[i + 1] : '\0';
        if (c == '$' && IsDigit(d)) {
            out += SubMatch(match, size_t(d - '0'));
            i += 2;
            continue;
        }
        if (c != '\\' || d == '\0') {
            out += c;
            ++i;
            continue;
        }
        if (IsDigit(d)) {
            size_t j = i + 1, value = 0;
            for (; j < replace.size() && IsDigit(replace[j]); ++j)
                value = std::min<size_t>(value * 10 + size_t(replace[j] - '0'), 1'000'000);
            out += SubMatch(match, value);
            i = j;
            continue;
        }
        switch (d) {
        case 'r':
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'R':
        case 'N':
        case 'T':
        case '\\':
        case '$':
            out += d;
            break;
        default:
            // Any other character keeps its backslash.
            out += c;
            ++i;
            continue;
        }
        i += 2;
    }
    return out;
}

std::string GetReplaceText(const TSearchSettings& settings, const TMatchCollectionItem& match)
{
    if (settings.RegEx && settings.RegExReplace)
        return ExpandReplacePattern(settings.ReplaceText, match);
    return settings.ReplaceText;
}

std::optional<std::string> GetReplaceBytes(const TSearchSettings& settings, const TMatchCollectionItem& match,
                                           const TTextPage& page)
{
    const std::optional<TPageBytes> replace = TextToPage(settings.ReplaceText, page.Page, page.References);
    if (!replace)
        return std::nullopt;
    return settings.RegEx && settings.RegExReplace ? ExpandReplacePattern(replace->Bytes(), match) : replace->Bytes();
}

TTextPage FilePageOf(const std::string& fileName, std::string_view bytes)
{
    TUtf8Check check;
    check.Feed(bytes);
    TTextPage page;
    page.Page = DocumentCodePage(check.Valid(), bytes.substr(0, std::min(bytes.size(), kCodePageHead)));
    const size_t dot = fileName.find_last_of("./");
    std::string ext = dot != std::string::npos && fileName[dot] == '.' ? fileName.substr(dot + 1) : std::string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static const char* const markup[] = {"htm", "html", "shtml", "shtm", "xhtml", "php", "php3", "php4",
                                         "php5", "phtml", "inc", "tpl", "asp", "jsp"};
    page.References = std::find(std::begin(markup), std::end(markup), ext) != std::end(markup);
    return page;
}

TRecheck RecheckGroup(TTextSearcher& searcher, const TMatchGroupCollectionItem& group, std::string_view text,
                      TCodePage page, TMatchGroupCollectionItem& fresh)
{
    fresh.Clear();
    if (group.Count() == 0)
        return TRecheck::Changed;
    const TSearchSettings settings = searcher.Settings();
    const auto search = [&](int64_t from) {
        fresh.Clear();
        TSearchCounters counters;
        // Searched from the first match on, an expression's look-behind still sees the text before it.
        searcher.SetRange(from, 0, false);
        const TTextEnd end = searcher.Search(text, fresh, counters, true, nullptr, page);
        searcher.SetRange(settings.StartOffset, settings.StopOffset, settings.StopActive);
        return end == TTextEnd::Done;
    };
    const auto same = [](const TMatchCollectionItem& a, const TMatchCollectionItem& b) {
        return a.SelStart == b.SelStart && a.SelLength == b.SelLength && a.Str() == b.Str();
    };
    if (!search(group.Items(0)->SelStart))
        return TRecheck::Changed;
    // Each of the group's matches among those found now, both in ascending order.
    std::vector<bool> keep(fresh.Count(), false);
    bool all = true;
    for (size_t i = 0, j = 0; i < group.Count() && all; ++i) {
        const TMatchCollectionItem& m = *group.Items(i);
        while (j < fresh.Count() && fresh.Items(j)->SelStart < m.SelStart)
            ++j;
        all = j < fresh.Count() && same(*fresh.Items(j), m);
        if (all)
            keep[j++] = true;
    }
    if (all) {
        fresh.KeepOnly(keep);
        return TRecheck::Same;
    }
    // Moved as a whole: the same texts in the same order, and no other.
    if (!search(0) || fresh.Count() != group.Count())
        return TRecheck::Changed;
    for (size_t i = 0; i < group.Count(); ++i)
        if (fresh.Items(i)->Str() != group.Items(i)->Str())
            return TRecheck::Changed;
    return TRecheck::Moved;
}

bool ApplyReplacements(const TSearchSettings& settings, const TMatchGroupCollectionItem& group, std::string_view text,
                       std::string& out, TSearchCounters& counters, const TTextPage& page, bool* missing,
                       std::vector<TTextSplice>* splices)
{
    // Written in the page once; each match's sub-matches then go in as the bytes they are.
    const std::optional<TPageBytes> replace = TextToPage(settings.ReplaceText, page.Page, page.References);
    const bool expand = settings.RegEx && settings.RegExReplace;
    std::string result;
    std::vector<TTextSplice> made;
    size_t copied = 0;
    bool replaced = false;
    int64_t count = 0;
    for (size_t i = 0; i < group.Count(); ++i) {
        const TMatchCollectionItem& m = *group.Items(i);
        if (m.SelStart < 1 || m.SelLength < 0)
            continue;
        const size_t at = size_t(m.SelStart - 1), length = size_t(m.SelLength);
        if (at < copied || at > text.size() || length > text.size() - at || text.substr(at, length) != m.Str())
            continue;
        if (!replaced)
            result.reserve(text.size());
        result.append(text.substr(copied, at - copied));
        if (!replace) {
            if (missing)
                *missing = true;
            return false;
        }
        const std::string bytes = expand ? ExpandReplacePattern(replace->Bytes(), m) : replace->Bytes();
        result += bytes;
        if (splices)
            made.push_back({at, length, bytes});
        copied = at + length;
        replaced = true;
        ++count;
    }
    if (!replaced)
        return false;
    result.append(text.substr(copied));
    out = std::move(result);
    if (splices)
        *splices = std::move(made);
    counters.MatchesReplaced += count;
    return true;
}
