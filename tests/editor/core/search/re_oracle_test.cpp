// Compares the editor's regular expressions with PCRE2 on what the two dialects share.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "editor/core/search/re_parser.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/plain_store_view.h"
#include <gtest/gtest.h>
#include <pcre2.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A random pattern written in both dialects. Where they differ the translation spells it out:
// "\n" is CR here, "." is no CR, "^" is the text start or a CR passed over (the match starting
// after it), "$" a CR ahead, quoted strings are literals, {,m} is {0,m}, and groups are named
// after their number here so the double bar's repeated groups can be found by name.
class TPatternPair {
public:
    explicit TPatternPair(std::mt19937& rng) : rng_(rng) {}

    void Generate()
    {
        do
            GenerateOnce();
        // The empty pattern is an error here, and two empty alternatives in a row make a double bar.
        while (ours.empty() || (!doubleBar && ours.find("||") != std::string::npos));
    }

    std::string ours, theirs;
    // Set when ours is A||B; theirs then uses each group name twice and needs PCRE2_DUPNAMES to
    // compile.
    bool doubleBar = false;

private:
    void GenerateOnce()
    {
        ours.clear();
        theirs.clear();
        groups_ = 0;
        doubleBar = false;
        if (Pick(6) == 0) {
            // A||B at the top, A and B without groups of their own.
            noGroups_ = true;
            // Atom opens no groups while noGroups_ is set, so the two that the double bar adds are
            // numbers 1 and 2.
            TPart a = Seq(2, false), b = Seq(2, false);
            noGroups_ = false;
            int ga = ++groups_, gb = ++groups_;
            ours = a.Ours + "||" + b.Ours;
            std::string na = "(?<g" + std::to_string(ga) + ">" + a.Theirs + ")";
            std::string nb = "(?<g" + std::to_string(gb) + ">" + b.Theirs + ")";
            // A double bar takes one side and then the other if it can. For ab||cd the branches
            // are ab with an optional cd and cd with an optional ab, so g1 names PCRE2 groups 1
            // and 4, and g2 names 2 and 3.
            theirs = "(?:" + na + nb + "?|" + nb + na + "?)";
            doubleBar = true;
        } else {
            TPart p = Alt(3, true);
            ours = p.Ours;
            theirs = p.Theirs;
        }
    }

    // A fragment in both dialects. CanBeEmpty is true where it could match without taking a
    // character; Piece needs that because the editor rejects *, + and braces on such a fragment.
    struct TPart {
        std::string Ours, Theirs;
        bool CanBeEmpty = false;
    };

    int Pick(int n) { return int(rng_() % unsigned(n)); }

    // depth falls by one for each group that Atom opens, which ends the recursion. top marks the
    // alternatives of the whole pattern, where Seq may put "^".
    TPart Alt(int depth, bool top)
    {
        TPart p = Seq(depth, top);
        int more = Pick(4) == 0 ? 1 + Pick(2) : 0;
        for (int i = 0; i < more; ++i) {
            TPart q = Seq(depth, top);
            p.Ours += "|" + q.Ours;
            p.Theirs += "|" + q.Theirs;
            p.CanBeEmpty = p.CanBeEmpty || q.CanBeEmpty;
        }
        return p;
    }

    TPart Seq(int depth, bool top)
    {
        TPart p;
        p.CanBeEmpty = true;
        if (top && Pick(6) == 0) {
            p.Ours = "^";
            // \K drops the CR from the reported match: for ^b in "a\rb" PCRE2 matches at 1 and
            // reports 2 as the start, like the editor.
            p.Theirs = "(?:\\A|\\r)\\K";
        }
        int n = Pick(4);
        for (int i = 0; i < n; ++i) {
            TPart q = Piece(depth);
            p.Ours += q.Ours;
            p.Theirs += q.Theirs;
            p.CanBeEmpty = p.CanBeEmpty && q.CanBeEmpty;
        }
        return p;
    }

    TPart Piece(int depth)
    {
        TPart a = Atom(depth);
        int r = Pick(10);
        // Draws 0 to 3 leave the atom bare, 4 to 6 add *, + or ?, and 7 to 9 add braces. An atom
        // that can be empty gets no repeat but "?", as the others would be compile errors.
        if (r >= 4 && (r == 6 || !a.CanBeEmpty)) {
            const char* ops[] = {"*", "+", "?"};
            if (r <= 6) {
                a.Ours += ops[r - 4];
                a.Theirs += ops[r - 4];
                a.CanBeEmpty = a.CanBeEmpty || r != 5;
                return a;
            }
            int lo = Pick(3), hi = lo + Pick(3);
            std::string ours, theirs;
            switch (Pick(4)) {
            case 0: ours = theirs = "{" + std::to_string(lo) + "}"; hi = lo; break;
            case 1: ours = theirs = "{" + std::to_string(lo) + ",}"; hi = -1; break;
            case 2: ours = "{," + std::to_string(hi) + "}"; theirs = "{0," + std::to_string(hi) + "}"; lo = 0; break;
            default: ours = theirs = "{" + std::to_string(lo) + "," + std::to_string(hi) + "}"; break;
            }
            a.Ours += ours;
            a.Theirs += theirs;
            // Braces are reached just with an atom that takes a character, so the lower bound
            // alone decides.
            a.CanBeEmpty = lo == 0;
        }
        return a;
    }

