// The CVS command runner against the real client: a :local: repository and HOME in a temporary folder,
// two working copies, and the client's own view (log, Entries, update -p) as the judge.
#include "integrations/cvs/qv_cvs.h"
#include "integrations/cvs/ui/cvs_commit_form.h"
#include "integrations/cvs/ui/cvs_progress_form.h"
#include "integrations/cvs/ui/cvs_runner_host.h"
#include "settings/manual_options.h"
#include "test_support.h"
#include "tests/integrations/cvs/cvs_test_support.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>

namespace cvsrunner {

using cvstest::TScopedEnvironment;
using bmtest::TScriptedDialogs;

// Runs commit, update, diff, log and add through the progress form against a real repository, and
// checks what the client left on disk. A recording host notes the files opened and the texts to
// compare, while scripted answers replace the message boxes and a hook replaces the commit dialog.
// For each test the fixture imports a small project and checks it out twice, so that w2 can make
// changes w1 does not know yet. The runner's calls return only when its window is done, so timers
// act as the user meanwhile.
class TRecordingHost : public TCVSRunnerHost {
public:
    void OpenFile(const std::string& name) override { Opened.push_back(name); }
    bool BringTextDocumentToFront(const std::string& name) override
    {
        Fronted.push_back(name);
        return Documents;
    }
    bool CompareWithText(const std::string& name, const std::string& caption, const std::string& text) override
    {
        Compared.push_back({name, caption, text});
        return true;
    }
    // Only names ending in ".html" count as known, such as the "page.html" of the add cases.
    bool ProfileKnowsFile(const std::string& name) override { return name.ends_with(".html"); }

    struct TCompared {
        std::string File, Caption, Text;
    };
    // What BringTextDocumentToFront answers; false makes DiffFile give up without a comparison.
    bool Documents = true;
    std::vector<std::string> Opened, Fronted;
    std::vector<TCompared> Compared;
};

// Puts the recorded dialog texts into failure messages, one per line.
std::string Joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += text + "\n";
    return all;
}

// Member order matters: environment and options are built from home's path, so home has to be
// declared before them. Runners get options, history and host from here and live inside the test
// bodies, so they are gone before these members.
struct CVSRunnerTest : ::testing::Test {
    bmtest::TempDir home;
    TScopedEnvironment environment{home.path().string()};
    TManualOptions options{home.path().string() + "/"};
    std::vector<std::string> history;
    TRecordingHost host;
    TScriptedDialogs dialogs;
    std::string w1, w2;
    QString folderBefore;
    // Counts the windows the closer timer had to close; 0 after a call means that the window went
    // away by itself.
    int closedByHand = 0;

    void SetUp() override
    {
        folderBefore = QDir::currentPath();
        const std::string root = ":local:" + home.file("repo");
        Cvs(home.path().string(), {"-d", root, "init"});
        std::filesystem::create_directories(home.path() / "import" / "sub");
        // The empty second line gives the diff test a blank line to lose and restore.
        bmtest::WriteFileBytes(home.file("import/page.txt"), "one\n\ntwo\nthree\nfour\n");
        bmtest::WriteFileBytes(home.file("import/other.txt"), "other\n");
        bmtest::WriteFileBytes(home.file("import/sub/s.txt"), "s\n");
        // "vendor" and "start" are the vendor and release tags that cvs import demands after the
        // module name.
        Cvs(home.file("import"), {"-d", root, "-Q", "import", "-m", "start", "proj", "vendor", "start"});
        Cvs(home.path().string(), {"-d", root, "-Q", "checkout", "-d", "w1", "proj"});
        Cvs(home.path().string(), {"-d", root, "-Q", "checkout", "-d", "w2", "proj"});
        w1 = home.file("w1");
        w2 = home.file("w2");
    }
    // The client works inside the working copies, but the test process must end in the folder it
    // started in.
    void TearDown() override { EXPECT_EQ(QDir::currentPath(), folderBefore); }

