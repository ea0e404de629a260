// The main window's assistants: Tags/Snippets as menu, tree and bands with their shortcuts by real keys,
// the overview document read back by outside parsers, the tag inspector handing its edits to the active
// document only, and the help pane's links.
#include "app/documents/html_child_form.h"
#include "app/main/assist_panels.h"
#include "app/main/assist_windows.h"
#include "app/main/php_assistant.h"
#include "assist/entities/ui/frame_entity.h"
#include "assist/entities/ui/entity_panel.h"
#include "assist/colors/frame/frame_ass_color.h"
#include "app/main/main_actions.h"
#include "assist/entities/entity_collection.h"
#include "assist/taginsp/widgets/html_tag_inspector.h"
#include "main_window.h"
#include "platform/gui/collapsible_band.h"
#include "platform/virtual_keys.h"
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace mainwin;

namespace panelstest {

// The modifier bits sit above the key code: '1' is 0x31, so this is 0x6031. The Enter constant
// carries 0x2000 alone for Shift, which leaves 0x4000 for Ctrl.
constexpr int kShiftCtrl1 = 0x6000 | '1';
constexpr int kShiftEnter = 0x2000 | 0x0D;

std::string XmlText(const std::string& text)
{
    // CDATA lets the tests write "<b>" or "&" without escaping. The text must not contain "]]>",
    // which would end the section early. An empty text gives an empty element and not an empty
    // CDATA section.
    return text.empty() ? text : "<![CDATA[" + text + "]]>";
}

// The field order is the order of the brace lists in the tests: caption, begin, end, steno,
// description, shortcut. A list that stops before the shortcut leaves it 0.
struct TTagSpec {
    std::string Caption, Begin, End, Steno, Description;
    int ShortCut = 0;
};

// Builds the snippet file the loader reads, one HTMLPage for each inner vector. A tag's caption is
// written twice, as its English text and as its title.
std::string SnippetFile(const std::vector<std::vector<TTagSpec>>& pages)
{
    std::string xml = "<?xml version = \"1.0\"?><HTMLPage-list>";
    int n = 0;
    for (const auto& page : pages) {
        xml += "<HTMLPage><HTMLTags>";
        for (const TTagSpec& t : page)
            xml += "<HTMLTag><Filename></Filename><HTMLTagBegin>" + XmlText(t.Begin) + "</HTMLTagBegin><HTMLTagEnd>" +
                   XmlText(t.End) + "</HTMLTagEnd><HTMLTagInfos><TagText><c>" + XmlText(t.Caption) + "</c><d>" +
                   XmlText(t.Description) + "</d><lng>en</lng></TagText></HTMLTagInfos><HTMLTagTitle>" +
                   XmlText(t.Caption) + "</HTMLTagTitle><Mode>0</Mode><ScriptLanguage></ScriptLanguage><ShortCut>" +
                   std::to_string(t.ShortCut) + "</ShortCut><Steno>" + XmlText(t.Steno) + "</Steno></HTMLTag>";
        // The counter is raised before use, so pages are called "Page 1", "Page 2" and so on in
        // the order given.
        xml += "</HTMLTags><PageInfos><TagText><c>Page " + std::to_string(++n) +
               "</c><d></d><lng>en</lng></TagText></PageInfos></HTMLPage>";
    }
    return xml + "</HTMLPage-list>";
}

// What the desktop would be handed.
class TCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<std::string> opened;
public slots:
    // Looked up by its name at run time when the class serves as a URL handler, so it has to stay
    // a slot called "open" that takes a QUrl. That also makes Q_OBJECT and the moc include at the
    // end of the file necessary.
    void open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

struct AssistPanelsTest : MainWindowTest {
    TAssistPanels& P() { return *form->AssistPanels; }
    // Writes the file, opens it in the main window and returns the window that became active, or
    // null when that is not a text window. Callers check the result before using it.
    THTMLChildForm* OpenText(const std::string& name, const std::string& content)
    {
        form->OpenFile(File(name, content));
        return qobject_cast<THTMLChildForm*>(form->MDIArea->activeSubWindow());
    }
};

TEST_F(AssistPanelsTest, SnippetsBecomeMenuTreeAndBandsAndTheirShortcutsTakeRealKeys)
{
    Start();
    std::vector<TTagSpec> page;
    page.push_back({"Salt & Pepper", "<one>", "</one>", "", "", kShiftCtrl1});
    page.push_back({"Twin", "<twin>", "", "", "", kShiftCtrl1}); // the first tag keeps the shortcut
    page.push_back({"Break", "<br>", "", "", "", kShiftEnter});
    // Fills the page to 40 tags so that it runs past the 36 single-character mnemonics a menu can
    // offer.
    for (int i = 3; i < 40; ++i)
        page.push_back({"T" + std::to_string(i), "<t" + std::to_string(i) + ">", "", "", ""});
    const std::string file = File("htmlbtn.xml", SnippetFile({page, {{"Other", "<o>", "", "", ""}}}));
    ASSERT_TRUE(P().LoadTagButtons(file));

    QMenu* menu = P().menu_htmltags;
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "&1 Page 1");
    EXPECT_EQ(menu->actions()[1]->text(), "&2 Page 2");
    const QList<QAction*> items = menu->actions()[0]->menu()->actions();
    ASSERT_EQ(items.size(), 40);
    struct Row {
        int index;
        QString text;
    };
    // A menu draws what follows a tab in its shortcut column. Both tags with this shortcut show
    // it, though the keys go to the first one.
    const QString shortcut = QStringLiteral("\t") + QString::fromStdString(ShortCutToText(kShiftCtrl1));
    // The rows sit at the borders of the numbering: indexes 0 to 8 take 1 to 9, index 9 takes 0,
    // 10 to 35 take A to Z, and from 36 on there is no mnemonic. The ampersand inside a caption is
    // doubled so that it is drawn and does not become a second mnemonic.
    for (const Row& r : {Row{0, "&1 Salt && Pepper" + shortcut}, Row{1, "&2 Twin" + shortcut}, Row{9, "&0 T9"},
                         Row{10, "&A T10"}, Row{35, "&Z T35"}, Row{36, "T36"}, Row{39, "T39"}})
        EXPECT_EQ(items[r.index]->text(), r.text) << r.index;
    // No key sequence: the keys are matched by the window.
    for (QAction* item : items)
        EXPECT_TRUE(item->shortcut().isEmpty());
    ASSERT_EQ(P().TreeView_tagBtns->topLevelItemCount(), 2);
    EXPECT_EQ(P().TreeView_tagBtns->topLevelItem(0)->childCount(), 40);
    const QList<TCollapsibleBand*> bands = P().RAScrollMax_TagBtns->Bands();
    ASSERT_EQ(bands.size(), 2);
    bands[0]->SetExpanded(true); // its buttons are made as it opens
    bands[1]->SetExpanded(true);
    EXPECT_EQ(bands[0]->Body()->findChildren<QToolButton*>().size(), 40u);
    EXPECT_EQ(bands[0]->Body()->findChildren<QToolButton*>().front()->text(), "Salt && Pepper");
    // The page holds a Shift+Enter tag and no Ctrl+Enter tag, so one flag is set and the other
    // stays clear.
    EXPECT_TRUE(form->SnippetShortcutKeys().ShiftEnter);
    EXPECT_FALSE(form->SnippetShortcutKeys().CtrlEnter);