    TPart Atom(int depth)
    {
        static const char* const literals = "abc _0";
        // Kinds 12 and 13 are the groups. They leave the draw when depth is used up, inside a
        // double bar and after nine groups, since a tenth is "Too many sub-expressions".
        int kind = Pick(depth > 0 && !noGroups_ && groups_ < 9 ? 14 : 12);
        switch (kind) {
        case 0:
        case 1:
        case 2: {
            std::string c(1, literals[Pick(6)]);
            return {c, c, false};
        }
        case 3: {
            // Both columns stand for the same byte; 142 is octal for b. \N has to be translated
            // because in PCRE2 it means a character that is not a newline.
            const char* forms[][2] = {{"\\n", "\\r"}, {"\\x61", "a"}, {"\\142", "b"}, {"\\X63", "c"}, {"\\.", "\\."},
                                      {"\\ ", " "}, {"\\N", "\\r"}, {"\\xe9", "\\xe9"}};
            int f = Pick(8);
            return {forms[f][0], forms[f][1], false};
        }
        case 4:
            return {".", "[^\\r]", false};
        case 5: {
            // The sets are written out because the shorthands differ: the editor's \s has
            // backspace in it, PCRE2's has not.
            const char* forms[][2] = {{"\\d", "[0-9]"}, {"\\w", "[A-Za-z0-9_]"}, {"\\s", "[\\r \\n\\f\\t\\x08]"},
                                      {"\\D", "[^0-9]"}, {"\\W", "[^A-Za-z0-9_]"}, {"\\S", "[^\\r \\n\\f\\t\\x08]"}};
            int f = Pick(6);
            return {forms[f][0], forms[f][1], false};
        }
        case 6:
        case 7: {
            static const char* const members[][2] = {{"a", "a"}, {"b", "b"}, {"a-c", "a-c"}, {" ", " "}, {"0", "0"},
                                                     {"\\n", "\\r"}, {"_", "_"}, {"\\x80-\\xff", "\\x80-\\xff"}};
            std::string o = "[", t = "[";
            if (Pick(3) == 0) {
                o += "^";
                t += "^";
            }
            int n = 1 + Pick(3);
            for (int i = 0; i < n; ++i) {
                int m = Pick(8);
                o += members[m][0];
                t += members[m][1];
            }
            return {o + "]", t + "]", false};
        }
        case 8: {
            std::string o = "\"", t;
            int n = Pick(4);
            for (int i = 0; i < n; ++i) {
                char c = "ab.*("[Pick(5)];
                o += c;
                // Quotes make . * ( literal in the editor, so PCRE2 needs them escaped. The group
                // around the result lets a following repeat cover the whole string.
                t += c == 'a' || c == 'b' ? std::string(1, c) : std::string("\\") + c;
            }
            return {o + "\"", "(?:" + t + ")", n == 0};
        }
        case 9:
            return {"$", "(?=\\r)", true};
        case 10:
        case 11: {
            std::string c(1, "ab"[Pick(2)]);
            return {c, c, false};
        }
        default: {
            // The number is taken before the inside is drawn, so groups count by their opening
            // parenthesis: in ((a)|b) the outer one is 1 and the inner one 2.
            int g = ++groups_;
            TPart inner = Alt(depth - 1, false);
            return {"(" + inner.Ours + ")", "(?<g" + std::to_string(g) + ">" + inner.Theirs + ")", inner.CanBeEmpty};
        }
        }
    }

    // Shared with the test, which draws its texts from the same engine, so one draw more or less
    // here changes the patterns and texts that follow.
    std::mt19937& rng_;
    int groups_ = 0;
    bool noGroups_ = false;
};

// Owns the compiled pattern and its match data. Code stays null when PCRE2 rejects the pattern,
// which the test checks before it matches.
struct TPcre {
    pcre2_code* Code = nullptr;
    pcre2_match_data* Data = nullptr;
    std::map<std::string, std::vector<int>> Names;

