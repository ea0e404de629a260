/*
 * Drives searching and replacing through a running main window: the dialog, the quick search, the
 * result list and the actions are used as a user would, and the outcome is read from the editor,
 * the files on disk and the listed matches. A test usually calls Start, opens or writes its files,
 * fills the dialog, clicks, and then waits with Finish, because a run can outlast the click.
 * Message boxes take their answers from a queue in the fixture, which has to be filled before the
 * click that leads to them; the texts they showed are kept for checking. Listed match positions
 * count from 1, editor selections from 0.
 */
#include "main_window.h"
#include "python_codec.h"
#include "app/documents/html_child_form.h"
#include "app/main/main_actions.h"
#include "app/main/single_instance.h"
#include "app/documents/document_creation.h"
#include "platform/codepage.h"
#include "app/main/search_commands.h"
#include "assist/search/widgets/search_replace_form.h"
#include "assist/search/widgets/search_result_list.h"
#include "settings/manual_options.h"
#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QHelpEvent>
#include <QToolTip>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QRadioButton>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace mainwin;

namespace {

// Scripted answers that may also act while a question is open.
class TActingDialogs : public TScriptedDialogs {
public:
    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int context) override
    {
        // The hook runs before the scripted answer is fetched, so whatever it does to the windows
        // has already happened when the caller receives that answer.
        if (OnAsk)
            OnAsk(text);
        return TScriptedDialogs::MessageDlg(text, type, buttons, context);
    }
    // Called for every message box, not just for replace questions, so a hook that cares about one
    // kind has to look at the text. Left empty, it is skipped.
    std::function<void(const std::string& text)> OnAsk;
};

// The accessors go through the form on each call instead of keeping a pointer, so they may be used
// only after Start, and they follow along when a test closes the window and starts again.
struct SearchCommandsTest : MainWindowTest {
    TActingDialogs acting; // installed after the fixture's own, so it answers
    TSearchCommands& S() { return *form->SearchCommands; }
    TSearchReplaceForm& F() { return *form->SearchCommands->SearchForm; }
    // Null when no document is current or the current one is of another kind. Plain text files
    // also open in this window type, as the tests with .txt files rely on.
    THTMLChildForm* Active() { return qobject_cast<THTMLChildForm*>(form->MDIArea->currentSubWindow()); }
    THTMLChildForm* OpenText(const std::string& name, const std::string& bytes)
    {
        // The file is written first and then opened. What comes back is whatever window is current
        // afterwards, so a test that goes on with it checks it for null.
        form->OpenFile(File(name, bytes));
        return Active();
    }
    // The dialog as Ctrl+R shows it, the pattern and replace text typed in, the scope chosen.
    void Dialog(const char* pattern, const char* replace, QRadioButton* where)
    {
        form->Actions->Act_Search_Dialog->trigger();
        // A failed assertion ends only this helper; the calling test continues with its next line.
        ASSERT_TRUE(F().isVisible());
        F().FindHistoryBox->setEditText(pattern);
        F().ReplHistoryBox->setEditText(replace);
        if (where)
            QTest::mouseClick(where, Qt::LeftButton);
    }
    void DefinedFolder()
    {
        // The replacement for the folder dialog has to be in place before the browse button is
        // clicked, since that click asks it for the folder.
        F().ExecuteFolderDialog = [this](const std::string&) { return files.path().string(); };
        QTest::mouseClick(F().rb_defineddir, Qt::LeftButton);
        QTest::mouseClick(F().btn_browse, Qt::LeftButton);
    }
    // Waiting this way keeps the event loop turning, so the run can proceed and put its questions.
    // It gives up after 20 seconds.
    void Finish() { ASSERT_TRUE(QTest::qWaitFor([this] { return !F().Running(); }, 20000)); }
    // A search of the test's folder for the pattern in its "*.txt" files, as the dialog runs it.
    void SearchTextFiles(const char* pattern, const char* replace)
    {
        // No scope button is passed, as the next call chooses the folder scope itself.
        Dialog(pattern, replace, nullptr);
        DefinedFolder();
        F().cb_filefilter->setEditText("*.txt");
        QTest::mouseClick(F().btn_search, Qt::LeftButton);
        Finish();
    }
    std::vector<int64_t> Starts(size_t group = 0)
    {
        // A group that does not exist gives an empty list rather than a failure, so a test can
        // compare directly even after the last group has gone.
        std::vector<int64_t> starts;
        if (group < F().MatchGroups.Count())
            for (size_t i = 0; i < F().MatchGroups.Items(group)->Count(); ++i)
                starts.push_back(F().MatchGroups.Items(group)->Items(i)->SelStart);
        return starts;
    }
    std::pair<int32_t, int32_t> Selection(THTMLChildForm* w)
    {
        // The start counts from 0: a match listed at 1 is selected at 0.
        return {w->GetSelectionStart(false), w->GetSelectionLength(false)};
    }
};

TEST_F(SearchCommandsTest, ReplaceLoopFollowsTheAnswers)
{
    Start();
    THTMLChildForm* window = OpenText("a.txt", "a1 a2 a3 a4\n");
    ASSERT_TRUE(window);
    Dialog("a", "XY", F().rb_actualfile);
    F().cb_opt_confirmreplace->setChecked(true);
    // One answer per match: the first and third are replaced, the second is refused, and the
    // cancel at the fourth ends the loop with that match untouched.
    acting.Answers = {mrYes, mrNo, mrYes, mrCancel};
    QTest::mouseClick(F().btn_replace, Qt::LeftButton);
    Finish();
    // Each replacement is one character longer than its match. The second match, listed at 4,
    // therefore moves to 5 after the first replacement, and the fourth moves from 10 to 12 after
    // both.
    EXPECT_EQ(window->GetDocumentText(), "XY1 a2 XY3 a4\n");
    ASSERT_EQ(acting.Texts.size(), 4u);
    EXPECT_EQ(acting.Texts[0], "Replace \"a\" with \"XY\"?");
    // The unanswered and the refused match stay listed, at their places in the new text.
    EXPECT_EQ(Starts(), (std::vector<int64_t>{5, 12}));
    // The listed position 5 is offset 4 in the text, which ties the list to the letter it stands
    // for.
    EXPECT_EQ(window->GetDocumentText().substr(4, 1), "a");
    // The panel counts the matches found, not the two that were replaced.
    EXPECT_EQ(S().SearchStatusPanels[1]->text(), "4");
    EXPECT_FALSE(F().ReplaceLoopRunning);
    EXPECT_TRUE(form->isEnabled());
}

