/*
 * Drives the search and replace dialog, the list of its matches and its progress window through
 * their widgets, and checks what they find, write and show. A dialog test opens documents or
 * writes files, picks a scope, starts a run by button, key or StartSearch, and reads MatchGroups,
 * the counters, the message boxes or the files. A run goes on while the event loop turns, so
 * results of a button or key start are read after RunAndWait. TFakeHost stands for the main window
 * and records what the dialog tells it. The list tests go without the dialog: they fill match
 * groups by hand or with TSearchRun on the test's own thread, then paint them.
 */
#include "assist/search/search_run.h"
#include "assist/search/widgets/search_form_host.h"
#include "assist/search/widgets/search_replace_form.h"
#include "assist/search/widgets/search_result_list.h"
#include "assist/search/widgets/sr_progress_form.h"
#include "platform/codepage.h"
#include <QApplication>
#include <filesystem>
#include <QClipboard>
#include "tests/app/documents/text_window.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include "platform/codepage.h"
#include <gtest/gtest.h>

namespace {

// A line of n characters, each one unit wide.
int Units(const QString& s) { return int(s.size()); }

// A match line in its three parts, the width it may take, and the three parts expected back.
// Widths are in characters, as Units measures them, so each of the three dots costs one.
struct TFitCase {
    const char* Name;
    const char *Before, *Match, *Rest;
    int Width;
    const char *FitBefore, *FitMatch, *FitRest;
};

// Runs once for each TFitCase, which gives the test its name, so the names must be unique and hold
// letters, digits or underscores.
class FitLine : public ::testing::TestWithParam<TFitCase> {};

TEST_P(FitLine, ShortensInItsOrder)
{
    const TFitCase& c = GetParam();
    const TFittedLine f = FitMatchLine(c.Before, c.Match, c.Rest, c.Width, Units);
    EXPECT_EQ(f.Before.toStdString(), c.FitBefore);
    EXPECT_EQ(f.Match.toStdString(), c.FitMatch);
    EXPECT_EQ(f.Rest.toStdString(), c.FitRest);
}

// The order is rest, before, match. At width 9, 2+2+6 is one too many, so the rest gets 5: "cd"
// and dots. At 15, the match takes 5 and the used-up rest 3, which leaves 7 for "...6789". At 12,
// both sides are dots and the match gets 6, "MAT...". The last case shows that the width is no
// hard bound: two letters of the match stay, and the result is 11 wide where 3 were asked.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitLine,
    ::testing::Values(TFitCase{"FitsAsItIs", "ab", "MM", "cd", 6, "ab", "MM", "cd"},
                      TFitCase{"RestLosesItsEndFirst", "ab", "MM", "cdefgh", 9, "ab", "MM", "cd..."},
                      TFitCase{"UsedUpRestIsDots", "ab", "MM", "cdefgh", 7, "ab", "MM", "..."},
                      TFitCase{"WideLineShowsItsStartCutAndTheMatch", "0123456789", "MATCH", "abcdefghij", 15,
                               "...6789", "MATCH", "..."},
                      TFitCase{"UsedUpBeforeIsDots", "0123456789", "MATCH", "abc", 11, "...", "MATCH", "..."},
                      TFitCase{"MatchLosesItsEndKeepingTwo", "0123", "MATCHING", "xyz", 12, "...", "MAT...", "..."},
                      TFitCase{"MatchNeverBelowTwo", "0", "MATCHING", "x", 3, "...", "MA...", "..."}),
    [](const ::testing::TestParamInfo<TFitCase>& info) { return std::string(info.param.Name); });

// ---- the dialog on its own, with the text window's bench ----

class TFakeHost : public TSearchFormHost {
public:
    QWidget* MainWindow() override { return &Main; }
    void SetQuickSearchText(const std::string& text) override { Quick = text; }
    // Null unless a test sets List, so the dialog has to work without a result list to show its
    // matches in.
    TSearchResultList* ResultList() override { return List; }
    void ShowSearchCounters(const TSearchCounters& c) override { Shown = c; }
    void RefreshSearchActions() override { ++Refreshes; }
    void ReplaceMatchesConfirmed() override { ++Loops; }
    void OpenFileWindow(const std::string& name) override { Opened.push_back(name); }
    QWidget Main;
    TSearchResultList* List = nullptr;
    std::string Quick;
    TSearchCounters Shown;
    int Refreshes = 0, Loops = 0;
    std::vector<std::string> Opened;
};

