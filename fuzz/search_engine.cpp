// Plain and expression searches over arbitrary bytes and patterns: no crash, and every result holds what a
// result promises (ascending, non-overlapping matches inside the text whose Str is the text at SelStart,
// SelLine the LFs before it plus one, the match inside its line text at SelCol). A case-sensitive plain
// match shows as its pattern shows (a UTF-8 text's stray byte is the letter shown for it); replaced by its
// own pattern where each match is the pattern's bytes, it gives the text back.
// Input: one byte of option bits, one byte of pattern length, the pattern, the text.
#include "assist/search/search_engine.h"
#include "platform/codepage.h"
#include "platform/regexpr.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::string Shown(std::string_view bytes)
{
    const TShownUtf8 shown(bytes);
    return shown.Changed() ? shown.Text() : std::string(bytes);
}

bool EachIsThePattern(const TSearchSettings& s, const TMatchGroupCollectionItem& group)
{
    for (size_t i = 0; i < group.Count(); ++i)
        if (group.Items(i)->Str() != s.Pattern)
            return false;
    return true;
}

void CheckGroup(const TSearchSettings& s, std::string_view text, const TMatchGroupCollectionItem& group)
{
    int64_t lastEnd = 0, lastStart = 0;
    for (size_t i = 0; i < group.Count(); ++i) {
        const TMatchCollectionItem& m = *group.Items(i);
        Check(m.SelStart >= 1 && m.SelLength >= 0);
        const size_t at = size_t(m.SelStart - 1), length = size_t(m.SelLength);
        Check(at <= text.size() && length <= text.size() - at);
        Check(text.substr(at, length) == m.Str());
        Check(m.SelStart - 1 >= lastEnd);
        if (i > 0)
            Check(m.SelStart > lastStart);
        lastStart = m.SelStart;
        lastEnd = m.SelStart - 1 + m.SelLength;
        Check(m.SelLine == 1 + std::count(text.begin(), text.begin() + ptrdiff_t(at), '\n'));
        const std::string_view line = m.LineIn(text);
        Check(m.SelCol() >= 0 && size_t(m.SelCol()) + length <= line.size());
        Check(line.substr(size_t(m.SelCol()), length) == m.Str());
        Check(group.LineOf(m).Text == line);
        // At most the context either way (four bytes a character) beside the match.
        Check(line.size() <= length + 2 * 4 * kLineContext);
        Check(m.SubCount() <= size_t(TRegExpr::kMaxGroups));
        if (!s.RegEx && s.CaseSensitive)
            Check(Shown(m.Str()) == Shown(s.Pattern));
        (void)MakeDisplayText(line, 50);
        (void)ExpandReplacePattern(s.Pattern, m);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    const size_t patternLength = std::min<size_t>(data[1], size - 2);
    TSearchSettings s;
    s.Pattern.assign(reinterpret_cast<const char*>(data + 2), patternLength);
    const std::string_view text(reinterpret_cast<const char*>(data + 2 + patternLength), size - 2 - patternLength);
    s.CaseSensitive = flags & 1;
    s.RegEx = flags & 2;
    s.WholeWords = (flags & 4) && !s.RegEx;
    s.Ungreedy = flags & 8;
    s.SingleLine = flags & 16;
    s.MultiLine = flags & 32;
    if (flags & 64) {
        s.StartOffset = int64_t(text.size() / 3);
        s.StopOffset = int64_t(text.size() / 2);
        s.StopActive = true;
    }
    try {
        TTextSearcher searcher(s);
        TMatchGroupCollection groups;
        TMatchGroupCollectionItem& group = groups.Add("/fuzz");
        TSearchCounters counters;
        auto searched = std::make_shared<const std::string>(text);
        searcher.Search(*searched, group, counters);
        group.SetSourceText(searched);
        Check(counters.MatchesFound == int64_t(group.Count()));
        CheckGroup(s, text, group);
        if (!s.RegEx && s.CaseSensitive && EachIsThePattern(s, group)) {
            s.ReplaceText = s.Pattern;
            std::string out;
            if (ApplyReplacements(s, group, text, out, counters))
                Check(out == text);
        }
        groups.AdjustForEdit(&group, int64_t(flags), (flags & 128) ? -int64_t(patternLength) : int64_t(patternLength));
    } catch (const ERegExpr&) {
        Check(s.RegEx);
    }
    return 0;
}
