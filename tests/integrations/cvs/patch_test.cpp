/*
 * Checks that TPatch turns the newer text of a file back into the older one, using a diff from old
 * to new. Parse reads the hunks and Apply walks them over the newer text; either may throw
 * EPatchError. Hand-written tables cover accepted and refused diffs, and a random test compares
 * the result with files that the diff program itself has compared.
 */
#include "integrations/cvs/patch.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <random>

namespace {

// Runs backwards compared with the patch program: text is the second file of the diff, and the
// result is the first.
std::string Rebuild(const std::string& diff, const std::string& text)
{
    TPatch patch;
    patch.Parse(diff);
    return patch.Apply(text);
}

// What rebuilding keeps of a file: its lines as diff counts them, each ended by one LF.
std::string WithLFLineEnds(const std::string& text)
{
    std::string result;
    size_t start = 0;
    // A final LF moves start to the end of the text, so it adds no empty line. Empty text gives an
    // empty result.
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        const bool ended = lf != std::string::npos;
        std::string line = text.substr(start, ended ? lf - start : std::string::npos);
        // A CR counts as part of the line end only before an LF. Thus "a\r\nb\r" becomes
        // "a\nb\r\n": the CR of the unended last line is content.
        if (ended && !line.empty() && line.back() == '\r')
            line.pop_back();
        result += line + "\n";
        start = ended ? lf + 1 : text.size();
    }
    return result;
}

std::string GnuDiff(const bmtest::TempDir& dir, const std::string& first, const std::string& second)
{
    bmtest::WriteFileBytes(dir.file("first"), first);
    bmtest::WriteFileBytes(dir.file("second"), second);
    std::string output;
    // diff exits with 0 for equal files and 1 for different ones; higher codes mean trouble, and
    // the output would then be no usable diff.
    const int code = bmtest::RunProgram("diff", {dir.file("first"), dir.file("second")}, output);
    EXPECT_TRUE(code == 0 || code == 1) << "diff exit code " << code;
    return output;
}

} // namespace