// The fixture of the dialog tests: documents, options and message boxes come from the text
// window's bench, the main window from TFakeHost. `fake` is declared before `form` and so outlives
// it.
struct SearchFormTest : texttest::TextWindowTest {
    TFakeHost fake;
    std::unique_ptr<TSearchReplaceForm> form;
    void SetUp() override
    {
        // The bench comes first, because the form is built on its workspace.
        texttest::TextWindowTest::SetUp();
        form = std::make_unique<TSearchReplaceForm>(workspace, fake);
    }
    // The form goes before the workspace and host it was given.
    void TearDown() override { form.reset(); }
    void RunAndWait()
    {
        // Turns the event loop until the run has ended, for 20 seconds at most. A failed ASSERT
        // leaves this helper alone; the calling test goes on to its own checks.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Running(); }, 20000));
    }
};

TEST_F(SearchFormTest, ScopeFallsBackWithoutATextDocumentOrResults)
{
    // The choice is made while no document is open, so UpdateScopeControls has to move it to
    // rb_directory.
    form->SetWhere(swDocumentDir);
    // The current directory is the folder of the start, whatever the browser shows.
    host.StartDir = dir.path().string();
    // Set to a different folder, so that a panel that followed the browser would fail the check
    // below.
    host.BrowserDir = "/elsewhere/";
    form->UpdateScopeControls();
    EXPECT_FALSE(form->rb_actualfile->isEnabled());
    EXPECT_FALSE(form->rb_documentdir->isEnabled());
    EXPECT_TRUE(form->rb_directory->isChecked());
    // StartDir has no slash at its end and the panel's folder has one: the folder is given back
    // ready for a file name to be appended.
    EXPECT_EQ(form->PanelDirectory(), dir.path().string() + "/");
    // No search has run, so there are no results to search in and this choice falls back in the
    // same way.
    form->SetWhere(swResults);
    form->UpdateScopeControls();
    EXPECT_FALSE(form->rb_results->isEnabled());
    EXPECT_TRUE(form->rb_directory->isChecked());

    // With a document open the same choice holds, and the folder is now the document's own.
    THTMLChildForm* window = Open(File("a.html", "x"));
    form->SetWhere(swDocumentDir);
    form->UpdateScopeControls();
    EXPECT_TRUE(form->rb_documentdir->isChecked());
    EXPECT_EQ(form->PanelDirectory(), window->FilePath());
    // A start at the cursor has no meaning for a folder, while subfolders do.
    EXPECT_FALSE(form->cb_opt_fromcursor->isEnabled());
    EXPECT_TRUE(form->cb_opt_subdirs->isEnabled());
}

// The "Unix style line breaks" boxes of both pages take [Editor] UnixLineBreaks (LF unless the user
// chose otherwise), and a click on either sets the other.
TEST_F(SearchFormTest, BothLineBreakBoxesFollowTheOption)
{
    form->UpdateScopeControls();
    EXPECT_TRUE(form->cb_unixlinebreaks->isChecked()) << "the options as they come";
    EXPECT_TRUE(form->cb_unixlinebreaks2->isChecked());
    // Starts at the opposite of the default and changes with each step, so a box that stays as it
    // was fails. The last value, false, is what the clicks below start from.
    for (bool unix : {false, true, false}) {
        options.UnixLineBreaks = unix;
        form->UpdateScopeControls();
        EXPECT_EQ(form->cb_unixlinebreaks->isChecked(), unix);
        EXPECT_EQ(form->cb_unixlinebreaks2->isChecked(), unix);
        // ReadSettings is asked with each page in front, since each page has a box of its own that
        // the value could be taken from.
        for (int page : {0, 1}) {
            form->SearchOptPages->setCurrentIndex(page);
            EXPECT_EQ(form->ReadSettings().UnixLineBreaks, unix) << "page " << page;
        }
    }
    // From false, this click turns both boxes on, and the next one, on the other box, turns both
    // off.
    form->cb_unixlinebreaks2->click();
    EXPECT_TRUE(form->cb_unixlinebreaks->isChecked());
    form->cb_unixlinebreaks->click();
    EXPECT_FALSE(form->cb_unixlinebreaks2->isChecked());
}

TEST_F(SearchFormTest, HistoriesIgnoreCaseKeepTwentyAndNoEmptyReplace)
{
    // The current-file scope needs an open document; its text "x" holds none of the patterns,
    // which must enter the history all the same.
    THTMLChildForm* window = Open(File("a.html", "x"));
    ASSERT_TRUE(window);
    form->SetWhere(swCurrentFile);
    // Five more than the history keeps. Each run has to end before the next click starts another.
    for (int i = 0; i < 25; ++i) {
        form->FindHistoryBox->setEditText(QString("p%1").arg(i));
        form->btn_searchClick();
        RunAndWait();
    }
    form->FindHistoryBox->setEditText("P3");
    form->ReplHistoryBox->setEditText("");
    form->btn_searchClick();
    RunAndWait();
    EXPECT_EQ(form->FindHistoryBox->count(), 20);
    // The newest pattern stands on top, in the case it was typed in. The options hold the same
    // order, checked by front() below.
    EXPECT_EQ(form->FindHistoryBox->itemText(0), "P3");
    for (int i = 1; i < form->FindHistoryBox->count(); ++i)
        EXPECT_NE(form->FindHistoryBox->itemText(i).toLower(), "p3");
    // The replacement was empty in each of these searches, so its history has no entry, not even
    // an empty one.
    EXPECT_EQ(form->ReplHistoryBox->count(), 0);
    EXPECT_EQ(autoOptions.SearchPattern.front(), "P3");
    EXPECT_EQ(fake.Quick, "P3") << "a plain pattern goes to the quick-search box";
}

