// Text exchange of the editor control: the rich renderings of a highlighted selection, copy, cut and paste
// through the clipboard, and drag and drop as target and source, driven by synthesised drag events.
#include "editor_checks.h"
#include "editor/core/exchange/html_fragment.h"
#include "editor/core/base/quillopane_options.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/control/quillopane_messages.h"
#include "platform/codepage.h"
#include "platform/sys_colors.h"
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

using edtest::Marked;
using edtest::SetStoreText;

namespace {

// Size and font are fixed because the golden renderings contain the font's name and size, and the
// drag tests turn offsets into pixel positions.
struct Editor {
    TQuillopane e;
    Editor()
    {
        e.resize(400, 200);
        e.setFont(QFont("DejaVu Sans Mono", 10));
    }
};

// The mode picks the rendering: 0, 1 and 8 give plain text with CR, CR LF and LF line ends, 2
// gives RTF and 4 gives HTML.
std::string Rendered(TCustomQuillopane& e, int32_t mode)
{
    TMemoryStream out;
    e.WriteSelection(mode, out);
    return out.DataString();
}

// Token bytes for every character of the text, in text order.
void SetTokens(TCustomQuillopane& e, const std::vector<uint8_t>& tokens)
{
    // The buffer's data pointer is not const, hence the cast; the bytes are handed on as const and
    // not written here.
    TQP_Buffer buffer{const_cast<char*>(reinterpret_cast<const char*>(tokens.data())), int32_t(tokens.size())};
    // The returned count must equal the number of bytes given. A failure here leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(e.SetTokenBytes(nullptr, reinterpret_cast<const uint8_t*>(buffer.Data), buffer.Size),
              int32_t(tokens.size()));
}

// Style 1 bold red, style 2 italic on the system window colour; tokens 5 and 6 map to them.
void SetStyles(TCustomQuillopane& e)
{
    TQP_Settings& s = e.SettingsInUse();
    // The other two styles start as copies of this one, so they differ from it just in what is set
    // below.
    TQP_StyleEntry base;
    base.ForeColor = 0x000000;
    base.BackColor = 0xFFFFFF;
    base.Used = true;
    s.SetTokenStyle(0, base);
    TQP_StyleEntry keyword = base;
    // Colours hold blue in the high byte and red in the low one: 0x0000C0 is rendered as red 192,
    // and 0x808000 below as #008080.
    keyword.ForeColor = 0x0000C0;
    keyword.FontStyle = fsBold;
    s.SetTokenStyle(1, keyword);
    TQP_StyleEntry comment = base;
    comment.ForeColor = 0x808000;
    // A system colour is stored as a reference and resolved when rendering, so the output follows
    // the editor's palette.
    comment.BackColor = int32_t(clWindow);
    comment.FontStyle = fsItalic;
    s.SetTokenStyle(2, comment);
    // Characters carry token numbers, not styles; this table leads from token 5 to style 1 and
    // from token 6 to style 2.
    s.SetStyleIndex(5, 1);
    s.SetStyleIndex(6, 2);
    // The names given here come out as the CSS comments above the classes in the HTML rendering.
    s.SetEditableStyle(1, {"Keyword", 1});
    s.SetEditableStyle(2, {"Comment", 2});
}

QPoint PointOf(TCustomQuillopane& e, int32_t offset)
{
    // One pixel to the right and half a line down puts the point inside the character's row, not
    // on the border between two rows or characters.
    return e.OffsetToPoint(offset) + QPoint(1, e.LineHeight() / 2);
}