// After the confirmed replace the keys are the document's again: Ctrl+Tab goes to the next document, not
// to the next sheet of the dock that shows the results.
TEST_F(SearchCommandsTest, AfterTheConfirmedReplaceTheKeysAreTheDocumentsAgain)
{
    Start();
    // Opened first, so that a.txt is the active document during the replace and this one is where
    // Ctrl+Tab has to lead.
    THTMLChildForm* other = OpenText("b.txt", "b\n");
    THTMLChildForm* window = OpenText("a.txt", "a1 a2\n");
    ASSERT_TRUE(other && window);
    // The editor has the focus before the dialog opens, which gives the end of the run a place to
    // return it to.
    window->Editor->setFocus();
    Dialog("a", "XY", F().rb_actualfile);
    F().cb_opt_confirmreplace->setChecked(true);
    acting.Answers = {mrYes, mrYes};
    QTest::mouseClick(F().btn_replace, Qt::LeftButton);
    Finish();
    ASSERT_EQ(window->GetDocumentText(), "XY1 XY2\n");
    // Lets events still queued at the end of the run be handled first, as they may move the focus
    // once more.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), window->Editor);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Active(), other);
}

// A window may disappear while a question about it is open. The run then has to report that file,
// leave it unchanged both on disk and in the list, and go on with the next one.
TEST_F(SearchCommandsTest, WindowClosedDuringAQuestionGivesNoCrash)
{
    Start();
    File("one.txt", "a a\n");
    File("two.txt", "a\n");
    Dialog("a", "b", nullptr);
    DefinedFolder();
    F().cb_filefilter->setEditText("*.txt");
    F().cb_opt_confirmreplace->setChecked(true);
    int questions = 0;
    // The count rises only for replace questions, because the text is tested first. The delete
    // happens once, at the first of them, and before the answer is given, so the yes that follows
    // refers to a window that no longer exists.
    acting.OnAsk = [&](const std::string& text) {
        if (text.rfind("Replace \"", 0) == 0 && ++questions == 1)
            delete Active(); // the window of one.txt goes while its first question is open
    };
    // The first yes answers the question for one.txt, the OK closes the message about its missing
    // window, and the last yes is for two.txt.
    acting.Answers = {mrYes, mrOk, mrYes};
    QTest::mouseClick(F().btn_replace, Qt::LeftButton);
    Finish();
    ASSERT_GE(acting.Texts.size(), 3u);
    EXPECT_EQ(acting.Texts[1], "Could not open/activate \"" + files.file("one.txt") + "\"!");
    EXPECT_EQ(bmtest::ReadFileBytes(files.file("one.txt")), "a a\n");
    THTMLChildForm* two = Active();
    ASSERT_TRUE(two);
    EXPECT_EQ(two->FileName(), files.file("two.txt"));
    EXPECT_EQ(two->GetDocumentText(), "b\n");
    EXPECT_EQ(F().MatchGroups.Count(), 1u) << "one.txt keeps its matches";
}

// One setting of what happens after the last match of a file, with the answers to give and the
// place to end at. The selection counts from 0, and the number of questions is checked too, so a
// mode that asks when it should not fails as well.
struct TNextCase {
    const char* Name;
    int Mode;
    std::vector<int> Answers;
    const char* File;  // the document active afterwards
    int32_t Selection; // its selection start
    size_t Questions;
};

class SelectNext : public SearchCommandsTest, public ::testing::WithParamInterface<TNextCase> {};

TEST_P(SelectNext, AtTheLastMatchOfAFile)
{
    const TNextCase& c = GetParam();
    // The mode comes from the settings file, so the file has to be written before Start.
    bmtest::WriteFileBytes(Conf("manconf.ini"), "[PhraseTranslator]\nLanguage=english.lng\n[Editor]\nSearchNextMode=" +
                                                    std::to_string(c.Mode) + "\n");
    Start();
    File("a.txt", "x and x\n");
    File("b.txt", "..x\n");
    // This search lists the matches of both files. Without it F3 would have no next file to go to.
    SearchTextFiles("x", "");
    ASSERT_EQ(F().MatchGroups.Count(), 2u);
    form->OpenFile(files.file("a.txt"));
    THTMLChildForm* a = Active();
    ASSERT_TRUE(a);
    // In "x and x" the matches are at 0 and 6, so this selects the last one and the next step has
    // to leave the file, wrap or stay.
    a->Editor->SetSel(6, 7, true); // the last x
    // Shortcuts are delivered only to the active window, so F3 would have no effect before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    a->Editor->setFocus();
    acting.Answers = std::deque<int>(c.Answers.begin(), c.Answers.end());
    // Drops what the search may have shown, so the number of texts below is the number of boxes F3
    // itself caused.
    acting.Texts.clear();
    QTest::keyClick(a->Editor, Qt::Key_F3);
    ASSERT_TRUE(Active());
    EXPECT_EQ(Active()->FileName(), files.file(c.File));
    EXPECT_EQ(Selection(Active()), std::make_pair(c.Selection, 1));
    EXPECT_EQ(acting.Texts.size(), c.Questions);
    if (c.Questions) {
        EXPECT_EQ(acting.Texts[0], "Select first match in the next file?");
    }
}

// The expected starts tell the outcomes apart: 0 is the first match of a.txt, reached by wrapping,
// 2 is the first match of b.txt, which reads "..x", and 6 means that the selection stayed where it
// was. With mode 0 the answer decides: yes goes on, no wraps, cancel stays.
INSTANTIATE_TEST_SUITE_P(Modes, SelectNext,
                         ::testing::Values(TNextCase{"SameFile", 1, {}, "a.txt", 0, 0},
                                           TNextCase{"NextFile", 2, {}, "b.txt", 2, 0},
                                           TNextCase{"AskedYes", 0, {mrYes}, "b.txt", 2, 1},
                                           TNextCase{"AskedNo", 0, {mrNo}, "a.txt", 0, 1},
                                           TNextCase{"AskedCancel", 0, {mrCancel}, "a.txt", 6, 1}),
                         [](const ::testing::TestParamInfo<TNextCase>& info) { return std::string(info.param.Name); });

