// The end of a session in the window itself: what an end from outside keeps, how the next start offers it,
// a later start whose hand-off comes while Exit asks, and names of no file.
#include "main_window.h"
#include "compare_script.h"
#include "later_start.h"
#include "app/documents/html_child_form.h"
#include "app/main/application.h"
#include "app/main/data_menus.h"
#include "app/main/document_keeper.h"
#include "app/main/single_instance.h"
#include "platform/kept_text.h"
#include "platform/recovery_copy.h"
#include "platform/streams.h"
#include "settings/auto_options.h"
#include "settings/ini_file.h"
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/mount.h>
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
    // The rest of a large file read behind its first screen: keys edit from then on.
    static bool ReadWhole(THTMLChildForm* window)
    {
        return window && QTest::qWaitFor([&] { return !window->Editor->ReadingRest(); }, 60000);
    }
    // What is kept now, by file name (the last first): each document's bytes where it is kept whole.
    std::vector<std::pair<std::string, TKeptText>> Kept()
    {
        std::vector<std::pair<std::string, TKeptText>> kept;
        for (const std::string& path : FindKeptFiles({copies})) {
            std::string bytes, why;
            TKeptText text;
            EXPECT_TRUE(ReadKeptFile(path, bytes, why)) << why;
            EXPECT_TRUE(ParseKeptText(bytes, text, why)) << why;
            kept.emplace_back(text.Head.FileName, std::move(text));
        }
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        return kept;
    }
    // A kept file as an earlier run would have left it: the document's bytes, over the file as it is now.
    std::string KeepWhole(const std::string& file, const std::string& bytes)
    {
        const TKeptHead head{file, file.empty() ? "New Document" : file.substr(file.rfind('/') + 1), "",
                             file.empty() ? TFileIdentity{} : StampIdentity(file), false};
        std::string why;
        const std::string path = WriteKeptFile(copies, FormatKeptHead(head, bytes), {}, true, why);
        EXPECT_FALSE(path.empty()) << why;
        return path;
    }
    // The window's bytes as its Save would write them.
    static std::string Bytes(THTMLChildForm* window)
    {
        TMemoryStream bytes;
        EXPECT_TRUE(window->WriteKeptBytes(bytes));
        return bytes.DataString();
    }
    // Until the keeping has written what it was handed.
    bool KeptWithin(const std::function<bool()>& done, int timeoutMs = 20000)
    {
        return QTest::qWaitFor(
            [&] {
                form->Keeper->Writer().WaitIdle();
                return done();
            },
            timeoutMs);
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
    const auto kept = Kept();
    ASSERT_EQ(kept.size(), 2u) << "the unmodified document has none";
    EXPECT_EQ(kept[0].first, a);
    EXPECT_EQ(kept[0].second.Base, "typed <p>a</p>");
    EXPECT_EQ(kept[1].first, "");
    EXPECT_EQ(kept[1].second.Base, "fresh");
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
    EXPECT_EQ(FindKeptFiles({copies}).size(), 2u) << "kept until the documents are closed";

    dialogs.Answers = {mrNo, mrNo}; // the save questions of the exit
    EXPECT_TRUE(Close());
    EXPECT_EQ(FindKeptFiles({copies}), std::vector<std::string>{});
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
        const std::string copy = KeepWhole(a, c.text);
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

// A copy an earlier version kept at its end, whose file name is another hard link to the file open at the
// start, is offered beside that document, and Yes puts the text into it: the same file, neither a second window nor a new document.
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

// Typed text is kept within seconds, with no end at all (a kill or a power cut then loses nothing more), and
// what was kept goes once the document is saved, or closed with its text thrown away.
TEST_F(SessionTest, TypedTextIsKeptWithinSecondsAndGoesWithASaveOrAClose)
{
    struct Case {
        const char* what;
        std::function<void(THTMLChildForm*)> done;
        const char* file;
    };
    const Case cases[] = {
        {"Ctrl+S", [](THTMLChildForm* w) { QTest::keyClick(w->Editor, Qt::Key_S, Qt::ControlModifier); },
         "typed <p>a</p>\n"},
        {"closed, not saved",
         [this](THTMLChildForm* w) {
             dialogs.Answers = {mrNo};
             w->close();
         },
         "<p>a</p>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string a = File("a.html", "<p>a</p>\n");
        Start({a});
        Type(Text(0), "typed ");
        ASSERT_TRUE(KeptWithin([&] { return Kept().size() == 1; })) << "kept with no end";
        EXPECT_EQ(Kept()[0].second.Base, "typed <p>a</p>\n");
        EXPECT_EQ(Kept()[0].second.Head.Over.Stamp, StampIdentity(a).Stamp) << "kept over the file as it was read";
        c.done(Text(0));
        EXPECT_TRUE(KeptWithin([&] { return Kept().empty(); }));
        EXPECT_EQ(bmtest::ReadFileBytes(a), c.file);
        Stop();
    }
}

// A large document is kept as the edits made in it, over the file it was read from, at a cost that grows
// with the edits; the next start makes them again over that file and the text is back byte for byte, its
// own line ends and all.
TEST_F(SessionTest, ALargeDocumentIsKeptAsItsEditsOverItsFileAndComesBackByteForByte)
{
    std::string lines;
    for (int i = 0; lines.size() <= 2 * size_t(TDocumentKeeper::kWholeLimit); ++i)
        lines += "<p>line " + std::to_string(i) + "</p>\r\n";
    const std::string big = File("big.html", lines);
    Start({big});
    THTMLChildForm* window = Text(0);
    ASSERT_TRUE(ReadWhole(window));
    Type(window, "top ");
    QTest::keyClick(window->Editor, Qt::Key_Return);
    QTest::keyClick(window->Editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(window->Editor, Qt::Key_Backspace);
    QTest::keyClick(window->Editor, Qt::Key_Backspace);
    QTest::keyClicks(window->Editor, "end");
    const std::string expected = Bytes(window);
    ASSERT_NE(expected, lines);
    ASSERT_TRUE(KeptWithin([&] { return Kept().size() == 1 && !Kept()[0].second.Edits.empty(); }))
        << Kept().size() << " " << (Kept().empty() ? 0 : Kept()[0].second.Base.size());
    const std::vector<std::string> files = FindKeptFiles({copies});
    const TKeptText kept = Kept()[0].second;
    EXPECT_TRUE(kept.Head.FileBase);
    EXPECT_EQ(kept.Base, "");
    EXPECT_LT(std::filesystem::file_size(files[0]), 1024u) << "the edits, not the document";
    form->EndSession();
    EXPECT_TRUE(Close());
    EXPECT_EQ(bmtest::ReadFileBytes(big), lines);

    dialogs.Answers = {mrYes};
    Start();
    EXPECT_EQ(Asked("\"" + big + "\" had changes"), 1u);
    ASSERT_EQ(Windows(), 1);
    EXPECT_TRUE(Text(0)->HasState(dsModified));
    EXPECT_EQ(Bytes(Text(0)), expected);
}

// A large file still being read behind its first screen: a key waits and leaves nothing to keep, an edit a
// program makes reads the rest first and is kept at its place in the whole file, and the next start puts the
// edits back over that file while it is being read again, byte for byte.
TEST_F(SessionTest, ADocumentStillBeingReadIsKeptOverItsWholeFileAndPutBackWhileReadAgain)
{
    std::string lines;
    for (int i = 0; lines.size() <= (3 << 20); ++i)
        lines += "<p>line " + std::to_string(i) + "</p>" + (i % 5 == 2 ? "\n" : "\r\n");
    const std::string big = File("read.html", lines);
    Start({big});
    THTMLChildForm* window = Text(0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Editor->ReadingRest());
    Type(window, "k");
    EXPECT_FALSE(window->HasState(dsModified));
    form->Keeper->KeepNow(true);
    EXPECT_TRUE(Kept().empty());

    window->Editor->SetSel(3, 3, false);
    window->SetSelectedText("program ");
    EXPECT_FALSE(window->Editor->ReadingRest());
    QTest::keyClick(window->Editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(window->Editor, "end");
    std::string expected = lines;
    expected.insert(3, "program ");
    expected += "end";
    ASSERT_TRUE(Bytes(window) == expected);
    ASSERT_TRUE(KeptWithin([&] { return Kept().size() == 1 && Kept()[0].second.Edits.size() == 2; }));
    EXPECT_TRUE(Kept()[0].second.Head.FileBase);
    form->EndSession();
    EXPECT_TRUE(Close());
    EXPECT_EQ(bmtest::ReadFileBytes(big), lines);

    // The offer comes while the file is read again.
    TBoxDialogs boxes;
    bool readingAtOffer = false;
    boxes.During = [&] { readingAtOffer = Text(0) && Text(0)->Editor->ReadingRest(); };
    boxes.Answers = {mrYes};
    Start();
    EXPECT_TRUE(readingAtOffer);
    ASSERT_EQ(Windows(), 1);
    EXPECT_TRUE(Text(0)->HasState(dsModified));
    const std::string back = Bytes(Text(0));
    EXPECT_TRUE(back == expected) << back.size() << " bytes, not " << expected.size();
}

// While a large document is open its file is changed on disk (a pull): its edits could no longer be made
// again over that file, so it is kept whole. The next start says the file changed since, and "Show" puts
// the text back and shows the differences with the file.
TEST_F(SessionTest, AFileChangedOnDiskSinceItsTextWasKeptIsSaidAndShowComparesWithIt)
{
    std::string lines;
    for (int i = 0; lines.size() <= 2 * size_t(TDocumentKeeper::kWholeLimit); ++i)
        lines += "<p>line " + std::to_string(i) + "</p>\n";
    const std::string big = File("big.html", lines);
    Start({big});
    ASSERT_TRUE(ReadWhole(Text(0)));
    Type(Text(0), "mine ");
    ASSERT_TRUE(KeptWithin([&] { return Kept().size() == 1 && Kept()[0].second.Head.FileBase; }));
    const std::string pulled = "<p>pulled</p>\n" + lines;
    bmtest::WriteFileBytes(big, pulled);
    Type(Text(0), "more ");
    const std::string expected = Bytes(Text(0));
    ASSERT_TRUE(KeptWithin([&] { return Kept().size() == 1 && !Kept()[0].second.Head.FileBase; }));
    EXPECT_EQ(Kept()[0].second.Base, expected);
    EXPECT_TRUE(Kept()[0].second.Edits.empty());
    form->EndSession();
    EXPECT_TRUE(Close());
    ASSERT_EQ(FindKeptFiles({copies}).size(), 1u);

    struct Case {
        const char* what;
        int answer;
        int compared;
    };
    const Case cases[] = {{"Show", mrShow, 1}, {"Yes", mrYes, 0}};
    const std::string copy = FindKeptFiles({copies})[0];
    const std::string keptBytes = bmtest::ReadFileBytes(copy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bmtest::WriteFileBytes(copy, keptBytes);
        ::chmod(copy.c_str(), 0600);
        dialogs.Texts.clear();
        dialogs.Answers = {c.answer};
        std::string left;
        TCompareWindowScript script([&](TDiffForm& diff) {
            left = diff.Label_Caption_Left->text().toStdString();
            QTest::mouseClick(diff.BtnCancel, Qt::LeftButton);
        });
        Start();
        ASSERT_FALSE(dialogs.Texts.empty());
        EXPECT_NE(dialogs.Texts[0].find("the file was changed on disk since"), std::string::npos) << dialogs.Texts[0];
        ASSERT_EQ(Windows(), 1);
        EXPECT_EQ(script.Shown, c.compared);
        if (c.compared) {
            EXPECT_EQ(left, big);
        }
        EXPECT_TRUE(Text(0)->HasState(dsModified));
        EXPECT_EQ(Bytes(Text(0)), expected) << "the kept text, not the pulled one";
        EXPECT_EQ(bmtest::ReadFileBytes(big), pulled);
        dialogs.Answers = {mrNo};
        Stop();
    }
}

// The file of a large document is changed on disk (a pull, its reload declined) and an edit is undone back to
// the text as read: the edits that follow could not be made again over the file as it is now, so the text
// is kept whole, over the file as the window read it. While the file stays as read, the edits are kept
// over it with the sum its load took.
TEST_F(SessionTest, AnEditUndoneAfterAPullKeepsTheFileAsTheWindowReadIt)
{
    std::string lines;
    for (int i = 0; lines.size() <= 2 * size_t(TDocumentKeeper::kWholeLimit); ++i)
        lines += "<p>line " + std::to_string(i) + "</p>\n";
    for (const bool pulled : {true, false}) {
        SCOPED_TRACE(pulled ? "pulled" : "as read");
        const std::string big = File("big.html", lines);
        Start({big});
        THTMLChildForm* window = Text(0);
        ASSERT_TRUE(ReadWhole(window));
        const TFileIdentity read = window->FileIdentity();
        ASSERT_TRUE(read.Exists && read.HasSum);
        if (pulled)
            bmtest::WriteFileBytes(big, "<p>pulled</p>\n" + lines);
        Type(window, "x");
        QTest::keyClick(window->Editor, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_FALSE(window->HasState(dsModified));
        form->Keeper->KeepNow(true);
        Type(window, "mine ");
        ASSERT_TRUE(KeptWithin([&] { return Kept().size() == 1; }));
        const TKeptText kept = Kept()[0].second;
        EXPECT_EQ(kept.Head.FileBase, !pulled);
        EXPECT_EQ(kept.Head.Over.Stamp, read.Stamp);
        if (pulled) {
            EXPECT_TRUE(kept.Base == Bytes(window)) << "the text typed over the file as read";
        } else {
            EXPECT_TRUE(kept.Head.Over.HasSum);
            EXPECT_EQ(kept.Head.Over.Sum, read.Sum);
        }
        dialogs.Answers = {mrNo};
        window->close();
        EXPECT_TRUE(KeptWithin([&] { return Kept().empty(); }));
        Stop();
    }
}

// A state folder that will not take the kept text (read-only, full) is told in the window at once, with the
// system's reason, and the text is kept in the next folder.
TEST_F(SessionTest, AStateFolderThatWillNotTakeTheTextIsToldAndAnotherKeepsIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting small file systems needs root";
    bmtest::TempDir cacheDir;
    bmtest::TEnvVar cache("XDG_CACHE_HOME", cacheDir.path().c_str());
    struct Case {
        const char* what;
        const char* options;
        unsigned long flags;
        const char* reason;
    };
    const Case cases[] = {
        {"read-only", "size=64k", MS_RDONLY, "Read-only file system"},
        {"full", "size=24k", 0, "No space left on device"},
    };
    const std::string a = File("a.html", std::string(60 * 1024, 'a') + "\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::mount("tmpfs", stateDir.path().c_str(), "tmpfs", c.flags, c.options), 0) << std::strerror(errno);
        struct Unmount {
            std::string at;
            ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
        } unmount{stateDir.path().string()};
        std::filesystem::remove_all(cacheDir.path() / "Brindlemark");
        dialogs.Texts.clear();
        Start({a});
        Type(Text(0), "typed ");
        ASSERT_TRUE(QTest::qWaitFor([&] { return Asked("Unsaved text cannot be kept in") == 1; }, 20000));
        const std::string told = dialogs.Texts.back();
        EXPECT_NE(told.find(copies), std::string::npos) << told;
        EXPECT_NE(told.find(c.reason), std::string::npos) << told;
        const std::string instead = cacheDir.file("Brindlemark/recovery");
        EXPECT_NE(told.find("It is kept in \"" + instead + "\" instead."), std::string::npos) << told;
        ASSERT_TRUE(KeptWithin([&] { return FindKeptFiles({instead}).size() == 1; }));
        Type(Text(0), "again ");
        form->Keeper->KeepNow(true);
        EXPECT_EQ(Asked("Unsaved text cannot be kept in"), 1u) << "told once";
        dialogs.Answers = {mrNo};
        Stop();
    }
}