// Enters, moves over and drops on the viewport at offset; the action the drop took (ignore when refused).
Qt::DropAction DragOnto(TCustomQuillopane& e, const QMimeData& data, int32_t offset,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                        Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    // The events go straight to the viewport and are handled before sendEvent returns. A refused
    // enter or move ends the sequence, so no drop follows, as in a real drag.
    const QPoint at = PointOf(e, offset);
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(e.viewport(), &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(e.viewport(), &move);
    if (!move.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(e.viewport(), &drop);
    // The drop action is read after the editor has handled the event, because the editor may have
    // changed it from the proposed one.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

void SetClipboard(const QString& text, const QString& html)
{
    // Allocated without a parent because the clipboard takes ownership in setMimeData. A null
    // string leaves its format out altogether, so callers pass QString() for "no HTML".
    auto* data = new QMimeData;
    if (!text.isNull())
        data->setText(text);
    if (!html.isNull())
        data->setHtml(html);
    QApplication::clipboard()->setMimeData(data);
}

} // namespace

// The token bytes match the text byte for byte: 2 for "if", 7 for " x\r{y}\r" and 6 for the
// comment, whose accented letter takes two bytes, 15 in all. The selection starts at 1, inside the
// keyword, so the first styled run must be cut down to "f".
TEST(QuillopaneExchange, GoldenRtfAndHtmlOfAHighlightedSelection)
{
    Editor ed;
    TCustomQuillopane& e = ed.e;
    SetStoreText(e, "if x\r{y}\r// \xC3\xA9!");
    SetStyles(e);
    SetTokens(e, {5, 5, 0, 0, 0, 0, 0, 0, 0, 6, 6, 6, 6, 6, 6});
    // The comment style's background refers to the window colour, so this Base colour has to
    // appear as #f0f0e0 in the HTML and as the last entry of the RTF colour table.
    QPalette palette = e.palette();
    palette.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xE0));
    e.setPalette(palette);
    // The HTML head carries the current date, so the clock is fixed to keep the golden text
    // stable.
    e.RenderClock = [] { return QDateTime(QDate(2026, 3, 4), QTime(12, 0)); };
    e.SetPrintTitle("page.php");
    e.SetSel(1, 15, false);

    EXPECT_EQ(Rendered(e, 2),
              "{\\rtf1 \\deff1{\\fonttbl {\\f1 \\fnil\\fcharset1 DejaVu Sans Mono;}}\r\n"
              "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red192\\green0\\blue0;"
              "\\red0\\green128\\blue128;\\red240\\green240\\blue224;}\r\n"
              "{\\f1\\fs20\\cf0\\cb1 \\b1 \\cf2 f\\b0 \\cf0  x\\par \r\n"
              "\\{y\\}\\par \r\n"
              "\\i1 \\cf3 \\cb4 // \\uc1 \\u233?!\r\n}}");

    const std::string html = Rendered(e, 4);
    const std::string head = "<html><head>\r\n    <meta name=\"Generator\" content=\"Brindlemark 4\">\r\n"
                             "    <title>page.php</title>\r\n    <meta name=\"Date\" CONTENT=\"2026-03-04\">\r\n"
                             "</head>\r\n<style>\r\nbody, table {\r\n    font-family       : DejaVu Sans Mono;\r\n"
                             "    font-size         : 10pt;\r\n    color             : #000000;\r\n"
                             "    background-color  : #ffffff;\r\n}\r\n/* Keyword */\r\n.s1 {\r\n"
                             "    color             : #c00000;\r\n    background-color  : #ffffff;\r\n"
                             "    font-weight: bold;\r\n}\r\n/* Comment */\r\n.s2 {\r\n"
                             "    color             : #008080;\r\n    background-color  : #f0f0e0;\r\n"
                             "    font-style: italic;\r\n}\r\n.s3 {\r\n";
    // The comparison stops where the third style's rule opens, and the body is checked separately
    // from its own start, so the rules of the remaining styles are not pinned down.
    EXPECT_EQ(html.substr(0, head.size()), head);
    const std::string body = html.substr(html.find("<body><pre>"));
    EXPECT_EQ(body, "<body><pre>\r\n<span class=\"s1\">f</span> x\r\n{y}\r\n"
                    "<span class=\"s2\">// &#233;!</span>\r\n</pre></body></html>\r\n");
}

// One copy offers two forms of the selection: plain text, in which the stored "\r" becomes "\r\n",
// and RTF, in which it becomes \par.
TEST(QuillopaneExchange, CopyPutsPlainTextWithCrLfAndRtf)
{
    Editor ed;
    SetStoreText(ed.e, "a\rb");
    ed.e.SelectAll();
    ed.e.Perform(WM_COPY, 0, 0);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), QString("a\r\nb"));
    const std::string rtf = data->data("text/rtf").toStdString();
    EXPECT_NE(rtf.find("\\cb1 a\\par \r\nb\r\n}}"), std::string::npos) << rtf;

    // Only the text, and an empty selection changes nothing.
    ed.e.SetClipCopyFormats(qpTEXT);
    ed.e.SetSel(0, 1, false);
    ed.e.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QString("a"));
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat("text/rtf"));
    // The clipboard must still hold the "a" of the copy before, so an empty selection neither
    // clears nor overwrites it.
    ed.e.SetSel(2, 2, false);
    ed.e.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QString("a"));
}