    // The client run by the test itself; its exit code must be 0 unless mayFail.
    std::string Cvs(const std::string& folder, const std::vector<std::string>& args, bool mayFail = false)
    {
        std::string output;
        const int code = bmtest::RunProgram("cvs", args, output, folder);
        if (code == -1 || (!mayFail && code != 0))
            ADD_FAILURE() << "cvs failed in " << folder << ":\n" << output;
        return output;
    }
    std::string Entries(const std::string& folder) { return bmtest::ReadFileBytes(folder + "/CVS/Entries"); }
    // A runner whose window is closed with its Close button once the client has ended and the window stays.
    std::unique_ptr<TCVSProgressForm> Runner()
    {
        auto runner = std::make_unique<TCVSProgressForm>(options, history, &host);
        // The runner is the timer's parent, so the timer ends with it and never clicks on a
        // destroyed form.
        auto* closer = new QTimer(runner.get());
        TCVSProgressForm* form = runner.get();
        QObject::connect(closer, &QTimer::timeout, form, [this, form] {
            // All three conditions are needed: a hidden window was already closed, a running
            // client must not be interrupted, and a disabled button would swallow the click while
            // the count still rose.
            if (form->isVisible() && !form->Running() && form->btnClose->isEnabled()) {
                ++closedByHand;
                QTest::mouseClick(form->btnClose, Qt::LeftButton);
            }
        });
        // The ticks arrive while the runner's call processes events; without them a window that
        // stays open would block the test.
        closer->start(20);
        return runner;
    }
    // The commit dialog answered with a message typed into its memo.
    void CommitWith(TCVSProgressForm& runner, const std::string& message)
    {
        // The lambda takes its own copy of the message because it runs later, inside CommitFile.
        // Returning Accepted without showing the form stands for pressing OK.
        runner.ExecCommitForm = [message](TCVSCommitForm& form) {
            form.MemoMessage->setPlainText(QString::fromStdString(message));
            return int(QDialog::Accepted);
        };
    }
};

TEST_F(CVSRunnerTest, CommitSendsTheMessageUnchanged)
{
    // Quotes, $(id), backquotes and $HOME would all change if a shell saw them, and the leading
    // blanks would go if the lines were trimmed.
    const std::string message = "Subject with \"quotes\"\n$(id) and `uname` and $HOME\n  last line; | > *";
    bmtest::WriteFileBytes(w1 + "/page.txt", "one\n\ntwo\nthree\nfour\nfive\n");
    auto runner = Runner();
    CommitWith(*runner, message);
    EXPECT_TRUE(runner->CommitFile(w1 + "/page.txt"));
    // A successful commit closes its window without help and shows no message.
    EXPECT_EQ(closedByHand, 0);
    EXPECT_TRUE(dialogs.Texts.empty()) << Joined(dialogs.Texts);
    // The import created revision 1.1 and its vendor branch, so the first commit on the trunk is
    // 1.2.
    const std::string log = Cvs(w1, {"log", "-r1.2", "page.txt"});
    // The line feeds around the message make the search fail if anything was put before or after
    // it.
    EXPECT_NE(log.find("\n" + message + "\n"), std::string::npos) << log;
    // The history keeps the stored form, lines joined by a backslash and an "n".
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0], "Subject with \"quotes\"\\n$(id) and `uname` and $HOME\\n  last line; | > *");
}

TEST_F(CVSRunnerTest, CancelledCommitRunsNothing)
{
    bmtest::WriteFileBytes(w1 + "/page.txt", "changed\n");
    auto runner = Runner();
    runner->ExecCommitForm = [](TCVSCommitForm&) { return int(QDialog::Rejected); };
    EXPECT_FALSE(runner->CommitFile(w1 + "/page.txt"));
    // The client was not even started, which a false result alone would not show.
    EXPECT_EQ(runner->Process().Outcome(), TCVSProcess::coNotRun);
    EXPECT_TRUE(history.empty());
}

