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

// A burst past the system's queue (an archive unpacked while the loop is busy) loses events: every watched
// folder is told as changed then, and one removed and made again behind the overflow is watched anew.
TEST(ByteFolder, TheWatcherTellsEveryFolderAfterTheQueueOverflowed)
{
    bmtest::TempDir dir;
    for (const char* name : {"busy", "quiet", "remade"})
        fs::create_directory(dir.file(name));
    TFolderWatcher watcher;
    std::set<std::string> told;
    QObject::connect(&watcher, &TFolderWatcher::FolderChanged, [&](const std::string& f) { told.insert(f); });
    // Which entries changed is not known then: none is named.
    std::set<std::string> toldWhole;
    QObject::connect(&watcher, &TFolderWatcher::EntriesChanged,
                     [&](const std::string& f, const std::set<std::string>& names) {
                         if (names.empty())
                             toldWhole.insert(f);
                     });
    for (const char* name : {"busy", "quiet", "remade"})
        ASSERT_TRUE(watcher.Watch(dir.file(name)));
    const long queue = std::stol(bmtest::ReadFileBytes("/proc/sys/fs/inotify/max_queued_events"));
    // Each new file is two events (made, written and closed); the loop reads none meanwhile.
    for (long i = 0; i <= queue / 2; ++i)
        bmtest::WriteFileBytes(dir.file("busy") + "/f" + std::to_string(i), "");
    fs::remove_all(dir.file("remade"));
    fs::create_directory(dir.file("remade"));
    bmtest::WriteFileBytes(dir.file("quiet") + "/told.txt", "x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 3; }, 10000)) << told.size() << " told";
    EXPECT_EQ(toldWhole, told);
    told.clear();
    bmtest::WriteFileBytes(dir.file("remade") + "/new.txt", "x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.count(dir.file("remade")) > 0; }, 5000))
        << "the folder made again behind the overflow is watched";
}

// A folder whose name leads to another folder now (made anew, or a link put in its place) is watched there.
TEST(ByteFolder, AWatchFollowsTheFolderItsNameNamesNow)
{
    bmtest::TempDir dir;
    fs::create_directory(dir.file("site"));
    fs::create_directory(dir.file("other"));
    TFolderWatcher watcher;
    std::vector<std::string> told;
    QObject::connect(&watcher, &TFolderWatcher::FolderChanged, [&](const std::string& f) { told.push_back(f); });
    ASSERT_TRUE(watcher.Watch(dir.file("site")));
    fs::rename(dir.file("site"), dir.file("old"));
    fs::create_directory_symlink(dir.file("other"), dir.file("site"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.empty(); }, 5000)) << "the folder moving away is told";
    ASSERT_TRUE(watcher.Watch(dir.file("site")));
    told.clear();
    bmtest::WriteFileBytes(dir.file("old") + "/left.txt", "x");
    bmtest::WriteFileBytes(dir.file("other") + "/new.txt", "x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.empty(); }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(told, std::vector<std::string>{dir.file("site")});
}
