/*
 * Checks where the program keeps its settings: how mode and path choose the user data folder, the
 * conf folder below it, the program data folder, the application-data look-up and the saves made
 * at exit. The tests on modes run against a pretend system handed in as a TFolderEnvironment, so
 * they touch no disk; others work in a temporary directory. The writability check and
 * XDG_CONFIG_HOME belong to the whole process, so a test that changes one has to put it back
 * before the next test runs.
 */
#include "settings/folders.h"
#include "settings/special_folders.h"
#include "assist/webutil/web_func.h"
#include "test_support.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A pretend system: which folders can be made, the application-data folder and the user name.
struct FakeSystem {
    // Compared as exact text, so an entry needs the trailing slash with which the folder is asked
    // for.
    std::set<std::string> creatable;
    std::string appData = "/home/ann/.config";
    bool appDataKnown = true;
    std::string user = "ann";
    // Requests in the order they came, refused ones included, so a test can see which folder was
    // tried last.
    std::vector<std::string> made;

    // The functions capture this, so the FakeSystem has to outlive the environment and stay where
    // it is. They read the fields when called, so a field changed after Env() still counts.
    TFolderEnvironment Env()
    {
        TFolderEnvironment env;
        env.AppDataFolder = [this](std::string& path) {
            // The path is filled in even when the look-up reports failure, so the failing case
            // shows that the return value decides and not the text.
            path = appData;
            return appDataKnown;
        };
        env.UserName = [this] { return user; };
        env.ForceDirectories = [this](const std::string& folder) {
            made.push_back(folder);
            return creatable.count(folder) > 0;
        };
        return env;
    }
};

// Restores the system's writability check when a test ends.
struct ScopedWritableCheck {
    // Two of these must not be nested: the end of the inner one would bring back the system's
    // check and not the outer one's.
    explicit ScopedWritableCheck(TDirectoryCheck check) { SetDirectoryWritableCheck(std::move(check)); }
    ~ScopedWritableCheck() { SetDirectoryWritableCheck({}); }
};

} // namespace

TEST(Folders, UserDataFolderModes)
{
    // Here creatable is the one folder that can be made, and an empty text means none. Traced for
    // mode 2: "/data/{user}/web" with user "ann" becomes "/data/ann/web", gets its slash, is asked
    // for as "/data/ann/web/" and returned once it can be made; otherwise the program's folder
    // "/opt/bm/" comes back.
    struct { int mode; const char* path; bool appDataKnown; const char* user; const char* creatable; const char* result; } cases[] = {
        {0, "/ignored/", true, "ann", "/ignored/", "/opt/bm/"},
        {1, "", true, "ann", "/home/ann/.config/Brindlemark/", "/home/ann/.config/Brindlemark/"},
        {1, "", false, "ann", "/home/ann/.config/Brindlemark/", "/opt/bm/"},               // look-up failed
        {1, "", true, "ann", "", "/opt/bm/"},                                              // cannot be made
        {2, "/data/{user}/web", true, "ann", "/data/ann/web/", "/data/ann/web/"},
        {2, "/data/{user}/{user}/", true, "bo", "/data/bo/bo/", "/data/bo/bo/"},
        {2, "/data/{User}/web", true, "ann", "/data/{User}/web/", "/data/{User}/web/"},   // exact case only
        {2, "/data/{user}", true, "unknown", "/data/unknown/", "/data/unknown/"},
        {2, "   ", true, "ann", "   /", "/opt/bm/"},                                        // blank
        {2, "/data/x", true, "ann", "", "/opt/bm/"},
        {3, "/data/x", true, "ann", "/data/x/", "/opt/bm/"},
        {-1, "/data/x", true, "ann", "/data/x/", "/opt/bm/"},
    };
    for (auto& c : cases) {
        FakeSystem sys;
        sys.appDataKnown = c.appDataKnown;
        sys.user = c.user;
        // In the rows for modes 0, 3 and -1 the given path could be made, so the fallback there is
        // due to the mode alone.
        sys.creatable.insert(c.creatable);
        TBaseOptions base("/opt/bm/");
        base.Mode = c.mode;
        base.Path = c.path;
        EXPECT_EQ(ResolveUserDataDir(base, "/opt/bm/", sys.Env()), c.result) << c.mode << " " << c.path;
    }
}

TEST(Folders, ModeTwoWithoutPathGivesConfConf)
{
    FakeSystem sys;
    sys.creatable = {"/opt/bm/conf/", "/opt/bm/conf/conf/"};
    TBaseOptions base("/opt/bm/");
    // Path keeps the value from the constructor, "/opt/bm/conf/". ConfigDirOf adds its own "conf/"
    // to that, hence the doubled name.
    base.Mode = 2;
    const std::string user = ResolveUserDataDir(base, "/opt/bm/", sys.Env());
    EXPECT_EQ(user, "/opt/bm/conf/");
    EXPECT_EQ(ConfigDirOf(user, sys.Env()), "/opt/bm/conf/conf/");
    EXPECT_EQ(sys.made.back(), "/opt/bm/conf/conf/");
}

TEST(Folders, RealFoldersAreCreated)
{
    bmtest::TempDir dir;
    TBaseOptions base(dir.path().string() + "/");
    base.Mode = 2;
    base.Path = dir.file("users/{user}/web");
    // Without a third argument the real system is used: the real user name goes into the path and
    // the folders are made on disk.
    const std::string user = ResolveUserDataDir(base, dir.path().string() + "/");
    EXPECT_EQ(user, dir.file("users/" + GetWindowsUserName() + "/web") + "/");
    EXPECT_TRUE(std::filesystem::is_directory(ConfigDirOf(user)));
}

