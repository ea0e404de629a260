// A large file shown once its first screen is read: the rest comes behind it from the event loop, the part
// read can be read, searched and saved whole, and an edit waits or reads the rest first.
#include "editor_checks.h"
#include "platform/streams.h"
#include "test_support.h"
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

using edtest::CheckChain;
using edtest::ShownEditor;

namespace {

// Numbered lines with LF, every seventh with CR LF, to about bytes in all.
std::string NumberedLines(size_t bytes)
{
    std::string text;
    for (int n = 0; text.size() < bytes; ++n)
        text += "line " + std::to_string(n) + " of the file" + (n % 7 == 3 ? "\r\n" : "\n");
    return text;
}

// The file's text as the store holds it.
std::string StoreForm(const std::string& raw) { return NormalizeTextForStore(raw); }

struct ReadBehindTest : ::testing::Test {
    bmtest::TempDir dir;
    ShownEditor shown{400, 200};
    TQuillopane& e = shown.e;
    std::string raw = NumberedLines(600 << 10);
    std::string path = dir.file("large.txt");
    int ended = 0, waiting = 0;

    void SetUp() override
    {
        bmtest::WriteFileBytes(path, raw);
        e.SetReadBehind(true);
        // The first part and each slice about 32 kB: the file comes in some twenty slices.
        e.SetReadAllowance(32 << 10, 32 << 10);
        e.SetKeepLineEnds(true);
        e.SetSaveFormat(sfUNIX);
        e.OnReadEnd = [this](TCustomQuillopane&) { ++ended; };
        e.OnEditWaiting = [this](TCustomQuillopane&) { ++waiting; };
    }
    bool ReadToTheEnd() { return QTest::qWaitFor([&] { return !e.ReadingRest(); }, 20000); }
};

} // namespace

// Right after the load the part read is the file's first lines, the screen shows them, and nothing
// beyond it is there yet; the event loop brings the rest, and then the text is the file's.
TEST_F(ReadBehindTest, TheFirstScreenIsTheFilesFirstLinesBeforeTheRestIsRead)
{
    e.LoadFromFile(path);
    ASSERT_TRUE(e.ReadingRest());
    const std::string part = e.Store().GetText();
    EXPECT_LT(part.size(), StoreForm(raw).size() / 4);
    EXPECT_EQ(part, StoreForm(raw).substr(0, part.size()));
    ASSERT_GT(e.Store().LineCount(), e.VisibleRows());
    for (int32_t row = 0; row < e.VisibleRows(); ++row)
        EXPECT_EQ(e.GetLine(row), "line " + std::to_string(row) + " of the file") << row;
    EXPECT_EQ(e.TopRow(), 0);
    EXPECT_EQ(e.LoadedLineBreak(), TLineBreak::LF);
    EXPECT_FALSE(e.Modified());
    CheckChain(e.Store());

    ASSERT_TRUE(ReadToTheEnd());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(e.ReadError(), "");
    EXPECT_EQ(e.Store().GetText(), StoreForm(raw));
    EXPECT_EQ(e.TopRow(), 0) << "the view stays where it was";
    EXPECT_EQ(e.GetSel().Caret, 0);
    EXPECT_FALSE(e.Modified());
    EXPECT_FALSE(e.CanUndo());
    CheckChain(e.Store());
    // Saved, every line has its own end again.
    TMemoryStream out;
    e.SaveToStream(&out);
    EXPECT_EQ(out.DataString(), raw);
}