TEST_F(SearchFormTest, NoExtensionTickedIsEveryFile)
{
    // With no extensions listed, all and none could not be told apart below.
    ASSERT_GT(form->clb_extensions->count(), 0);
    form->ShowDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseClick(form->btn_ext, Qt::LeftButton);
    EXPECT_TRUE(form->gb_extensions->isVisible());
    EXPECT_EQ(form->btn_ext->text(), "<<");
    QTest::mouseClick(form->btn_extselnone, Qt::LeftButton);
    // With nothing ticked the mask is the one for every file, not an empty one that would match
    // nothing.
    EXPECT_EQ(form->cb_filefilter->currentText(), "*.*");
    QTest::mouseClick(form->btn_extselall, Qt::LeftButton);
    EXPECT_TRUE(form->cb_filefilter->currentText().startsWith("*."));
    // All ticked is a list of masks such as "*.a;*.b", which also starts with "*.", so the check
    // above alone would let "*.*" pass.
    EXPECT_NE(form->cb_filefilter->currentText(), "*.*");
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(SearchFormTest, ScopeNumberIsStoredButNotTheDefinedFolder)
{
    form->SetWhere(swDocumentDir);
    // Stores a number first, so that the second save has something it must leave alone.
    form->SaveOptions();
    EXPECT_EQ(autoOptions.WhereMode, int(swDocumentDir));
    form->SetWhere(swDefinedDir);
    form->SaveOptions();
    // The chosen folder is not a scope to come back to: saving with it keeps the number stored
    // before, here swDocumentDir.
    EXPECT_EQ(autoOptions.WhereMode, int(swDocumentDir));
}

TEST_F(SearchFormTest, RegexBoxRule)
{
    form->cb_opt_regexsearch->setChecked(false);
    // Called directly, so that the starting state does not hang on which signal a change made from
    // code sends. The click below takes the user's way.
    form->ApplyRegexRule();
    EXPECT_FALSE(form->cb_opt_ungreedy->isEnabled());
    EXPECT_TRUE(form->cb_opt_wholeword->isEnabled());
    QTest::mouseClick(form->cb_opt_regexsearch, Qt::LeftButton);
    EXPECT_TRUE(form->cb_opt_regexsearch->isChecked());
    EXPECT_TRUE(form->cb_opt_ungreedy->isEnabled());
    // Ticking the search box ticks the replace box along with it, and whole words, which an
    // expression can state itself, is no longer offered.
    EXPECT_TRUE(form->cb_opt_regexreplace->isChecked());
    EXPECT_FALSE(form->cb_opt_wholeword->isEnabled());
}

TEST_F(SearchFormTest, EmptyPatternAndInvalidExpressionKeepTheDialogAndTheResults)
{
    THTMLChildForm* window = Open(File("a.html", "abc abc"));
    ASSERT_TRUE(window);
    form->SetWhere(swCurrentFile);
    form->FindHistoryBox->setEditText("abc");
    form->btn_searchClick();
    RunAndWait();
    // These two matches are the results that both failed starts below must leave in place.
    ASSERT_EQ(form->MatchGroups.MatchCount(), 2u);

    form->ShowDialog();
    form->FindHistoryBox->setEditText("");
    form->btn_searchClick();
    ASSERT_FALSE(dialogs.Texts.empty());
    EXPECT_EQ(dialogs.Texts.back(), "Please define a search string.");
    form->FindHistoryBox->setEditText("a(b");
    form->cb_opt_regexsearch->setChecked(true);
    form->btn_searchClick();
    EXPECT_NE(dialogs.Texts.back().find("missing closing parenthesis"), std::string::npos) << dialogs.Texts.back();
    // The message also says where: position 3 is the end of the three-character "a(b", where the
    // parenthesis was still missing.
    EXPECT_NE(dialogs.Texts.back().find("3"), std::string::npos);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Running());
    // The pattern is checked before the old results are dropped, so a typing mistake does not cost
    // the user the last search.
    EXPECT_EQ(form->MatchGroups.MatchCount(), 2u);
    form->reject();
}