TEST_F(SearchCommandsTest, NextInTheOnlyFileWrapsToItsFirstMatch)
{
    Start();
    THTMLChildForm* window = OpenText("a.txt", "k k k");
    form->Actions->Act_Search->trigger();
    QTest::keyClicks(S().Edit_SearchText, "k");
    QTest::keyClick(S().Edit_SearchText, Qt::Key_Return);
    EXPECT_EQ(Selection(window), std::make_pair(0, 1));
    // The matches are at 0, 2 and 4 and the quick search has selected the first, so three steps go
    // to 2, to 4 and back to 0. With no other file in the list there is nothing to ask.
    for (int32_t expected : {2, 4, 0}) {
        form->Actions->Act_SearchSelectNext->trigger();
        EXPECT_EQ(Selection(window), std::make_pair(expected, 1));
    }
    EXPECT_TRUE(acting.Texts.empty());
}

// Both ways to start a quick search are used: the Return key for the text that is found and the
// button for the one that is not.
TEST_F(SearchCommandsTest, QuickSearchFindsOrSaysNotFound)
{
    Start();
    THTMLChildForm* window = OpenText("a.txt", "one two\n");
    form->Actions->Act_Search->trigger();
    ASSERT_TRUE(S().TabAssist_Search->isVisible());
    QTest::keyClicks(S().Edit_SearchText, "TWO");
    QTest::keyClick(S().Edit_SearchText, Qt::Key_Return);
    EXPECT_EQ(Selection(window), std::make_pair(4, 3)) << "the quick search ignores case";
    EXPECT_TRUE(acting.Texts.empty());
    // Sets the whole text, since typing would be added to the word already there.
    S().Edit_SearchText->setText("three");
    QTest::mouseClick(S().btn_searchtext, Qt::LeftButton);
    ASSERT_EQ(acting.Texts.size(), 1u);
    EXPECT_EQ(acting.Texts[0], "Text not found!");
}

TEST_F(SearchCommandsTest, TypingMovesOrRemovesTheListedMatches)
{
    Start();
    THTMLChildForm* window = OpenText("a.txt", "foo bar foo baz foo");
    Dialog("foo", "", F().rb_actualfile);
    QTest::mouseClick(F().btn_search, Qt::LeftButton);
    Finish();
    // The three words begin at offsets 0, 8 and 16. From here on each typed letter must either
    // shift a match or remove it, depending on where it falls.
    ASSERT_EQ(Starts(), (std::vector<int64_t>{1, 9, 17}));
    window->Editor->setFocus();
    // The caret stands after the f, so the z splits the first word and its match no longer exists.
    // The other two move by one.
    window->Editor->SetSel(1, 1, true);
    QTest::keyClick(window->Editor, Qt::Key_Z); // inside the first
    EXPECT_EQ(Starts(), (std::vector<int64_t>{10, 18}));
    // Offset 9 is where the second word begins, listed as 10. A letter typed there pushes the word
    // along without breaking it, so both remaining matches move.
    window->Editor->SetSel(9, 9, true);
    QTest::keyClick(window->Editor, Qt::Key_Z); // directly before the second
    EXPECT_EQ(Starts(), (std::vector<int64_t>{11, 19}));
    // The second word now covers offsets 10 to 12, so 13 is just behind it. A letter typed there
    // leaves that match alone and moves only the last.
    window->Editor->SetSel(13, 13, true);
    QTest::keyClick(window->Editor, Qt::Key_Z); // directly after it
    EXPECT_EQ(Starts(), (std::vector<int64_t>{11, 20}));
    EXPECT_EQ(S().lb_searchresults->Model().rowCount(), 3) << "the group row and its two matches";
    // The text has 22 characters by now, so an end of 25 takes in all of it.
    window->Editor->SetSel(0, 25, true);
    QTest::keyClick(window->Editor, Qt::Key_Delete);
    EXPECT_EQ(F().MatchGroups.Count(), 0u);
    EXPECT_EQ(S().lb_searchresults->Model().rowCount(), 0) << "the group's row went with its last match";
}

TEST_F(SearchCommandsTest, RemoveFileOnAMatchRowRemovesTheGroup)
{
    Start();
    File("a.txt", "q q\n");
    File("b.txt", "q\n");
    SearchTextFiles("q", "");
    TSearchResultList& list = *S().lb_searchresults;
    // The two rows are the two file headers; a closed group shows none of its matches.
    ASSERT_EQ(list.Model().rowCount(), 2) << "groups start closed when their file is not active";
    // A click on the first group opens it; its second match is row 2.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.Model().index(0)).center());
    // Opening the first group adds its two matches: header, match, match, then the header of
    // b.txt.
    ASSERT_EQ(list.Model().rowCount(), 4);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.Model().index(2)).center());
    ASSERT_TRUE(list.SelectedObject().IsMatch());
    // The actions follow the kind of the selected row: a match can be shown but not opened as a
    // file, a header the other way round. The checks after the removal see them switch back.
    EXPECT_TRUE(form->Actions->Act_Search_Show->isEnabled());
    EXPECT_FALSE(form->Actions->Act_Search_OpenFile->isEnabled());
    EXPECT_EQ(form->Actions->Act_Search_Replace->text(), "&Replace with \"\"");
    // Triggered with a match selected, it still takes the whole group. Rows 0 to 2 go, and the
    // header of b.txt moves up to row 0.
    form->Actions->Act_Search_Remove_File->trigger();
    ASSERT_EQ(F().MatchGroups.Count(), 1u);
    EXPECT_EQ(F().MatchGroups.Items(0)->Filename, files.file("b.txt"));
    EXPECT_EQ(list.SelectedRow(), 0) << "where the group's header stood";
    EXPECT_TRUE(form->Actions->Act_Search_OpenFile->isEnabled());
    EXPECT_EQ(form->Actions->Act_Search_Replace->text(), "&Replace File");
}