TEST_F(CVSRunnerTest, CommitThatIsNotUpToDateFails)
{
    bmtest::WriteFileBytes(w2 + "/page.txt", "from w2\n");
    // This commit makes w1's copy of page.txt outdated, so the client refuses the commit from
    // there.
    Cvs(w2, {"-Q", "commit", "-m", "w2", "page.txt"});
    bmtest::WriteFileBytes(w1 + "/page.txt", "from w1\n");
    auto runner = Runner();
    CommitWith(*runner, "from w1");
    EXPECT_FALSE(runner->CommitFile(w1 + "/page.txt"));
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.LastType, mtError);
    EXPECT_NE(dialogs.Texts[0].find("\"commit\" ended with exit code 1."), std::string::npos) << dialogs.Texts[0];
    EXPECT_NE(dialogs.Texts[0].find("Up-to-date check failed for `page.txt'"), std::string::npos) << dialogs.Texts[0];
    // The protocol stayed open with the client's messages until it was closed.
    EXPECT_EQ(closedByHand, 1);
    EXPECT_NE(runner->ProtocolText().find("Up-to-date check failed"), std::string::npos);
    // The window is closed by now, so isVisible would be false; isVisibleTo tells whether the memo
    // would show if the window did.
    EXPECT_TRUE(runner->MemoCVSProtokoll->isVisibleTo(runner.get()));
}

TEST_F(CVSRunnerTest, UpdateWithConflictLeavesAConflict)
{
    bmtest::WriteFileBytes(w2 + "/page.txt", "one\n\nTWO from w2\nthree\nfour\n");
    Cvs(w2, {"-Q", "commit", "-m", "w2", "page.txt"});
    bmtest::WriteFileBytes(w1 + "/page.txt", "one\n\nTWO from w1\nthree\nfour\n");
    // CVS takes a file as modified when its time differs from the one in Entries, which holds
    // whole seconds. Moving the time back makes them differ even if the file was written in the
    // same second as the checkout.
    cvstest::SetFileTime(w1 + "/page.txt", cvstest::FileTime(w1 + "/page.txt") - 100);
    auto runner = Runner();
    // A conflict still counts as a successful update; it shows in the markers in the file and in
    // the state read from Entries.
    EXPECT_TRUE(runner->UpdateFile(w1 + "/page.txt"));
    EXPECT_NE(bmtest::ReadFileBytes(w1 + "/page.txt").find("<<<<<<< page.txt"), std::string::npos);
    TqvCVS reader;
    reader.SetDirectory(w1);
    EXPECT_EQ(cvstest::EntriesByName(reader)["page.txt"].CVSState, cvsConflict);
}

TEST_F(CVSRunnerTest, DiffRebuildsTheBaseRevision)
{
    // An empty line removed, one added, a change and a line at the end.
    const std::string working = "one\ntwo\n\nTHREE\nfour\nfive\n";
    bmtest::WriteFileBytes(w1 + "/page.txt", working);
    // With -p the client prints the base revision and leaves the changed working file alone, which
    // gives an independent text to compare with.
    const std::string base = Cvs(w1, {"-Q", "update", "-p", "-r", "BASE", "page.txt"});
    ASSERT_EQ(base, "one\n\ntwo\nthree\nfour\n");
    for (bool unifiedByDefault : {false, true}) {
        SCOPED_TRACE(unifiedByDefault ? "with a ~/.cvsrc asking for unified diffs" : "plain");
        // The client reads this file from HOME, the temporary folder. The runner must still get
        // the diff format it can apply backwards; CVSArguments puts -f before "diff", which makes
        // the client skip ~/.cvsrc.
        if (unifiedByDefault)
            bmtest::WriteFileBytes(home.file(".cvsrc"), "diff -u\n");
        // The host outlives both rounds, so the comparisons are cleared for the size check below.
        // Opened is not cleared and therefore holds the path twice at the end.
        host.Compared.clear();
        auto runner = Runner();
        EXPECT_TRUE(runner->DiffFile(w1 + "/page.txt"));
        ASSERT_EQ(host.Compared.size(), 1u);
        EXPECT_EQ(host.Compared[0].File, w1 + "/page.txt");
        EXPECT_EQ(host.Compared[0].Caption, "CVS version");
        // Undoing the diff restores the blank line after "one", drops the one after "two", turns
        // "THREE" back into "three" and removes "five": six lines become the five of the base.
        EXPECT_EQ(host.Compared[0].Text, base);
        EXPECT_TRUE(dialogs.Texts.empty()) << Joined(dialogs.Texts);
    }
    EXPECT_EQ(host.Opened, (std::vector<std::string>{w1 + "/page.txt", w1 + "/page.txt"}));
}

