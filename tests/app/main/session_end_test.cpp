// The end of a session in the window itself: what an end from outside keeps, how the next start offers it,
// a later start whose hand-off comes while Exit asks, and names of no file.
#include "main_window.h"
#include "later_start.h"
#include "app/documents/html_child_form.h"
#include "app/main/application.h"
#include "app/main/data_menus.h"
#include "app/main/single_instance.h"
#include "platform/recovery_copy.h"
#include "settings/auto_options.h"
#include "settings/ini_file.h"
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <functional>
#include <sys/stat.h>

using namespace mainwin;

namespace {

// Scripted answers; During runs once, inside the first box, as if while it was up.
class TBoxDialogs : public bmtest::TScriptedDialogs {
public:
    std::function<void()> During;
    int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int context) override
    {
        if (During)
            std::exchange(During, {})();
        return TScriptedDialogs::MessageDlg(text, type, buttons, context);
    }
};

struct SessionTest : MainWindowTest {
    bmtest::TempDir stateDir;
    bmtest::TEnvVar state{"XDG_STATE_HOME", stateDir.path().c_str()};
    std::string copies = stateDir.file("Brindlemark/recovery");

    THTMLChildForm* Text(int index)
    {
        return qobject_cast<THTMLChildForm*>(form->MDIArea->subWindowList(QMdiArea::CreationOrder).value(index));
    }
    static void Type(THTMLChildForm* window, const char* chars)
    {
        ASSERT_NE(window, nullptr);
        window->Editor->setFocus();
        QTest::keyClicks(window->Editor, chars);
    }
    std::vector<TRecoveryCopy> Kept()
    {
        std::vector<TRecoveryCopy> kept;
        for (const std::string& path : FindRecoveryCopies(copies)) {
            TRecoveryCopy copy;
            std::string why;
            EXPECT_TRUE(ReadRecoveryCopy(path, copy, why)) << why;
            kept.push_back(copy);
        }
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.FileName > b.FileName; });
        return kept;
    }
    size_t Asked(const std::string& start) const
    {
        return size_t(std::count_if(dialogs.Texts.begin(), dialogs.Texts.end(),
                                    [&](const std::string& text) { return text.starts_with(start); }));
    }
};

} // namespace

// The end keeps the text of each modified text document, named or not, and asks nothing; the next start
// puts each back with Yes, unsaved, and the copies go once the documents are closed.
TEST_F(SessionTest, TheEndKeepsEveryModifiedDocumentAndTheNextStartPutsItBack)
{
    const std::string a = File("a.html", "<p>a</p>");
    const std::string b = File("b.html", "<p>b</p>");
    Start({a, b});
    ASSERT_EQ(Windows(), 2);
    Type(Text(0), "typed ");
    form->DataMenus->FileNewBlank();
    Type(Text(2), "fresh");
    const size_t boxes = dialogs.Texts.size();
    form->EndSession();
    std::vector<TRecoveryCopy> kept = Kept();
    ASSERT_EQ(kept.size(), 2u) << "the unmodified document has none";
    EXPECT_EQ(kept[0].FileName, a);
    EXPECT_EQ(kept[0].Text, "typed <p>a</p>");
    EXPECT_EQ(kept[1].FileName, "");
    EXPECT_EQ(kept[1].Text, "fresh");
    EXPECT_EQ(ReadNumberedList(TIniFile(Conf("autoconf.ini")), "ReOpenFiles"), (std::vector<std::string>{b, a}));
    EXPECT_TRUE(Close());
    EXPECT_EQ(dialogs.Texts.size(), boxes) << "nothing asked at the end";
    EXPECT_EQ(bmtest::ReadFileBytes(a), "<p>a</p>");

    dialogs.Answers = {mrYes, mrYes};
    Start();
    EXPECT_EQ(Asked("\"" + a + "\" had changes"), 1u);
    ASSERT_EQ(Windows(), 2);
    std::vector<std::pair<std::string, std::string>> shown;
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(Text(i)->HasState(dsModified));
        shown.emplace_back(Text(i)->FileName(), Text(i)->GetDocumentText());
    }
    std::sort(shown.rbegin(), shown.rend());
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{{a, "typed <p>a</p>"}, {"", "fresh"}}));
    EXPECT_EQ(FindRecoveryCopies(copies).size(), 2u) << "kept until the documents are closed";

    dialogs.Answers = {mrNo, mrNo}; // the save questions of the exit
    EXPECT_TRUE(Close());
    EXPECT_EQ(FindRecoveryCopies(copies), std::vector<std::string>{});
    EXPECT_EQ(bmtest::ReadFileBytes(a), "<p>a</p>");
}

