// The line list of the compare panes: starts kept by a pending shift, checked against a plain recount
// after every step of long runs of edits; colours, marks and the errors of missing lines.
#include "integrations/compare/code_lines.h"
#include <gtest/gtest.h>
#include <random>

namespace codelines {

// Starts as the line list defines them: 0, then each previous start + previous length + 2.
void ExpectStartsRecounted(const TLines& lines, const std::vector<std::string>& model)
{
    ASSERT_EQ(lines.Count(), int32_t(model.size()));
    int64_t start = 0;
    for (size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(lines[int32_t(i)], model[i]) << i;
        ASSERT_EQ(lines.LineStart(int32_t(i)), start) << i;
        // The middle of the line and its line break both belong to it.
        ASSERT_EQ(lines.LineOfOffset(start + int64_t(model[i].size()) / 2), int32_t(i));
        ASSERT_EQ(lines.LineOfOffset(start + int64_t(model[i].size()) + 1), int32_t(i));
        start += int64_t(model[i].size()) + 2;
    }
    // The two break positions count between lines but not after the last, and an empty list has
    // length 0 rather than -2.
    EXPECT_EQ(lines.TextLength(), model.empty() ? 0 : start - 2);
}

TEST(CodeLines, StartsFollowEveryEdit)
{
    std::mt19937 random(4711);
    TLines lines;
    std::vector<std::string> model;
    const auto text = [&] { return std::string(random() % 12, char('a' + random() % 26)); };
    for (int step = 0; step < 3000; ++step) {
        const int32_t count = int32_t(model.size());
        // Edits cluster around a place, as typing does, and now and then jump.
        const int32_t place = count ? int32_t(random() % uint32_t(count)) : 0;
        switch (random() % 6) {
        case 0:
        case 1: {
            std::string t = text();
            lines.Insert(place, t);
            model.insert(model.begin() + place, t);
            break;
        }
        case 2:
            if (count) {
                std::string t = text();
                lines.Put(place, t);
                model[size_t(place)] = t;
            }
            break;
        case 3:
            if (count) {
                // DeleteLines throws when the range runs past the end, so the length is cut to
                // what follows place: with 5 lines and place 4, n is 1.
                const int32_t n = std::min<int32_t>(count - place, 1 + int32_t(random() % 3));
                lines.DeleteLines(place, n);
                model.erase(model.begin() + place, model.begin() + place + n);
            }
            break;
        case 4: {
            std::vector<std::string> block{text(), text(), text()};
            lines.InsertLines(place, block);
            model.insert(model.begin() + place, block.begin(), block.end());
            break;
        }
        case 5: {
            std::string t = text();
            lines.Add(t);
            model.push_back(t);
            break;
        }
        }
        // A recount reads all lines, so it runs on each 97th step and on the last 49; in between,
        // edits pile up without the test reading a start.
        if (step % 97 == 0 || step > 2950)
            ExpectStartsRecounted(lines, model);
        // A failed ASSERT in the helper leaves just the helper, so the loop has to ask for it and
        // stop at the first mismatch.
        if (HasFatalFailure())
            return;
    }
    ExpectStartsRecounted(lines, model);
}

// The lines start at 0, 5 and 10. The 8 characters put in at index 1 plus 2 for the break make 10,
// so the new line takes over start 5, "two" moves to 15 and "three" to 20.
TEST(CodeLines, InsertedLineShiftsTheLaterStarts)
{
    TLines lines;
    const std::vector<std::string> texts{"one", "two", "three"};
    lines.AssignStrings(texts);
    const int64_t before[] = {lines.LineStart(0), lines.LineStart(1), lines.LineStart(2)};
    lines.Insert(1, "inserted");
    EXPECT_EQ(lines.LineStart(0), before[0]);
    EXPECT_EQ(lines.LineStart(1), before[1]);
    EXPECT_EQ(lines.LineStart(2), before[1] + 8 + 2);
    EXPECT_EQ(lines.LineStart(3), before[2] + 8 + 2);
}

TEST(CodeLines, MarksAndColours)
{
    TLines lines;
    lines.DefaultColor = 0xFFFFFF;
    const std::vector<std::string> texts{"a", "b", "c"};
    lines.AssignStrings(texts);
    EXPECT_FALSE(lines.Modified);
    EXPECT_FALSE(lines.GetLineObj(0).Modified);
    lines.GetLineObj(1).Color = 0x00FF00;
    lines.Put(2, "C");
    // Inserting at 0 moves the old lines up by one, and each must carry its colour and mark along:
    // the green "b" is then at 2 and the changed "C" at 3.
    lines.Insert(0, "new");
    EXPECT_TRUE(lines.Modified);
    EXPECT_TRUE(lines.GetLineObj(0).Modified);
    EXPECT_FALSE(lines.GetLineObj(1).Modified);
    EXPECT_TRUE(lines.GetLineObj(3).Modified);

    lines.ReplaceColor(0xFFFFFF, 0x123456);
    EXPECT_EQ(lines.GetLineObj(0).Color, 0x123456u);
    EXPECT_EQ(lines.GetLineObj(2).Color, 0x00FF00u);
    EXPECT_EQ(lines.GetLineObj(3).Color, 0x123456u);

    TLines copy;
    lines.GetLineObj(2).Number = 7;
    // Assign takes over text, colour and number but leaves the marks behind, so a fresh copy
    // counts as unmodified.
    copy.Assign(lines);
    EXPECT_FALSE(copy.Modified);
    EXPECT_FALSE(copy.GetLineObj(3).Modified);
    EXPECT_EQ(copy.GetLineObj(2).Number, 7);
    EXPECT_EQ(copy.GetLineObj(2).Color, 0x00FF00u);
    EXPECT_EQ(copy[3], "C");
}

TEST(CodeLines, MissingLinesAreErrors)
{
    TLines lines;
    lines.Add("only");
    try {
        lines.GetLineObj(1);
        FAIL() << "no error";
    } catch (const ELinesError& e) {
        EXPECT_STREQ(e.what(), "TLines.GetLineObj() - index out of bounds.");
    }
    EXPECT_THROW(lines.GetLineObj(-1), ELinesError);
    EXPECT_THROW(lines.Put(1, "x"), ELinesError);
    // The range starts on a real line but runs past the end; it must be refused whole, which the
    // final count of 1 confirms.
    EXPECT_THROW(lines.DeleteLines(0, 2), ELinesError);
    EXPECT_THROW(lines.Insert(2, "x"), ELinesError);
    EXPECT_EQ(lines.Count(), 1);
}

TEST(CodeLines, TextSplitsAtEveryLineEnd)
{
    // "\r\n" is one line end, and a lone "\n" or "\r" is one too. The last one closes its line
    // without opening an empty one, so "a\n\n" gives two lines, not three.
    EXPECT_EQ(TextToLines("a\r\nb\nc\rd\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(TextToLines("a\n\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(TextToLines("").empty());
}

} // namespace codelines
