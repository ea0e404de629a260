/*
 * Folds and unfolds a band inside a shown box, once by a click on its header and once by code, and
 * checks that the body, the height, the header button and the signal agree.
 */
#include "platform/gui/collapsible_band.h"
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(CollapsibleBand, TheHeaderFoldsTheBodyAndTellsWhoListens)
{
    TCollapsibleBandBox box;
    auto* band = new TCollapsibleBand("RAScrollMaxBand_Test", "Palette");
    auto* rows = new QVBoxLayout(band->Body());
    rows->addWidget(new QLabel("one"));
    box.AddBand(band);
    box.AddBand(new TCollapsibleBand("Second", "Second"));
    box.resize(200, 300);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.Bands().size(), 2);
    EXPECT_EQ(box.Bands().front()->objectName(), "RAScrollMaxBand_Test");
    EXPECT_EQ(band->Caption(), "Palette");
    EXPECT_TRUE(band->Expanded());
    EXPECT_TRUE(band->Body()->isVisible());

    std::vector<bool> told;
    QObject::connect(band, &TCollapsibleBand::expandedChanged, [&](bool on) { told.push_back(on); });
    // Taken while the band is still open, to compare with the folded height.
    const int open = band->sizeHint().height();
    QTest::mouseClick(band->Header(), Qt::LeftButton);
    EXPECT_FALSE(band->Expanded());
    EXPECT_FALSE(band->Body()->isVisible());
    EXPECT_LT(band->sizeHint().height(), open);
    band->SetExpanded(true);
    // The second call changes nothing and must send no signal, so told ends with one true.
    band->SetExpanded(true);
    EXPECT_TRUE(band->Header()->isChecked());
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
}