    TPcre(const std::string& pattern, bool dupNames)
    {
        pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(cc, PCRE2_NEWLINE_CR);
        int err = 0;
        PCRE2_SIZE offset = 0;
        Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                             // The start-of-match shortcuts of 10.42 miss matches after a lookahead.
                             PCRE2_NO_START_OPTIMIZE | (dupNames ? PCRE2_DUPNAMES : 0), &err, &offset, cc);
        pcre2_compile_context_free(cc);
        if (!Code)
            return;
        Data = pcre2_match_data_create_from_pattern(Code, nullptr);
        uint32_t count = 0, size = 0;
        PCRE2_SPTR table = nullptr;
        pcre2_pattern_info(Code, PCRE2_INFO_NAMECOUNT, &count);
        pcre2_pattern_info(Code, PCRE2_INFO_NAMEENTRYSIZE, &size);
        pcre2_pattern_info(Code, PCRE2_INFO_NAMETABLE, &table);
        for (uint32_t i = 0; i < count; ++i) {
            // An entry of the name table is the group number in two bytes, high byte first, then
            // the zero-terminated name.
            PCRE2_SPTR e = table + i * size;
            Names[reinterpret_cast<const char*>(e + 2)].push_back((e[0] << 8) | e[1]);
        }
    }
    ~TPcre()
    {
        pcre2_match_data_free(Data);
        pcre2_code_free(Code);
    }

    // Tries a single start. The whole text is passed with an offset, not cut there, so \A still
    // holds at 0 alone.
    bool MatchAt(const std::string& text, size_t at)
    {
        return pcre2_match(Code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), at, PCRE2_ANCHORED, Data,
                           nullptr) >= 0;
    }
    // Start and end of the set group among those named gN, or -1.
    std::pair<int32_t, int32_t> Group(int n)
    {
        // The offsets belong to the latest MatchAt. The branches of a double bar exclude each
        // other, so at most one number of a name is set.
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(Data);
        for (int number : Names["g" + std::to_string(n)])
            if (ov[2 * number] != PCRE2_UNSET)
                return {int32_t(ov[2 * number]), int32_t(ov[2 * number + 1])};
        return {-1, -1};
    }
};

// Runs each pattern on four short texts, from each position and in both directions. PCRE2 is asked
// about one start at a time, so the order of the candidates is spelled out here and not left to
// its own search.
TEST(REOracleTest, AgreesWithPcreOnTheCommonDialect)
{
    std::mt19937 rng(20240611);
    TPatternPair gen(rng);
    const std::string alphabet = "abc _0\r\xe9";
    int compared = 0, tooComplex = 0;
    for (int round = 0; round < 1500; ++round) {
        gen.Generate();
        TREParser re;
        re.SetStepLimit(1'000'000, 0); // nested repeats can be exponential even on these texts
        ASSERT_TRUE(re.Compile(gen.ours)) << gen.ours << ": " << re.LastErrorMessage() << " at " << re.LastErrorPos();
        TPcre pcre(gen.theirs, gen.doubleBar);
        ASSERT_NE(pcre.Code, nullptr) << gen.theirs;
        for (int t = 0; t < 4; ++t) {
            std::string text;
            int len = int(rng() % 20);
            for (int i = 0; i < len; ++i)
                text += alphabet[rng() % alphabet.size()];
            TPlainStoreView view;
            view.SetRawText(text);
            for (int forward = 0; forward < 2; ++forward) {
                for (int32_t from = 0; from <= len; ++from) {
                    // A match moves the stream, so each search gets a new one.
                    auto stream = CreateEdStreamAt(&view, from);
                    bool found = re.MatchStream(stream.get(), forward);
                    // A search stopped by the limit does not tell whether a match exists, so it is
                    // counted and not compared.
                    if (re.LastError() == reBacktrackLimit) {
                        ++tooComplex;
                        continue;
                    }
                    ASSERT_EQ(re.LastError(), reNoError);
                    int32_t candidate = -1;
                    if (forward) {
                        for (int32_t c = from; c <= len && candidate < 0; ++c)
                            if (pcre.MatchAt(text, size_t(c)))
                                candidate = c;
                    } else {
                        // From the end of a non-empty text the editor searches backward from one
                        // position earlier: with length 5 and from 5 the first candidate is 4.
                        for (int32_t c = from == len && len > 0 ? len - 1 : from; c >= 0 && candidate < 0; --c)
                            if (pcre.MatchAt(text, size_t(c)))
                                candidate = c;
                    }
                    std::string where = "pattern " + gen.ours + " (" + gen.theirs + ") text '" + text + "' from " +
                                        std::to_string(from) + (forward ? " forward" : " backward");
                    ASSERT_EQ(found, candidate >= 0) << where;
                    if (!found)
                        continue;
                    ++compared;
                    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(pcre.Data);
                    // The start is compared with PCRE2's offset and not with candidate, because \K
                    // can move it one further.
                    ASSERT_EQ(re.MatchStart(), int32_t(ov[0])) << where;
                    ASSERT_EQ(re.MatchEnd(), int32_t(ov[1])) << where;
                    for (int g = 1; g <= re.SubExprCount(); ++g) {
                        auto [s, e] = pcre.Group(g);
                        ASSERT_EQ(re.SubExprStart(g), s) << where << " group " << g;
                        ASSERT_EQ(re.SubExprEnd(g), e) << where << " group " << g;
                    }
                }
            }
        }
    }
    // Keeps the test from passing on too few matches, or with a large share of searches given up
    // at the step limit.
    EXPECT_GT(compared, 10000);
    EXPECT_LT(tooComplex, compared / 100);
}

} // namespace