// No keeps the copy and says where it is; a copy that holds what the file holds goes without a question.
TEST_F(SessionTest, NoKeepsTheCopyWhereItIsAndACopyOfTheFilesOwnTextGoes)
{
    const std::string a = File("a.html", "<p>a</p>");
    struct Case {
        const char* what;
        std::string text;
        bool asked, stays;
    };
    const Case cases[] = {
        {"No", "other text", true, true},
        {"the file's own text", "<p>a</p>", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        const std::string copy = WriteRecoveryCopy({a, "a.html", "", c.text}, why, copies);
        ASSERT_FALSE(copy.empty()) << why;
        dialogs.Texts.clear();
        dialogs.Answers = {mrNo};
        Start();
        EXPECT_EQ(Asked("\"" + a + "\" had changes"), c.asked ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(copy), c.stays);
        if (c.stays) {
            ASSERT_EQ(dialogs.Texts.size(), 2u);
            EXPECT_NE(dialogs.Texts[1].find(copy), std::string::npos) << dialogs.Texts[1];
            std::filesystem::remove(copy);
        }
        ASSERT_EQ(Windows(), 1);
        EXPECT_EQ(Text(0)->GetDocumentText(), "<p>a</p>");
        EXPECT_FALSE(Text(0)->HasState(dsModified));
        Stop();
    }
}

// A copy whose file name is another hard link to the file open at the start is offered beside that
// document, and Yes puts the text into it: the same file, neither a second window nor a new document.
TEST_F(SessionTest, ACopyReachedThroughAHardLinkIsOfferedBesideTheOpenDocument)
{
    const std::string a = File("a.html", "<p>a</p>");
    const std::string link = files.file("link.html");
    std::filesystem::create_hard_link(a, link);
    std::string why;
    const std::string copy = WriteRecoveryCopy({link, "link.html", "", "kept <p>a</p>"}, why, copies);
    ASSERT_FALSE(copy.empty()) << why;
    dialogs.Answers = {mrYes};
    Start({a});
    ASSERT_FALSE(dialogs.Texts.empty());
    EXPECT_EQ(Asked("\"" + link + "\" had changes"), 1u) << dialogs.Texts[0];
    ASSERT_EQ(Windows(), 1);
    EXPECT_EQ(Text(0)->FileName(), a);
    EXPECT_EQ(Text(0)->GetDocumentText(), "kept <p>a</p>");
    EXPECT_TRUE(Text(0)->HasState(dsModified));
    EXPECT_EQ(bmtest::ReadFileBytes(a), "<p>a</p>");
    dialogs.Answers = {mrNo}; // the exit's save question
    EXPECT_TRUE(Close());
    EXPECT_FALSE(std::filesystem::exists(copy)) << "served once the document is closed";
}

// A later start while Exit asks whether to save: the exit stops after its questions, and the handed file
// opens in this instance rather than going with it.
TEST_F(SessionTest, AHandOffWhileExitAsksStopsTheExitAndItsFileOpens)
{
    TBoxDialogs boxes;
    const std::string a = File("a.html", "<p>a</p>");
    const std::string handed = File("handed.html", "<p>handed</p>");
    Start({a});
    Type(Text(0), "typed ");
    bmtest::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    TSingleInstance instance(runtime.path().string());
    ASSERT_EQ(instance.Acquire(), TSingleInstance::irFirst);
    TUnwoundJobs jobs;
    jobs.SetHomeLevel(QThread::currentThread()->loopLevel());
    instance.OnOpenCommandLine = [&](const std::string& text) {
        form->QueueHandOff(text);
        jobs.Post([this] { form->OpenHandedOff(); });
    };
    ASSERT_TRUE(instance.Listen());
    int code = -1;
    boxes.During = [&] {
        QEventLoop box;
        QTimer::singleShot(0, &box, [&] {
            code = RunLaterStart(runtime.path().string(), handed);
            box.quit();
        });
        box.exec();
    };
    boxes.Answers = {mrNo};
    bool closed = false;
    QObject::connect(form.get(), &TMainForm::Closed, [&] { closed = true; });
    EXPECT_FALSE(form->close());
    EXPECT_EQ(code, 0) << "the later start had its answer while the question was up";
    EXPECT_EQ(boxes.Texts.size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Windows() == 1 && Text(0)->FileName() == handed; }, 10000));
    EXPECT_FALSE(closed);
    EXPECT_EQ(jobs.Waiting(), 0u);
    instance.OnOpenCommandLine = nullptr;
}

// Names of no file are told in one box, for a start and for a hand-off alike; the file that exists opens.
TEST_F(SessionTest, NamesOfNoFileAreToldInOneBox)
{
    const std::string a = File("a.html", "<p>a</p>");
    const std::string gone = files.file("gone.html"), absent = files.file("absent.php");
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"the command line", [&] { Start({gone, a, absent}); }},
        {"a hand-off",
         [&] {
             Start();
             form->WMOpenCommandLine(BuildHandOffText({gone, a, absent}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.Texts.clear();
        c.open();
        ASSERT_EQ(Asked("These files were not found:"), 1u);
        EXPECT_EQ(dialogs.Texts.size(), 1u);
        EXPECT_NE(dialogs.Texts[0].find("\n" + gone), std::string::npos) << dialogs.Texts[0];
        EXPECT_NE(dialogs.Texts[0].find("\n" + absent), std::string::npos) << dialogs.Texts[0];
        EXPECT_EQ(dialogs.Texts[0].find(a), std::string::npos) << dialogs.Texts[0];
        ASSERT_EQ(Windows(), 1);
        EXPECT_EQ(Text(0)->FileName(), a);
        Stop();
    }
}