    THTMLChildForm* text = OpenText("a.html", "xy");
    ASSERT_NE(text, nullptr);
    // Puts the caret between "x" and "y" with nothing selected. Each insert leaves the caret after
    // its begin part, so the tags nest: from 1 it moves to 6 after "<one>", to 10 after "<br>" and
    // to 13 after "<o>".
    text->Editor->SetSel(1, 1, true);
    text->Editor->setFocus();
    // Shift+Ctrl+1 comes as "!" with both modifiers.
    QTest::keyClick(text->Editor, Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(text->GetDocumentText(), "x<one></one>y");
    QTest::keyClick(text->Editor, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(text->GetDocumentText(), "x<one><br></one>y");
    // A band button and a menu item insert their own tag.
    bands[1]->Body()->findChildren<QToolButton*>().front()->click();
    EXPECT_EQ(text->GetDocumentText(), "x<one><br><o></one>y");

    // A damaged file is reported; the views stay.
    dialogs.Texts.clear();
    // The text breaks off inside the first tag. Loading must return false with one message and
    // keep the earlier pages, which the two menu entries and the still working shortcut below
    // confirm.
    EXPECT_FALSE(P().LoadTagButtons(File("bad.xml", "<HTMLPage-list><HTMLPage><HTMLTags><HTMLTag><ShortCut>")));
    EXPECT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(menu->actions().size(), 2);
    QTest::keyClick(text->Editor, Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier);
    // The shortcut inserts at offset 13, just before the closing part of the first tag, so the
    // second pair lands inside the first.
    EXPECT_EQ(text->GetDocumentText(), "x<one><br><o><one></one></one>y");
}

TEST_F(AssistPanelsTest, ReloadingTheSnippetsLeavesOnlyTheNewPageMenus)
{
    Start();
    // Five equal pages with one tag each, so any count other than five after repeated loads comes
    // from the reloading.
    const std::string file = File("five.xml", SnippetFile(std::vector<std::vector<TTagSpec>>(5, {{"T", "<t>", "", "", "", 0}})));
    for (int load = 0; load < 3; ++load)
        ASSERT_TRUE(P().LoadTagButtons(file));
    QMenu* menu = P().menu_htmltags;
    // Counts the child objects and not just the visible entries: submenus left over from earlier
    // loads would bring this to 15 while the menu still showed five actions.
    EXPECT_EQ(menu->findChildren<QMenu*>().size(), 5);
    ASSERT_EQ(menu->actions().size(), 5);
    for (QAction* page : menu->actions())
        EXPECT_EQ(page->menu()->parent(), menu);
}

TEST(TagsOverview, OutsideParsersReadBackTheData)
{
    THTMLPageCollection pages;
    bmtest::TempDir dir;
    // The captions cover markup, an ampersand, quotes and letters outside ASCII. The literal is
    // split before the final "e" because a hex escape takes every hex digit that follows, and "e"
    // is one. The last tag on this page has neither steno nor shortcut and so must appear in no
    // table.
    const std::string xml = SnippetFile({{{"Bold <b> & co", "<b>", "</b>", "b", "Makes \"bold\" <text>", 0x6000 | 'B'},
                                          {"Gr\xC3\xB6\xC3\x9F" "e", "<big>", "</big>", "g", "", 0},
                                          {"Plain", "", "", "", "", 0}},
                                         {{"Anchor", "<a>", "</a>", "a", "", 0}}});
    bmtest::WriteFileBytes(dir.file("btn.xml"), xml);
    pages.LoadFromFile(dir.file("btn.xml"));
    // The titles read back as they were written, coded with the shipped entity list or escaped only.
    TEntityCollection entities;
    entities.LoadFromFile(std::string(BM_SOURCE_DIR) + "/lib/snippet/entities.xml");
    ASSERT_FALSE(entities.CodeList().empty());
    // The first pass has no entity list and the second uses the shipped one; both must give the
    // same rows once the markup is decoded.
    for (const std::vector<std::string>& codes : {std::vector<std::string>{}, entities.CodeList()}) {
        SCOPED_TRACE(codes.size());
        const std::string html = BuildTagsOverview(pages, "de", "Tags / Snippets", "Brindlemark 4", codes);
        if (!codes.empty()) {
            EXPECT_NE(html.find("Gr&ouml;&szlig;e"), std::string::npos);
        }
        bmtest::WriteFileBytes(dir.file("overview.html"), html);

        QProcess lint;
        lint.start("xmllint", {"--html", "--noout", QString::fromStdString(dir.file("overview.html"))});
        // Also fails when the program cannot be started, so xmllint has to be installed, as
        // python3 has to be further down.
        ASSERT_TRUE(lint.waitForFinished(20000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

        // Every table cell's text, row by row, as python3's parser reads it.
        const char* script = "import sys, html.parser\n"
                             "class P(html.parser.HTMLParser):\n"
                             "    def __init__(s):\n"
                             "        super().__init__(convert_charrefs=True); s.rows=[]; s.cell=None\n"
                             "    def handle_starttag(s, t, a):\n"
                             "        if t == 'tr': s.rows.append([])\n"
                             "        if t in ('td', 'th'): s.cell = ''\n"
                             "    def handle_endtag(s, t):\n"
                             "        if t in ('td', 'th'): s.rows[-1].append(s.cell); s.cell = None\n"
                             "    def handle_data(s, d):\n"
                             "        if s.cell is not None: s.cell += d\n"
                             "p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
                             "for r in p.rows: print('|'.join(r))\n";
        QProcess python;
        python.start("python3", {"-c", script, QString::fromStdString(dir.file("overview.html"))});
        ASSERT_TRUE(python.waitForFinished(20000));
        const std::string rows = python.readAllStandardOutput().toStdString();
        // The first table is ordered by steno and not by page: "a" comes from the second page yet
        // stands first. An empty description becomes a no-break space, which is C2 A0 in UTF-8.
        // The second table has one row, since a single tag carries a shortcut.
        const std::string expected = "Mnemonic\n"
                                     "a|Anchor|\xC2\xA0\n"
                                     "b|Bold <b> & co|Makes \"bold\" <text>\n"
                                     "g|Gr\xC3\xB6\xC3\x9F" "e|\xC2\xA0\n"
                                     "Shortcut\n" +
                                     ShortCutToText(0x6000 | 'B') + "|Bold <b> & co|Makes \"bold\" <text>\n";
        EXPECT_EQ(rows, expected);
    }
    // Without pages the result is an empty string, not a document with empty tables.
    EXPECT_EQ(BuildTagsOverview(THTMLPageCollection(), "en", "t", "a", {}), "");
}

TEST_F(AssistPanelsTest, TheInspectorEditsTheActiveDocumentOnly)
{
    Start();
    THTMLChildForm* a = OpenText("a.html", "<img src=\"a.gif\"> one");
    THTMLChildForm* b = OpenText("b.html", "<img src=\"b.gif\"> two");
    ASSERT_TRUE(a && b);
    // Offset 3 lies within "<img", so moving the caret there makes the inspector pick up this tag.
    b->Editor->SetSel(3, 3, true);
    EXPECT_EQ(P().HTMLTagInspector->HTMLTagStr(), "<img src=\"b.gif\">");
    // Back to the first window, whose caret never moved into its tag: the inspector shows its tag text.
    form->MDIArea->setActiveSubWindow(a);
    EXPECT_EQ(P().HTMLTagInspector->HTMLTagStr(), a->TagText);
    a->Editor->SetSel(3, 3, true);
    EXPECT_EQ(P().HTMLTagInspector->HTMLTagStr(), "<img src=\"a.gif\">");
    // Coming back to b needs no caret move: its caret is still inside the tag, and activation
    // alone brings that tag back into the inspector.
    form->MDIArea->setActiveSubWindow(b);
    EXPECT_EQ(P().HTMLTagInspector->HTMLTagStr(), "<img src=\"b.gif\">");

    // The sheet has to be showing before the grid can take the focus and open an editor.
    TAssistWindows::ShowSheet(P().TabAssist_TagInspector);
    TInspectorGrid& grid = P().HTMLTagInspector->Grid();
    QApplication::processEvents();
    const auto rows = grid.findItems("src", Qt::MatchExactly, 0);
    ASSERT_FALSE(rows.isEmpty());
    grid.setFocus();
    grid.setCurrentItem(rows.front(), 1);
    // F2 is a command of the main window; the row's editor opens as a double click opens it.
    grid.editItem(rows.front(), 1);
    QApplication::processEvents();
    auto* line = grid.findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, "c.gif");
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();
    // Whichever row took the text, the edited tag went to the active document alone.
    EXPECT_NE(P().HTMLTagInspector->HTMLTagStr().find("\"c.gif\""), std::string::npos);
    // The expected text is the inspector's own tag followed by the untouched rest, so it holds
    // exactly when the edit replaced the old tag and nothing else.
    EXPECT_EQ(b->GetDocumentText(), P().HTMLTagInspector->HTMLTagStr() + " two");
    EXPECT_EQ(a->GetDocumentText(), "<img src=\"a.gif\"> one");
}

TEST_F(AssistPanelsTest, AnInspectorEditOfATagInAPhpStringKeepsThePagePassingPhpLint)
{
    // The tag stands in a double-quoted PHP string, runs over two lines, uses single quotes and
    // contains a variable. An edit has to keep all of that for the page to remain valid PHP.
    const std::string before = "<?php\n$u = '/';\necho \"<a\n  class='x' href='$u'>Home</a>\";\n";
    const std::string page = File("page.php", before);
    std::string lint;
    // The page passes the lint before any edit, so a failure at the end can be blamed on the
    // edits.
    ASSERT_EQ(bmtest::RunProgram("php", {"-l", page}, lint, {}, {}, true), 0) << lint;
    Start();
    THTMLChildForm* text = OpenText("page.php", before);
    ASSERT_NE(text, nullptr);
    // An empty selection at the word "class" puts the caret on the tag's second line, so the
    // inspector has to look back across the line break to find where the tag starts.
    text->Editor->SetSel(int32_t(before.find("class")), int32_t(before.find("class")), true);
    EXPECT_EQ(P().HTMLTagInspector->TitlePanel().text(), "<a>");
    TAssistWindows::ShowSheet(P().TabAssist_TagInspector);
    TInspectorGrid& grid = P().HTMLTagInspector->Grid();
    QApplication::processEvents();
    const auto edit = [&](const char* row, const char* value) {
        // The rows of the last edit's tag are rebuilt from the event loop.
        QTest::qWait(20);
        const auto rows = grid.findItems(row, Qt::MatchExactly, 0);
        ASSERT_FALSE(rows.isEmpty()) << row;
        // The row is made current first: the grid opens an editor wherever its current row moves.
        grid.setCurrentItem(rows.front(), 1);
        grid.setFocus();
        grid.editItem(rows.front(), 1);
        QApplication::processEvents();
        // Takes the editor that has the focus, since the keys have to reach the row just opened;
        // the check on the current row then confirms it is the right one.
        auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(line, nullptr) << row;
        ASSERT_EQ(grid.currentItem(), rows.front()) << row;
        line->selectAll();
        QTest::keyClicks(line, value);
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
    };
    edit("class", "y z");
    edit("title", "Say \"hi\"");
    // The new attribute follows the tag's single-quote style. The quotes in its value become
    // &quot; because a bare double quote would end the PHP string, and $u stays as it was.
    const std::string after = "<?php\n$u = '/';\necho \"<a\n  class='y z' href='$u' title='Say &quot;hi&quot;'>Home</a>\";\n";
    EXPECT_EQ(text->GetDocumentText(), after);
    ASSERT_TRUE(text->Save());
    // The saved bytes are compared as well, because the lint below reads the file and not the
    // editor.
    EXPECT_EQ(bmtest::ReadFileBytes(page), after);
    EXPECT_EQ(bmtest::RunProgram("php", {"-l", page}, lint, {}, {}, true), 0) << lint;
}

TEST_F(AssistPanelsTest, HelpLinksScrollTheirPageOrGoToTheDesktopIfTheyMay)
{
    Start();
    TCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    const std::string page = File("page.txt", "text");
    const std::string tool = File("tool", "#!/bin/sh\n");
    // The execute permission is what sets this file apart from the plain text page; both are local
    // files.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    QTextBrowser* pane = form->PHPAssistant->htmlLite_helper;
    pane->setHtml("<a href=\"#end\">down</a>" + QString("<p>x</p>").repeated(200) + "<a name=\"end\">end</a>");
    // The signal is emitted directly, so the test depends neither on the layout nor on where a
    // link is drawn.
    emit pane->anchorClicked(QUrl("#end"));
    emit pane->anchorClicked(QUrl::fromLocalFile(QString::fromStdString(tool)));
    emit pane->anchorClicked(QUrl::fromLocalFile(QString::fromStdString(page)));
    emit pane->anchorClicked(QUrl("https://example.org/help"));
    // Both handlers are removed before the catcher goes out of scope, as they would otherwise
    // refer to a destroyed object.
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");
    // Four links were followed and two arrive: the fragment stays within the pane and the
    // executable is held back, while the text file and the web address go to the desktop in that
    // order.
    EXPECT_EQ(catcher.opened, (std::vector<std::string>{QUrl::fromLocalFile(QString::fromStdString(page)).toString().toStdString(),
                                                        "https://example.org/help"}));
}

TEST_F(AssistPanelsTest, TheClipboardShowsInItsDisplayFormInTheStatusBar)
{
    Start();
    QLabel* panel = form->StatusPanels[5];
    const QString pilcrow(QChar(0xB6));
    struct Case {
        QString Copied, Shown;
    };
    // The length limit applies to the display form: 98 characters and a CR LF are 100 characters
    // copied but 99 shown, so nothing is cut. With 101 characters, 99 and three dots are shown.
    const Case cases[] = {
        // Each line break is one pilcrow, a tab a blank; the caption takes no markup and no mnemonic.
        {QStringLiteral("<b>a&b</b>\r\nc\nd\re\tf"), QStringLiteral("<b>a&b</b>") + pilcrow + "c" + pilcrow + "d" + pilcrow + "e f"},
        // Up to 100 characters stand whole; a longer text shows its first 99 and "...".
        {QString(100, QLatin1Char('x')), QString(100, QLatin1Char('x'))},
        {QString(101, QLatin1Char('x')), QString(99, QLatin1Char('x')) + "..."},
        {QString(300, QChar(0xE4)), QString(99, QChar(0xE4)) + "..."},
        {QString(98, QLatin1Char('y')) + "\r\n", QString(98, QLatin1Char('y')) + pilcrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Copied.toStdString());
        QGuiApplication::clipboard()->setText(c.Copied);
        // Clipboard changes arrive through the event loop, so the test waits for the tool tip,
        // which holds the first 255 characters as copied, line breaks included. For the text of
        // 300 characters that is 255, while the caption stops at 99 and the dots.
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->toolTip() == c.Copied.left(255); }, 5000));
        EXPECT_EQ(panel->textFormat(), Qt::PlainText);
        EXPECT_EQ(panel->text(), c.Shown);
    }
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->text().isEmpty(); }, 5000));
}