TEST(QuillopaneExchange, CopyingALineEndInLfModeWritesLf)
{
    Editor ed;
    SetStoreText(ed.e, "abc\rdef");
    // Offsets 1 to 5 take in the line end, the one character in which the three plain modes
    // differ.
    ed.e.SetSel(1, 5, false);
    EXPECT_EQ(Rendered(ed.e, 8), "bc\nd");
    EXPECT_EQ(Rendered(ed.e, 1), "bc\r\nd");
    EXPECT_EQ(Rendered(ed.e, 0), "bc\rd");
}

TEST(QuillopaneExchange, CutIsOneUndoStep)
{
    Editor ed;
    SetStoreText(ed.e, "one two");
    // The selection holds the blank as well, so " two" reaches the clipboard and "one" is left
    // without a trailing blank.
    ed.e.SetSel(3, 7, false);
    ed.e.CutToClipboard();
    EXPECT_EQ(ed.e.Store().GetText(), "one");
    EXPECT_EQ(QApplication::clipboard()->text(), QString(" two"));
    ed.e.Undo();
    EXPECT_EQ(ed.e.Store().GetText(), "one two");
    // The undo has put the text back, so a cut that ignored the read-only state would show as a
    // missing " two".
    ed.e.SetReadOnly(true);
    ed.e.Cut();
    EXPECT_EQ(ed.e.Store().GetText(), "one two");
}

// On paste, plain text wins over HTML when the clipboard has both. OnDataDrop receives the
// available types by reference, and what it leaves set decides what is inserted: clearing dsText
// turns to the HTML source, adding dsFragmentOnly narrows that to the part between the fragment
// marks, and clearing both inserts nothing.
TEST(QuillopaneExchange, PastePrecedenceAndTheDataDropEvent)
{
    const QString html = "<html><body><!--StartFragment--><b>fragment text</b><!--EndFragment--></body></html>";
    struct Case {
        const char* name;
        uint32_t clear, add;
        std::string expected;
    };
    const Case cases[] = {
        {"text first", 0, 0, "x[plain\rtext]"},
        {"HTML when text is cleared", dsText, 0, ""},
        {"the fragment", dsText, dsFragmentOnly, "x[<b>fragment text</b>]"},
        {"nothing taken", dsText | dsHtml, 0, "x[]"},
    };
    for (const Case& c : cases) {
        Editor ed;
        SetStoreText(ed.e, "x");
        ed.e.SetSel(1, 1, false);
        SetClipboard("plain\ntext", html);
        uint32_t seen = 0;
        ed.e.OnDataDrop = [&](TCustomQuillopane&, uint32_t& types) {
            seen = types;
            types = (types & ~c.clear) | c.add;
        };
        ed.e.PasteFromClipboard();
        EXPECT_EQ(seen, dsText | dsHtml | dsPaste) << c.name;
        const std::string text = ed.e.Store().GetText();
        // An empty expected string stands for the whole HTML source, markup included. The case
        // that takes nothing has "x[]" instead, so the two cannot be confused.
        if (c.expected.empty()) {
            EXPECT_EQ(text, "x" + QStringToBytes(html)) << c.name;
            continue;
        }
        // The pasted text ends before the caret; mark it for comparison.
        std::string marked = text;
        // The closing mark goes in first because the caret offset refers to the unmarked text;
        // inserting "[" at 1 beforehand would shift it by one.
        marked.insert(size_t(ed.e.CaretPosition()), "]").insert(1, "[");
        EXPECT_EQ(marked, c.expected) << c.name;
        // If nothing was pasted, there is no step to undo.
        if (text.size() > 1) {
            ed.e.Undo();
            EXPECT_EQ(ed.e.Store().GetText(), "x") << c.name;
        }
    }
}

TEST(QuillopaneExchange, PasteIntoAReadOnlyEditorDoesNothing)
{
    Editor ed;
    SetStoreText(ed.e, "x");
    SetClipboard("y", QString());
    ed.e.SetReadOnly(true);
    ed.e.PasteFromClipboard();
    EXPECT_EQ(ed.e.Store().GetText(), "x");
    // Pasting the same clipboard again shows that its content was usable and that the read-only
    // state alone held it back. The caret is at 0 after loading, so "y" lands before "x".
    ed.e.SetReadOnly(false);
    ed.e.PasteFromClipboard();
    EXPECT_EQ(ed.e.Store().GetText(), "yx");
}