TEST_F(SearchFormTest, SelectedTextOnly)
{
    THTMLChildForm* window = Open(File("a.txt", "ab ab ab ab"));
    ASSERT_TRUE(window);
    // SetSel counts from 0 and its end is not included: characters 3 to 6 of the eleven.
    window->Editor->SetSel(3, 7, true); // "ab a"
    form->SetWhere(swCurrentFile);
    form->UpdateScopeControls();
    ASSERT_TRUE(form->cb_opt_withstopoffset->isEnabled());
    form->cb_opt_withstopoffset->setChecked(true);
    form->FindHistoryBox->setEditText("ab");
    // The groups are read right after this call with no wait: started this way, the search of the
    // open document is done when it returns.
    ASSERT_TRUE(form->StartSearch(true));
    ASSERT_EQ(form->MatchGroups.Count(), 1u);
    const TMatchGroupCollectionItem& g = *form->MatchGroups.Items(0);
    ASSERT_EQ(g.Count(), 2u);
    // SelStart counts from 1, so the "ab" at index 3 is 4 and the one at index 6 is 7. A match
    // counts if it begins inside the selection, even if it ends past it; those at index 0 and 9
    // begin outside.
    EXPECT_EQ(g.Items(0)->SelStart, 4);
    EXPECT_EQ(g.Items(1)->SelStart, 7) << "begins on the selection's last character";
    EXPECT_EQ(g.Window, window);
    EXPECT_TRUE(g.Opened);
}

TEST_F(SearchFormTest, ReplaceInOpenedFilesWithoutConfirmation)
{
    THTMLChildForm* a = Open(File("a.txt", "one two one"));
    THTMLChildForm* b = Open(File("b.txt", "nothing"));
    ASSERT_TRUE(a && b);
    form->SetWhere(swOpenFiles);
    form->FindHistoryBox->setEditText("one");
    form->ReplHistoryBox->setEditText("1");
    form->cb_opt_confirmreplace->setChecked(false);
    // The answer is queued before the click, because the question comes up within it.
    dialogs.Answers = {mrOk};
    form->btn_replaceClick();
    RunAndWait();
    EXPECT_EQ(dialogs.Texts.front(), "Replace without confirmation?");
    EXPECT_EQ(a->GetDocumentText(), "1 two 1");
    // The replace changes the document in its window and marks it modified.
    EXPECT_TRUE(Modified(*a));
    EXPECT_EQ(b->GetDocumentText(), "nothing");
    EXPECT_EQ(form->MatchGroups.Count(), 0u) << "the replaced window's group is gone";
    EXPECT_EQ(fake.Shown.MatchesFound, 2);
    EXPECT_EQ(fake.Shown.MatchesReplaced, 2);
    // Back in use once the run is over, so the user can go on working.
    EXPECT_TRUE(fake.Main.isEnabled());
}

// An open UTF-8 page with stray Latin-1 bytes: the dialog finds the letters the window shows for them, and
// its replace writes the replacement over each match's bytes alone.
TEST_F(SearchFormTest, AStrayByteOfAnOpenUtf8PageIsTheLetterItShows)
{
    // The declared charset makes the page UTF-8 although the stray bytes below are not valid in
    // it; the ASSERT on the code page makes sure of that.
    const std::string head = "<meta charset=\"utf-8\">";
    // The same word twice: first with the single byte EF, the Latin-1 form of the letter, then
    // with its UTF-8 pair C3 AF. Between them stand two E9 bytes that no match touches.
    THTMLChildForm* a = Open(File("a.html", head + "na\xEFve \xE9t\xE9 na\xC3\xAFve"));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->Editor->Store().CodePage(), TCodePage::Utf8);
    form->SetWhere(swOpenFiles);
    form->FindHistoryBox->setEditText(QString::fromUtf8("na\xC3\xAFve"));
    // The literal is split before "f", which is a hex digit and would otherwise be read as part of
    // the escape.
    form->ReplHistoryBox->setEditText(QString::fromUtf8("na\xC3\xAF" "f"));
    form->cb_opt_confirmreplace->setChecked(false);
    dialogs.Answers = {mrOk};
    form->btn_replaceClick();
    RunAndWait();
    EXPECT_EQ(fake.Shown.MatchesFound, 2);
    EXPECT_EQ(fake.Shown.MatchesReplaced, 2);
    // Both matches now hold the replacement in UTF-8, and the E9 bytes are still single bytes: the
    // page is not converted as a whole.
    EXPECT_EQ(a->GetDocumentBytes().Bytes(), head + "na\xC3\xAF" "f \xE9t\xE9 na\xC3\xAF" "f");
}

