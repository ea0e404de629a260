/*
 * Tests the frame around the entity panel: choosing a code by a click, writing it as a hexadecimal
 * reference, and sending it to the host or the clipboard. Clicks on the panel's buttons and on the
 * toolbar go through real mouse events, so the wiring between them is tested too. The results are
 * read from the frame, the system clipboard and a host that records what it was given. Tests that
 * need a host set it themselves, since SetUp leaves the frame without one.
 */
#include "assist/entities/ui/frame_entity.h"
#include "tests/assist/entities/entity_fixture.h"
#include "test_support.h"
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

class TRecordingHost : public TEntityHost {
public:
    // The answer tells the frame whether the text found a document. The text is recorded even when
    // the answer is false.
    bool InsertBeforeSelection(const std::string& text) override
    {
        Inserted.push_back(text);
        return HasDocument;
    }
    void HexNumbersChanged(bool on) override { HexChanges.push_back(on); }
    bool HasDocument = true;
    std::vector<std::string> Inserted;
    std::vector<bool> HexChanges;
};

class FrameEntityTest : public ::testing::Test {
protected:
    // The clipboard is shared by the whole program, so it gets a known text first. Finding
    // "before" later proves that nothing was copied.
    void SetUp() override
    {
        WriteEntityFile(dir.file("entities.xml"), {{228, "&auml;"}, {128, "&euro;"}, {38, "&amp;"}});
        frame.EntityPanel()->SetEntityFile(dir.file("entities.xml"));
        frame.resize(300, 200);
        frame.show();
        QGuiApplication::clipboard()->setText("before");
    }
    // at() throws on a missing button instead of reading past the end.
    TEntityButton* Button(int i) const { return frame.EntityPanel()->Buttons().at(size_t(i)); }
    // Clicks the toolbar button of an action.
    void Trigger(QAction* action)
    {
        QWidget* button = frame.findChild<QToolBar*>()->widgetForAction(action);
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    std::string Clipboard() const { return QGuiApplication::clipboard()->text().toStdString(); }

    bmtest::TempDir dir;
    TFrameEntity frame;
    TRecordingHost host;
};

} // namespace

TEST_F(FrameEntityTest, ClickChoosesTheCodeAndShowsItAsWritten)
{
    EXPECT_EQ(frame.EntityText(), "");
    // As plain text the label shows the code itself and does not turn it into the character.
    EXPECT_EQ(frame.PreviewLabel()->textFormat(), Qt::PlainText);
    QTest::mouseClick(Button(0), Qt::LeftButton);
    EXPECT_EQ(frame.EntityText(), "&auml;");
    EXPECT_EQ(frame.PreviewLabel()->text(), QString::fromUtf8("\xC3\xA4->&auml;"));
    QTest::mouseClick(Button(2), Qt::LeftButton);
    EXPECT_EQ(frame.PreviewLabel()->text(), "&->&amp;");
}

TEST_F(FrameEntityTest, HexToggleWritesReferencesOfTheCodePoint)
{
    frame.SetHost(&host);
    EXPECT_FALSE(frame.HexNumbers());
    Trigger(frame.HexAction());
    EXPECT_TRUE(frame.HexNumbers());
    // A click on the toggle is reported to the host, with the new state.
    EXPECT_EQ(host.HexChanges, std::vector<bool>{true});
    QTest::mouseClick(Button(0), Qt::LeftButton);
    EXPECT_EQ(frame.EntityText(), "&#xE4;");
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_EQ(frame.EntityText(), "&#x20AC;");
    Trigger(frame.HexAction());
    EXPECT_EQ(host.HexChanges, (std::vector<bool>{true, false}));
    frame.SetHexNumbers(true); // the start-up's setting is not reported back
    EXPECT_TRUE(frame.HexNumbers());
    EXPECT_EQ(host.HexChanges.size(), 2u);
}

TEST_F(FrameEntityTest, InsertAndCopyTakeTheCodeChosenLast)
{
    frame.SetHost(&host);
    Trigger(frame.InsertAction());
    Trigger(frame.CopyAction());
    EXPECT_TRUE(host.Inserted.empty()); // nothing chosen yet
    EXPECT_EQ(Clipboard(), "before");

    QTest::mouseClick(Button(1), Qt::LeftButton);
    Trigger(frame.InsertAction());
    EXPECT_EQ(host.Inserted, std::vector<std::string>{"&euro;"});
    Trigger(frame.CopyAction());
    EXPECT_EQ(Clipboard(), "&euro;");
}

TEST_F(FrameEntityTest, RightClickInsertsOrElseCopies)
{
    frame.SetHost(&host);
    // A right click sends the button's own code without choosing it: EntityText stays empty, and
    // the clipboard is untouched because the host took the text.
    QTest::mouseClick(Button(0), Qt::RightButton);
    EXPECT_EQ(host.Inserted, std::vector<std::string>{"&auml;"});
    EXPECT_EQ(Clipboard(), "before");
    EXPECT_EQ(frame.EntityText(), "");

    // The host now refuses the text, so the frame copies it instead. Without a host it copies
    // straight away.
    host.HasDocument = false;
    QTest::mouseClick(Button(2), Qt::RightButton);
    EXPECT_EQ(Clipboard(), "&amp;");

    frame.SetHost(nullptr);
    QTest::mouseClick(Button(1), Qt::RightButton);
    EXPECT_EQ(Clipboard(), "&euro;");
}
