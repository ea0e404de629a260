// The window messages with their pinned examples, and the Lines view built on them.
#include "editor_checks.h"
#include "editor/control/quillopane_messages.h"
#include "editor/control/quillopane_strings.h"
#include "platform/streams.h"
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>

using edtest::CheckChain;
using edtest::Marked;
using edtest::SetStoreText;

namespace {

// Packs a pointer into the integer parameter of a message. T also takes const types, so string
// literals can be passed, but the integer no longer shows the const; what it points to must live
// until Perform returns.
template <class T>
intptr_t P(T* p)
{
    return reinterpret_cast<intptr_t>(p);
}

} // namespace

TEST(QuillopaneMessages, GetText)
{
    struct Case { TSelLineStyle style; int size; std::string text; intptr_t result; };
    // The size includes the terminating zero. With CRLF the text needs 8 characters and fits in
    // 10; at size 5 there is room for 4, which splits the pair and leaves "abc" and a CR; size 1
    // holds the zero alone. With lsLF a line end comes out as the single stored CR.
    const Case cases[] = {
        {lsCRLF, 10, "abc\r\ndef", 8},
        {lsCRLF, 5, "abc\r", 4},
        {lsLF, 10, "abc\rdef", 7},
        {lsCRLF, 1, "", 0},
    };
    for (const Case& c : cases) {
        TQuillopane e;
        SetStoreText(e, "abc\rdef");
        e.SetSel(2, 5, false);
        e.SetSelLineStyle(c.style);
        char buffer[16];
        // The filler makes a write behind the stated size visible; the sizes stay below 16, so the
        // byte looked at is inside the buffer.
        std::memset(buffer, 'z', sizeof buffer);
        EXPECT_EQ(e.Perform(WM_GETTEXT, uintptr_t(c.size), P(buffer)), c.result);
        EXPECT_EQ(std::string(buffer), c.text);
        EXPECT_EQ(buffer[c.size], 'z'); // nothing written past the stated size
        // Fetching the text must leave the selection as it was.
        EXPECT_EQ(e.GetSel().Anchor, 2);
    }
    TQuillopane e;
    SetStoreText(e, "abc\rdef");
    // Seven stored characters, with the line end counted as two.
    EXPECT_EQ(e.Perform(WM_GETTEXTLENGTH, 0, 0), 8);
}