TEST_F(CVSRunnerTest, DiffOfAnUnchangedFileShowsItAsItIs)
{
    auto runner = Runner();
    // Nothing was changed, so the diff is empty and the base equals the working file.
    EXPECT_TRUE(runner->DiffFile(w1 + "/other.txt"));
    ASSERT_EQ(host.Compared.size(), 1u);
    EXPECT_EQ(host.Compared[0].Text, "other\n");
}

TEST_F(CVSRunnerTest, DiffWithoutADocumentOrOfAnUnknownFileShowsNothing)
{
    host.Documents = false;
    // Without a document the call fails quietly: the single dialog counted below comes from the
    // unknown file.
    EXPECT_FALSE(Runner()->DiffFile(w1 + "/page.txt"));
    host.Documents = true;
    bmtest::WriteFileBytes(w1 + "/unknown.txt", "x\n");
    auto runner = Runner();
    EXPECT_FALSE(runner->DiffFile(w1 + "/unknown.txt"));
    EXPECT_TRUE(host.Compared.empty());
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find("\"diff\" ended with exit code 1."), std::string::npos) << dialogs.Texts[0];
    EXPECT_NE(dialogs.Texts[0].find("I know nothing about"), std::string::npos) << dialogs.Texts[0];
}

TEST_F(CVSRunnerTest, MissingClientIsAnError)
{
    options.Executable = home.file("no-such-cvs");
    auto runner = Runner();
    EXPECT_FALSE(runner->DiffFile(w1 + "/page.txt"));
    EXPECT_TRUE(host.Compared.empty());
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find("could not be started"), std::string::npos) << dialogs.Texts[0];
    EXPECT_EQ(dialogs.Texts[0].find("Changes"), std::string::npos);
    EXPECT_EQ(closedByHand, 1);
    // The same runner is used again after the failed start. This comes after the checks of the
    // counts, which a second failure could raise.
    EXPECT_FALSE(runner->UpdateFolder(w1));
}

TEST_F(CVSRunnerTest, LogShowsItsProtocol)
{
    auto runner = Runner();
    EXPECT_TRUE(runner->LogFile(w1 + "/page.txt"));
    // The log itself is what the user wants to see, so the window waits although the client
    // succeeded.
    EXPECT_EQ(closedByHand, 1);
    const std::string protocol = runner->ProtocolText();
    EXPECT_NE(protocol.find("Working file: page.txt"), std::string::npos) << protocol;
    // The name is given without its folder, since the client runs in that folder, and "--" keeps
    // it from being read as an option.
    EXPECT_NE(protocol.find("$ cvs log -- page.txt"), std::string::npos) << protocol;
}

TEST_F(CVSRunnerTest, DetailedProtocolWaitsForTheUser)
{
    // With this option a successful run also waits for the Close button, unlike the plain commit
    // above.
    options.DetailedProtocol = true;
    bmtest::WriteFileBytes(w2 + "/other.txt", "other, newer\n");
    Cvs(w2, {"-Q", "commit", "-m", "newer", "other.txt"});
    auto runner = Runner();
    EXPECT_TRUE(runner->UpdateFolder(w1 + "/"));
    EXPECT_EQ(closedByHand, 1);
    // The line feed right after "update" shows that a folder update passes neither a name nor
    // "--".
    EXPECT_NE(runner->ProtocolText().find("$ cvs update\n"), std::string::npos) << runner->ProtocolText();
    EXPECT_EQ(bmtest::ReadFileBytes(w1 + "/other.txt"), "other, newer\n");
}

// One run of AddFile: the file to create, the answers in the order the questions come, and the
// expected Entries line.
struct TAddCase {
    const char* Name;
    const char* File;
    // A std::string with an explicit length, because the binary samples start with a zero byte
    // that would end a C string.
    std::string Bytes;
    std::vector<int> Answers;
    const char* EntryEnd;   // of the Entries line: the options field, or null when nothing was added
};