TEST_F(SearchFormTest, DefinedFolderThroughTheChooserWithItsFilter)
{
    std::filesystem::create_directories(dir.path() / "site" / "sub");
    bmtest::WriteFileBytes(dir.file("site/a.html"), "hello\n");
    bmtest::WriteFileBytes(dir.file("site/sub/b.php"), "x hello\n");
    bmtest::WriteFileBytes(dir.file("site/sub/c.txt"), "hello\n");
    // Answers in place of the folder chooser, which would wait for a user.
    form->ExecuteFolderDialog = [this](const std::string&) { return dir.file("site"); };
    form->ShowDialog();
    QTest::mouseClick(form->rb_defineddir, Qt::LeftButton);
    ASSERT_TRUE(form->btn_browse->isEnabled());
    QTest::mouseClick(form->btn_browse, Qt::LeftButton);
    EXPECT_EQ(form->PanelDirectory(), dir.file("site") + "/");
    form->cb_filefilter->setEditText("*.html;*.php");
    form->cb_opt_subdirs->setChecked(true);
    form->FindHistoryBox->setEditText("hello");
    QTest::mouseClick(form->btn_search, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible()) << "a run closes the dialog";
    RunAndWait();
    ASSERT_EQ(form->MatchGroups.Count(), 2u);
    EXPECT_EQ(form->MatchGroups.Items(0)->Filename, dir.file("site/a.html"));
    EXPECT_EQ(form->MatchGroups.Items(1)->Filename, dir.file("site/sub/b.php"));
    // Columns count from 0, unlike SelStart: "hello" in "x hello" is at 2.
    EXPECT_EQ(form->MatchGroups.Items(1)->Items(0)->SelCol(), 2);
    // c.txt holds the word too, but the filter leaves it out before it is searched, so it is
    // neither listed nor counted.
    EXPECT_EQ(fake.Shown.FilesSearched, 2);
}

TEST_F(SearchFormTest, CancelDuringReplaceAllKeepsTheWindowUsable)
{
    bmtest::WriteFileBytes(dir.file("a.txt"), "a\n");
    THTMLChildForm* window = Open(dir.file("a.txt"));
    ASSERT_TRUE(window);
    form->SetWhere(swCurrentFile);
    form->FindHistoryBox->setEditText("a");
    ASSERT_TRUE(form->StartSearch(true));
    ASSERT_EQ(form->MatchGroups.Count(), 1u);
    // Set straight into the settings, past the replace box and its question, so that the cancel
    // can follow the start at once.
    form->Settings.ReplaceText = "b";
    form->ReplaceAllWithoutConfirmation();
    // The run may be anywhere, even finished, when this comes. The file's text is therefore not
    // checked, just that the run ends and the window is enabled again.
    form->CancelRun();
    RunAndWait();
    EXPECT_TRUE(fake.Main.isEnabled());
}

TEST_F(SearchFormTest, EnterInThePatternBoxSearches)
{
    THTMLChildForm* window = Open(File("a.txt", "find me"));
    ASSERT_TRUE(window);
    form->SetWhere(swCurrentFile);
    form->ShowDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Emptied first, so that the keys typed are the whole pattern.
    form->FindHistoryBox->setEditText("");
    QTest::keyClicks(form->FindHistoryBox->lineEdit(), "me");
    QTest::keyClick(form->FindHistoryBox->lineEdit(), Qt::Key_Return);
    RunAndWait();
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(form->MatchGroups.MatchCount(), 1u);
    // "me" begins at index 5 of "find me", which is 6 counted from 1.
    EXPECT_EQ(form->MatchGroups.Items(0)->Items(0)->SelStart, 6);
}

TEST_F(SearchFormTest, PastedFolderBecomesTheDefinedOne)
{
    QApplication::clipboard()->setText(QString::fromStdString(dir.path().string()));
    QTest::mouseClick(form->btn_pastedir, Qt::LeftButton);
    EXPECT_TRUE(form->rb_defineddir->isChecked());
    EXPECT_EQ(form->PanelDirectory(), dir.path().string() + "/");
    // A good path is taken without a word, so the one message counted below belongs to the second
    // paste.
    EXPECT_TRUE(dialogs.Texts.empty());
    QApplication::clipboard()->setText(QString::fromStdString(dir.file("no such folder")));
    QTest::mouseClick(form->btn_pastedir, Qt::LeftButton);
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.Texts[0], "The clipboard doesn't contain a valid path.");
}