TEST_F(SearchCommandsTest, ReplaceAllKeepsTheFileItCouldNotWrite)
{
    Start();
    File("ok.txt", "w\n");
    File("ro.txt", "w\n");
    // Read-only for its owner as well, so the replacement in this file has to fail while the other
    // one succeeds.
    ASSERT_EQ(chmod(files.file("ro.txt").c_str(), 0444), 0);
    SearchTextFiles("w", "v");
    ASSERT_EQ(F().MatchGroups.Count(), 2u);
    // The yes agrees to the run as a whole, the OK closes the report about the file that could not
    // be written.
    acting.Answers = {mrYes, mrOk};
    acting.Texts.clear();
    form->Actions->Act_Search_Replace_All->trigger();
    Finish();
    EXPECT_EQ(acting.Texts[0], "Replace all matches without additional confirmations with \"v\"?");
    EXPECT_EQ(bmtest::ReadFileBytes(files.file("ok.txt")), "v\n");
    EXPECT_EQ(bmtest::ReadFileBytes(files.file("ro.txt")), "w\n");
    // The group of the written file is gone, so the failed one stands first and can be tried
    // again.
    ASSERT_EQ(F().MatchGroups.Count(), 1u);
    EXPECT_EQ(F().MatchGroups.Items(0)->Filename, files.file("ro.txt"));
    ASSERT_EQ(acting.Texts.size(), 2u);
    EXPECT_NE(acting.Texts[1].find(files.file("ro.txt")), std::string::npos) << acting.Texts[1];
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(SearchCommandsTest, LfCrLinesShowAndReplaceExactlyTheirMatches)
{
    Start();
    File("lfcr.txt", "a foo\n\rb foo\n\rfoo c\n\r");
    SearchTextFiles("foo", "X");
    ASSERT_EQ(F().MatchGroups.Count(), 1u);
    const TMatchGroupCollectionItem& group = *F().MatchGroups.Items(0);
    ASSERT_EQ(group.Count(), 3u);
    EXPECT_EQ(group.Items(2)->SelLine, 3) << "one line per LF CR";
    TSearchResultList& list = *S().lb_searchresults;
    // The place of a row is looked up at the moment of the click, because rows move when a group
    // opens.
    const auto click = [&](int row) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.Model().index(row)).center());
    };
    click(0); // opens the group
    ASSERT_EQ(list.Model().rowCount(), 4);
    // The file has two bytes for each line end, the window's text only one. The third foo is at
    // offset 14 in the file but at 12 in the window, so selecting exactly "foo" in all three rows
    // shows that the positions fit the opened text.
    for (const int row : {1, 2, 3}) {
        click(row);
        form->Actions->Act_Search_Show->trigger();
        ASSERT_TRUE(Active());
        EXPECT_EQ(Active()->GetSelectedText(), "foo") << row;
    }
    // Back to the header row, so the replace covers the whole group rather than one match.
    click(0);
    acting.Answers = {mrYes};
    form->Actions->Act_Search_Replace_File->trigger();
    EXPECT_EQ(Active()->GetDocumentText(), "a X\nb X\nX c\n");
    EXPECT_EQ(F().MatchGroups.Count(), 0u);
}

// A replace without confirmation over a folder, from the dialog's Multiline page: each closed file is
// written with its own line ends; the "Unix style line breaks" box decides only for the file that had none.
TEST_F(SearchCommandsTest, FolderReplaceWritesEachFileWithItsOwnLineEnds)
{
    Start();
    // The files are written anew in each round, because the round before has replaced their
    // contents.
    for (const bool unix : {false, true}) {
        SCOPED_TRACE(unix ? "unix" : "not unix");
        File("lf.txt", "foo\nbar\n");
        File("crlf.txt", "foo\r\nbar\r\n");
        File("cr.txt", "foo\rbar\r");
        File("lfcr.txt", "foo\n\rbar\n\r");
        File("none.txt", "foo");
        Dialog("", "", nullptr);
        DefinedFolder();
        F().cb_filefilter->setEditText("*.txt");
        F().SearchOptPages->setCurrentWidget(F().PageMulti);
        // Typing adds to what a field holds, so text left from the first round would become part
        // of the pattern or the replacement.
        F().MemoSearch->clear();
        F().MemoReplace->clear();
        QTest::keyClicks(F().MemoSearch, "foo");
        QTest::keyClicks(F().MemoReplace, "one");
        // The replacement itself now contains a line break, which has to come out as the line end
        // of each file: "foo\r" becomes "one\rtwo\r".
        QTest::keyClick(F().MemoReplace, Qt::Key_Return);
        QTest::keyClicks(F().MemoReplace, "two");
        F().cb_opt_confirmreplace2->setChecked(false);
        // On the box, where a user clicks: the box's row is wider than its caption.
        if (F().cb_unixlinebreaks2->isChecked() != unix)
            QTest::mouseClick(F().cb_unixlinebreaks2, Qt::LeftButton, {}, QPoint(6, F().cb_unixlinebreaks2->height() / 2));
        ASSERT_EQ(F().cb_unixlinebreaks2->isChecked(), unix);
        acting.Answers = {mrOk};
        QTest::mouseClick(F().btn_replace, Qt::LeftButton);
        Finish();
        EXPECT_EQ(bmtest::ReadFileBytes(files.file("lf.txt")), "one\ntwo\nbar\n");
        EXPECT_EQ(bmtest::ReadFileBytes(files.file("crlf.txt")), "one\r\ntwo\r\nbar\r\n");
        EXPECT_EQ(bmtest::ReadFileBytes(files.file("cr.txt")), "one\rtwo\rbar\r");
        EXPECT_EQ(bmtest::ReadFileBytes(files.file("lfcr.txt")), "one\n\rtwo\n\rbar\n\r");
        // This file has no line end to go by, so the check box decides, and it is the only result
        // that differs between the rounds.
        EXPECT_EQ(bmtest::ReadFileBytes(files.file("none.txt")), unix ? "one\ntwo" : "one\r\ntwo");
        F().SearchOptPages->setCurrentWidget(F().PageStd);
    }
}

