/*
 * Drives a real entity panel with entity files written to a temporary folder and checks its
 * buttons, hints, layout, events and reloading. Load writes a file and hands its path to the
 * panel, which makes the buttons that the tests then read through Buttons(). The fixture's two
 * callbacks record clicks in clicks and rightClicks, so a test can see which event was raised and
 * with what values. The panel is shown in SetUp because visibility, layout and mouse input are
 * tested on it.
 */
#include "assist/entities/ui/entity_panel.h"
#include "tests/assist/entities/entity_fixture.h"
#include "test_support.h"
#include <QFrame>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

struct TClick {
    // Compared by address with the clicked button, to show that the event names its source.
    QObject* Sender = nullptr;
    std::string Character;
    std::string ReplaceString;
};

class EntityPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel.OnEntityButtonClick = [this](QObject* s, const std::string& c, const std::string& r) {
            clicks.push_back({s, c, r});
        };
        panel.OnEntityButtonRightClick = [this](QObject* s, const std::string& c, const std::string& r) {
            rightClicks.push_back({s, c, r});
        };
        panel.resize(200, 200);
        panel.show();
    }
    // Writes to the same path on each call. The panel ignores a path it already has, so a second
    // Load in one test would need ReloadEntities to take effect.
    void Load(const std::vector<std::pair<int, std::string>>& entities)
    {
        WriteEntityFile(dir.file("entities.xml"), entities);
        panel.SetEntityFile(dir.file("entities.xml"));
    }
    // The panel at a size, with its resize delivered.
    void ResizeTo(int w, int h)
    {
        panel.resize(w, h);
        QCoreApplication::processEvents();
    }
    // Counts the leading buttons that share the first one's y. With a single row this is just the
    // number of buttons, so the layout test loads enough for several rows. An empty panel gives 0.
    int Columns() const
    {
        const auto& b = panel.Buttons();
        int columns = 0;
        while (columns < int(b.size()) && b[size_t(columns)]->y() == b[0]->y())
            ++columns;
        return columns;
    }

    bmtest::TempDir dir;
    TEntityPanel panel;
    std::vector<TClick> clicks, rightClicks;
};

} // namespace

TEST_F(EntityPanelTest, OneButtonPerCharacterInFileOrder)
{
    // Of these seven entries, 300 and 0 get no button, which leaves five in file order.
    Load({{38, "&amp;"}, {228, "&auml;"}, {300, "&far;"}, {65, "first"}, {0, "&none;"}, {65, "second"},
          {128, "&euro;"}});
    const auto& buttons = panel.Buttons();
    ASSERT_EQ(buttons.size(), 5u); // codes outside 1-255 get none
    // Qt reads a single ampersand in a button text as the mark of a shortcut key, so the character
    // has to be doubled to be seen.
    EXPECT_EQ(buttons[0]->text(), "&&");
    EXPECT_EQ(buttons[1]->text(), QString::fromUtf8("\xC3\xA4"));
    EXPECT_EQ(buttons[2]->ReplaceString(), "first");
    EXPECT_EQ(buttons[3]->ReplaceString(), "second"); // both entities of one code keep their buttons
    // Code 128 becomes the euro sign, as in Windows-1252. Taken as a Unicode number it would be a
    // control character.
    EXPECT_EQ(buttons[4]->Character(), "\xE2\x82\xAC");
    for (TEntityButton* b : buttons) {
        EXPECT_EQ(b->size(), QSize(20, 20));
        EXPECT_TRUE(b->autoRaise());
        EXPECT_EQ(b->parentWidget(), panel.InnerPanel());
        EXPECT_TRUE(b->isVisible());
    }
    // The old entry must be gone afterwards: the list is replaced, not appended to.
    std::vector<std::string> list = {"stale"};
    panel.GetEntityList(&list);
    EXPECT_EQ(list, (std::vector<std::string>{"38=&amp;", "228=&auml;", "65=first", "65=second", "128=&euro;"}));
    // A null list is accepted and the call simply returns.
    panel.GetEntityList(nullptr);
}

TEST_F(EntityPanelTest, HintsShowTheHexadecimalReferenceAsWritten)
{
    Load({{228, "&auml;"}, {128, "&euro;"}, {60, "<b>&lt;</b>"}});
    const auto& buttons = panel.Buttons();
    // The reference holds the Unicode code point, not the code in the file: 228 gives E4, but 128
    // gives 20AC rather than 80.
    EXPECT_EQ(buttons[0]->Hint(), "\xC3\xA4 -> &auml; -> &#xE4;");
    EXPECT_EQ(buttons[1]->Hint(), "\xE2\x82\xAC -> &euro; -> &#x20AC;");
    EXPECT_EQ(buttons[2]->Hint(), "< -> <b>&lt;</b> -> &#x3C;");
    // The tool tip is markup that shows the hint as it stands, never its tags.
    QTextDocument shown;
    shown.setHtml(buttons[2]->toolTip());
    EXPECT_EQ(shown.toPlainText(), "< -> <b>&lt;</b> -> &#x3C;");
    EXPECT_EQ(buttons[2]->statusTip(), "< -> <b>&lt;</b> -> &#x3C;");
}