TEST_F(SearchFormTest, TheFileTheMatchCapStopsInIsLeftAsItWasAndNamedWithTheReason)
{
    std::filesystem::create_directories(dir.path() / "site");
    const std::string many = "x x x x x\n";
    bmtest::WriteFileBytes(dir.file("site/b.txt"), many);
    // The file has five matches, so the cap is reached inside it. Replacing the three found would
    // leave "y y y x x", a half-changed file; it has to stay as it was.
    form->MatchCap = 3;
    form->ExecuteFolderDialog = [this](const std::string&) { return dir.file("site"); };
    form->SetWhere(swDefinedDir);
    form->UpdateScopeControls();
    // Takes the folder from ExecuteFolderDialog, so that has to be set before.
    form->btn_browseClick();
    form->cb_filefilter->setEditText("*.txt");
    form->FindHistoryBox->setEditText("x");
    form->ReplHistoryBox->setEditText("y");
    form->cb_opt_confirmreplace->setChecked(false);
    dialogs.Answers = {mrOk, mrOk};
    form->btn_replaceClick();
    RunAndWait();
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("site/b.txt")), many);
    const std::string& report = form->LastRunReport();
    // The report names the file with its own reason, and then the cap that stopped the search.
    EXPECT_NE(report.find(dir.file("site/b.txt") + ": the search stopped inside it"), std::string::npos) << report;
    EXPECT_NE(report.find("The search stopped after 3 matches."), std::string::npos) << report;
    ASSERT_EQ(form->MatchGroups.Count(), 1u);
    // Its listed matches are not all of it: replacing them file-wide is refused too.
    dialogs.Texts.clear();
    form->ReplaceInGroupFile(form->MatchGroups.Items(0));
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find("nothing was replaced"), std::string::npos) << dialogs.Texts[0];
    EXPECT_TRUE(fake.Opened.empty());
    // The refusal keeps the group, so the user can still look at the matches that were found.
    EXPECT_EQ(form->MatchGroups.Count(), 1u);
}

// The system refuses threads: with none allowed the run's own, with one the folder search's workers and
// the replace's sync helpers. A search and a replace typed into the dialog finish with everything they
// should find and change, or say why they could not start; the window is usable after and the next search
// runs.
TEST_F(SearchFormTest, ARunWhoseThreadsTheSystemRefusesFinishesOrSaysWhy)
{
    constexpr int kFiles = 24; // enough that the replace's twins would be synced by helpers
    const std::string site = dir.file("site");
    std::filesystem::create_directories(site + "/sub");
    // Odd pages go to the subfolder and even ones beside it, so a run has more than one folder to
    // walk.
    const auto page = [&](int i) { return site + (i % 2 ? "/sub/" : "/") + "p" + std::to_string(i) + ".txt"; };
    const auto writePages = [&] {
        for (int i = 0; i < kFiles; ++i)
            bmtest::WriteFileBytes(page(i), "alpha\n");
    };
    // Goes the way a user does: pastes the folder, types the words and clicks or presses Return.
    // It waits for the end itself, so the whole run happens within the caller's limit on threads.
    const auto runByKeys = [&](bool replace) {
        form->ShowDialog();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QApplication::clipboard()->setText(QString::fromStdString(site));
        QTest::mouseClick(form->btn_pastedir, Qt::LeftButton);
        form->cb_opt_subdirs->setChecked(true);
        form->cb_filefilter->setEditText("*.txt");
        form->cb_opt_confirmreplace->setChecked(false);
        form->FindHistoryBox->setEditText("");
        QTest::keyClicks(form->FindHistoryBox->lineEdit(), "alpha");
        if (replace) {
            form->ReplHistoryBox->setEditText("");
            QTest::keyClicks(form->ReplHistoryBox->lineEdit(), "omega");
            // The first answer is for the question before a replace without confirmation, the
            // second for a message that may follow.
            dialogs.Answers = {mrOk, mrOk};
            QTest::mouseClick(form->btn_replace, Qt::LeftButton);
        } else {
            QTest::keyClick(form->FindHistoryBox->lineEdit(), Qt::Key_Return);
        }
        RunAndWait();
    };
    // How many threads may start, which action is tried, and whether its run is expected to start.
    struct TCase {
        int allowed;
        bool replace, starts;
    };
    const std::string refused =
        "The search could not be started (Resource temporarily unavailable). Nothing was searched or changed.";
    // The order matters: the replace that is refused comes after a search that listed 24 matches,
    // so it also shows that old results do not stay behind a run that could not start.
    for (const TCase c : {TCase{0, false, false}, TCase{1, false, true}, TCase{0, true, false}, TCase{1, true, true}}) {
        SCOPED_TRACE(std::to_string(c.allowed) + (c.replace ? " replace" : " search"));
        // Each case starts from the same text, whatever the one before it replaced.
        writePages();
        dialogs.Texts.clear();
        {
            // Holds for this block alone. The checks below and the next case's preparations run
            // without it.
            bmtest::TAllowedStarts allow(c.allowed);
            runByKeys(c.replace);
        }
        EXPECT_TRUE(fake.Main.isEnabled());
        // A run that got fewer helpers has nothing to report: the work is done in full, just by
        // fewer threads.
        EXPECT_EQ(form->LastRunReport(), c.starts ? "" : refused);
        if (!c.starts) {
            ASSERT_FALSE(dialogs.Texts.empty());
            EXPECT_EQ(dialogs.Texts.back(), refused) << "told in a box";
        }
        const std::string expected = c.replace && c.starts ? "omega\n" : "alpha\n";
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(bmtest::ReadFileBytes(page(i)), expected) << page(i);
        // A search lists one match for each file; a finished replace has used its matches up, and
        // a refused run has none.
        EXPECT_EQ(form->MatchGroups.MatchCount(), c.starts && !c.replace ? size_t(kFiles) : 0u);
    }
    writePages();
    // With the limit gone, the same dialog searches as usual: a refused start leaves nothing in it
    // that blocks the next one.
    runByKeys(false);
    EXPECT_EQ(form->MatchGroups.MatchCount(), size_t(kFiles));
}