TEST(QuillopaneMessages, RowQueries)
{
    TQuillopane e;
    // An empty text still counts one row here, while the Lines view counts none.
    EXPECT_EQ(e.Perform(EM_GETLINECOUNT, 0, 0), 1);
    SetStoreText(e, "ab\rcd");
    EXPECT_EQ(e.Perform(EM_GETLINECOUNT, 0, 0), 2);
    struct Case { uint32_t msg; intptr_t w; intptr_t result; };
    // The caret stands in the second row, and the queries with -1 answer for that row.
    e.SetSel(4, 4, false);
    // EM_LINEINDEX takes a row: row 1 starts at offset 3, and a row past the end gives the text
    // length, 5. EM_LINELENGTH takes an offset and leaves out the CR, so offsets 0 and 4 both give
    // 2. Offset 2 is the CR and still belongs to row 0.
    const Case cases[] = {
        {EM_LINEINDEX, 1, 3}, {EM_LINEINDEX, 0, 0}, {EM_LINEINDEX, 5, 5}, {EM_LINEINDEX, -1, 3},
        {EM_LINELENGTH, 0, 2}, {EM_LINELENGTH, 4, 2}, {EM_LINEFROMCHAR, 2, 0}, {EM_LINEFROMCHAR, 3, 1},
        {EM_LINEFROMCHAR, -1, 1}, {EM_GETFIRSTVISIBLELINE, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(e.Perform(c.msg, uintptr_t(c.w), 0), c.result) << std::hex << c.msg << " " << c.w;

    // A line over three rows counts three.
    SetStoreText(e, std::string(5000, 'w'));
    // Rows hold up to 2047 characters, so 5000 make 2047, 2047 and 906.
    EXPECT_EQ(e.Perform(EM_GETLINECOUNT, 0, 0), 3);
}

TEST(QuillopaneMessages, GetLineIntoASizedBuffer)
{
    TQuillopane e;
    SetStoreText(e, "first\rsecond\r");
    char buffer[16];
    std::memset(buffer, 'z', sizeof buffer);
    uint16_t size = 3;
    // The first two bytes of the buffer tell its capacity; memcpy writes them without asking for
    // any alignment of the char array.
    std::memcpy(buffer, &size, 2);
    EXPECT_EQ(e.Perform(EM_GETLINE, 1, P(buffer)), 3);
    // Three characters are copied and no terminating zero is added: the filler right after them is
    // untouched.
    EXPECT_EQ(std::string(buffer, 4), "secz");
    size = 10;
    // The line just copied overwrote the capacity, so it has to be stored again before the next
    // call.
    std::memcpy(buffer, &size, 2);
    EXPECT_EQ(e.Perform(EM_GETLINE, 0, P(buffer)), 5);
    EXPECT_EQ(std::string(buffer, 5), "first");
    // A row past the end copies nothing and returns 0.
    EXPECT_EQ(e.Perform(EM_GETLINE, 7, P(buffer)), 0);
}

TEST(QuillopaneMessages, SelectionMessages)
{
    TQuillopane e;
    SetStoreText(e, "0123456789");
    int changes = 0;
    e.OnChange = [&](TCustomQuillopane&) { ++changes; };

    // The anchor lies behind the caret, a selection made backwards. Its start is the smaller end,
    // 2, and its length 3, while reading the pair gives 5 and 2 in their own order.
    TQP_SelectionPair pair{5, 2};
    e.Perform(QM_SELECTION, qmSet | qmQuiet, P(&pair));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(e.GetSelStart(), 2);
    EXPECT_EQ(e.GetSelLength(), 3);
    TQP_SelectionPair got;
    // Without qmSet the same message reads into the pair instead of setting it.
    e.Perform(QM_SELECTION, 0, P(&got));
    EXPECT_EQ(got.Anchor, 5);
    EXPECT_EQ(got.Caret, 2);
    int32_t a = 0, c = 0;
    // EM_GETSEL reports anchor and caret too, not the smaller offset first.
    e.Perform(EM_GETSEL, uintptr_t(&a), P(&c));
    EXPECT_EQ(a, 5);
    EXPECT_EQ(c, 2);

    pair = {1, 4};
    e.Perform(QM_SELECTION, qmSet, P(&pair));
    EXPECT_EQ(changes, 1);
    // An anchor of -1 selects the whole text and puts the caret at its end, whatever the second
    // value is here.
    pair = {-1, 0};
    e.Perform(QM_SELECTION, qmSet, P(&pair));
    EXPECT_EQ(Marked(e), "[0123456789]^");
    // Collapses the selection first, so the full length afterwards can only come from the next
    // message.
    e.Perform(EM_SETSEL, 3, 3);
    e.Perform(EM_SETSEL, 0, -1);
    EXPECT_EQ(e.GetSelLength(), 10);

    SetStoreText(e, "a\rb\rc");
    e.SelectAll();
    EXPECT_EQ(e.GetSelLength(), 7); // two line ends counted twice
    EXPECT_EQ(e.GetSelText(), "a\r\nb\r\nc");
    // The length set counts stored characters: 4 covers a, CR, b and CR, which read back as six
    // characters with CRLF.
    e.SetSelLength(4);
    EXPECT_EQ(e.GetSelText(), "a\r\nb\r\n");
}

TEST(QuillopaneMessages, ReplaceUndoRedoAndModified)
{
    TQuillopane e;
    SetStoreText(e, "abc");
    e.Perform(EM_SETSEL, 1, 2);
    e.Perform(EM_REPLACESEL, 0, P("XYZ"));
    EXPECT_EQ(Marked(e), "aXYZ^c");
    EXPECT_EQ(e.Perform(EM_GETMODIFY, 0, 0), 1);
    EXPECT_EQ(e.Perform(EM_CANUNDO, 0, 0), 1);
    EXPECT_EQ(e.Perform(QM_CANREDO, 0, 0), 0);
    e.Perform(EM_UNDO, 0, 0);
    // Undo brings back the selection that was replaced, not only the text.
    EXPECT_EQ(Marked(e), "a[b]^c");
    EXPECT_EQ(e.Perform(QM_CANREDO, 0, 0), 1);
    e.Perform(QM_REDO, 0, 0);
    EXPECT_EQ(e.Store().GetText(), "aXYZc");
    e.Perform(QM_REPLACESEL, 0, 0); // nil deletes the selection, here empty: nothing
    EXPECT_EQ(e.Store().GetText(), "aXYZc");
    // Clearing the modified flag also leaves nothing to undo, as the check after the next one
    // shows.
    e.Perform(QM_MODIFIED, qmSet, 0);
    EXPECT_EQ(e.Perform(QM_MODIFIED, 0, 0), 0);
    EXPECT_EQ(e.Perform(EM_CANUNDO, 0, 0), 0);
    // Loading turns the LF into the CR that the store keeps as line end.
    e.Perform(WM_SETTEXT, 0, P("fresh\ntext"));
    EXPECT_EQ(e.Store().GetText(), "fresh\rtext");
    // A null pointer loads an empty text.
    e.Perform(WM_SETTEXT, 0, 0);
    EXPECT_EQ(e.Store().GetText(), "");
}

TEST(QuillopaneMessages, WriteAndCopySelection)
{
    TQuillopane e;
    SetStoreText(e, "ab\rcd\ref");
    struct Case { int mode; int32_t a, c; std::string out; };
    // The mode picks the line end written: 8 gives LF, 1 gives CRLF and 0 the stored CR. Offsets 1
    // to 7 hold six stored characters, and with two CRs doubled mode 1 writes eight.
    const Case cases[] = {
        {8, 1, 8, "b\ncd\nef"}, {1, 1, 7, "b\r\ncd\r\ne"}, {0, 1, 6, "b\rcd\r"}, {8, 0, 2, "ab"}, {8, 0, 3, "ab\n"},
    };
    for (const Case& c : cases) {
        e.SetSel(c.a, c.c, false);
        // A new stream for each case, so its content and the returned count belong to this write
        // alone.
        TMemoryStream out;
        EXPECT_EQ(e.Perform(QM_WRITESEL, uintptr_t(c.mode), P(&out)), intptr_t(c.out.size()));
        EXPECT_EQ(out.DataString(), c.out) << c.mode;
        // Without a buffer the message only tells the length, in the line ends of the mode.
        EXPECT_EQ(e.Perform(QM_GETSELTEXT, uintptr_t(c.mode), 0), intptr_t(c.out.size()));
    }
    // The typed buffer never takes more than its size.
    e.SetSel(0, 8, false);
    char small[5];
    TQP_Buffer buffer{small, 5};
    // The result is the full length, 8, although only four characters and the zero fit; a caller
    // can see from it that the text was cut.
    EXPECT_EQ(e.Perform(QM_GETSELTEXT, 0, P(&buffer)), 8);
    EXPECT_STREQ(small, "ab\rc");
}

TEST(QuillopaneMessages, InsertStream)
{
    TQuillopane e;
    SetStoreText(e, "[]");
    e.SetSel(1, 1, false);
    TMemoryStream in(std::string("skip|one\r\ntwo"));
    // Reading starts at the stream's position, so the five characters of "skip|" are not inserted.
    in.SetPosition(5);
    e.Perform(QM_INSERTSTREAM, 0, P(&in));
    EXPECT_EQ(Marked(e), "[one\rtwo^]");
    // The whole stream is one undo step.
    e.Undo();
    EXPECT_EQ(e.Store().GetText(), "[]");
}

TEST(QuillopaneMessages, CharFromPos)
{
    TQuillopane e;
    e.resize(300, 200);
    SetStoreText(e, "abc\rdef");
    // The first pixel of the text; the gutter adds to it only while the option shows it.
    const int32_t left = e.Margin() + (HasOption(e.Options(), qpoShowGutter) ? e.Gutter() : 0);
    TQP_Point p{left - 1, 2};
    // One pixel left of the text there is no character, and the same -1 answers for points beyond
    // the right and bottom edges.
    EXPECT_EQ(e.Perform(EM_CHARFROMPOS, 0, P(&p)), -1);
    p = {e.ClientWidth() + 1, 2};
    EXPECT_EQ(e.Perform(EM_CHARFROMPOS, 0, P(&p)), -1);
    p = {left + 1, e.ClientHeight() + 1};
    EXPECT_EQ(e.Perform(EM_CHARFROMPOS, 0, P(&p)), -1);
    p = {left + 1, 1};
    EXPECT_EQ(e.Perform(EM_CHARFROMPOS, 0, P(&p)), 0);
    TQP_Point at;
    // The point to fill goes in the first parameter and the offset in the second.
    e.Perform(EM_POSFROMCHAR, uintptr_t(&at), 0);
    EXPECT_EQ(at.X, left);
    EXPECT_EQ(at.Y, 0);
}

TEST(QuillopaneMessages, PrivateStateMessages)
{
    TQuillopane e;
    // Two rows of 100 characters give the view a second row to start at and columns to scroll
    // past.
    SetStoreText(e, std::string(100, 'x') + "\r" + std::string(100, 'y'));
    // With qmSet the second parameter is the new value; with 0 the message returns the current
    // one. The messages below follow the same pattern.
    e.Perform(QM_DIRTYROW, qmSet, 1);
    EXPECT_EQ(e.Perform(QM_DIRTYROW, 0, 0), 1);
    e.Perform(QM_TOPROW, qmSet, 1);
    EXPECT_EQ(e.Perform(QM_TOPROW, 0, 0), 1);
    EXPECT_EQ(e.Perform(EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    e.Perform(QM_LEFTCOLUMN, qmSet, 4);
    EXPECT_EQ(e.Perform(QM_LEFTCOLUMN, 0, 0), 4);
    e.Perform(QM_UPDATELOCK, qmSet, 1);
    EXPECT_EQ(e.Perform(QM_UPDATELOCK, 0, 0), 1);
    int changes = 0;
    e.OnChange = [&](TCustomQuillopane&) { ++changes; };
    e.Perform(EM_REPLACESEL, 0, P("z"));
    EXPECT_EQ(changes, 0); // the lock holds back the end of the cycle
    e.Perform(QM_UPDATELOCK, qmSet, 0);
    // Releasing the lock delivers the change that was held back, once.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(e.Perform(WM_GETDLGCODE, 0, 0), 131);
    e.SetWantTab(false);
    // Giving up the TAB key lowers the answer by 2; the rest of it stays.
    EXPECT_EQ(e.Perform(WM_GETDLGCODE, 0, 0), 129);
}

TEST(QuillopaneMessages, TokenBytesOfRows)
{
    TQuillopane e;
    SetStoreText(e, "ab\rcde\rf");
    // One byte per character with the CRs included: three for "ab", four for "cde" and one for
    // "f".
    const std::string bytes = "\x01\x02\x03\x04\x05\x06\x07\x08";
    TQP_Buffer in{const_cast<char*>(bytes.data()), 8};
    EXPECT_EQ(e.Perform(QM_SETTOKENS, 0, P(&in)), 8);
    char out[8] = {};
    TQP_Buffer buffer{out, 8};
    TQP_RowRange second{1, 1};
    EXPECT_EQ(e.Perform(QM_GETTOKENS, uintptr_t(&second), P(&buffer)), 4);
    // The second row begins after the three bytes of the first, so it has bytes 4 to 7, the last
    // of them for its CR.
    EXPECT_EQ(std::string(out, 4), "\x04\x05\x06\x07");
    // A buffer too short for the next whole row stops before it.
    TQP_Buffer shortBuffer{out, 5};
    // The first row takes 3 of the 5 places and the second needs 4, so nothing of it is copied and
    // 3 is returned.
    EXPECT_EQ(e.Perform(QM_GETTOKENS, 0, P(&shortBuffer)), 3);
}

TEST(QuillopaneMessages, BlockIndentMessages)
{
    TQuillopane e;
    SetStoreText(e, "a\rb");
    e.SelectAll();
    e.Perform(QM_BLOCKINDENT, 0, 1); // the default options use TABs
    EXPECT_EQ(e.Store().GetText(), "\ta\r\tb");
    e.Perform(QM_BLOCKUNINDENT, 0, 0);
    EXPECT_EQ(e.Store().GetText(), "a\rb");
}

TEST(QuillopaneLines, GetPutInsertDelete)
{
    struct Case {
        const char* name;
        std::string text;
        std::function<void(TQuillopaneStrings&)> act;
        std::string result;
    };
    // Insert and Add put a CR only between lines, so a text without a final CR stays without one,
    // and a text that has one keeps it. Assign ends each line with a CR. Deleting the last line
    // leaves the CR of the line before it, a negative index changes nothing, and an empty line put
    // into an empty text shows as a lone CR.
    const Case cases[] = {
        {"put", "one\rtwo\rthree", [](TQuillopaneStrings& l) { l.Put(1, "TWO"); }, "one\rTWO\rthree"},
        {"insert inside", "one\rtwo", [](TQuillopaneStrings& l) { l.Insert(1, "new"); }, "one\rnew\rtwo"},
        {"insert after last", "one\rtwo", [](TQuillopaneStrings& l) { l.Insert(2, "new"); }, "one\rtwo\rnew"},
        {"insert after a final CR", "one\r", [](TQuillopaneStrings& l) { l.Insert(1, "new"); }, "one\rnew\r"},
        {"insert into empty", "", [](TQuillopaneStrings& l) { l.Insert(0, "new"); }, "new"},
        {"insert empty into empty", "", [](TQuillopaneStrings& l) { l.Insert(0, ""); }, "\r"},
        {"insert negative", "one", [](TQuillopaneStrings& l) { l.Insert(-1, "x"); }, "one"},
        {"add", "one", [](TQuillopaneStrings& l) { l.Add("two"); }, "one\rtwo"},
        {"delete middle", "one\rtwo\rthree", [](TQuillopaneStrings& l) { l.Delete(1); }, "one\rthree"},
        {"delete last", "one\rtwo", [](TQuillopaneStrings& l) { l.Delete(1); }, "one\r"},
        {"clear", "one\rtwo", [](TQuillopaneStrings& l) { l.Clear(); }, ""},
        {"assign", "old", [](TQuillopaneStrings& l) { l.Assign({"a", "b"}); }, "a\rb\r"},
        {"add strings", "x", [](TQuillopaneStrings& l) { l.AddStrings({"a", "b"}); }, "x\ra\rb"},
        {"set text", "x", [](TQuillopaneStrings& l) { l.SetText("p\nq\r\nr"); }, "p\rq\rr"},
    };
    for (const Case& c : cases) {
        TQuillopane e;
        SetStoreText(e, c.text);
        c.act(e.Lines());
        EXPECT_EQ(e.Store().GetText(), c.result) << c.name;
        CheckChain(e.Store());
    }
    TQuillopane e;
    SetStoreText(e, "one\rtwo\r" + std::string(5000, 'L'));
    // The view counts rows, not logical lines: two short ones and three for the line of 5000
    // characters.
    EXPECT_EQ(e.Lines().Count(), 5);
    EXPECT_EQ(e.Lines().Get(1), "two");
    EXPECT_EQ(e.Lines().Get(2).size(), 2047u);
    // The text comes out with CRLF, although the store holds single CRs.
    EXPECT_EQ(e.Lines().GetText().substr(0, 10), "one\r\ntwo\r\n");
    TQuillopane empty;
    EXPECT_EQ(empty.Lines().Count(), 0);
}

TEST(QuillopaneLines, SetTextOfTheSameTextChangesNothing)
{
    TQuillopane e;
    SetStoreText(e, "a\rb");
    e.ReplaceSelection("x");
    // The store holds "xa" CR "b" by now; the text given differs only in its line end, so it
    // counts as the same and the undo step survives.
    e.Lines().SetText("xa\r\nb");
    EXPECT_TRUE(e.CanUndo());
    e.Lines().SetText("other");
    // A text that really differs replaces the content and empties the undo log.
    EXPECT_FALSE(e.CanUndo());
}

TEST(QuillopaneMessages, DroppedFilesOnlyWithTheOption)
{
    TQuillopane e;
    std::vector<std::string> got;
    QPoint at;
    e.OnFilesDropped = [&](TCustomQuillopane&, const std::vector<std::string>& files, QPoint p) {
        got = files;
        at = p;
    };
    TQP_DroppedFiles drop{{"/tmp/a.html", "/tmp/b.css"}, QPoint(-1, -1)};
    e.SetOptions(e.Options() & ~OptionBit(qpoProcessDroppedFiles));
    e.Perform(WM_DROPFILES, uintptr_t(&drop), 0);
    EXPECT_TRUE(got.empty());
    e.SetOptions(e.Options() | OptionBit(qpoProcessDroppedFiles));
    // The option also decides whether the Qt widget accepts drops at all.
    EXPECT_TRUE(e.acceptDrops());
    e.Perform(WM_DROPFILES, uintptr_t(&drop), 0);
    EXPECT_EQ(got, drop.Files);
    EXPECT_EQ(at, QPoint(-1, -1));
}

TEST(QuillopaneMessages, CanPasteAsksTheClipboardForText)
{
    TQuillopane e;
    QApplication::clipboard()->setText("pasted");
    EXPECT_EQ(e.Perform(EM_CANPASTE, 0, 0), 1);
    EXPECT_EQ(e.Perform(EM_CANPASTE, 1, 0), 1);
    // The parameter names a clipboard format: with text available 0 and 1 are answered with yes, 2
    // with no.
    EXPECT_EQ(e.Perform(EM_CANPASTE, 2, 0), 0);
    QApplication::clipboard()->clear();
    EXPECT_EQ(e.Perform(EM_CANPASTE, 0, 0), 0);
}

TEST(QuillopaneMessages, FontChangeReachesTheSettingsInUse)
{
    TQuillopane e;
    QFont font("DejaVu Sans Mono");
    font.setPointSize(13);
    // The font is set through the widget, not through the settings, and still has to arrive there.
    e.setFont(font);
    EXPECT_EQ(e.SettingsInUse().FontName(), "DejaVu Sans Mono");
    EXPECT_EQ(e.SettingsInUse().FontSize(), 13);
}

TEST(QuillopaneMessages, BlockIndentReportsEachLine)
{
    TQuillopane e;
    SetStoreText(e, "a\rb\rc");
    std::vector<std::pair<int32_t, int32_t>> changes;
    e.OnTextChange = [&](TCustomQuillopane&, int32_t start, int32_t extent) { changes.push_back({start, extent}); };
    // Without TABs the indent is made of blanks, two per line here.
    e.SetOptions(e.Options() & ~OptionBit(qpoUseTAB));
    e.SelectAll();
    e.BlockIndent(2, false);
    // Each start already includes the indents put in before it: the second line began at 2 and is
    // reported at 4, the third began at 4 and is reported at 8.
    EXPECT_EQ(changes, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {4, 2}, {8, 2}}));
    EXPECT_EQ(e.Store().GetText(), "  a\r  b\r  c");
    // One undo step takes the whole indent back.
    e.Undo();
    EXPECT_EQ(e.Store().GetText(), "a\rb\rc");
    EXPECT_FALSE(e.CanUndo());
}

TEST(QuillopaneMessages, ScrollClickCutAndSelectionRequests)
{
    // Sixty rows, each with a longer tail than the last, overflow the small view in height and
    // width, so it can scroll both ways.
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "hello world " + std::to_string(i) + std::string(size_t(i), '-') + "\r";
    struct Case {
        const char* name;
        uint32_t msg;
        std::function<uintptr_t(TCustomQuillopane&)> w;
        std::function<intptr_t(TCustomQuillopane&)> l;
        int32_t top, left;    // the view afterwards (top -1: a page down; -2: wherever the caret is shown)
        std::string selected; // the selected text afterwards
    };
    const auto word = [](TCustomQuillopane& e) {
        // Offset 8 is the r of "world" in the first row; the point lies just inside that cell,
        // halfway down the row.
        const QPoint p = e.OffsetToPoint(8) + QPoint(1, e.LineHeight() / 2);
        // Mouse messages carry y in the upper 16 bits and x in the lower.
        return intptr_t((p.y() << 16) | p.x());
    };
    const auto none = [](TCustomQuillopane&) { return intptr_t(0); };
    // For the thumb the upper 16 bits hold the row: tracking scrolls to 7 at once, while letting
    // go leaves the view where it is. In EM_SETSEL a -1 as the end means the whole text only
    // together with a start of 0; with 5 it is taken as offset 0 and selects "hello".
    const Case cases[] = {
        {"a line down", WM_VSCROLL, [](auto&) { return uintptr_t(SB_LINEDOWN); }, none, 1, 0, ""},
        {"a page down", WM_VSCROLL, [](auto&) { return uintptr_t(SB_PAGEDOWN); }, none, -1, 0, ""},
        {"thumb tracking", WM_VSCROLL, [](auto&) { return uintptr_t(SB_THUMBTRACK | (7 << 16)); }, none, 7, 0, ""},
        {"the thumb let go", WM_VSCROLL, [](auto&) { return uintptr_t(SB_THUMBPOSITION | (7 << 16)); }, none, 0, 0,
         ""},
        {"a column right", WM_HSCROLL, [](auto&) { return uintptr_t(SB_LINERIGHT); }, none, 0, 1, ""},
        {"a double click on a word", WM_LBUTTONDBLCLK, [](auto&) { return uintptr_t(0); }, word, 0, 0, "world"},
        {"a caret below 0", EM_SETSEL, [](auto&) { return uintptr_t(5); }, [](auto&) { return intptr_t(-1); }, 0, 0,
         "hello"},
        {"everything", EM_SETSEL, [](auto&) { return uintptr_t(0); }, [](auto&) { return intptr_t(-1); }, -2, 0,
         text},
    };
    for (const Case& c : cases) {
        edtest::ShownEditor v(300, 200);
        TQuillopane& e = v.e;
        e.SetOptions(e.Options() | OptionBit(qpoWordSelect));
        SetStoreText(e, text);
        // With this style the selected text keeps its single CRs and can be compared with the
        // loaded one directly.
        e.SetSelLineStyle(lsLF);
        e.Perform(c.msg, c.w(e), c.l(e));
        // A page is the number of whole rows in the view, worked out here because it depends on
        // the font.
        const int32_t top = c.top == -1 ? e.ClientHeight() / e.LineHeight() : c.top;
        if (top >= 0) {
            EXPECT_EQ(e.TopRow(), top) << c.name;
        }
        EXPECT_EQ(e.LeftColumn(), c.left) << c.name;
        EXPECT_EQ(e.GetSelText(), c.selected) << c.name;
    }
}

TEST(QuillopaneMessages, CutIsATextAndKeyboardChangeAndTheBarsFollowIt)
{
    edtest::ShownEditor v(300, 200);
    TQuillopane& e = v.e;
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "row\r";
    SetStoreText(e, text);
    const int before = e.verticalScrollBar()->maximum();
    uint32_t flags = 0;
    // Collects the flags over all change events of the cut, so it does not matter how many there
    // are.
    e.OnChange = [&](TCustomQuillopane& sender) { flags |= sender.ChangeFlags(); };
    e.SetSel(40, 360, false);
    e.Perform(WM_CUT, 0, 0);
    // The mask includes cfCaret, so the check also fails if the cut is reported as a caret move.
    EXPECT_EQ(flags & (cfCaret | cfText | cfUserEdit), cfText | cfUserEdit);
    EXPECT_LT(e.verticalScrollBar()->maximum(), before) << "at once, not at the next paint";
    // Rows are four characters long with their CR: offsets 40 to 360 cover 80 of them, and 20
    // remain.
    EXPECT_EQ(e.Store().LineCount(), 20);
}

// Every path that changes the text changes a writable editor and leaves the text and the undo log of a
// read-only one as they were (the Lines view still selects the line it would have changed).
TEST(QuillopaneMessages, ReadOnlyRefusesEveryEditingPath)
{
    // Static storage lets the lambdas below use the text without capturing it.
    static const char kReplacement[] = "x";
    struct Case {
        const char* name;
        std::function<void(TQuillopane&)> edit;
    };
    const Case cases[] = {
        {"EM_REPLACESEL", [](TQuillopane& e) { e.Perform(EM_REPLACESEL, 0, P(kReplacement)); }},
        {"0xC02", [](TQuillopane& e) { e.Perform(QM_REPLACESEL, 0, P(kReplacement)); }},
        {"0xC02 without text", [](TQuillopane& e) { e.Perform(QM_REPLACESEL, 0, 0); }},
        {"0xC06", [](TQuillopane& e) {
             TMemoryStream stream(std::string("streamed"));
             e.Perform(QM_INSERTSTREAM, 0, P(&stream));
         }},
        {"0xC10", [](TQuillopane& e) { e.Perform(QM_BLOCKINDENT, 0, 1); }},
        {"0xC11", [](TQuillopane& e) { e.Perform(QM_BLOCKUNINDENT, 0, 0); }},
        {"EM_UNDO", [](TQuillopane& e) { e.Perform(EM_UNDO, 0, 0); }},
        {"WM_UNDO", [](TQuillopane& e) { e.Perform(WM_UNDO, 0, 0); }},
        {"0xC0F", [](TQuillopane& e) { e.Perform(QM_REDO, 0, 0); }},
        {"WM_CUT", [](TQuillopane& e) { e.Perform(WM_CUT, 0, 0); }},
        {"WM_PASTE", [](TQuillopane& e) {
             // The case fills the clipboard itself, so it does not depend on what an earlier test
             // left there.
             QApplication::clipboard()->setText("pasted");
             e.Perform(WM_PASTE, 0, 0);
         }},
        {"SetSelText", [](TQuillopane& e) { e.SetSelText("x"); }},
        {"ReplaceSelection in a group", [](TQuillopane& e) { e.ReplaceSelection("x", ugDocument); }},
        {"InsertText", [](TQuillopane& e) { e.InsertText("x"); }},
        {"DeleteSelection", [](TQuillopane& e) { e.DeleteSelection(); }},
        {"Lines.Put", [](TQuillopane& e) { e.Lines().Put(1, "x"); }},
        {"Lines.Insert", [](TQuillopane& e) { e.Lines().Insert(0, "x"); }},
        {"Lines.Delete", [](TQuillopane& e) { e.Lines().Delete(0); }},
        {"UndoRedoTo", [](TQuillopane& e) {
             TUndoQueryOut out;
             e.UndoQuery(1, out);
             e.UndoQuery(16, out);
             // The entry to go to is the one that out holds after both queries.
             e.UndoRedoTo(out.Entry);
         }},
    };
    // The writable pass proves that each case really edits this text; without it a case that does
    // nothing would pass as refused.
    for (bool readOnly : {false, true})
        for (const Case& c : cases) {
            TQuillopane e;
            SetStoreText(e, "\tone\r two\rthree");
            // One step to undo and one to redo, then a selection over the first two lines.
            e.SetSel(15, 15, false);
            e.ReplaceSelection("X", ugTyping);
            e.ReplaceSelection("Y", ugTyping);
            e.Undo();
            // The selection reaches over the leading TAB of the first line and the leading blank
            // of the second, so the unindent case has something to remove.
            e.SetSel(0, 6, false);
            const std::string before = e.Store().GetText();
            const int32_t steps = e.Document()->UndoStack().Count();
            // Set only after the preparation, whose own edits and undo need a writable editor.
            e.SetReadOnly(readOnly);
            c.edit(e);
            if (readOnly) {
                EXPECT_EQ(e.Store().GetText(), before) << c.name;
                EXPECT_EQ(e.Document()->UndoStack().Count(), steps) << c.name;
                // The redo step has to survive too, which an edit that was taken and then reverted
                // would not guarantee.
                EXPECT_TRUE(e.CanRedo()) << c.name;
            } else {
                EXPECT_NE(e.Store().GetText(), before) << c.name << ": the case must be an edit";
            }
        }
}