class CVSRunnerAdd : public CVSRunnerTest, public ::testing::WithParamInterface<TAddCase> {};

TEST_P(CVSRunnerAdd, AsTextOrBinary)
{
    const TAddCase& c = GetParam();
    const std::string path = w1 + "/" + c.File;
    bmtest::WriteFileBytes(path, c.Bytes);
    dialogs.Answers.assign(c.Answers.begin(), c.Answers.end());
    // A null EntryEnd stands for a cancelled add, so AddFile must return false.
    EXPECT_EQ(Runner()->AddFile(path), c.EntryEnd != nullptr);
    ASSERT_FALSE(dialogs.Texts.empty());
    // Only the common start is checked here; QuestionsOfAdd compares the full texts.
    EXPECT_TRUE(dialogs.Texts[0].starts_with("File \"" + path + "\" looks like a ")) << dialogs.Texts[0];
    const std::string entries = Entries(w1);
    // An added file: revision 0 and "Initial" with its name for the time.
    const std::string line = "/" + std::string(c.File) + "/0/Initial " + c.File + "/";
    // The options field is the last but one: data.bin added as binary gives "/data.bin/0/Initial
    // data.bin/-kb/", and notes.txt added as text gives "/notes.txt/0/Initial notes.txt//".
    if (c.EntryEnd)
        EXPECT_NE(entries.find(line + c.EntryEnd + "/\n"), std::string::npos) << entries;
    else
        EXPECT_EQ(entries.find("/" + std::string(c.File) + "/"), std::string::npos) << entries;
}

// Yes to the first question accepts the guessed kind. No leads to a second question offering the
// other kind, so {mrNo, mrYes} adds a text file with -kb and a binary one without it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CVSRunnerAdd,
    ::testing::Values(TAddCase{"TextAsText", "notes.txt", "some notes\n", {mrYes}, ""},
                      TAddCase{"TextAsBinary", "page.html", "<p>\n", {mrNo, mrYes}, "-kb"},
                      TAddCase{"BinaryAsBinary", "data.bin", std::string("\0\1\2\3", 4), {mrYes}, "-kb"},
                      TAddCase{"BinaryAsText", "data.bin", std::string("\0\1\2\3", 4), {mrNo, mrYes}, ""},
                      TAddCase{"Cancelled", "notes.txt", "some notes\n", {mrCancel}, nullptr},
                      TAddCase{"SecondQuestionCancelled", "notes.txt", "some notes\n", {mrNo, mrCancel}, nullptr},
                      TAddCase{"NameWithABlank", "my notes.txt", "x\n", {mrYes}, ""},
                      TAddCase{"NameLikeAnOption", "-C", "x\n", {mrYes}, ""}),
    [](const ::testing::TestParamInfo<TAddCase>& info) { return std::string(info.param.Name); });

TEST_F(CVSRunnerTest, QuestionsOfAdd)
{
    const std::string text = w1 + "/notes.txt", binary = w1 + "/data.bin";
    bmtest::WriteFileBytes(text, "notes\n");
    bmtest::WriteFileBytes(binary, std::string("\0\1", 2));
    // Two answers for each file: No to the guessed kind, then Cancel to the other one.
    dialogs.Answers = {mrNo, mrCancel, mrNo, mrCancel};
    EXPECT_FALSE(Runner()->AddFile(text));
    EXPECT_FALSE(Runner()->AddFile(binary));
    EXPECT_EQ(dialogs.Texts, (std::vector<std::string>{"File \"" + text + "\" looks like a text file. Add it?",
                                                       "Add \"" + text + "\" as binary file to CVS?",
                                                       "File \"" + binary + "\" looks like a binary file. Add it?",
                                                       "Add \"" + binary + "\" as text file to CVS?"}));
    // Paths that do not exist are turned down before any question, so the number of dialogs stays
    // at four.
    EXPECT_FALSE(Runner()->AddFile(w1 + "/missing.txt"));
    EXPECT_FALSE(Runner()->AddFolder(w1 + "/missing"));
    EXPECT_EQ(dialogs.Texts.size(), 4u);
}

