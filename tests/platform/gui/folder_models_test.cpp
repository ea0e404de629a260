/*
 * Runs a folder list model against real folders in a temporary directory: files are created,
 * removed, renamed and linked directly in the file system, and the tests then wait in the Qt event
 * loop until the rows agree. One test puts a view on the model to see its current row and
 * selection carried through a mass removal. Another leaves no file descriptor free while the model
 * is constructed, so new files show up only through a reread.
 */
#include "platform/gui/folder_models.h"
#include "test_support.h"
#include "free_descriptor.h"
#include <QItemSelectionModel>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A set makes the comparison independent of row order. It also folds a name listed twice into one,
// so only a row count can show duplicates.
std::set<std::string> Names(const TFolderListModel& model)
{
    std::set<std::string> names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.insert(model.NameOf(model.index(row, 0)));
    return names;
}

// qWaitFor handles events while it waits, which lets change notices reach the model; it returns as
// soon as the condition holds, or false after 20 seconds.
bool Until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

void MakeEmptyFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // A fatal assertion returns from this helper only, so the calling loop goes on to the next
    // file.
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
}

// A clean-up from outside takes half of a large folder: the list follows, the row selected stays selected.
TEST(FolderListModel, FollowsHalfOfALargeFolderGoingAndKeepsTheSelection)
{
    bmtest::TempDir dir;
    constexpr int kEntries = 100000;
    for (int i = 0; i < kEntries; ++i)
        MakeEmptyFile(dir.file("f" + std::to_string(i)));
    TFolderListModel model;
    model.SetFolder(dir.path().string());
    ASSERT_EQ(model.rowCount(), kEntries);
    QTreeView view;
    view.setModel(&model);
    // The row is looked up by name, because the test assumes no order of the rows.
    int kept = -1;
    for (int row = 0; row < model.rowCount() && kept < 0; ++row)
        if (model.NameOf(model.index(row, 0)) == "f77777")
            kept = row;
    ASSERT_GE(kept, 0);
    view.selectionModel()->setCurrentIndex(model.index(kept, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Only even numbers go, so f77777 survives. No events are handled on this thread during the
    // loop; they are left for the wait below.
    for (int i = 0; i < kEntries; i += 2)
        fs::remove(dir.file("f" + std::to_string(i)));
    ASSERT_TRUE(Until([&] { return model.rowCount() == kEntries / 2; })) << model.rowCount();
    // A step of 997 samples 51 of the 50000 rows, from 0 to 49850; each name left must have an odd
    // number after its "f".
    for (int row = 0; row < model.rowCount(); row += 997)
        EXPECT_EQ(std::stoi(model.NameOf(model.index(row, 0)).substr(1)) % 2, 1) << row;
    EXPECT_EQ(model.NameOf(view.currentIndex()), "f77777");
    ASSERT_EQ(view.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(model.NameOf(view.selectionModel()->selectedRows().front()), "f77777");
}

// The shown folder removed and made again, or swapped for a link to another folder: the list shows and
// follows what its name names now.
TEST(FolderListModel, FollowsTheFolderMadeAgainOrSwappedForALink)
{
    bmtest::TempDir dir;
    const std::string site = dir.file("site");
    fs::create_directory(site);
    bmtest::WriteFileBytes(site + "/index.html", "x");
    TFolderListModel model;
    model.SetFolder(site);
    ASSERT_EQ(Names(model), std::set<std::string>{"index.html"});
    fs::remove_all(site);
    // The loss has to be seen before the folder is made again; otherwise the test would not show
    // that the model recovers from an empty list.
    ASSERT_TRUE(Until([&] { return model.rowCount() == 0; }));
    fs::create_directory(site);
    bmtest::WriteFileBytes(site + "/new.html", "x");
    ASSERT_TRUE(Until([&] { return Names(model) == std::set<std::string>{"new.html"}; })) << model.rowCount();
    bmtest::WriteFileBytes(site + "/later.html", "x");
    ASSERT_TRUE(Until([&] { return model.rowCount() == 2; })) << "followed inside the folder made again";

    const std::string other = dir.file("release");
    fs::create_directory(other);
    bmtest::WriteFileBytes(other + "/a.php", "x");
    // The renamed folder still holds new.html and later.html, so a model that went on following
    // the old directory would not come to show a.php alone.
    fs::rename(site, dir.file("old"));
    fs::create_directory_symlink(other, site);
    ASSERT_TRUE(Until([&] { return Names(model) == std::set<std::string>{"a.php"}; })) << model.rowCount();
    bmtest::WriteFileBytes(other + "/b.php", "x");
    ASSERT_TRUE(Until([&] { return model.rowCount() == 2; })) << "followed in the folder the link leads to";
}

// Without an inotify instance the list cannot follow and says so; it is read again when asked.
TEST(FolderListModel, WithoutAWatcherSaysItCannotFollow)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("a.txt"), "x");
    std::unique_ptr<TFolderListModel> model;
    {
        // A limit equal to the lowest free number leaves no descriptor to open: if 7 is the lowest
        // free one, 0 to 6 are in use and 7 is already out of range. The block holds only the
        // construction, since SetFolder needs a descriptor to read the folder.
        const bmtest::TOpenFileLimit none(bmtest::LowestFreeDescriptor());
        ASSERT_TRUE(none.Set);
        model = std::make_unique<TFolderListModel>();
    }
    EXPECT_FALSE(model->Following());
    model->SetFolder(dir.path().string());
    ASSERT_EQ(model->rowCount(), 1);
    bmtest::WriteFileBytes(dir.file("b.txt"), "x");
    model->Reread();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(TFolderListModel().Following());
}

} // namespace