TEST_F(EntityPanelTest, ArrangesColumnsByTheWidthAndTheScrollBar)
{
    // Buttons are 20 pixels wide with a margin of 2 on both sides, so five columns need 2 + 5 * 20
    // + 2 = 104. The expected inner heights agree with (count / columns + 1) * 20 + 4 in whole
    // numbers: 25 / 5 + 1 = 6 rows give 124, and 25 / 4 + 1 = 7 rows give 144.
    Load(ManyEntities(25));
    ResizeTo(104, 124);
    EXPECT_EQ(Columns(), 5);
    EXPECT_EQ(panel.InnerPanel()->height(), 124);
    EXPECT_EQ(panel.Buttons()[4]->pos(), QPoint(82, 2));
    EXPECT_EQ(panel.Buttons()[5]->pos(), QPoint(2, 22));
    ResizeTo(104, 200);
    EXPECT_EQ(Columns(), 5);
    // One pixel below the 124 needed, so the scroll bar appears and its width costs a column.
    // Button 24 then stands in row 24 / 4 = 6, column 0, at y = 2 + 6 * 20 = 122.
    ResizeTo(104, 123);
    EXPECT_EQ(Columns(), 4);
    EXPECT_EQ(panel.InnerPanel()->height(), 144);
    EXPECT_EQ(panel.Buttons()[24]->pos(), QPoint(2, 122));
    ResizeTo(10, 300);
    EXPECT_EQ(Columns(), 1); // narrower than 24 pixels: one column
    EXPECT_EQ(panel.Buttons()[3]->pos(), QPoint(2, 62));
}

TEST_F(EntityPanelTest, ClicksRaiseTheEventsWithTheEntity)
{
    Load({{228, "&auml;"}, {38, "&amp;"}});
    TEntityButton* auml = panel.Buttons()[0];
    QTest::mouseClick(auml, Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].Sender, auml);
    EXPECT_EQ(clicks[0].Character, "\xC3\xA4");
    EXPECT_EQ(clicks[0].ReplaceString, "&auml;");
    EXPECT_TRUE(rightClicks.empty());

    QTest::mouseClick(panel.Buttons()[1], Qt::RightButton);
    ASSERT_EQ(rightClicks.size(), 1u);
    EXPECT_EQ(rightClicks[0].Character, "&");
    EXPECT_EQ(rightClicks[0].ReplaceString, "&amp;");
    EXPECT_EQ(clicks.size(), 1u);
    // Released away from the button: nothing.
    QTest::mousePress(auml, Qt::RightButton);
    // The point (40, 40) lies outside the 20 by 20 button, so press and release do not make a
    // click.
    QTest::mouseRelease(auml, Qt::RightButton, {}, QPoint(40, 40));
    EXPECT_EQ(rightClicks.size(), 1u);

    // Calling an empty std::function throws, so the panel has to test both callbacks before it
    // raises them.
    panel.OnEntityButtonClick = nullptr;
    panel.OnEntityButtonRightClick = nullptr;
    QTest::mouseClick(auml, Qt::LeftButton);
    QTest::mouseClick(auml, Qt::RightButton);
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(EntityPanelTest, ReloadsOnANewPathAndKeepsWhatItShowedOnDamage)
{
    bmtest::TRecordingDialogs dialogs;
    Load({{65, "A"}, {66, "B"}});
    ASSERT_EQ(panel.Buttons().size(), 2u);
    // The file changes under a path the panel already has, so the new content shows only after
    // ReloadEntities.
    WriteEntityFile(dir.file("entities.xml"), {{67, "C"}});
    panel.SetEntityFile(dir.file("entities.xml")); // the same path: nothing happens
    EXPECT_EQ(panel.Buttons().size(), 2u);
    panel.ReloadEntities();
    ASSERT_EQ(panel.Buttons().size(), 1u);

    // "6x" is not a number, which makes the file damaged. The error names the file, and both the
    // buttons and the list keep the entity C loaded before.
    bmtest::WriteFileBytes(dir.file("damaged.xml"),
                           "<Entity-list><Entity><TargetChar>6x</TargetChar></Entity></Entity-list>");
    panel.SetEntityFile(dir.file("damaged.xml"));
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find("damaged.xml"), std::string::npos);
    EXPECT_EQ(dialogs.LastType, mtError);
    ASSERT_EQ(panel.Buttons().size(), 1u);
    EXPECT_EQ(panel.Buttons()[0]->ReplaceString(), "C");
    std::vector<std::string> list;
    panel.GetEntityList(&list);
    EXPECT_EQ(list, std::vector<std::string>{"67=C"});

    // A missing file is treated differently from a damaged one: the panel is emptied and no
    // further message appears.
    panel.SetEntityFile(dir.file("missing.xml"));
    EXPECT_TRUE(panel.Buttons().empty());
    panel.GetEntityList(&list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(dialogs.Texts.size(), 1u);
}