TEST_F(CVSRunnerTest, NamesWithABlankAndLikeAnOptionRoundTrip)
{
    for (const char* name : {"my notes.txt", "-C"}) {
        SCOPED_TRACE(name);
        const std::string path = w1 + "/" + name;
        bmtest::WriteFileBytes(path, "first\n");
        // One Yes per round is enough, as only the add asks something.
        dialogs.Answers = {mrYes};
        ASSERT_TRUE(Runner()->AddFile(path));
        auto runner = Runner();
        CommitWith(*runner, std::string("add ") + name);
        ASSERT_TRUE(runner->CommitFile(path));
        const std::string copy = w2 + "/" + name;
        // The file does not exist in w2 yet; updating it by name fetches it from the repository.
        ASSERT_TRUE(Runner()->UpdateFile(copy));
        EXPECT_EQ(bmtest::ReadFileBytes(copy), "first\n");
        bmtest::WriteFileBytes(path, "second\n");
        ASSERT_TRUE(Runner()->DiffFile(path));
        // The comparisons of both rounds pile up in the host, so the newest is the last one.
        EXPECT_EQ(host.Compared.back().Text, "first\n");
    }
    // Two names with one add question each; commit, update and diff asked and reported nothing.
    EXPECT_TRUE(dialogs.Texts.size() == 2) << Joined(dialogs.Texts);
}

// A name that is no UTF-8 (an old Windows site's "caf\xE9.php") reaches the client as its bytes: Qt's own
// conversion of names would hand it "caf\xEF\xBF\xBD.php".
TEST_F(CVSRunnerTest, ANameThatIsNoUtf8ReachesTheClientAsItsBytes)
{
    // The byte E9 would open a three-byte UTF-8 sequence, but a dot follows, so the name is
    // invalid as UTF-8.
    const std::string name = "caf\xE9.php";
    ASSERT_NE(QFile::encodeName(QFile::decodeName(QByteArray::fromStdString(name))).toStdString(), name)
        << "Qt's conversion keeps these bytes: the case shows nothing";
    const std::string path = w1 + "/" + name;
    bmtest::WriteFileBytes(path, "first\n");
    dialogs.Answers = {mrYes};
    ASSERT_TRUE(Runner()->AddFile(path));
    auto commit = Runner();
    CommitWith(*commit, "a page");
    ASSERT_TRUE(commit->CommitFile(path));
    // A file's first commit gives it revision 1.1 and replaces the 0 that the add wrote into
    // Entries.
    EXPECT_NE(Entries(w1).find("/" + name + "/1.1/"), std::string::npos) << Entries(w1);
    // The repository keeps a file's history under its name plus ",v", so this shows the bytes that
    // really arrived there.
    EXPECT_TRUE(std::filesystem::exists(home.file("repo/proj/" + name + ",v")));

    const std::string copy = w2 + "/" + name;
    ASSERT_TRUE(Runner()->UpdateFile(copy));
    EXPECT_EQ(bmtest::ReadFileBytes(copy), "first\n");
    bmtest::WriteFileBytes(path, "second\n");
    auto again = Runner();
    CommitWith(*again, "newer");
    ASSERT_TRUE(again->CommitFile(path));
    ASSERT_TRUE(Runner()->UpdateFile(copy));
    EXPECT_EQ(bmtest::ReadFileBytes(copy), "second\n") << "the update brought the new revision";

    // A folder of such a name: added, and a file in it committed.
    const std::string folder = w1 + "/d\xE9j\xE0";
    std::filesystem::create_directory(folder);
    dialogs.Answers = {mrYes};
    ASSERT_TRUE(Runner()->AddFolder(folder + "/"));
    // Entries marks a folder with a leading D and leaves the remaining fields empty.
    EXPECT_NE(Entries(w1).find("D/d\xE9j\xE0////"), std::string::npos) << Entries(w1);
    bmtest::WriteFileBytes(folder + "/x.txt", "x\n");
    dialogs.Answers = {mrYes};
    ASSERT_TRUE(Runner()->AddFile(folder + "/x.txt"));
    auto inFolder = Runner();
    CommitWith(*inFolder, "in a folder");
    ASSERT_TRUE(inFolder->CommitFile(folder + "/x.txt"));
    EXPECT_TRUE(std::filesystem::exists(home.file("repo/proj/d\xE9j\xE0/x.txt,v")));
    // None of the runs in this chain left its window open.
    EXPECT_EQ(closedByHand, 0);
}