TEST(SearchResultList, RowsAreTheTextHeightAndThreePixels)
{
    TMatchGroupCollection groups;
    TMatchGroupCollectionItem& group = groups.Add("/site/page.html");
    // An opened group shows its matches, which gives the two rows expected below: the file and its
    // match.
    group.Opened = true;
    TMatchCollectionItem& match = group.Add();
    match.SetStr("gypsy");
    match.SelStart = 1;
    match.SelLength = 5;
    match.SetLine(0, 9, 0);
    // The line comes from this text, nine characters as given to SetLine, so the path above needs
    // no file behind it.
    group.SetSourceText(std::make_shared<const std::string>("gypsy jig"));
    TSearchResultList list(groups);
    list.resize(300, 200);
    list.Fill();
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_EQ(list.model()->rowCount(), 2);
    const QFontMetrics fm(list.font());
    // The ink of "W" and 3 pixels would cut the descenders of g, y and j.
    ASSERT_LT(fm.boundingRect(QLatin1Char('W')).height(), fm.height());
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(list.visualRect(list.model()->index(row, 0)).height(), fm.height() + 3) << row;
}

// A row reads its line as it is painted: a file changed since paints what it holds while the match is
// still there, its match and a note once it is not, and a file gone the same, without a crash.
TEST(SearchResultList, RowsReadTheirLinesWhenPaintedAndNoteAFileChangedSince)
{
    bmtest::TempDir dir;
    const std::string file = dir.file("page.html");
    bmtest::WriteFileBytes(file, "one\n  a gypsy jig\n");
    TSearchSettings s;
    s.Pattern = "gypsy";
    s.CaseSensitive = true;
    TSearchRunRequest request;
    request.Kind = TSearchRunKind::Files;
    request.Searcher = std::make_unique<TTextSearcher>(s);
    request.Files = {file};
    TSearchRun run(std::move(request));
    // Called directly, so the run works on this thread and its result is complete when the call
    // returns.
    run.Run();
    TMatchGroupCollection groups;
    // The groups are taken over from the run's result, and the list below works on them, so
    // `groups` must outlive it.
    groups.TakeFrom(run.Result().Groups);
    ASSERT_EQ(groups.MatchCount(), 1u);
    groups.Items(0)->Opened = true;
    const TMatchCollectionItem& match = *groups.Items(0)->Items(0);
    TSearchResultList list(groups);
    list.resize(400, 100);
    list.Fill();
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Row 0 is the file, row 1 its match. Grabbing paints the row anew, so each image shows the
    // file as it is at that moment.
    const auto rowImage = [&] { return list.viewport()->grab(list.visualRect(list.model()->index(1, 0))).toImage(); };
    // The line's indentation of two spaces is left out.
    EXPECT_EQ(MatchRowLine(match).Text, "a gypsy jig");
    const QImage found = rowImage();

    // The text is added behind the match, so its position still holds the same word although the
    // file is longer.
    bmtest::WriteFileBytes(file, "one\n  a gypsy jig\nmore\n");
    EXPECT_EQ(MatchRowLine(match).Text, "a gypsy jig") << "the match still in its place";
    EXPECT_EQ(rowImage(), found);

    // The first line grows from 3 to 13 characters and moves the match by 10. The word is still in
    // the file, but not where the match says, so the row must not show it as found.
    bmtest::WriteFileBytes(file, "one more line\n  a gypsy jig\n");
    EXPECT_TRUE(MatchRowLine(match).Stale);
    const QImage changed = rowImage();
    EXPECT_NE(changed, found) << "the note in place of the line";

    std::filesystem::remove(file);
    EXPECT_TRUE(MatchRowLine(match).Stale);
    // A missing file looks the same as a changed one: the match and the note, which need nothing
    // from the disk.
    EXPECT_EQ(rowImage(), changed);
}