TEST_F(SearchCommandsTest, FolderReplaceThroughALinkedFolderWorksOnTheModifiedWindow)
{
    Start();
    std::filesystem::create_directories(files.path() / "public");
    const std::string page = File("public/a.html", "<p>foo</p>\n");
    // The link makes public/a.html reachable as htdocs/a.html too. The window is opened under the
    // first name and the run meets the second, so it has to recognise that both are the same file.
    std::filesystem::create_directory_symlink("public", files.path() / "htdocs");
    form->OpenFile(page);
    THTMLChildForm* window = Active();
    ASSERT_TRUE(window);
    window->Editor->SetSel(0, 0, true);
    // The typed word gives the window two matches where the file has one. The count of 2 further
    // down therefore proves that the window's text was used.
    window->Editor->ReplaceSelection("foo ", ugTyping);
    ASSERT_TRUE(window->GetState() & StateBit(dsModified));
    Dialog("foo", "bar", nullptr);
    F().ExecuteFolderDialog = [this](const std::string&) { return files.file("htdocs"); };
    QTest::mouseClick(F().rb_defineddir, Qt::LeftButton);
    QTest::mouseClick(F().btn_browse, Qt::LeftButton);
    F().cb_filefilter->setEditText("*.html");
    F().cb_opt_confirmreplace->setChecked(false);
    acting.Answers = {mrOk};
    QTest::mouseClick(F().btn_replace, Qt::LeftButton);
    Finish();
    EXPECT_EQ(window->GetDocumentText(), "bar <p>bar</p>\n") << "the window's own text, edits kept";
    EXPECT_EQ(bmtest::ReadFileBytes(page), "<p>foo</p>\n") << "the file behind the window stays";
    EXPECT_EQ(S().SearchStatusPanels[1]->text(), "2");
    acting.Texts.clear();
    // The file was not written by the run, so this check has no change from outside to ask about.
    window->CheckOutsideChange();
    EXPECT_TRUE(acting.Texts.empty()) << "no offer to reload over the edits";
    EXPECT_EQ(window->GetDocumentText(), "bar <p>bar</p>\n");
}

// A folder run that meets an open, modified document through another hard link or a symbolic link works
// on the window's text, not the file's: its matches lead to the window. A hard link is a name of the file
// inside the folder, so a replacement goes into the window; a symbolic link that leads outside is searched,
// not replaced, as a closed file behind it would be.
TEST_F(SearchCommandsTest, AFolderRunMeetingAnOpenDocumentThroughALinkWorksOnTheWindow)
{
    Start();
    struct Case {
        const char* name;
        bool hard;
        bool replace;
        const char* text; // the window's text after the run
    };
    const Case cases[] = {
        {"hard-search", true, false, "edited <p>on disk</p>\n"},
        {"symbolic-search", false, false, "edited <p>on disk</p>\n"},
        {"hard-replace", true, true, "changed <p>on disk</p>\n"},
        {"symbolic-replace", false, true, "edited <p>on disk</p>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = File(std::string(c.name) + ".html", "<p>on disk</p>\n");
        // The page lies beside this folder, not in it. A symbolic link in the folder thus leads
        // out of it, while a hard link is a full name of the file inside it. Each case has its own
        // page and folder, so earlier windows do not add to its count.
        const std::filesystem::path site = files.path() / (std::string("site-") + c.name);
        std::filesystem::create_directories(site);
        if (c.hard)
            std::filesystem::create_hard_link(page, site / "page.html");
        else
            std::filesystem::create_symlink(page, site / "page.html");
        form->OpenFile(page);
        THTMLChildForm* window = Active();
        ASSERT_TRUE(window);
        ASSERT_EQ(window->FileName(), page);
        window->Editor->SetSel(0, 0, true);
        window->Editor->ReplaceSelection("edited ", ugTyping);
        ASSERT_TRUE(window->GetState() & StateBit(dsModified));

        // The word stands only in the window's text and never on disk, so a single match already
        // shows that the window was searched and not the file.
        Dialog("edited", "changed", nullptr);
        F().ExecuteFolderDialog = [&](const std::string&) { return site.string(); };
        QTest::mouseClick(F().rb_defineddir, Qt::LeftButton);
        QTest::mouseClick(F().btn_browse, Qt::LeftButton);
        F().cb_filefilter->setEditText("*.html");
        acting.Texts.clear();
        if (c.replace) {
            F().cb_opt_confirmreplace->setChecked(false);
            acting.Answers = {mrOk, mrOk};
            QTest::mouseClick(F().btn_replace, Qt::LeftButton);
        } else {
            QTest::mouseClick(F().btn_search, Qt::LeftButton);
        }
        Finish();
        EXPECT_EQ(S().SearchStatusPanels[1]->text(), "1") << "the window's one match";
        EXPECT_EQ(window->GetDocumentText(), c.text);
        EXPECT_EQ(bmtest::ReadFileBytes(page), "<p>on disk</p>\n") << "the file behind the window stays";
        // Looks through all messages for the one that names the page by its own path, not by the
        // link found in the folder.
        const bool left = std::any_of(acting.Texts.begin(), acting.Texts.end(), [&](const std::string& text) {
            return text.find(page + ": it lies outside the folder searched") != std::string::npos;
        });
        // Only the replace through the symbolic link may leave the page out with this message; a
        // search through the same link works without it.
        EXPECT_EQ(left, c.replace && !c.hard);
        if (c.replace)
            continue;
        ASSERT_EQ(F().MatchGroups.Count(), 1u);
        const TMatchGroupCollectionItem& group = *F().MatchGroups.Items(0);
        EXPECT_EQ(group.Window, window);
        ASSERT_EQ(group.Count(), 1u);
        // The word was typed at the very start of the text, hence position 1.
        EXPECT_EQ(group.Items(0)->SelStart, 1);
    }
}

TEST_F(SearchCommandsTest, AReloadDropsTheListedMatchesOfItsText)
{
    Start();
    THTMLChildForm* window = OpenText("a.txt", "foo x foo\n");
    ASSERT_TRUE(window);
    Dialog("foo", "", F().rb_actualfile);
    QTest::mouseClick(F().btn_search, Qt::LeftButton);
    Finish();
    ASSERT_EQ(Starts(), (std::vector<int64_t>{1, 7}));
    // The new text is longer than both old positions and contains the word again. Matches wrongly
    // kept would still point into it, and the next step would select something.
    bmtest::WriteFileBytes(files.file("a.txt"), "a much longer text that foo stands in\n");
    ASSERT_TRUE(window->LoadFromFile(files.file("a.txt")));
    EXPECT_EQ(F().MatchGroups.Count(), 0u) << "found in a text that is gone";
    EXPECT_EQ(S().lb_searchresults->Model().rowCount(), 0);
    form->Actions->Act_SearchSelectNext->trigger();
    EXPECT_EQ(Selection(window).second, 0) << "nothing left to select";
}

} // namespace