// While the rest comes the view scrolls as far as the text goes, and a search finds what the part read
// holds without waiting for the rest; what lies beyond is not found yet.
TEST_F(ReadBehindTest, ScrollAndSearchGoAsFarAsTheTextIsRead)
{
    e.LoadFromFile(path);
    ASSERT_TRUE(e.ReadingRest());
    const int32_t rows = e.Store().LineCount();
    QTest::keyClick(&e, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(e.GetSel().Caret, e.Store().TextLength());
    EXPECT_GT(e.TopRow(), 0);
    EXPECT_TRUE(e.ReadingRest());

    const std::string last = "line " + std::to_string(rows / 2) + " of";
    e.SetSel(0, 0, true);
    const intptr_t found = e.Find(qfNoDialog, last.c_str());
    EXPECT_EQ(found, intptr_t(StoreForm(raw).find(last)));
    EXPECT_TRUE(e.ReadingRest()) << "the search did not wait for the rest";
    e.SetSel(0, 0, true);
    EXPECT_EQ(e.Find(qfNoDialog, "line 20000 of"), -1);
    ASSERT_TRUE(ReadToTheEnd());
    e.SetSel(0, 0, true);
    EXPECT_EQ(e.Find(qfNoDialog, "line 20000 of"), intptr_t(StoreForm(raw).find("line 20000 of")));
}

// A key typed while the rest is read changes nothing and is told of; an edit a program asks for reads the
// rest first and then applies where it was asked, once, and undoes to the file's text.
TEST_F(ReadBehindTest, AKeyWaitsAndAProgramsEditReadsTheRestFirst)
{
    e.LoadFromFile(path);
    ASSERT_TRUE(e.ReadingRest());
    e.SetSel(5, 5, true);
    QTest::keyClicks(&e, "xy");
    QTest::keyClick(&e, Qt::Key_Delete);
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_GE(waiting, 4);
    EXPECT_FALSE(e.Modified());
    EXPECT_EQ(e.Store().GetText(), StoreForm(raw).substr(0, size_t(e.Store().TextLength())));
    EXPECT_TRUE(e.ReadingRest());

    e.ReplaceSelection("typed ", ugTyping);
    EXPECT_FALSE(e.ReadingRest());
    EXPECT_EQ(ended, 1);
    std::string expected = StoreForm(raw);
    expected.insert(5, "typed ");
    EXPECT_EQ(e.Store().GetText(), expected);
    EXPECT_TRUE(e.Modified());
    e.Undo();
    EXPECT_EQ(e.Store().GetText(), StoreForm(raw));
    // With the whole text read, keys edit again.
    QTest::keyClicks(&e, "k");
    expected = StoreForm(raw);
    expected.insert(5, "k");
    EXPECT_EQ(e.Store().GetText(), expected);
}

// A save while the rest comes writes the whole file; so does a read of the whole text.
TEST_F(ReadBehindTest, ASaveAndTheWholeTextReadTheRestFirst)
{
    e.LoadFromFile(path);
    ASSERT_TRUE(e.ReadingRest());
    const std::string copy = dir.file("copy.txt");
    e.SaveToFile(copy);
    EXPECT_EQ(bmtest::ReadFileBytes(copy), raw);
    EXPECT_FALSE(e.ReadingRest());

    e.LoadFromFile(path);
    ASSERT_TRUE(e.ReadingRest());
    e.SetSelLineStyle(lsLF);
    EXPECT_EQ(e.GetText(), StoreForm(raw));
}

// The read of another file, or of this one again, drops the rest of the one before; the progress handler
// that answers no ends the read where it is, told as a read cut short.
TEST_F(ReadBehindTest, ANewLoadOrANoEndsTheReadBefore)
{
    e.LoadFromFile(path);
    ASSERT_TRUE(e.ReadingRest());
    const std::string small = dir.file("small.txt");
    bmtest::WriteFileBytes(small, "two\nlines\n");
    e.LoadFromFile(small);
    EXPECT_FALSE(e.ReadingRest());
    EXPECT_EQ(e.Store().GetText(), "two\rlines\r");
    QApplication::processEvents();
    EXPECT_EQ(e.Store().GetText(), "two\rlines\r");

    e.LoadFromFile(path);
    ASSERT_TRUE(e.ReadingRest());
    e.OnLoadProgress = [](int64_t, int64_t) { return false; };
    EXPECT_FALSE(e.FinishReading());
    EXPECT_FALSE(e.ReadingRest());
    EXPECT_TRUE(e.ReadCancelled());
    EXPECT_EQ(ended, 1);
    EXPECT_LT(e.Store().TextLength(), int32_t(StoreForm(raw).size()));
}

// With word wrap the rows that come are cut as the rows before them were.
TEST_F(ReadBehindTest, RowsThatComeAreWrappedLikeTheOthers)
{
    std::string wide;
    for (int n = 0; wide.size() < (300 << 10); ++n)
        wide += "word " + std::to_string(n) + std::string(n % 5 == 0 ? 120 : 3, 'w') + " end\n";
    bmtest::WriteFileBytes(path, wide);
    e.SetWordWrap(true);
    e.LoadFromFile(path);
    ASSERT_TRUE(e.ReadingRest());
    ASSERT_TRUE(ReadToTheEnd());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !e.LayoutPending(); }, 20000));
    const std::string rows = [&] {
        std::string out;
        for (TLineNode* r = e.Store().FirstLine(); r; r = r->Next)
            out += std::to_string(r->Length) + ",";
        return out;
    }();
    ShownEditor whole{400, 200};
    whole.e.SetWordWrap(true);
    whole.e.LoadFromFile(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !whole.e.LayoutPending(); }, 20000));
    std::string reference;
    for (TLineNode* r = whole.e.Store().FirstLine(); r; r = r->Next)
        reference += std::to_string(r->Length) + ",";
    EXPECT_EQ(rows, reference);
    CheckChain(e.Store());
}