// An insert from a panel, done by the mouse as the user does it, hands the keys back to the document it
// went into: what is typed next lands at the caret the insert left.
TEST_F(AssistPanelsTest, AnInsertFromEachPanelHandsTheKeysBackToItsDocument)
{
    Start();
    ASSERT_TRUE(P().LoadTagButtons(File("htmlbtn.xml", SnippetFile({{{"Paragraph", "<p>", "</p>", "", ""}}}))));
    THTMLChildForm* text = OpenText("a.php", "");
    ASSERT_NE(text, nullptr);
    // Scrolling comes first because an item outside the view has no clickable position. The point
    // is in viewport coordinates, so the clicks go to the viewport and not to the tree itself. A
    // plain click precedes the double click, as with a real mouse.
    const auto clickItem = [](QTreeWidget* tree, QTreeWidgetItem* item) {
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    };
    struct Case {
        const char* what;
        std::function<void()> insert;
    };
    const Case cases[] = {
        {"a Tags/Snippets band button",
         [&] {
             TAssistWindows::ShowSheet(P().TabAssist_TagButtons);
             TCollapsibleBand* band = P().RAScrollMax_TagBtns->Bands().front();
             // A click on the header of an open band would close it. A closed band may not have
             // its buttons yet, so it has to be opened before they are looked up.
             if (!band->Expanded())
                 QTest::mouseClick(band->Header(), Qt::LeftButton);
             QTest::mouseClick(band->Body()->findChildren<QToolButton*>().front(), Qt::LeftButton);
         }},
        {"the tag list's double click",
         [&] {
             TAssistWindows::ShowSheet(P().TabAssist_TagList);
             QTreeWidgetItem* page = P().TreeView_tagBtns->topLevelItem(0);
             page->setExpanded(true);
             clickItem(P().TreeView_tagBtns, page->child(0));
         }},
        {"an entity button",
         [&] {
             TAssistWindows::ShowSheet(P().TabEntities);
             const auto& buttons = P().FrameEntity->EntityPanel()->Buttons();
             // A failure here leaves only the lambda; the loop below then stops the test because
             // nothing was inserted.
             ASSERT_FALSE(buttons.empty());
             QTest::mouseClick(buttons.front(), Qt::RightButton);
         }},
        {"the colour assistant's insert",
         [&] {
             TAssistWindows::ShowSheet(P().TabAssist_Colors);
             QLineEdit* edit = P().FrameAssColor->EditColor;
             // This click moves the keyboard focus into the panel's field, so the insert has to
             // bring it back for the typing check to pass.
             QTest::mouseClick(edit, Qt::LeftButton);
             edit->selectAll();
             QTest::keyClicks(edit, "#FF0000");
             QWidget* insert = P().FrameAssColor->ToolBar->widgetForAction(P().FrameAssColor->Btn_insert);
             ASSERT_NE(insert, nullptr);
             QTest::mouseClick(insert, Qt::LeftButton);
         }},
        {"the PHP function list's double click",
         [&] {
             form->Actions->Act_ShowPHPFuncEdit->trigger();
             // Typing the name narrows the function list, and the first row left is the one
             // double-clicked.
             QTest::keyClicks(form->PHPAssistant->edit_phpfunc, "array_sum");
             QListWidget* list = form->PHPAssistant->List_PHPFuncs;
             ASSERT_GT(list->count(), 0);
             const QPoint at = list->visualItemRect(list->item(0)).center();
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty, active and focused document, so text or focus left by
        // the case before cannot make it pass.
        text->SetDocumentText("");
        form->MDIArea->setActiveSubWindow(text);
        text->Editor->setFocus();
        c.insert();
        QApplication::processEvents();
        const std::string inserted = text->GetDocumentText();
        ASSERT_FALSE(inserted.empty());
        // Typing takes the place of what the insert left selected.
        const size_t from = size_t(text->GetSelectionStart(false));
        const size_t selected = size_t(text->GetSelectionLength(false));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // The keys go to whichever widget holds the focus, not to the editor by name. Had the
        // focus stayed in the panel, the document would lack the word. After the paragraph tag,
        // with the caret at 3 and nothing selected, the result is "<p>Welcome</p>".
        QTest::keyClicks(QApplication::focusWidget(), "Welcome");
        EXPECT_EQ(text->GetDocumentText(), inserted.substr(0, from) + "Welcome" + inserted.substr(from + selected));
        EXPECT_EQ(QApplication::focusWidget(), text->Editor);
    }
}

} // namespace panelstest

#include "assist_panels_test.moc"