namespace {

TEST_F(SearchCommandsTest, AFirstStartFromASiteFolderSearchesAndBrowsesThere)
{
    std::filesystem::create_directories(files.path() / "site");
    File("site/index.html", "<p>");
    // The working folder belongs to the whole process, so it has to be put back even when an
    // assertion leaves the test early. The destructor does that.
    struct TBack {
        QString Folder = QDir::currentPath();
        ~TBack() { QDir::setCurrent(Folder); }
    } back;
    // Has to come before Start, since the file name passed there is relative and is looked up in
    // this folder.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(files.file("site"))));
    Start({"index.html"});
    EXPECT_EQ(Windows(), 1);
    const std::string site = files.file("site") + "/";
    EXPECT_EQ(form->CurrentBrowserDir(), site);
    Dialog("p", "", F().rb_directory);
    EXPECT_EQ(F().PanelDirectory(), site);
}

TEST_F(SearchCommandsTest, TheResultListsHintHasTheWholePath)
{
    Start();
    std::filesystem::create_directories(files.path() / "a rather long folder name/and another one below it");
    const std::string file = File("a rather long folder name/and another one below it/page.txt", "x\nq\n");
    Dialog("q", "", nullptr);
    DefinedFolder();
    F().cb_opt_subdirs->setChecked(true);
    F().cb_filefilter->setEditText("*.txt");
    QTest::mouseClick(F().btn_search, Qt::LeftButton);
    Finish();
    TSearchResultList& list = *S().lb_searchresults;
    ASSERT_EQ(list.Model().rowCount(), 1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.Model().index(0)).center());
    ASSERT_EQ(list.Model().rowCount(), 2);
    EXPECT_EQ(list.Model().index(0).data(Qt::ToolTipRole).toString().toStdString(), file);
    EXPECT_EQ(list.Model().index(1).data(Qt::ToolTipRole).toString().toStdString(), file + ":2");
    // As the pointer resting on the group's row asks for it.
    const QPoint at = list.visualRect(list.Model().index(0)).center();
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &help);
    EXPECT_EQ(QToolTip::text().toStdString(), file);
    // The tip belongs to the application, not to this window, so it is taken down before the next
    // test.
    QToolTip::hideText();
}

} // namespace

TEST_F(SearchCommandsTest, CurrentDirectoryIsTheWorkingFolderOfTheStartNotTheBrowsersStoredOne)
{
    // Three folders are kept apart: the files' folder is the one the browser stores, the first of
    // these is where the program is started, and the second is where a later start comes from. A
    // mix-up shows at once in the path.
    bmtest::TempDir started, sender;
    Start();
    form->SetBrowserFolder(QString::fromStdString(files.path().string()));
    ASSERT_TRUE(Close());
    // Started again from another folder: the browser comes back to its stored folder, the scope does not.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(started.path().string())));
    Start();
    // The working folder is changed back right after the start, so the scope checked below has to
    // come from what was remembered at the start, not from the folder current when the dialog
    // opens.
    QDir::setCurrent(before);
    const std::string here = started.path().string() + "/";
    EXPECT_EQ(form->CurrentBrowserDir(), files.path().string() + "/");
    Dialog("x", "", nullptr);
    QTest::mouseClick(F().rb_directory, Qt::LeftButton);
    EXPECT_EQ(F().PanelDirectory(), here);
    // Shown whole, only wrapped.
    EXPECT_EQ(F().panel_directory->text().remove(QChar(0x200B)).toStdString(), here);
    F().close();

    // Save As of a new document proposes the same folder.
    ASSERT_NE(CreateDocumentWindow(*form->Workspace, dkText, "Untitled1"), nullptr);
    auto* untitled = Active();
    ASSERT_NE(untitled, nullptr);
    std::string proposed;
    // Notes the proposed folder and returns false as a cancelled dialog would, so nothing is
    // saved.
    untitled->ExecuteSaveDialog = [&](TSaveDialogState& state) {
        proposed = state.InitialDir;
        return false;
    };
    untitled->SaveAs();
    EXPECT_EQ(proposed, here);

    // A document handed over by a later start goes by that start's folder.
    const std::string page = File("handed.html", "<p>x</p>");
    // The first entry carries the sender's folder, the second the page. The page has a full path
    // in a third folder, so the scope below can show the sender's folder only if that entry was
    // kept for the document.
    form->WMOpenCommandLine(BuildHandOffText({std::string(kHandOffFolderOption) + sender.path().string(), page}));
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->FileName(), page);
    EXPECT_EQ(Windows(), 2) << "the folder line opens nothing";
    Dialog("x", "", nullptr);
    QTest::mouseClick(F().rb_directory, Qt::LeftButton);
    EXPECT_EQ(F().PanelDirectory(), sender.path().string() + "/");
    F().close();
    // The scope goes with the document and not with the latest hand-over: back in the untitled
    // one, it is the folder of the first start again.
    form->MDIArea->setActiveSubWindow(untitled);
    Dialog("x", "", nullptr);
    QTest::mouseClick(F().rb_directory, Qt::LeftButton);
    EXPECT_EQ(F().PanelDirectory(), here);
    F().close();
    // With the modified state cleared, the untitled document can be closed without a question
    // about saving.
    untitled->SetState(dsModified, false);
}

namespace {

// grep's count of matching lines in a UTF-8 copy of bytes (read as Windows-1252 by iconv).
int GrepLinesInUtf8Copy(const std::string& bytes, const std::vector<std::string>& grepArgs, const std::string& pattern)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("page"), bytes);
    std::string utf8;
    EXPECT_EQ(bmtest::RunProgram("iconv", {"-f", "windows-1252", "-t", "utf-8", dir.file("page")}, utf8), 0);
    bmtest::WriteFileBytes(dir.file("copy"), utf8);
    std::vector<std::string> args = grepArgs;
    // The count is of lines, not of matches, so it can be compared with a search only if no line
    // has more than one match.
    args.insert(args.end(), {"-c", "-e", pattern, dir.file("copy")});
    std::string out;
    // The UTF-8 locale makes grep take é as one letter, for the dot as well as for ignoring case.
    // Its exit status is not checked, because it is not zero when no line matches, while the count
    // it prints is then a usable 0.
    bmtest::RunProgram("grep", args, out, {}, {{"LC_ALL", "C.UTF-8"}});
    return std::stoi(out);
}