// Ctrl decides only which action is reported to the source. The drop inserts at offset 4 in both
// cases, and the selected "abc" is there to show up a move that wrongly deletes it.
TEST(QuillopaneExchange, ForeignTextDropCopiesWithCtrlAndMovesWithout)
{
    for (const bool ctrl : {true, false}) {
        Editor ed;
        SetStoreText(ed.e, "abc def");
        ed.e.SetSel(0, 3, false);
        QMimeData data;
        data.setText("XY");
        const Qt::DropAction action = DragOnto(ed.e, data, 4, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(action, ctrl ? Qt::CopyAction : Qt::MoveAction);
        // Foreign text never takes the editor's own selection with it.
        EXPECT_EQ(ed.e.Store().GetText(), "abc XYdef");
        // Once the drop is done, the editor has no drop position any more, which -1 stands for.
        EXPECT_EQ(ed.e.DropOffset(), -1);
        ed.e.Undo();
        EXPECT_EQ(ed.e.Store().GetText(), "abc def");
    }
}

// A drop ranks the formats the other way round from a paste: HTML is inserted when it is present,
// and plain text comes in once the handler has cleared dsHtml.
TEST(QuillopaneExchange, HtmlIsPreferredOnADropUnlessTheEventClearsIt)
{
    for (const bool clearHtml : {false, true}) {
        Editor ed;
        SetStoreText(ed.e, "--");
        QMimeData data;
        data.setText("plain");
        data.setHtml("<i>rich</i>");
        uint32_t seen = 0;
        ed.e.OnDataDrop = [&](TCustomQuillopane&, uint32_t& types) {
            seen = types;
            if (clearHtml)
                types &= ~dsHtml;
        };
        DragOnto(ed.e, data, 1);
        EXPECT_EQ(seen, dsText | dsHtml | dsKeepData | dsFilesToEvent);
        EXPECT_EQ(ed.e.Store().GetText(), clearHtml ? "-plain-" : "-<i>rich</i>-");
    }
}

TEST(QuillopaneExchange, DroppedFilesReachTheEventAndItsListIsInserted)
{
    Editor ed;
    SetStoreText(ed.e, "ab");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b c.png")});
    // Without the option a drag of files only is refused at once.
    ed.e.SetOptions(ed.e.Options() & ~OptionBit(qpoProcessDroppedFiles));
    // The refusal comes before the drop, so OnFilesDropped need not be set yet.
    EXPECT_EQ(DragOnto(ed.e, data, 1), Qt::IgnoreAction);

    ed.e.SetOptions(ed.e.Options() | OptionBit(qpoProcessDroppedFiles));
    std::vector<std::string> got;
    QPoint at;
    // The list is passed by reference: the handler changes each path into the text it wants, and
    // the editor inserts the changed entries with a line end between them.
    ed.e.OnFilesDropped = [&](TCustomQuillopane&, std::vector<std::string>& files, QPoint p) {
        got = files;
        at = p;
        for (std::string& f : files)
            f = "<img src=\"" + f + "\">";
    };
    EXPECT_NE(DragOnto(ed.e, data, 1), Qt::IgnoreAction);
    EXPECT_EQ(got, (std::vector<std::string>{"/tmp/a.png", "/tmp/b c.png"}));
    // The handler's point is in the coordinates PointToOffset expects, so it leads back to the
    // offset of the drop.
    EXPECT_EQ(ed.e.PointToOffset(at), 1);
    EXPECT_EQ(ed.e.Store().GetText(), "a<img src=\"/tmp/a.png\">\r<img src=\"/tmp/b c.png\">b");

    // Without 1024 the event alone takes the files.
    ed.e.OnDataDrop = [](TCustomQuillopane&, uint32_t& types) { types &= ~dsKeepData; };
    // Cleared so that the two entries counted below must come from this second drop. The text
    // stays as it was, though the handler rewrote its list again.
    got.clear();
    DragOnto(ed.e, data, 0);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(ed.e.Store().GetText(), "a<img src=\"/tmp/a.png\">\r<img src=\"/tmp/b c.png\">b");
}

// A move has to allow for its own deletion: "abc" dropped at 7 ends up at 4, because the three
// characters taken out lay before the target. A move inside the selection or onto its edge leaves
// the text alone, while a copy onto the edge still inserts. Whatever was dropped is selected
// afterwards.
TEST(QuillopaneExchange, OwnTextMovesWithinTheEditorAsOneUndoStep)
{
    struct Case {
        const char* name;
        int32_t selStart, selEnd, dropAt;
        Qt::KeyboardModifiers modifiers;
        std::string after;
    };
    const Case cases[] = {
        {"move after itself", 0, 3, 7, Qt::NoModifier, " def[abc]^"},
        {"move before itself", 4, 7, 0, Qt::NoModifier, "[def]^abc "},
        {"copy with ctrl", 0, 3, 7, Qt::ControlModifier, "abc def[abc]^"},
        {"inside the selection", 0, 3, 2, Qt::NoModifier, "[abc]^ def"},
        {"move onto its own edge", 4, 7, 4, Qt::NoModifier, "abc [def]^"},
        {"copy onto its edge", 0, 3, 3, Qt::ControlModifier, "abc[abc]^ def"},
    };
    for (const Case& c : cases) {
        Editor ed;
        SetStoreText(ed.e, "abc def");
        ed.e.SetSel(c.selStart, c.selEnd, false);
        Qt::DropAction ran = Qt::IgnoreAction;
        // DragRunner runs in place of the platform's drag loop. It drops the offered data back
        // onto the same editor and returns the action taken, from which StartSelectionDrag learns
        // the outcome.
        ed.e.DragRunner = [&](QDrag& drag, Qt::DropActions actions) {
            EXPECT_EQ(actions, Qt::CopyAction | Qt::MoveAction);
            ran = DragOnto(ed.e, *drag.mimeData(), c.dropAt, c.modifiers, actions);
            return ran;
        };
        ed.e.StartSelectionDrag();
        EXPECT_EQ(Marked(ed.e), c.after) << c.name;
        // A refused drop changed nothing, so there is no step to take back. Otherwise one Undo has
        // to reverse both the insertion and the deletion.
        if (ran != Qt::IgnoreAction) {
            ed.e.Undo();
            EXPECT_EQ(ed.e.Store().GetText(), "abc def") << c.name;
        }
    }
}

// The drop happens elsewhere, so the result of the drag is all the source learns: on MoveAction it
// deletes its selection, as one step that can be undone.
TEST(QuillopaneExchange, MoveOntoAnotherTargetDeletesTheSelection)
{
    Editor ed;
    SetStoreText(ed.e, "abc def");
    ed.e.SetSel(3, 7, false);
    QString offered;
    ed.e.DragRunner = [&](QDrag& drag, Qt::DropActions) {
        offered = drag.mimeData()->text();
        return Qt::MoveAction;
    };
    ed.e.StartSelectionDrag();
    EXPECT_EQ(offered, QString(" def"));
    EXPECT_EQ(ed.e.Store().GetText(), "abc");
    ed.e.Undo();
    EXPECT_EQ(ed.e.Store().GetText(), "abc def");

    // A read-only editor offers copy only and keeps its text.
    ed.e.SetReadOnly(true);
    ed.e.SetSel(0, 3, false);
    ed.e.DragRunner = [&](QDrag&, Qt::DropActions actions) {
        // Without MoveAction among the offered actions, a target has no way to ask for the
        // deletion of read-only text.
        EXPECT_EQ(actions, Qt::DropActions(Qt::CopyAction));
        return Qt::CopyAction;
    };
    ed.e.StartSelectionDrag();
    EXPECT_EQ(ed.e.Store().GetText(), "abc def");
}

TEST(QuillopaneExchange, DragOverTheEditorMayBeRefusedByItsEvent)
{
    Editor ed;
    SetStoreText(ed.e, "abc");
    // The handler gets the effect by reference and can veto the drag; deNone makes the editor
    // refuse the event, so DragOnto stops before the drop.
    ed.e.OnOLEDragOver = [](TCustomQuillopane&, const QMimeData*, QPoint, uint32_t& effect) { effect = deNone; };
    QMimeData data;
    data.setText("x");
    EXPECT_EQ(DragOnto(ed.e, data, 1), Qt::IgnoreAction);
    EXPECT_EQ(ed.e.Store().GetText(), "abc");
}

TEST(QuillopaneExchange, ADragOverTheEditorShowsTheDropCaretUntilItLeaves)
{
    Editor ed;
    // The drop goes to the empty second row, where nothing else is drawn.
    SetStoreText(ed.e, "abc\r\rdef");
    QMimeData data;
    data.setText("x");
    // Offsets 3 and 4 are the two line ends, so 4 is the start of the empty row. A caret drawn
    // there cannot be mistaken for part of a letter.
    const QPoint at = PointOf(ed.e, 4);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ed.e.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ed.e.viewport(), &move);
    EXPECT_EQ(ed.e.DropOffset(), 4);
    // The caret itself stands at the drop point: one caret, not a second one.
    EXPECT_EQ(ed.e.CaretRect(), QRect(ed.e.OffsetToPoint(4), QSize(2, ed.e.LineHeight())));
    // Halfway down the row at the caret's left edge. The caret is 2 pixels wide, so this pixel and
    // the one to its right are both looked at.
    const QPoint mid = ed.e.OffsetToPoint(4) + QPoint(0, ed.e.LineHeight() / 2);
    const QColor text = ed.e.palette().color(QPalette::Text);
    QImage shown = ed.e.viewport()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(mid), text);
    EXPECT_EQ(shown.pixelColor(mid + QPoint(1, 0)), text);
    // Leaving without a drop has to undo the display: no drop offset, and the caret back at 0,
    // where it stood before the drag.
    QDragLeaveEvent leave;
    QApplication::sendEvent(ed.e.viewport(), &leave);
    EXPECT_EQ(ed.e.DropOffset(), -1);
    EXPECT_EQ(ed.e.CaretRect(), QRect(ed.e.OffsetToPoint(0), QSize(2, ed.e.LineHeight())));
    shown = ed.e.viewport()->grab().toImage();
    EXPECT_NE(shown.pixelColor(mid), text);
    EXPECT_NE(shown.pixelColor(mid + QPoint(1, 0)), text);
}