// The bytes this process read so far, by read(2) and its kin.
int64_t BytesRead()
{
    // The rchar count includes reads served from the page cache, so a file read again counts in
    // full. The number follows the 7 characters of "rchar: "; without that entry the result is -1.
    const std::string io = bmtest::ReadFileBytes("/proc/self/io");
    const size_t at = io.find("rchar: ");
    return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

// Two large CR LF logs with a row each on screen: a paint reads about the rows' lines, never a whole file,
// whatever the other log's row read before it.
TEST(SearchResultList, RowsOfLargeCrLfFilesReadTheirLinesOnly)
{
    bmtest::TempDir dir;
    std::string log;
    // 36 MiB for each file, so that a single whole read stands out clearly from the few lines
    // needed.
    for (int i = 0; log.size() < (size_t(36) << 20); ++i)
        log += "2026-12-18 03:" + std::to_string(i % 60) + " GET /index.php?page=" + std::to_string(i) + " 200\r\n";
    const std::string tail = "2026-12-18 04:00 POST /login.php 500 ERROR near the end\r\n";
    // One match near each end of the file: the late one shows whether a row reaches its line
    // without reading all that comes before it.
    for (const char* name : {"a.log", "b.log"})
        bmtest::WriteFileBytes(dir.file(name), "first\r\nERROR at the start\r\n" + log + tail);
    TSearchSettings s;
    s.Pattern = "ERROR";
    s.CaseSensitive = true;
    s.Masks = {"*.log"};
    TSearchRunRequest request;
    request.Kind = TSearchRunKind::Folder;
    request.Folder = dir.path().string() + "/";
    request.Searcher = std::make_unique<TTextSearcher>(s);
    TSearchRun run(std::move(request));
    run.Run();
    TMatchGroupCollection groups;
    groups.TakeFrom(run.Result().Groups);
    ASSERT_EQ(groups.Count(), 2u);
    for (size_t g = 0; g < 2; ++g) {
        groups.Items(g)->Opened = true;
        ASSERT_EQ(groups.Items(g)->Count(), 2u);
        EXPECT_EQ(MatchRowLine(*groups.Items(g)->Items(0)).Text, "ERROR at the start");
        // The text ends before the CR LF.
        EXPECT_EQ(MatchRowLine(*groups.Items(g)->Items(1)).Text, "2026-12-18 04:00 POST /login.php 500 ERROR near the end");
    }
    TSearchResultList list(groups);
    list.resize(500, 200);
    list.Fill();
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_EQ(list.model()->rowCount(), 6);
    // Taken after the list is on screen, so its first paint is not counted.
    const int64_t before = BytesRead();
    ASSERT_GE(before, 0);
    for (int paint = 0; paint < 4; ++paint)
        (void)list.viewport()->grab();
    const int64_t read = BytesRead() - before;
    // 2 MiB for 16 row paints is 128 KiB for each, ample for a line, while one whole read of a log
    // would be 36 MiB.
    EXPECT_LT(read, int64_t(2) << 20) << "four paints of four rows read " << read << " bytes";
}

TEST(SRProgressForm, EscCancelsAndHides)
{
    TSRProgressForm progress;
    bool cancelled = false;
    // Called at the cancel, while Cancelled stays set for code that asks later; Esc has to do both
    // and hide the window.
    progress.OnCancel = [&] { cancelled = true; };
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    progress.SetFile("/a/very/long/path/to/some/file.html");
    EXPECT_FALSE(progress.PanelFile->text().isEmpty());
    QTest::keyClick(&progress, Qt::Key_Escape);
    EXPECT_TRUE(progress.Cancelled);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(progress.isVisible());
}

} // namespace

// Alt+E ("Where") goes to the choice that is made, wherever the focus stood in the group before, and the
// arrows go on from there.
TEST_F(SearchFormTest, TheWhereLetterGoesToTheChoiceMade)
{
    form->show();
    form->activateWindow();
    // Focus and the Alt letter work in the active window, so the keys wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->SetWhere(swDefinedDir);
    form->UpdateScopeControls();
    ASSERT_TRUE(form->rb_defineddir->isChecked());
    // The focus starts on a button of the group that is not a choice, so the letter has to find
    // the checked one itself.
    form->btn_pastedir->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->btn_pastedir, Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->rb_defineddir);
    // Up passes over rb_documentdir, which is disabled here, and checks the button it lands on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), form->rb_directory) << "the document's folder needs a document";
    EXPECT_TRUE(form->rb_directory->isChecked());
}