// Under the soft limit of open files a desktop gives, a folder search of many small folders with an
// expression that keeps the workers behind the walk searches every file, and says nothing is amiss.
TEST_F(SearchCommandsTest, AFolderSearchOfManySmallFoldersUnderTheDesktopsLimitSearchesEveryFile)
{
    Start();
    // More folders than the 1024 files allowed open below, so a walk that kept something open for
    // each would run out.
    constexpr int kFolders = 2500;
    for (int i = 0; i < kFolders; ++i) {
        const std::string folder = files.file("node_modules/m" + std::to_string(i));
        std::filesystem::create_directories(folder);
        bmtest::WriteFileBytes(folder + "/index.js", "xxxxxxxxxxxxxxxxxx module.exports\n");
    }
    const bmtest::TOpenFileLimit limit(1024);
    ASSERT_TRUE(limit.Set);
    // The first alternative makes the engine try very many ways to split the row of x before it
    // finds no y. That slows down each file, and the second alternative then gives it one match.
    Dialog("(x+x+)+y|exports", "", nullptr);
    F().cb_opt_regexsearch->setChecked(true);
    F().cb_opt_casesens->setChecked(true);
    DefinedFolder();
    F().cb_opt_subdirs->setChecked(true);
    F().cb_filefilter->setEditText("*.js");
    QTest::mouseClick(F().btn_search, Qt::LeftButton);
    Finish();
    EXPECT_EQ(F().MatchGroups.Count(), size_t(kFolders));
    EXPECT_EQ(F().Counters.FilesSearched, kFolders);
    // An empty report matters as much as the counts: a folder or file left out would be named
    // here.
    EXPECT_EQ(F().LastRunReport(), "");
}

// Replace All from the results after the window's text was typed into: a line typed above moves both
// matches, which are replaced where they are; a whole word grown around its match leaves the text as it is,
// named.
TEST_F(SearchCommandsTest, ReplaceAllSearchesAWindowsTextAgainAfterItWasTypedInto)
{
    Start();
    const auto search = [&](size_t matches) {
        Dialog("old", "new", F().rb_openfiles);
        F().cb_opt_regexsearch->setChecked(false);
        F().cb_opt_wholeword->setChecked(true);
        QTest::mouseClick(F().btn_search, Qt::LeftButton);
        Finish();
        ASSERT_EQ(F().MatchGroups.MatchCount(), matches);
    };
    const auto replaceAll = [&] {
        acting.Answers = {mrYes, mrOk};
        acting.Texts.clear();
        form->Actions->Act_Search_Replace_All->trigger();
        Finish();
    };
    THTMLChildForm* lines = OpenText("lines.txt", "old one\nold two\n");
    search(2);
    // The typed line adds four characters in front, so the matches listed at 1 and 9 are now at 5
    // and 13.
    lines->Editor->setFocus();
    lines->Editor->SetSel(0, 0, true);
    QTest::keyClicks(lines->Editor, "top");
    QTest::keyClick(lines->Editor, Qt::Key_Return);
    replaceAll();
    EXPECT_EQ(lines->GetDocumentText(), "top\nnew one\nnew two\n");
    // The one text is the question before the run; the OK prepared for a report stays unused.
    EXPECT_EQ(acting.Texts.size(), 1u) << "nothing to report";
    EXPECT_EQ(F().MatchGroups.Count(), 0u);

    THTMLChildForm* word = OpenText("word.txt", "an old word\n");
    // The first document is still open and searched too, but it has no "old" left, so the only
    // match is in this one.
    search(1);
    word->Editor->setFocus();
    // The caret is directly before the match. The match moves from 4 to 6 and stays listed, but
    // "xxold" is no longer a whole word, so the new search before the replace does not find it.
    word->Editor->SetSel(3, 3, true);
    QTest::keyClicks(word->Editor, "xx");
    ASSERT_EQ(word->GetDocumentText(), "an xxold word\n");
    ASSERT_EQ(F().MatchGroups.MatchCount(), 1u) << "typing before a match moves it";
    replaceAll();
    EXPECT_EQ(word->GetDocumentText(), "an xxold word\n");
    ASSERT_EQ(acting.Texts.size(), 2u);
    EXPECT_NE(acting.Texts[1].find(files.file("word.txt") + ": it changed since the search"), std::string::npos)
        << acting.Texts[1];
    EXPECT_EQ(F().MatchGroups.Count(), 1u) << "its match stays listed";
}

} // namespace