TEST(Patch, CasesOfTheRebuilder)
{
    struct {
        const char* name;
        const char* diff;
        const char* text;
        const char* result;
    } cases[] = {
        {"no hunks", "", "a\r\nb\rc\n", "a\nb\rc\n"},
        {"change", "3c3\n< old\n---\n> new\n", "1\n2\nnew\n", "1\n2\nold\n"},
        {"delete", "5,6d4\n< five\n< six\n", "1\n2\n3\n4\n7\n8\n", "1\n2\n3\n4\nfive\nsix\n7\n8\n"},
        {"add", "2a3,4\n> x\n> y\n", "1\n2\nx\ny\n5\n", "1\n2\n5\n"},
        {"empty old line", "1a2\n> added\n2c3\n< \n---\n> b\n", "a\nadded\nb\n", "a\n\n"},
        {"several hunks", "0a1\n> top\n2c3,4\n< two\n---\n> 2a\n> 2b\n4d5\n< four\n",
         "top\n1\n2a\n2b\n3\n5\n", "1\ntwo\n3\nfour\n5\n"},
        {"delete at the start", "1,2d0\n< a\n< b\n", "c\n", "a\nb\nc\n"},
        {"client header lines", "Index: f\n===================================================================\n"
                                "RCS file: /srv/cvs/proj/f,v\nretrieving revision 1.1\ndiff -r1.1 f\n2c2\n< b\n---\n> B\n",
         "a\nB\nc", "a\nb\nc\n"},
        {"CR LF line of the old file", "2d1\n< b\r\n", "a\n", "a\nb\n"},
        {"lone CR ending the old file", "2d1\n< b\r\n\\ No newline at end of file\n", "a\n", "a\nb\r\n"},
        {"CR LF output", "2c2\r\n< b\r\n---\r\n> B\r\n", "a\r\nB\r\n", "a\nb\n"},
        {"lines before the first header", "< stray\n> stray\n1c1\n< a\n---\n> A\n", "A\n", "a\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Catching here reports an unexpected refusal under its case name and lets the remaining
        // cases run.
        try {
            EXPECT_EQ(Rebuild(c.diff, c.text), c.result);
        } catch (const EPatchError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(Patch, ParsedHunks)
{
    TPatch patch;
    patch.Parse("5,6d4\n< five\n< six\n8c9,10\n< x\n---\n> y\n> z\n");
    ASSERT_EQ(patch.Count(), 2);
    EXPECT_EQ(patch.Items(0).Command, pmDelete);
    EXPECT_EQ(patch.Items(0).FromStart, 5);
    EXPECT_EQ(patch.Items(0).FromEnd, 6);
    EXPECT_EQ(patch.Items(0).ToStart, 4);
    // "5,6d4" has one number after the letter, and the missing end of that range reads as 0, not
    // as a copy of the start.
    EXPECT_EQ(patch.Items(0).ToEnd, 0);
    // The lines are stored without the "< " prefix and without their line end.
    EXPECT_EQ(patch.Items(0).LinesFromFile, (std::vector<std::string>{"five", "six"}));
    EXPECT_EQ(patch.Items(1).Command, pmChange);
    EXPECT_EQ(patch.Items(1).LinesToFile, (std::vector<std::string>{"y", "z"}));
    // Parsing again replaces the earlier hunks instead of adding to them, and an empty diff is
    // valid.
    patch.Parse("");
    EXPECT_EQ(patch.Count(), 0);
}

TEST(Patch, DiffsThatCannotBeTrusted)
{
    // The message column is a fragment looked up in the exception text. In "too few old lines" the
    // range 2,3 promises two lines and one follows, hence "1 "<" lines where its range holds 2".
    struct {
        const char* name;
        const char* diff;
        const char* text;
        const char* message;
    } cases[] = {
        {"five numbers", "1,2c3,4,5\n< a\n< b\n---\n> c\n> d\n> e\n", "", "more than four numbers"},
        {"three numbers on the left", "1,2,3c4\n< a\n", "", "more than four numbers"},
        {"number too large", "2147483648a1\n> x\n", "x\n", "above 2147483647"},
        {"two letters", "1c1d1\n", "", "two command letters"},
        {"range backwards", "3,1d0\n< a\n", "", "runs backwards"},
        {"add with a range", "1,2a3\n> x\n", "", "where a position belongs"},
        {"change from line 0", "0c1\n< a\n---\n> b\n", "b\n", "starts before line 1"},
        {"hunks backwards", "5c5\n< a\n---\n> b\n2c2\n< c\n---\n> d\n", "", "goes back"},
        {"hunks overlap", "2,4c2,4\n< a\n< b\n< c\n---\n> d\n> e\n> f\n4c4\n< g\n---\n> h\n", "", "goes back"},
        {"too few old lines", "2,3c2\n< a\n---\n> b\n", "", "1 \"<\" lines where its range holds 2"},
        {"too many new lines", "2a3\n> x\n> y\n", "", "2 \">\" lines where its range holds 1"},
        {"old lines in an add", "2a3\n< x\n> y\n", "", "1 \"<\" lines where its range holds 0"},
        {"past the end", "3c3\n< a\n---\n> b\n", "1\n2\n", "past the end"},
        {"output cut off", "1c1\n< a\n---\n> A\n2a3\n> cut", "A\nb\ncut", "0 \">\" lines where its range holds 1"},
        {"another file", "2c2\n< a\n---\n> b\n", "1\nc\n3\n", "line 2 differs"},
        {"first-file lines disagree", "5c2\n< a\n---\n> b\n", "1\nb\n", "does not fit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPatch patch;
        try {
            patch.Parse(c.diff);
            patch.Apply(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const EPatchError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A failed parse leaves no hunks behind.
    TPatch patch;
    // Fills the patch first, so the final count proves that the old hunk is gone as well as the
    // good one read before the bad "3,1d0".
    patch.Parse("1c1\n< a\n---\n> b\n");
    EXPECT_THROW(patch.Parse("1c1\n< a\n---\n> b\n3,1d0\n"), EPatchError);
    EXPECT_EQ(patch.Count(), 0);
}

TEST(Patch, RebuildsWhatGnuDiffCompared)
{
    // Line ends of every kind, lone CRs, empty lines and files, no final line end.
    const char* const lines[] = {"alpha", "beta", "", "gamma\r", "\r", "de\rlta", " ", "<", "> x", "\\ odd", "1c1"};
    // The fixed seed yields the same files on each run, so a failing round can be repeated.
    std::mt19937 rng(25);
    bmtest::TempDir dir;
    auto makeFile = [&](const std::vector<int>& picks) {
        std::string text;
        // About a third of the files use CR LF, and in those roughly one line end in four is still
        // a plain LF, which gives mixed files.
        const bool crlf = rng() % 3 == 0;
        for (size_t i = 0; i < picks.size(); ++i) {
            text += lines[picks[i]];
            // Lines before the last need an end to stay separate; only the last may go without, in
            // about one file of three.
            if (i + 1 < picks.size() || rng() % 3 != 0)
                text += crlf && rng() % 4 ? "\r\n" : "\n";
        }
        return text;
    };
    for (int round = 0; round < 150; ++round) {
        std::vector<int> first(rng() % 12), second;
        for (int& pick : first)
            pick = int(rng() % std::size(lines));
        for (int pick : first) {
            // Derives the second file from the first: 0 drops the line, 1 puts a random line in
            // front of it and keeps it, and the other values keep it alone.
            const unsigned what = rng() % 6;
            if (what == 0)
                continue;
            if (what == 1)
                second.push_back(int(rng() % std::size(lines)));
            second.push_back(pick);
        }
        // The loop inserts only before existing lines, so additions at the end, or to an empty
        // file, come from here.
        if (rng() % 4 == 0)
            second.push_back(int(rng() % std::size(lines)));
        const std::string old = makeFile(first), now = makeFile(second);
        const std::string diff = GnuDiff(dir, old, now);
        try {
            // The diff runs from old to now, so rebuilding starts with now. The old text is
            // normalized first because the rebuilt lines all end in one LF.
            EXPECT_EQ(Rebuild(diff, now), WithLFLineEnds(old)) << "diff:\n" << diff;
        } catch (const EPatchError& e) {
            ADD_FAILURE() << e.what() << "\ndiff:\n" << diff;
        }
    }
}