TEST_F(CVSRunnerTest, FolderAddAndUpdate)
{
    std::filesystem::create_directory(w1 + "/newdir");
    dialogs.Answers = {mrYes};
    EXPECT_TRUE(Runner()->AddFolder(w1 + "/newdir/"));
    // The path was passed with a slash at its end; the question shows it without.
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{"Add \"" + w1 + "/newdir\" to CVS?"});
    EXPECT_NE(Entries(w1).find("D/newdir////"), std::string::npos) << Entries(w1);
    // Adding a folder takes effect at once, without a commit, and creates its CVS subfolder.
    EXPECT_TRUE(std::filesystem::exists(w1 + "/newdir/CVS/Entries"));

    bmtest::WriteFileBytes(w2 + "/sub/s.txt", "s, newer\n");
    Cvs(w2, {"-Q", "commit", "-m", "newer", "sub/s.txt"});
    EXPECT_TRUE(Runner()->UpdateFolder(w1 + "/sub"));
    EXPECT_EQ(bmtest::ReadFileBytes(w1 + "/sub/s.txt"), "s, newer\n");
    EXPECT_EQ(closedByHand, 0);
}

TEST_F(CVSRunnerTest, ClosingWhileTheClientRunsEndsIt)
{
    // A client that ignores SIGTERM and would run for a minute: only the SIGKILL after it ends it.
    const std::string client = home.file("slow-cvs");
    // exec turns the shell into sleep within the same process, and an ignored signal stays ignored
    // across it. So there is one process to end, and SIGTERM does not do it.
    bmtest::WriteFileBytes(client, "#!/bin/sh\ntrap '' TERM\nexec sleep 60\n");
    std::filesystem::permissions(client, std::filesystem::perms::owner_all);
    options.Executable = client;
    auto runner = Runner();
    int escapes = 0;
    QTimer escape;
    // UpdateFolder returns only after the client has ended, so Escape has to come from a timer
    // that fires during the call.
    QObject::connect(&escape, &QTimer::timeout, [&] {
        // The count limits this to one key press: a single Escape must be enough to end the client
        // and close the window.
        if (runner->isVisible() && runner->Running() && escapes == 0) {
            ++escapes;
            QTest::keyClick(runner.get(), Qt::Key_Escape);
        }
    });
    escape.start(20);
    EXPECT_FALSE(runner->UpdateFolder(w1));
    EXPECT_EQ(escapes, 1);
    EXPECT_FALSE(runner->Running());
    // A process ended by a signal has no exit code of its own and is reported as crashed.
    EXPECT_EQ(runner->Process().Outcome(), TCVSProcess::coCrashed);
    // The user ended the run, so no error message follows.
    EXPECT_TRUE(dialogs.Texts.empty()) << Joined(dialogs.Texts);
    EXPECT_EQ(closedByHand, 0);
}

TEST(CVSRunnerPaths, FolderAndName)
{
    EXPECT_EQ(PathFolder("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(PathName("/a/b/c.txt"), "c.txt");
    // A slash at the end is ignored: "/a/b/" is the entry "b" in "/a/", which lets a folder be
    // added from its parent.
    EXPECT_EQ(PathFolder("/a/b/"), "/a/");
    EXPECT_EQ(PathName("/a/b/"), "b");
    // "--" comes after the options and right before the name, so "-C" is taken as a file.
    EXPECT_EQ(CVSArguments(ccCommit, {"-m", "x y"}, "-C"), (std::vector<std::string>{"commit", "-m", "x y", "--", "-C"}));
    EXPECT_EQ(CVSArguments(ccDiff, {}, "a b"), (std::vector<std::string>{"-f", "diff", "--", "a b"}));
    // An empty name adds neither "--" nor an empty argument, and the command covers the whole
    // folder.
    EXPECT_EQ(CVSArguments(ccUpdate, {}, ""), std::vector<std::string>{"update"});
}

} // namespace cvsrunner