// An old page in Windows-1252: the dialog, the quick search and Replace All see the letters it shows.
TEST_F(SearchCommandsTest, AnEightBitPageIsSearchedAndReplacedAsItShows)
{
    // The bytes E9, C9 and E8 are é, É and è in Windows-1252 and stand alone here, which is not
    // valid UTF-8. Each line has one candidate, as the comparison with grep's line count needs.
    const std::string page = "<p>caf\xE9</p>\n<p>CAF\xC9 au lait</p>\n<p>caf\xE8</p>\n<p>cafe</p>\n";
    struct Case { const char* name; const char* pattern; bool regex; std::vector<std::string> grep; };
    const Case cases[] = {
        {"plain", "caf\xC3\xA9", false, {"-F"}},
        {"caseless", "caf\xC3\xA9", false, {"-F", "-i"}},
        {"any letter", "caf.<", true, {"-P", "-i"}},
        {"a class", "caf[\xC3\xA9\xC3\xA8]", true, {"-P", "-i"}},
    };
    Start();
    THTMLChildForm* window = OpenText("old.html", page);
    ASSERT_TRUE(window);
    ASSERT_EQ(window->Editor->Store().CodePage(), TCodePage::Windows1252);
    for (const Case& c : cases) {
        Dialog(c.pattern, "", F().rb_actualfile);
        // Case counts only where grep has a single argument; the other cases all pass -i as well.
        // The expected counts are 1, 2, 3 and 3.
        F().cb_opt_casesens->setChecked(c.grep.size() == 1);
        F().cb_opt_regexsearch->setChecked(c.regex);
        QTest::mouseClick(F().btn_search, Qt::LeftButton);
        Finish();
        EXPECT_EQ(int(Starts().size()), GrepLinesInUtf8Copy(page, c.grep, c.pattern)) << c.name;
    }
    // The positions of the last case, counted in the page's own bytes. Counted in UTF-8, where é
    // takes two bytes, the second and third would be 17 and 38.
    EXPECT_EQ(Starts(), (std::vector<int64_t>{4, 16, 36})) << "byte offsets";

    form->Actions->Act_Search->trigger();
    // The caret goes to the start, so the hit is the small "café" at 3 and not the capital one on
    // the second line.
    window->Editor->SetSel(0, 0, true);
    QTest::keyClicks(S().Edit_SearchText, QString::fromUtf8("CAF\xC3\x89"));
    QTest::keyClick(S().Edit_SearchText, Qt::Key_Return);
    EXPECT_EQ(Selection(window), std::make_pair(3, 4)) << "the quick search";
    EXPECT_TRUE(acting.Texts.empty());

    // Replace All: the replacement in the page's code page, what it lacks as a character reference.
    Dialog("caf\xC3\xA9", "th\xC3\xA9 \xC5\x91", F().rb_actualfile);
    // Only the first line may change; ignoring case would replace the second as well.
    F().cb_opt_casesens->setChecked(true);
    F().cb_opt_regexsearch->setChecked(false);
    F().cb_opt_confirmreplace->setChecked(false);
    acting.Answers = {mrOk};
    QTest::mouseClick(F().btn_replace, Qt::LeftButton);
    Finish();
    form->Actions->Act_FileSave->trigger();
    const std::string saved = bmtest::ReadFileBytes(files.file("old.html"));
    // The é becomes the single byte E9. The ő has no place in Windows-1252, so it is written as a
    // reference with its code, 0x151 or 337.
    EXPECT_EQ(saved, "<p>th\xE9 &#337;</p>\n<p>CAF\xC9 au lait</p>\n<p>caf\xE8</p>\n<p>cafe</p>\n");
}

namespace {

} // namespace

// A page whose letters before a quote or an ellipsis make valid UTF-8 pairs in Windows-1252: each replace
// writes the replacement in the page, moves later matches by the bytes it wrote, and one undo takes it back.
TEST_F(SearchCommandsTest, ReplacementsWriteTheDocumentsPage)
{
    // The same encoding under two names: one for the page's meta tag, one for Python's encoder.
    struct Page { const char* charset; const char* codec; };
    struct Case { const char* name; const char* pattern; const char* replace; bool regex; bool confirm; const char* body; };
    const Page pages[] = {{"windows-1252", "cp1252"}, {"utf-8", "utf-8"}};
    // Each case carries the whole expected body, so text around the match that was damaged fails
    // as well. In the expression case the dot has to take ß as one letter in both encodings,
    // although UTF-8 uses two bytes for it.
    const Case cases[] = {
        {"plain", "Fu\xC3\x9F\xE2\x80\xA6", "F\xC3\xBC\xC3\x9F" "e\xE2\x80\xA6", false, false,
         "Gru\xC3\x9F\xE2\x80\x9C F\xC3\xBC\xC3\x9F" "e\xE2\x80\xA6 \xC3\x89\xC2\xBB"},
        {"an expression with $1", "(Gru.\xE2\x80\x9C)", "\xC2\xBB$1\xC2\xAB", true, false,
         "\xC2\xBBGru\xC3\x9F\xE2\x80\x9C\xC2\xAB Fu\xC3\x9F\xE2\x80\xA6 \xC3\x89\xC2\xBB"},
        {"confirmed", "\xC3\x9F", "\xC3\xBC\xC3\xBC", false, true,
         "Gru\xC3\xBC\xC3\xBC\xE2\x80\x9C Fu\xC3\xBC\xC3\xBC\xE2\x80\xA6 \xC3\x89\xC2\xBB"},
    };
    // In Windows-1252 ß and the quote are DF 93, ß and the ellipsis DF 85, É and the closing mark
    // C9 BB. Each pair is also a valid UTF-8 sequence, so judging by the bytes alone could take
    // the page for UTF-8.
    const std::string words = "Gru\xC3\x9F\xE2\x80\x9C Fu\xC3\x9F\xE2\x80\xA6 \xC3\x89\xC2\xBB";
    Start();
    for (const Page& page : pages)
        for (const Case& c : cases) {
            const std::string head = std::string("<meta charset=\"") + page.charset + "\">\n<p>";
            const std::string original = PythonEncoded(head + words + "</p>\n", page.codec);
            const std::string name = std::string(c.name) + " " + page.charset + ".html";
            THTMLChildForm* window = OpenText(name, original);
            ASSERT_TRUE(window);
            Dialog(c.pattern, c.replace, F().rb_actualfile);
            F().cb_opt_casesens->setChecked(true);
            F().cb_opt_regexsearch->setChecked(c.regex);
            F().cb_opt_regexreplace->setChecked(c.regex);
            F().cb_opt_confirmreplace->setChecked(c.confirm);
            acting.Texts.clear();
            // The confirmed case has two ß and needs a yes for each. The second match moves by one
            // byte in Windows-1252 and by two in UTF-8, since one letter becomes two.
            acting.Answers = c.confirm ? std::deque<int>{mrYes, mrYes} : std::deque<int>{mrOk};
            QTest::mouseClick(F().btn_replace, Qt::LeftButton);
            Finish();
            // No box may speak of a text that is "different", which would mean that the match was
            // not found where it was listed.
            for (const std::string& text : acting.Texts)
                EXPECT_EQ(text.find("different"), std::string::npos) << c.name << ": " << text;
            form->Actions->Act_FileSave->trigger();
            // The expected bytes come from Python's encoder and not from the program's own
            // conversion, so an error there cannot hide on both sides.
            EXPECT_EQ(bmtest::ReadFileBytes(files.file(name)), PythonEncoded(head + c.body + "</p>\n", page.codec))
                << c.name << " in " << page.charset;
            if (!c.confirm) {
                window->Act_EditUndo->trigger();
                // The comparison reads the file, so the undone text has to be saved first.
                form->Actions->Act_FileSave->trigger();
                EXPECT_EQ(bmtest::ReadFileBytes(files.file(name)), original) << c.name << " undone in " << page.charset;
            }
        }
}
