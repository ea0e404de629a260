// Where a restored window goes: onto the work area that shows the most of it, else the nearest, moved in
// and shrunk so that its frame lies there too.
#include "settings/ui/form_placement.h"
#include <gtest/gtest.h>
#include <ostream>

namespace {

const QMargins kFrame(4, 24, 4, 4);
const QRect kSmall(0, 0, 1024, 768);
const QRect kTallBeside(1024, 0, 1280, 1024);

struct FitCase {
    const char* what;
    // Both saved and expected leave the frame out; kFrame is added around the result only to check
    // it.
    QRect saved;
    std::vector<QRect> areas;
    QRect expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FitCase; a failure then names the case.
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.what; }

class FitOntoScreensTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitOntoScreensTest, PutsTheWholeFramedWindowOnAScreen)
{
    const FitCase& c = GetParam();
    const QRect fitted = FitOntoScreens(c.saved, kFrame, c.areas);
    EXPECT_EQ(fitted, c.expected) << fitted.x() << "," << fitted.y() << " " << fitted.width() << "x" << fitted.height();
    // With no areas the saved rectangle comes back unchanged, and there is no screen it could lie
    // on.
    if (!c.areas.empty()) {
        bool inside = false;
        for (const QRect& area : c.areas)
            inside = inside || area.contains(fitted.marginsAdded(kFrame));
        EXPECT_TRUE(inside) << "the frame lies on a screen";
    }
}

// The limits follow from frame and area: on kSmall the width is at most 1024 - 4 - 4 = 1016 and
// the height 768 - 24 - 4 = 740. A window of 640 x 390 can start no further than x = 1024 - 4 -
// 640 = 380 and y = 768 - 4 - 390 = 374.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitOntoScreensTest,
    ::testing::Values(
        FitCase{"already on the screen", {300, 200, 320, 420}, {kSmall}, {300, 200, 320, 420}},
        FitCase{"saved on a larger screen", {62, 60, 1200, 850}, {kSmall}, {4, 24, 1016, 740}},
        FitCase{"its corner past the far edges", {1000, 700, 640, 390}, {kSmall}, {380, 374, 640, 390}},
        FitCase{"the title bar above the top", {100, 10, 640, 390}, {kSmall}, {100, 24, 640, 390}},
        FitCase{"partly left of the screen", {-100, 100, 400, 300}, {kSmall}, {4, 100, 400, 300}},
        FitCase{"off every screen", {-30000, -30000, 1000, 500}, {kSmall}, {4, 24, 1000, 500}},
        FitCase{"on the second screen", {1100, 100, 800, 600}, {kSmall, kTallBeside}, {1100, 100, 800, 600}},
        FitCase{"mostly on the second screen", {900, 100, 800, 600}, {kSmall, kTallBeside}, {1028, 100, 800, 600}},
        FitCase{"below the first screen, beside none", {100, 900, 300, 200}, {kSmall, kTallBeside},
                {100, 564, 300, 200}},
        FitCase{"larger than the larger screen", {1200, 50, 1500, 1100}, {kSmall, kTallBeside},
                {1028, 24, 1272, 996}},
        FitCase{"no screen at all", {-500, -500, 100, 100}, {}, {-500, -500, 100, 100}}));

TEST(FitOntoScreens, AFrameAsLargeAsTheScreenStillLeavesAWindow)
{
    // The margins take 40 of 30 pixels each way, which would leave -10, so the size has to stop at
    // 1.
    const QRect fitted = FitOntoScreens({10, 10, 200, 100}, QMargins(20, 20, 20, 20), {QRect(0, 0, 30, 30)});
    EXPECT_GE(fitted.width(), 1);
    EXPECT_GE(fitted.height(), 1);
}

} // namespace