// Each move near an edge scrolls by one column or row, and moves in the middle do not scroll.
TEST(QuillopaneExchange, ADragNearAnEdgeScrollsTheViewTowardsIt)
{
    edtest::ShownEditor v(300, 200);
    TQuillopane& e = v.e;
    std::string text;
    // 60 rows of 200 characters exceed the 300 by 200 view in both directions, so there is room to
    // scroll either way.
    for (int i = 0; i < 60; ++i)
        text += std::string(200, char('a' + i % 26)) + "\r";
    SetStoreText(e, text);
    QMimeData data;
    data.setText("x");
    const QPoint mid(e.ClientWidth() / 2, e.ClientHeight() / 2);
    QDragEnterEvent enter(mid, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.viewport(), &enter);
    struct Step {
        const char* name;
        QPoint at;
        int32_t left, top;
    };
    // The order matters, since the view keeps its position from step to step: the left and top
    // edges can scroll back to 0 only because the right and bottom edges moved the view to 1
    // before. The left point is measured from TextLeft, where the text begins, not from the border
    // of the view.
    const Step steps[] = {
        {"the middle", mid, 0, 0},
        {"the right edge", QPoint(e.ClientWidth() - e.CharWidth(), mid.y()), 1, 0},
        {"the left edge", QPoint(e.TextLeft() + e.CharWidth(), mid.y()), 0, 0},
        {"the bottom edge", QPoint(mid.x(), e.ClientHeight() - e.LineHeight()), 0, 1},
        {"the top edge", QPoint(mid.x(), e.LineHeight()), 0, 0},
    };
    for (const Step& s : steps) {
        QDragMoveEvent move(s.at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e.viewport(), &move);
        EXPECT_EQ(e.LeftColumn(), s.left) << s.name;
        EXPECT_EQ(e.TopRow(), s.top) << s.name;
    }
    // Ends the drag while its mime data still exists.
    QDragLeaveEvent leave;
    QApplication::sendEvent(e.viewport(), &leave);
}

// Both editors show one document, so the drop in b moves the text that a is about to delete. After
// "def" is inserted at 0, the original lies at 7 to 10 instead of 4 to 7. Deleting at the old
// offsets would give "defadef ghi" instead of "defabc  ghi".
TEST(QuillopaneExchange, AMoveOntoAnotherEditorOfTheDocumentTakesTheTextFromWhereItWentTo)
{
    Editor a, b;
    SetStoreText(a.e, "abc def ghi");
    b.e.ShowDocument(a.e.Document());
    a.e.SetSel(4, 7, false);
    a.e.DragRunner = [&](QDrag& drag, Qt::DropActions actions) {
        return DragOnto(b.e, *drag.mimeData(), 0, Qt::NoModifier, actions);
    };
    a.e.StartSelectionDrag();
    EXPECT_EQ(a.e.Store().GetText(), "defabc  ghi");
    // Undoes until nothing is left, so the check does not depend on how many steps a move between
    // two editors records.
    while (a.e.CanUndo())
        a.e.Undo();
    EXPECT_EQ(a.e.Store().GetText(), "abc def ghi");
}
