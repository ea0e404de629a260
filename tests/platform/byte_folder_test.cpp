#include "platform/byte_folder.h"
#include "test_support.h"
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const std::vector<TFolderEntry>& entries)
{
    std::vector<std::string> names;
    for (const TFolderEntry& e : entries)
        names.push_back(e.Name + (e.Folder ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(ByteFolder, EntriesKeepTheirBytesAndTellFoldersAndLinksApart)
{
    bmtest::TempDir dir;
    fs::create_directory(dir.file("caf\xE9"));
    bmtest::WriteFileBytes(dir.file("a\xE9.php"), "12345");
    bmtest::WriteFileBytes(dir.file(".hidden"), "");
    fs::create_directory_symlink(dir.file("caf\xE9"), dir.file("link"));
    fs::create_symlink(dir.file("none"), dir.file("broken"));
    std::vector<TFolderEntry> entries;
    ASSERT_TRUE(ReadFolderEntries(dir.path().string(), entries));
    EXPECT_EQ(Names(entries), (std::vector<std::string>{".hidden", "a\xE9.php", "broken", "caf\xE9/", "link/"}));
    for (const TFolderEntry& e : entries) {
        EXPECT_EQ(e.Link, e.Name == "link" || e.Name == "broken") << e.Name;
        if (e.Name == "a\xE9.php") {
            EXPECT_EQ(e.Size, 5);
        }
    }
    ASSERT_TRUE(ReadFolderEntries(dir.path().string() + "/", entries, true));
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"caf\xE9/", "link/"}));
    EXPECT_FALSE(ReadFolderEntries(dir.file("missing"), entries));
    EXPECT_TRUE(entries.empty());
}

TEST(ByteFolder, CleanPathsAreAbsoluteWithoutDotsOrDoubleSlashes)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    struct Case {
        std::string path, clean;
    };
    const Case cases[] = {
        {"/", "/"},
        {"//a//caf\xE9/", "/a/caf\xE9"},
        {"/a/./b/../c", "/a/c"},
        {"/../..", "/"},
        {".", here},
        {"sub/..", here},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanFolderPath(c.path), c.clean) << c.path;
    EXPECT_EQ(JoinFolderPath("/", "x"), "/x");
    EXPECT_EQ(JoinFolderPath("/a/", "x"), "/a/x");
    EXPECT_EQ(JoinFolderPath("/a", "x"), "/a/x");
}

TEST(ByteFolder, RenameNeverReplacesAnEntry)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("a\xE9"), "mine");
    bmtest::WriteFileBytes(dir.file("taken"), "theirs");
    fs::create_directory(dir.file("folder"));
    EXPECT_FALSE(RenameEntryNoReplace(dir.file("a\xE9"), dir.file("taken")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(RenameEntryNoReplace(dir.file("a\xE9"), dir.file("folder")));
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("taken")), "theirs");
    EXPECT_TRUE(RenameEntryNoReplace(dir.file("a\xE9"), dir.file("b\xE9")));
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("b\xE9")), "mine");
    EXPECT_TRUE(RenameEntryNoReplace(dir.file("folder"), dir.file("caf\xE9")));
    EXPECT_TRUE(IsFolderPath(dir.file("caf\xE9")));
}

TEST(ByteFolder, TheWatcherTellsABurstOfChangesOnceAndTheFolderGoing)
{
    bmtest::TempDir dir;
    const std::string folder = dir.file("caf\xE9");
    fs::create_directory(folder);
    TFolderWatcher watcher;
    std::vector<std::string> told;
    QObject::connect(&watcher, &TFolderWatcher::FolderChanged, [&](const std::string& f) { told.push_back(f); });
    ASSERT_TRUE(watcher.Watch(folder));
    EXPECT_FALSE(watcher.Watch(dir.file("missing")));
    for (int i = 0; i < 20; ++i)
        bmtest::WriteFileBytes(folder + "/f" + std::to_string(i), "x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.empty(); }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(told, std::vector<std::string>{folder});
    told.clear();
    watcher.Unwatch(folder);
    bmtest::WriteFileBytes(folder + "/after", "x");
    QTest::qWait(200);
    EXPECT_TRUE(told.empty());
    ASSERT_TRUE(watcher.Watch(folder));
    fs::remove_all(folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.empty(); }, 5000));
    EXPECT_EQ(told.back(), folder);
    // The system let the watch go with the folder.
    EXPECT_FALSE(watcher.Watching(folder));
}

TEST(ByteFolder, TheWatcherNamesTheEntriesThatChangedAndNoneWhenTheFolderGoes)
{
    bmtest::TempDir dir;
    const std::string folder = dir.file("site");
    fs::create_directory(folder);
    bmtest::WriteFileBytes(folder + "/quiet.html", "q");
    TFolderWatcher watcher;
    std::set<std::string> names;
    bool whole = false;
    QObject::connect(&watcher, &TFolderWatcher::EntriesChanged,
                     [&](const std::string& f, const std::set<std::string>& changed) {
                         EXPECT_EQ(f, folder);
                         whole = whole || changed.empty();
                         names.insert(changed.begin(), changed.end());
                     });
    ASSERT_TRUE(watcher.Watch(folder));
    bmtest::WriteFileBytes(folder + "/caf\xE9.html", "x");
    fs::rename(folder + "/caf\xE9.html", folder + "/page.html");
    const std::set<std::string> expected{"caf\xE9.html", "page.html"};
    ASSERT_TRUE(QTest::qWaitFor([&] { return names == expected; }, 5000));
    EXPECT_FALSE(whole);
    fs::remove_all(folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return whole; }, 5000));
}
