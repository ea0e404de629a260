/*
 * Drives a TLowerFileForm through its widgets and public methods, over a temporary folder and a
 * fake host that hands out the folder and records the batch calls. The mask and the subfolder box
 * choose the files, FillFileList or the reload button starts the listing, WaitForList waits for
 * it, and Run changes the listed files and reports in a dialog. The listing may run on a worker
 * thread, so a test waits before it reads Files, except where no thread may start.
 */
#include "assist/batch/widgets/lower_file_form.h"
#include "test_support.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>

namespace lowerformtest {

namespace fs = std::filesystem;
using bmtest::WriteFileBytes;

// Calls go into one vector, so a test can check their order as well as their number. The tests
// read Events from the very object they passed in, so it has to outlive the form that calls it.
struct FakeBatchHost : TLowerFileHost {
    std::string Folder;
    std::vector<std::string> Events;
    std::string BrowserFolder() override { return Folder; }
    void BeginBatch() override { Events.push_back("begin"); }
    void EndBatch() override { Events.push_back("end"); }
    void FileRenamed(const std::string& from, const std::string& to) override
    {
        // Bare names are kept because the path of the temporary folder is no fixed text to compare
        // with.
        Events.push_back(fs::path(from).filename().string() + ">" + fs::path(to).filename().string());
    }
};

// Paths are made relative to root and sorted, so neither the temporary path nor the order of the
// directory walk matters. The sort goes by byte: "INDEX.HTM" comes before "about.htm".
std::vector<std::string> Listed(const TLowerFileForm& form, const std::string& root)
{
    std::vector<std::string> names;
    for (const std::string& file : form.Files())
        names.push_back(fs::relative(file, root).string());
    std::sort(names.begin(), names.end());
    return names;
}

struct FormFixture {
    bmtest::TempDir dir;
    bmtest::TRecordingDialogs dialogs;
    FakeBatchHost host;
    FormFixture()
    {
        host.Folder = dir.path().string() + "/";
        // The name index.htm is left free for the rename of INDEX.HTM. A dot file, a file in a
        // subfolder and a name without "htm" give each filter something to leave out.
        for (const char* name : {"index.html", "about.htm", "INDEX.HTM", ".htaccess", "Sub/Deep.HTM", "Photo.JPG"}) {
            fs::create_directories(fs::path(dir.file(name)).parent_path());
            WriteFileBytes(dir.file(name), "x");
        }
    }
};

TEST(LowerFileForm, MaskSubfoldersAndTicksFromTheKeyboardAndButtons)
{
    FormFixture f;
    TLowerFileForm form(f.host, TLowerFileForm::bmLowercase);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A mask without wildcards matches a part of the name and minds case: "htm" finds about.htm
    // and index.html, but not INDEX.HTM.
    QTest::keyClicks(form.Edit_Mask, "htm");
    QTest::mouseClick(form.btn_reload, Qt::LeftButton);
    form.WaitForList();
    EXPECT_EQ(Listed(form, f.dir.path().string()), (std::vector<std::string>{"about.htm", "index.html"}));
    form.cb_subdirs->setChecked(true);
    form.Edit_Mask->setText("*.HTM");
    QTest::mouseClick(form.btn_reload, Qt::LeftButton);
    form.WaitForList();
    EXPECT_EQ(Listed(form, f.dir.path().string()), (std::vector<std::string>{"INDEX.HTM", "Sub/Deep.HTM"}));
    QTest::mouseClick(form.btn_none, Qt::LeftButton);
    EXPECT_EQ(form.Ticks(), (std::vector<bool>{false, false}));
    QTest::mouseClick(form.btn_all, Qt::LeftButton);
    EXPECT_EQ(form.Ticks(), (std::vector<bool>{true, true}));
    // Clearing starts a new listing by itself, hence the wait. The subfolder box stays ticked, so
    // Sub/Deep.HTM is among the five.
    QTest::mouseClick(form.btn_clear, Qt::LeftButton);
    form.WaitForList();
    EXPECT_TRUE(form.Edit_Mask->text().isEmpty());
    EXPECT_EQ(form.Files().size(), 5u); // every name but the dot file
}

// Without a thread for the listing the list is made on the window's thread, whole.
TEST(LowerFileForm, AListWhoseThreadCannotStartIsMadeAllTheSame)
{
    FormFixture f;
    TLowerFileForm form(f.host, TLowerFileForm::bmLowercase);
    form.cb_subdirs->setChecked(true);
    form.Edit_Mask->setText("*.HTM");
    {
        // The limit lives only in this block, around the one call that would start the worker. No
        // WaitForList follows, since the list must be complete when FillFileList returns.
        bmtest::TAllowedStarts none(0);
        form.FillFileList();
    }
    EXPECT_FALSE(form.Listing());
    EXPECT_EQ(Listed(form, f.dir.path().string()), (std::vector<std::string>{"INDEX.HTM", "Sub/Deep.HTM"}));
}

TEST(LowerFileForm, RunRenamesTheTickedFilesAndReports)
{
    FormFixture f;
    TLowerFileForm form(f.host, TLowerFileForm::bmLowercase);
    form.Edit_Mask->setText("HTM");
    form.FillFileList();
    form.WaitForList();
    ASSERT_EQ(form.Files().size(), 1u); // INDEX.HTM
    const TBatchResult result = form.Run();
    EXPECT_EQ(result.Changed, 1);
    EXPECT_EQ(f.host.Events, (std::vector<std::string>{"begin", "INDEX.HTM>index.htm", "end"}));
    EXPECT_EQ(f.dialogs.Texts, std::vector<std::string>{"1 file(s) renamed"});
    EXPECT_EQ(f.dialogs.LastType, mtInformation);
    EXPECT_TRUE(fs::exists(f.dir.file("index.htm")));
}

TEST(LowerFileForm, CancelAndCloseStopTheListing)
{
    FormFixture f;
    // Many folders make it likely that the walk is still running when it is interrupted. The
    // rounds cancel it with Escape, replace it by a new one, and destroy the form with no step
    // before that.
    for (int i = 0; i < 300; ++i)
        fs::create_directories(f.dir.file("tree/d" + std::to_string(i) + "/e"));
    for (int i = 0; i < 3; ++i) {
        auto form = std::make_unique<TLowerFileForm>(f.host, TLowerFileForm::bmRefreshIncludes);
        form->cb_subdirs->setChecked(true);
        form->show();
        form->FillFileList();
        if (i == 0)
            QTest::keyClick(form.get(), Qt::Key_Escape);
        else if (i == 1)
            QTest::mouseClick(form->btn_reload, Qt::LeftButton); // a new listing replaces the running one
        // Only the cancelled form must be idle at once; in the other rounds a listing may or may
        // not have ended by now.
        if (i == 0) {
            EXPECT_FALSE(form->Listing());
        }
        form.reset(); // the worker is stopped and joined
    }
}

TEST(LowerFileForm, RefreshIncludesWritesNothingOutsideTheFolderListed)
{
    bmtest::TempDir dir;
    bmtest::TRecordingDialogs dialogs;
    FakeBatchHost host;
    fs::create_directories(dir.file("site"));
    fs::create_directories(dir.file("outside"));
    const std::string dated = "<!--esi date=\"yyyy\"-->old<!--/esi date-->";
    WriteFileBytes(dir.file("outside/target.html"), dated);
    WriteFileBytes(dir.file("site/own.html"), dated);
    // A relative link is resolved from its own folder, so from site/ it leads to
    // outside/target.html. Writing through it would change a file beyond the listed folder.
    fs::create_symlink("../outside/target.html", dir.file("site/page.html"));
    host.Folder = dir.file("site") + "/";
    TLowerFileForm form(host, TLowerFileForm::bmRefreshIncludes);
    form.Edit_Mask->setText("*.html");
    form.FillFileList();
    form.WaitForList();
    ASSERT_EQ(form.Files().size(), 2u) << "the link is listed";
    const TBatchResult result = form.Run();
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("outside/target.html")), dated);
    EXPECT_NE(bmtest::ReadFileBytes(dir.file("site/own.html")), dated);
    EXPECT_EQ(result.Changed, 1);
    // The link is reported by its own path, not by that of its target, and it does not count as
    // changed.
    EXPECT_EQ(result.Outside, std::vector<std::string>{dir.file("site/page.html")});
    EXPECT_EQ(dialogs.LastType, mtWarning);
}

} // namespace lowerformtest
