// A start with a damaged data file: the window keeps its menus and opens its files, and one box names
// every file that did not load.
#include "main_window.h"
#include "app/documents/mdi_child_form.h"
#include "settings/file_profiles.h"
#include <QAction>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <random>

using namespace mainwin;

namespace {

// Damage of the kinds found in the field.
std::string Truncated(const std::string& good) { return good.substr(0, good.size() / 2); }
std::string RandomBytes()
{
    std::mt19937 random(36);
    std::string bytes(4096, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}
std::string Deep(const std::string& root)
{
    std::string text = "<?xml version=\"1.0\"?><" + root + ">";
    for (int i = 0; i < 200000; ++i)
        text += "<a>";
    return text;
}

// A program folder whose library is private in "syntax/" (each shipped file linked), so that a test may
// put a damaged profile there.
struct DamagedStartTest : MainWindowTest {
    void SetUp() override
    {
        const std::filesystem::path lib = program.path() / "lib";
        const std::filesystem::path shipped = std::filesystem::path(BM_SOURCE_DIR) / "lib";
        std::filesystem::create_directories(lib / "syntax");
        for (const auto& entry : std::filesystem::directory_iterator(shipped))
            if (entry.path().filename() != "syntax")
                std::filesystem::create_directory_symlink(entry.path(), lib / entry.path().filename());
        for (const auto& entry : std::filesystem::directory_iterator(shipped / "syntax"))
            std::filesystem::create_symlink(entry.path(), lib / "syntax" / entry.path().filename());
        std::filesystem::create_directories(program.path() / "conf");
        bmtest::WriteFileBytes(Conf("manconf.ini"), "[PhraseTranslator]\nLanguage=english.lng\n");
    }
    std::string Library(const std::string& name) const { return program.file("lib/syntax/" + name); }
};

} // namespace

TEST_F(DamagedStartTest, EachDamagedDataFileIsNamedOnceAndTheStartGoesOn)
{
    // A good index, as a start writes it.
    Start();
    ASSERT_TRUE(Close());
    const std::string goodIndex = bmtest::ReadFileBytes(Conf("fileprofs.xml"));
    const std::string goodProfile = bmtest::ReadFileBytes(Library("fp_text.xml"));
    const int profiles = 6;

    struct Case {
        std::string file;  // the damaged one
        std::string bytes;
        int profiles;      // loaded in spite of it (a damaged profile keeps its entry, marked)
    };
    const std::vector<Case> cases = {
        {Conf("fileprofs.xml"), Truncated(goodIndex), profiles},
        {Conf("fileprofs.xml"), RandomBytes(), profiles},
        {Conf("fileprofs.xml"), Deep("FileProfile-list"), profiles},
        {Conf("fileprofs.xml"), "", profiles},
        {Library("fp_text.xml"), Truncated(goodProfile), profiles - 1},
        {Library("fp_text.xml"), RandomBytes(), profiles - 1},
        {Library("fp_text.xml"), Deep("FileProfile"), profiles - 1},
        {Library("fp_text.xml"), "", profiles - 1},
    };
    const std::string page = File("page.html", "<p>hello</p>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.bytes.size()) + " bytes");
        bmtest::WriteFileBytes(Conf("fileprofs.xml"), goodIndex);
        std::filesystem::remove(Library("fp_text.xml"));
        bmtest::WriteFileBytes(c.file, c.bytes);
        if (c.file != Library("fp_text.xml"))
            bmtest::WriteFileBytes(Library("fp_text.xml"), goodProfile);
        dialogs.Texts.clear();
        Start({page});

        ASSERT_EQ(dialogs.Texts.size(), 1u);
        EXPECT_NE(dialogs.Texts[0].find("These data files are damaged"), std::string::npos) << dialogs.Texts[0];
        EXPECT_NE(dialogs.Texts[0].find(c.file), std::string::npos) << dialogs.Texts[0];
        EXPECT_EQ(dialogs.LastType, mtWarning);
        EXPECT_GT(form->menuBar()->actions().size(), 3);
        EXPECT_NE(form->findChild<QAction*>(QStringLiteral("Act_FileOpen")), nullptr);
        ASSERT_EQ(Windows(), 1);
        EXPECT_EQ(qobject_cast<TMDIChildForm*>(form->MDIArea->subWindowList().front())->FileName(), page);
        int loaded = 0;
        for (int i = 0; i < form->FileProfiles->Count(); ++i)
            loaded += form->FileProfiles->GetItem(i).Damaged ? 0 : 1;
        EXPECT_EQ(loaded, c.profiles);
        Stop();
    }
}

// A damaged index of the file profiles is reported once: after the report the damaged file is kept aside,
// the index is written anew, and the next start finds it whole.
TEST_F(DamagedStartTest, ADamagedIndexIsReportedOnceAndWrittenAnew)
{
    Start();
    ASSERT_TRUE(Close());
    const std::string index = Conf("fileprofs.xml");
    const std::string damaged = bmtest::ReadFileBytes(index).substr(0, 200);
    bmtest::WriteFileBytes(index, damaged);
    dialogs.Texts.clear();
    Start();
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_NE(dialogs.Texts[0].find(index), std::string::npos) << dialogs.Texts[0];
    EXPECT_EQ(bmtest::ReadFileBytes(index + ".damaged"), damaged);
    const int profiles = form->FileProfiles->Count();
    EXPECT_GT(profiles, 0);
    ASSERT_TRUE(Close());

    dialogs.Texts.clear();
    Start();
    EXPECT_TRUE(dialogs.Texts.empty()) << dialogs.Texts[0];
    EXPECT_EQ(form->FileProfiles->Count(), profiles);
    EXPECT_TRUE(form->FileProfilesLoaded());
    EXPECT_EQ(bmtest::ReadFileBytes(index + ".damaged"), damaged);
}