TEST(Folders, WritabilityGuardsTheExitSaves)
{
    bmtest::TempDir dir;
    const std::string conf = dir.path().string();
    int saved = 0;
    std::ostringstream err;
    // The failing save stands in the middle, so both the save before it and the one after it are
    // counted.
    const std::vector<TExitSave> saves = {
        {"manconf.ini", [&] { ++saved; }},
        {"autoconf.ini", [&] { throw std::runtime_error("Cannot create file \"autoconf.ini\". Disk full"); }},
        {"fileprofs.xml", [&] { ++saved; }},
    };
    {
        ScopedWritableCheck readOnly([](const std::string&) { return false; });
        EXPECT_FALSE(IsDirectoryWritable(conf));
        // The result is false although no save ran and no error was told: it says that the files
        // were not all saved, not that something was reported.
        EXPECT_FALSE(RunExitSaves(conf, saves, err));
        EXPECT_EQ(saved, 0);
        EXPECT_EQ(err.str(), ""); // a read-only folder is passed over silently
    }
    {
        // Accepts nothing but the exact text of conf, so RunExitSaves has to hand the folder on
        // unchanged, without adding a slash.
        ScopedWritableCheck writable([&](const std::string& f) { return f == conf; });
        std::vector<std::string> told;
        // A failure is told twice, as a line on err and as a call with the file name and the
        // reason. The call further down leaves this function out, so err alone is enough.
        EXPECT_FALSE(RunExitSaves(conf, saves, err, [&](const std::string& what, const std::string& why) {
            told.push_back(what + ": " + why);
        }));
        EXPECT_EQ(saved, 2); // a failure does not stop the later saves
        EXPECT_EQ(err.str(), "Brindlemark: autoconf.ini not saved: Cannot create file \"autoconf.ini\". Disk full\n");
        EXPECT_EQ(told, std::vector<std::string>{"autoconf.ini: Cannot create file \"autoconf.ini\". Disk full"});
        EXPECT_TRUE(RunExitSaves(conf, {{"x", [&] { ++saved; }}}, err));
        EXPECT_EQ(saved, 3);
    }
}

TEST(Folders, SystemWritabilityNeedsAFolderWithWriteBits)
{
    bmtest::TempDir dir;
    EXPECT_TRUE(IsDirectoryWritable(dir.path().string()));
    EXPECT_FALSE(IsDirectoryWritable(dir.file("missing")));
    bmtest::WriteFileBytes(dir.file("file"), "x");
    // The file itself can be written; the answer is false because it is not a folder.
    EXPECT_FALSE(IsDirectoryWritable(dir.file("file")));
    // No write bit at all stands for the read-only attribute, also for root.
    std::filesystem::create_directory(dir.file("ro"));
    ASSERT_EQ(::chmod(dir.file("ro").c_str(), 0555), 0);
    // Root may write whatever the mode says, so a plain access test would answer true for it; the
    // mode bits themselves have to be looked at.
    EXPECT_FALSE(SystemDirectoryWritable(dir.file("ro")));
    ::chmod(dir.file("ro").c_str(), 0755);
}

TEST(Folders, ProgramDataDirOfAnInstalledProgram)
{
    bmtest::TempDir dir;
    const auto root = dir.path();
    std::filesystem::create_directories(root / "build/bin/lib");
    std::filesystem::create_directories(root / "prefix/bin");
    std::filesystem::create_directories(root / "prefix/share/brindlemark/lib");
    // A lib folder beside the program marks its own folder as the data folder. Without one,
    // share/brindlemark next to bin is taken if it is there, and failing that the program's folder
    // comes back, even if it does not exist. The result ends in one slash whether or not the
    // argument had one.
    EXPECT_EQ(ProgramDataDir((root / "build/bin").string()), (root / "build/bin").string() + "/");
    EXPECT_EQ(ProgramDataDir((root / "prefix/bin/").string()), (root / "prefix/share/brindlemark").string() + "/");
    EXPECT_EQ(ProgramDataDir((root / "elsewhere").string()), (root / "elsewhere").string() + "/");
}

TEST(SpecialFolders, ApplicationDataFollowsXdg)
{
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied because a later setenv may invalidate the pointer from getenv. After that oldXdg only
    // tells whether the variable was set.
    const std::string saved = oldXdg ? oldXdg : "";
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    std::string path = "stale";
    ::setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
    EXPECT_TRUE(GetSpecialFolder(CSIDL_APPDATA, path, 0));
    EXPECT_EQ(path, "/xdg/config");
    EXPECT_TRUE(GetSpecialFolder(CSIDL_APPDATA, path, 1)); // the default ignores the environment
    // HOME may end in a slash or not; "/home/ann" and "/home/ann/" both have to give
    // "/home/ann/.config".
    EXPECT_EQ(path, std::string(home) + (std::string(home).ends_with("/") ? "" : "/") + ".config");
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);     // relative XDG paths do not count
    EXPECT_TRUE(GetSpecialFolder(CSIDL_APPDATA, path, 0));
    EXPECT_TRUE(path.ends_with("/.config"));
    // An unknown folder number fails and also clears the path, which still held the result of the
    // call before.
    EXPECT_FALSE(GetSpecialFolder(12345, path, 0));
    EXPECT_EQ(path, "");
    // Unset and empty are different states, so a variable that was missing is removed again. The
    // ASSERT on HOME stands before the first change, so stopping there leaves the environment as
    // it was.
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}
