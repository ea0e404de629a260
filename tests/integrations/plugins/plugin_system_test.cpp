/*
 * Runs the plug-in system against real fixture libraries copied into a folder: scanning, the
 * ownership and permission rule, the list and its cache, execution, information texts, icons and
 * call-backs. What a library did is judged from files beside it, such as ".loaded" from its
 * constructor and ".args" from its call. SystemTest points the system at the folder and collects
 * its events in vectors; files must be added before ScanDirectory, and Record must set the run's
 * handlers before Execute. CallBackTest builds on it with a library that follows a script. The
 * swap tests rename files or folders during loads to show that only a checked file is used.
 */
#include "integrations/plugins/plugin_library.h"
#include "integrations/plugins/plugin_system.h"
#include "tests/plugins/plugin_folder.h"
#include <QProcess>
#include <atomic>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>
#include <unistd.h>

namespace plugsys {

using plugtest::PluginFolder;
namespace fs = std::filesystem;

bool Exists(const std::string& path) { return fs::exists(path); }

// A system on a folder that records what its events said.
struct SystemTest : ::testing::Test {
    PluginFolder folder;
    TqvPluginSystem system;
    std::vector<std::string> warnings, found, log;

    void SetUp() override
    {
        // The slash at the end is deliberate: Find compares whole strings, so a file name built
        // with a doubled slash would not be found.
        system.Directory = folder.Root() + "/";
        system.OnPluginWarning = [this](const std::string& text) { warnings.push_back(text); };
        system.OnFoundPlugin = [this](const std::string& title) { found.push_back(title); };
    }
    TPluginCollectionItem* Find(const std::string& relative)
    {
        // The match is on the full path. Null means the file is not listed, so a test that
        // dereferences the result at once relies on the scan having listed it.
        for (int i = 0; i < system.Plugins.Count(); ++i)
            if (system.Plugins.GetItem(i).FileName == folder.Path(relative))
                return &system.Plugins.GetItem(i);
        return nullptr;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        // Names are made relative to the root by text alone, so they can be taken after files were
        // removed, and the expected lists need not know the folder's own name.
        for (int i = 0; i < system.Plugins.Count(); ++i)
            names.push_back(fs::path(system.Plugins.GetItem(i).FileName).lexically_relative(folder.Root()).string());
        return names;
    }
    // The run's events as text: "after CODE VERSION TEXT" or "error CODE".
    void Record(TPluginExecuteParams given)
    {
        // The parameters are captured by value, so the handler still works after the caller's
        // variable is gone. Record does not empty the log; a test that counts events clears it
        // first.
        system.OnPluginBeforeExecute = [given](TPluginExecuteParams& p) {
            // The system has filled in these two before the event. Assigning the whole structure
            // would overwrite them, so they are saved and put back.
            const int32_t version = p.InterfaceVersion;
            const bool need = p.NeedOpenFile;
            p = given;
            p.InterfaceVersion = version;
            p.NeedOpenFile = need;
        };
        system.OnPluginAfterExecute = [this](int32_t code, const std::string& text, int32_t version) {
            log.push_back("after " + std::to_string(code) + " " + std::to_string(version) + " " + text);
        };
        system.OnPluginError = [this](int32_t code) { log.push_back("error " + std::to_string(code)); };
    }
};

TEST_F(SystemTest, ScanLoadsRegularTrustedFilesOnlyAndProbesEach)
{
    folder.Add("iface1", "iface1.so");
    folder.Add("iface1", "UPPER.QVP");
    folder.Add("iface1", "windows.dll");
    folder.Add("oldiface", "oldiface.so");
    folder.Add("info3", "info3.so");
    folder.Add("noexports", "noexports.so");
    folder.Add("thrower", "thrower.so");
    // The literal is split because "E" is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    bmtest::WriteFileBytes(folder.Path("damaged.so"), std::string("\x7f" "ELF but nothing more"));
    bmtest::WriteFileBytes(folder.Path("readme.txt"), "not a plug-in");
    folder.Add("marker", "marker_top.so");
    folder.Add("marker", "sub/deeper/marker_sub.so");
    folder.Add("marker", ".hidden/marker_hidden.so");
    // This file lies next to the plug-in folder, not in it, and is reachable from inside only
    // through the link made below.
    const std::string outside = folder.Add("marker", "../" + fs::path(folder.Root()).filename().string() + "-outside.so");
    fs::create_symlink(outside, folder.Path("linked.so"));
    folder.Add("marker", "realdir/marker_behind.so");
    // The folder is moved out and a link put in, so marker_behind.so can be reached only by
    // following a linked folder.
    fs::rename(folder.Path("realdir"), folder.Root() + "-realdir");
    fs::create_directory_symlink(folder.Root() + "-realdir", folder.Path("linkdir"));
    chmod(folder.Add("marker", "marker_gw.so").c_str(), 0775);
    folder.Add("marker", "gwdir/marker_gwd.so");
    chmod(folder.Path("gwdir").c_str(), 0770);
    std::string deep = "";
    // Builds "d1/d2/.../d16/". A file below sixteen folders is still found, while the one below
    // d17 is beyond the walk's depth.
    for (int i = 1; i <= 16; ++i)
        deep += "d" + std::to_string(i) + "/";
    folder.Add("marker", deep + "marker_16.so");
    folder.Add("marker", deep + "d17/marker_17.so");

    system.ScanDirectory();
    // Removed before the first ASSERT, which could leave the test early. The later check on
    // outside is for its ".loaded" file, which is a separate file.
    fs::remove(outside);
    fs::remove_all(folder.Root() + "-realdir");

    // A folder's own files come before those of its subfolders, each sorted by byte, so
    // "UPPER.QVP" precedes the lower-case names. Files refused for their permissions are listed as
    // well, but links, the hidden folder, the .dll and the .txt are not.
    const std::vector<std::string> expected = {
        "UPPER.QVP", "damaged.so", "iface1.so", "info3.so", "marker_gw.so", "marker_top.so", "noexports.so",
        "oldiface.so", "thrower.so", deep + "marker_16.so", "gwdir/marker_gwd.so", "sub/deeper/marker_sub.so"};
    EXPECT_EQ(Names(), expected);
    struct Case {
        const char* file;
        int32_t version;
        const char* package;
        const char* name;
        bool needFile;
    };
    // Version 0 with empty names stands for a library that gave nothing: no exports, damaged, or
    // refused before loading. The old interface has version -1, and its package and name fall back
    // to "Misc" and the file's stem.
    const Case cases[] = {
        {"iface1.so", 1, "Text Tools", "Upper Case", true},
        {"UPPER.QVP", 1, "Text Tools", "Upper Case", true},
        {"oldiface.so", -1, "Misc", "oldiface", false},
        {"info3.so", 3, "Alpha Pack", "Info Three", false},
        {"noexports.so", 0, "", "", false},
        {"damaged.so", 0, "", "", false},
        {"thrower.so", 1, "Throwers", "", false}, // its name raised: what was read before stays
        {"marker_top.so", 1, "Markers", "Marker", false},
        {"marker_gw.so", 0, "", "", false},
        {"gwdir/marker_gwd.so", 0, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TPluginCollectionItem* item = Find(c.file);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->InterfaceVersion, c.version);
        EXPECT_EQ(item->PackageName, c.package);
        EXPECT_EQ(item->PluginName, c.name);
        EXPECT_EQ(item->NeedOpenFile, c.needFile);
    }
    // The constructors that ran: the trusted files of the walk only.
    EXPECT_TRUE(Exists(folder.Path("marker_top.so.loaded")));
    EXPECT_TRUE(Exists(folder.Path("sub/deeper/marker_sub.so.loaded")));
    EXPECT_TRUE(Exists(folder.Path(deep + "marker_16.so.loaded")));
    // The refused files are in the list above, so only the absence of these marks shows that their
    // constructors did not run.
    for (const char* never : {".hidden/marker_hidden.so.loaded", "marker_gw.so.loaded", "gwdir/marker_gwd.so.loaded",
                              "linked.so.loaded"})
        EXPECT_FALSE(Exists(folder.Path(never))) << never;
    EXPECT_FALSE(Exists(folder.Path(deep + "d17/marker_17.so.loaded")));
    EXPECT_FALSE(Exists(outside + ".loaded"));
    // The damaged library and the one without exports raise no warning. For gwdir the warning
    // names the folder, since that is the part that breaks the rule.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("marker_gw.so\" is writable by others than its owner"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find(folder.Path("gwdir") + "\" is writable by others"), std::string::npos) << warnings[1];
}

TEST(PluginLoadProblem, NamesTheFirstPartOfTheWayThatCannotBeTrusted)
{
    PluginFolder folder;
    const std::string file = folder.Add("iface1", "a/b/p.so");
    const std::string root = folder.Root();
    EXPECT_EQ(PluginLoadProblem(root, file), "");
    EXPECT_EQ(PluginLoadProblem(root + "/", file), "");
    // The path leaves root/a once its ".." parts are resolved. No x.so was made, yet the answer is
    // that it lies outside, so this is settled before the file is looked for.
    EXPECT_EQ(PluginLoadProblem(root + "/a", root + "/a/../../x.so"),
              "it lies outside the plugin folder \"" + root + "/a\"");
    EXPECT_EQ(PluginLoadProblem(root + "/a/b", file), "");
    // A file given as the plug-in folder is refused; the wording is left open.
    EXPECT_NE(PluginLoadProblem(root + "/a/b/p.so", file), "");
    // The file itself is unchanged, so the refusal has to name the folder above it. The mode is
    // put back afterwards because the checks below pass through the same folder.
    chmod((root + "/a").c_str(), 0702);
    EXPECT_EQ(PluginLoadProblem(root, file), "\"" + root + "/a\" is writable by others than its owner");
    chmod((root + "/a").c_str(), 0700);
    // The link's target was accepted above, so the refusal is for being a link and not for where
    // it leads.
    fs::create_symlink(file, root + "/a/link.so");
    EXPECT_EQ(PluginLoadProblem(root, root + "/a/link.so"), "\"" + root + "/a/link.so\" is a link");
    EXPECT_EQ(PluginLoadProblem(root, root + "/a/gone.so"), "\"" + root + "/a/gone.so\" is missing");
    // The plug-in folder itself may be reached through a link.
    fs::create_directory_symlink(root + "/a", root + "/alias");
    EXPECT_EQ(PluginLoadProblem(root + "/alias", root + "/alias/b/p.so"), "");
}

// The setpriv arguments below spell out the same number, so the two must change together.
constexpr uid_t kOtherUser = 64123; // an unprivileged user of the tests that run as root

bool IsRoot() { return ::geteuid() == 0; }

// Polls until done, for at most the time given.
bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    // The condition is asked before the time is looked at, so it is tested at least once. With 30
    // ms it is asked at 0, 10, 20 and 30 before giving up. Only the sleeps are counted, so a slow
    // condition makes the real wait longer.
    for (int waited = 0; !done(); waited += 10) {
        if (waited >= timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Every folder above the plug-in folder, up to "/", is held to the rule too: another user's folder, or one
// others may write (unless it is sticky), lets them put another folder in the plug-in folder's place.
TEST(PluginLoadProblem, EveryFolderAboveThePluginFolderIsCheckedToo)
{
    struct Case {
        const char* what;
        bool needsRoot;
        bool otherOwner;
        mode_t mode;
        const char* problem; // after the folder's name; "" when the library may load
    };
    // The sticky bit lets only the owner of an entry or of the folder rename it, so a folder
    // writable by all passes with it. It does not help when the folder is another user's, because
    // that owner may still rename what lies inside.
    const Case cases[] = {
        {"the user's, owner-only", false, false, 0755, ""},
        {"writable by its group", false, false, 0775, " is writable by others than its owner"},
        {"writable by all", false, false, 0777, " is writable by others than its owner"},
        {"writable by all but sticky", false, false, 01777, ""},
        {"another user's", true, true, 0755, " belongs to another user"},
        {"another user's, sticky", true, true, 01777, " belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Giving a folder to another user needs root; without it these cases are passed over and
        // the rest still run.
        if (c.needsRoot && !IsRoot())
            continue;
        PluginFolder folder;
        const std::string file = folder.Add("iface1", "above/plugins/p.so");
        const std::string above = folder.Path("above");
        if (c.otherOwner) {
            ASSERT_EQ(::chown(above.c_str(), kOtherUser, kOtherUser), 0);
        }
        // chmod sets the mode exactly, whatever the umask was when the folder was made.
        ASSERT_EQ(::chmod(above.c_str(), c.mode), 0);
        const std::string expected = *c.problem ? "\"" + above + "\"" + c.problem : "";
        EXPECT_EQ(PluginLoadProblem(above + "/plugins", file), expected);
        // The plug-in folder reached through a link is judged by where it really lies.
        fs::create_directory_symlink(above + "/plugins", folder.Path("alias"));
        // The alias lies outside "above", yet the refusal names "above": the link is resolved
        // first and the folders over its target are the ones checked.
        EXPECT_EQ(PluginLoadProblem(folder.Path("alias"), folder.Path("alias/p.so")), expected);
        // The loading class has to reach the same verdict as the plain check.
        TPluginLibrary lib(above + "/plugins", file);
        EXPECT_EQ(lib.Loaded(), expected.empty());
    }
}

// Another user who may write the folder above the plug-in folder swaps it for a folder of theirs, again
// and again, while the program loads the plug-in: their library never runs in the program.
TEST(PluginLoadProblem, APluginFolderSwappedByAnotherUserNeverLoadsTheirLibrary)
{
    if (!IsRoot())
        GTEST_SKIP() << "a second user to play the attacker needs root";
    std::string said;
    if (bmtest::RunProgram("setpriv", {"--version"}, said) != 0)
        GTEST_SKIP() << "setpriv is not installed";
    PluginFolder folder;
    // The other user has to pass through the root to reach "shared".
    ASSERT_EQ(::chmod(folder.Root().c_str(), 0755), 0);
    const std::string shared = folder.Path("shared");
    folder.Add("marker", "shared/plugins/marker.so");
    const std::string theirs = folder.Add("marker", "shared/evil/marker.so");
    // Both the folder and its library go to the other user, while "shared" is opened to all below
    // so that this user can rename entries in it.
    for (const std::string& path : {theirs, folder.Path("shared/evil")}) {
        ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
    }
    ASSERT_EQ(::chmod(folder.Path("shared/evil").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);

    // Their loop: the plug-in folder out, theirs in its place, and back, until told to stop.
    QProcess attacker;
    // The script uses bare names such as 'plugins' and 'stop', which resolve against this folder.
    attacker.setWorkingDirectory(QString::fromStdString(shared));
    attacker.start("setpriv", {"--reuid=64123", "--regid=64123", "--clear-groups", "perl", "-e",
                               "my $n = 0; until (-e 'stop') {"
                               " next unless rename('plugins', 'held');"
                               " rename('evil', 'plugins'); open(my $f, '>', 'swapped') if !$n++;"
                               " rename('plugins', 'evil'); rename('held', 'plugins'); }"});
    ASSERT_TRUE(attacker.waitForStarted(10000));
    // The script creates "swapped" after its first exchange. Waiting for it makes sure that the
    // renaming works before any load is counted.
    ASSERT_TRUE(WaitFor([&] { return Exists(shared + "/swapped"); }, 30000))
        << attacker.readAllStandardError().toStdString();

    // At least 500 loads, and on until one of them found the plug-in folder in its place: on a busy machine
    // the attacker may be held up with the folder away for all of the first 500.
    const std::string refusal = "\"" + shared + "\" is writable by others than its owner";
    std::set<std::string> problems;
    int loaded = 0;
    for (int i = 0; i < 500 || (!problems.count(refusal) && i < 1000000); ++i) {
        const TPluginLibrary lib(shared + "/plugins", shared + "/plugins/marker.so");
        // Even the user's own library must not load here, because "shared" is writable by all. The
        // count therefore has to stay 0 whichever folder is in place.
        loaded += lib.Loaded() ? 1 : 0;
        problems.insert(lib.Problem());
    }
    // The script looks for this file only between rounds, so it finishes the exchange it is in.
    // Waiting for its end keeps the tree still for the search below.
    bmtest::WriteFileBytes(shared + "/stop", "");
    ASSERT_TRUE(attacker.waitForFinished(30000));

    EXPECT_EQ(loaded, 0);
    // The mark is written beside the library, and that folder may have had any of its names at the
    // time, so the whole tree is searched.
    for (const auto& entry : fs::recursive_directory_iterator(shared))
        EXPECT_NE(entry.path().extension(), ".loaded") << entry.path() << " ran";
    EXPECT_TRUE(problems.count(refusal)) << *problems.begin();
}

// Every folder on the way is the user's, but the plug-in folder is swapped, again and again, for one whose
// library fails the check (writable by its group): the library loaded is always the file that was checked,
// never one a name found again after the check.
TEST(PluginLoadProblem, TheLibraryLoadedIsTheFileThatWasChecked)
{
    PluginFolder folder;
    const std::string shared = folder.Path("shared");
    folder.Add("marker", "shared/plugins/p.so");
    // A different fixture from the accepted one: its package is "Text Tools", the other's
    // "Markers", so the name read after a load tells which file was loaded.
    const std::string refused = folder.Add("iface1", "shared/other/p.so");
    ASSERT_EQ(::chmod(refused.c_str(), 0775), 0);
    // Establishes before the swapping starts that this file is refused for its own mode.
    ASSERT_EQ(PluginLoadProblem(shared + "/other", refused), "\"" + refused + "\" is writable by others than its owner");

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string plugins = shared + "/plugins", other = shared + "/other", held = shared + "/held";
        while (!stop) {
            // Each round moves plugins to held and other to plugins, then undoes both. Between the
            // renames "plugins" is missing for a moment; a load that falls there counts neither as
            // loaded nor as a refusal. A failed first rename starts the round again, so stop is
            // still looked at.
            if (::rename(plugins.c_str(), held.c_str()) != 0)
                continue;
            ::rename(other.c_str(), plugins.c_str());
            ::rename(plugins.c_str(), other.c_str());
            ::rename(held.c_str(), plugins.c_str());
        }
    });
    using TName = const char* (*)();
    int loaded = 0, refusals = 0;
    std::set<std::string> names;
    // Enough loads that a swap comes between a check and a load many times over.
    for (int i = 0; i < 1000000 && loaded < 3000; ++i) {
        // The object lives for one round only, so the next round checks and loads afresh.
        const TPluginLibrary lib(shared + "/plugins", shared + "/plugins/p.so");
        if (lib.Loaded()) {
            ++loaded;
            const TName name = lib.Symbol<TName>("Init_PackageName");
            // The set keeps a copy of the text, so it stays valid after the library that returned
            // it is gone.
            names.insert(name ? name() : "(none)");
        } else if (lib.Problem().find("is writable by others than its owner") != std::string::npos) {
            ++refusals;
        }
    }
    // The thread must be joined before the test returns: destroying a std::thread that is still
    // joinable ends the program.
    stop = true;
    swapper.join();
    // Without a refusal the renames never met a check, and the result below would prove nothing.
    EXPECT_GT(refusals, 0) << "the swap never came while the file was checked";
    EXPECT_EQ(loaded, 3000);
    EXPECT_EQ(names, std::set<std::string>{"Markers"}) << "a library that was not checked was loaded";
}

// A plug-in whose RUNPATH is $ORIGIN finds the helper library beside it, and only there.
TEST(PluginLoadProblem, AHelperBesideThePluginIsFoundThroughItsOrigin)
{
    struct Case {
        const char* what;
        const char* helper; // where the helper is put, "" for nowhere
        bool loads;
    };
    // $ORIGIN is the folder of the library that carries the RUNPATH, here "tools", so a helper one
    // folder higher is not searched for.
    const Case cases[] = {
        {"beside it", "tools/liborigin_helper.so", true},
        {"nowhere", "", false},
        {"in the folder above it", "liborigin_helper.so", false},
    };
    using TName = const char* (*)();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PluginFolder folder;
        const std::string plugin = folder.Add("origin", "tools/origin.so");
        if (*c.helper)
            folder.Add("liborigin_helper", c.helper);
        const TPluginLibrary lib(folder.Root(), plugin);
        // A missing helper breaks no rule, so Problem stays empty; the failure shows in LoadError,
        // which has to name the helper.
        EXPECT_EQ(lib.Problem(), "");
        ASSERT_EQ(lib.Loaded(), c.loads) << lib.LoadError();
        if (!c.loads) {
            EXPECT_NE(lib.LoadError().find("liborigin_helper.so"), std::string::npos) << lib.LoadError();
            continue;
        }
        const TName name = lib.Symbol<TName>("Init_PackageName");
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name(), "Helped from beside");
        // The loader's name for it leads to the file that was checked.
        Dl_info info{};
        ASSERT_NE(dladdr(reinterpret_cast<void*>(name), &info), 0);
        // Both names are resolved before comparing, because the loader may know the file by
        // another spelling than the one given.
        EXPECT_EQ(fs::canonical(info.dli_fname), fs::canonical(plugin)) << info.dli_fname;
    }
}

// The library's own name in its folder is swapped, again and again, with one that fails the check: what
// is loaded by that name after the check is kept only when it is the file that was checked.
TEST(PluginLoadProblem, ALibrarySwappedInItsFolderAfterTheCheckIsNotKept)
{
    PluginFolder folder;
    const std::string plugins = folder.Path("plugins");
    const std::string mine = folder.Add("marker", "plugins/p.so");
    const std::string other = folder.Add("iface1", "plugins/other.so");
    // Only the mode makes this file fail. Both files are in the same folder, so here a swap
    // changes the name p.so itself and not the way to it.
    ASSERT_EQ(::chmod(other.c_str(), 0775), 0);

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string held = plugins + "/held.so";
        while (!stop) {
            if (::rename(mine.c_str(), held.c_str()) != 0)
                continue;
            ::rename(other.c_str(), mine.c_str());
            ::rename(mine.c_str(), other.c_str());
            ::rename(held.c_str(), mine.c_str());
        }
    });
    using TName = const char* (*)();
    int loaded = 0, changed = 0;
    std::set<std::string> names;
    // Goes on until there are 2000 loads and at least one change was noticed, or 200000 tries were
    // made. That a change was noticed is not required below, since it depends on timing.
    for (int i = 0; i < 200000 && (loaded < 2000 || changed == 0); ++i) {
        const TPluginLibrary lib(plugins, mine);
        if (lib.Loaded()) {
            ++loaded;
            const TName name = lib.Symbol<TName>("Init_PackageName");
            names.insert(name ? name() : "(none)");
        } else if (lib.Problem().find("was changed while it was being loaded") != std::string::npos) {
            ++changed;
        }
    }
    stop = true;
    swapper.join();
    EXPECT_GT(loaded, 0);
    EXPECT_EQ(names, std::set<std::string>{"Markers"}) << "a library that was not checked was kept";
}

// A library that ends the program while the scan loads it costs one start: the mark the scan leaves names
// it, and the next scan skips it, says so and loads the rest.
TEST_F(SystemTest, ALibraryThatEndsTheScanIsSkippedByTheNextScanWhichSaysSo)
{
    // In the fast style the child is forked at the statement, so it works in this very folder and
    // the files it leaves can be read afterwards.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The names fix the order of the scan: a.so loads before the library that aborts, and c.so
    // would come after it.
    folder.Add("marker", "a.so");
    const std::string aborter = folder.Add("aborter", "b.so");
    folder.Add("marker", "c.so");
    folder.MakeFolders(folder.Path("conf"));
    const std::string mark = folder.Path("conf/plugins.scan");
    system.ScanMarkFile = mark;
    // The scan happens in the child only; the system object in this process has still listed
    // nothing.
    EXPECT_EXIT(system.ScanDirectory(), ::testing::KilledBySignal(SIGABRT), "");
    // The mark holds the path of the library being loaded, so after the abort it names the
    // culprit.
    EXPECT_EQ(bmtest::ReadFileBytes(mark), aborter + "\n");
    EXPECT_TRUE(Exists(folder.Path("a.so.loaded")));
    EXPECT_FALSE(Exists(folder.Path("c.so.loaded")));

    // A new object stands for the next start of the program; it knows of the failure only through
    // the mark file.
    TqvPluginSystem next;
    next.Directory = system.Directory;
    next.ScanMarkFile = mark;
    next.OnPluginWarning = [this](const std::string& text) { warnings.push_back(text); };
    next.ScanDirectory();
    // The skipped library is not listed at all, unlike one refused for its permissions.
    ASSERT_EQ(next.Plugins.Count(), 2);
    EXPECT_EQ(next.Plugins.GetItem(0).FileName, folder.Path("a.so"));
    EXPECT_EQ(next.Plugins.GetItem(1).FileName, folder.Path("c.so"));
    EXPECT_TRUE(Exists(folder.Path("c.so.loaded")));
    EXPECT_EQ(warnings, std::vector<std::string>{"The plugin \"" + aborter +
                                                 "\" was not loaded: the last search for plugins ended the program "
                                                 "while it was loaded."});
    EXPECT_FALSE(Exists(mark)) << "a scan that ends takes its mark away";

    // Skipped again by a rescan in the same run and by the next start, until the library changes.
    next.Rescan();
    EXPECT_EQ(next.Plugins.Count(), 2);
    TqvPluginSystem third;
    third.Directory = system.Directory;
    third.ScanMarkFile = mark;
    // The mark was taken away earlier, yet b.so is skipped once more, so the failure is remembered
    // beyond the mark.
    third.ScanDirectory();
    EXPECT_EQ(third.Plugins.Count(), 2);
    // One warning came from the first scan of "next" and one from its rescan. "third" has no
    // warning handler, so it adds none.
    EXPECT_EQ(warnings.size(), 2u);
    // Five seconds make the change of time plain even where a file system stores times coarsely.
    std::filesystem::last_write_time(aborter, std::filesystem::last_write_time(aborter) + std::chrono::seconds(5));
    TqvPluginSystem changed;
    changed.Directory = system.Directory;
    changed.ScanMarkFile = mark;
    EXPECT_EXIT(changed.ScanDirectory(), ::testing::KilledBySignal(SIGABRT), "")
        << "a library whose file changed is tried again";
}

TEST_F(SystemTest, SortGoesByPackageThenNameIgnoringCaseAndKeepsTies)
{
    // The file name records the row's first position. Both "alpha" rows come first, "Abc" (2)
    // before "zed" (1); the three "beta" rows are equal without regard to case and keep their
    // order 0, 3, 4. That gives "21034".
    const char* rows[][2] = {{"beta", "one"}, {"Alpha", "zed"}, {"alpha", "Abc"}, {"beta", "One"}, {"Beta", "one"}};
    for (int i = 0; i < 5; ++i) {
        TPluginCollectionItem& item = system.Plugins.Add();
        item.PackageName = rows[i][0];
        item.PluginName = rows[i][1];
        item.FileName = std::to_string(i);
    }
    system.SortPlugins();
    std::string order;
    for (int i = 0; i < system.Plugins.Count(); ++i)
        order += system.Plugins.GetItem(i).FileName;
    EXPECT_EQ(order, "21034");
}

TEST_F(SystemTest, CacheKeepsTheListAndARestartFromItLoadsNoLibrary)
{
    folder.Add("marker", "marker.so");
    // The "&" gives the cache something to escape, both in the file name and in the plug-in name
    // derived from it.
    folder.Add("oldiface", "sub/old&new.so");
    system.ScanDirectory();
    system.SortPlugins();
    // Read here and again after the restart; the two readings have to agree.
    ASSERT_EQ(bmtest::ReadFileBytes(folder.Path("marker.so.loaded")), "loaded\n");
    const std::string cache = folder.Path("conf/plugins.xml");
    folder.MakeFolders(folder.Path("conf"));
    ASSERT_TRUE(system.SaveToFile(cache));
    const std::string root = folder.Root();
    // Compared byte for byte: line ends are "\r\n", there is none before the closing tag of the
    // list, and "&" is written as "&#x26;".
    const std::string golden =
        "<?xml version = \"1.0\"?><Plugin-list><Plugin><FileName>" + root +
        "/marker.so</FileName>\r\n<InterfaceVersion>1</InterfaceVersion>\r\n<NeedOpenFile>False</NeedOpenFile>\r\n"
        "<PackageName>Markers</PackageName>\r\n<PluginName>Marker</PluginName>\r\n</Plugin>\r\n<Plugin><FileName>" +
        root +
        "/sub/old&#x26;new.so</FileName>\r\n<InterfaceVersion>-1</InterfaceVersion>\r\n"
        "<NeedOpenFile>False</NeedOpenFile>\r\n<PackageName>Misc</PackageName>\r\n"
        "<PluginName>old&#x26;new</PluginName>\r\n</Plugin>\r\n</Plugin-list>";
    EXPECT_EQ(bmtest::ReadFileBytes(cache), golden);

    // Removed after the cache was written, so the cache still names it. LoadFromFile takes the
    // list as it stands, two items, and VerifyPlugins drops the one whose file is gone.
    fs::remove(folder.Path("sub/old&new.so"));
    TqvPluginSystem restarted;
    restarted.Directory = system.Directory;
    std::vector<std::string> titles;
    restarted.OnFoundPlugin = [&](const std::string& title) { titles.push_back(title); };
    restarted.LoadFromFile(cache);
    ASSERT_EQ(restarted.Plugins.Count(), 2);
    restarted.VerifyPlugins();
    ASSERT_EQ(restarted.Plugins.Count(), 1);
    EXPECT_EQ(restarted.Plugins.GetItem(0).FileName, root + "/marker.so");
    EXPECT_EQ(restarted.Plugins.GetItem(0).InterfaceVersion, 1);
    // One title for two cached items: the missing file is not announced.
    EXPECT_EQ(titles, std::vector<std::string>({"Marker"}));
    EXPECT_EQ(bmtest::ReadFileBytes(folder.Path("marker.so.loaded")), "loaded\n");
}

TEST_F(SystemTest, RunsEachInterfaceVersionAndReportsItsErrors)
{
    folder.Add("iface1", "iface1.so");
    folder.Add("oldiface", "oldiface.so");
    folder.Add("info3", "info3.so");
    folder.Add("thrower", "thrower.so");
    folder.Add("noexports", "noexports.so");
    system.ScanDirectory();
    system.WindowHandle = [] { return uintptr_t(4711); };
    TPluginExecuteParams document;
    document.OpenFile = "/docs/a.html";
    document.OpenedFile = true;
    document.Params = "abc\ndef";
    // Counted from 0, this selects "c\nd" in "abc\ndef". The first interface turns it to upper
    // case, giving "abC\nDef"; the old one returns "<c\nd>".
    document.SelStart = 2;
    document.SelLength = 3;
    struct Case {
        const char* file;
        int32_t version; // 0: as probed
        bool withDocument;
        const char* expected;
    };
    // iface1 needs an open file, so without a document it ends in error -2. A version whose
    // function the library lacks, or an unknown one such as 7, still gives an "after" event, with
    // code 0 and the text unchanged.
    const Case cases[] = {
        {"iface1.so", 0, true, "after 2 1 abC\nDef"},
        {"iface1.so", 0, false, "error -2"},
        {"oldiface.so", 0, true, "after 1 -1 <c\nd>"},
        {"oldiface.so", 0, false, "after 1 -1 <>"},
        {"info3.so", 0, true, "after 2 3 abc\ndef"},
        {"info3.so", 0, false, "after 2 3 "},
        {"thrower.so", 1, true, "error -1"},
        {"thrower.so", -1, true, "after 0 -1 abc\ndef"},
        {"thrower.so", 3, true, "error -1"},
        {"noexports.so", 0, true, "after 0 0 abc\ndef"},
        {"noexports.so", 1, true, "after 0 1 abc\ndef"},
        {"iface1.so", 7, true, "after 0 7 abc\ndef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.version) + (c.withDocument ? " document" : ""));
        TPluginCollectionItem* item = Find(c.file);
        ASSERT_TRUE(item);
        const int32_t probed = item->InterfaceVersion;
        // Forces a call through another interface than the one found by the scan. The item is
        // shared by the cases, so the probed version is put back after the run.
        if (c.version != 0)
            item->InterfaceVersion = c.version;
        Record(c.withDocument ? document : TPluginExecuteParams{});
        log.clear();
        fs::remove(folder.Path(std::string(c.file) + ".args"));
        item->Execute();
        item->InterfaceVersion = probed;
        // The comparison also shows that a run gives one event, either "after" or "error", and not
        // both.
        EXPECT_EQ(log, std::vector<std::string>({c.expected}));
    }
    // What the first interface is given, as it is given.
    Record(document);
    Find("iface1.so")->Execute();
    EXPECT_EQ(bmtest::ReadFileBytes(folder.Path("iface1.so.args")),
              "window=4711\nopenFile=/docs/a.html\nopened=1\nselStart=2\nselLength=3\nparams=abc\ndef");
    Record({});
    // With the need for an open file taken away, the same library runs without a document and
    // receives empty values.
    Find("iface1.so")->NeedOpenFile = false;
    Find("iface1.so")->Execute();
    EXPECT_EQ(bmtest::ReadFileBytes(folder.Path("iface1.so.args")),
              "window=4711\nopenFile=\nopened=0\nselStart=0\nselLength=0\nparams=");
    EXPECT_EQ(log.back(), "after 0 1 ");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(SystemTest, ALibraryThatBecameUnsafeIsNotRunAndTheUserIsTold)
{
    folder.Add("iface1", "iface1.so");
    system.ScanDirectory();
    // The mode changes after the scan accepted the file, so a refusal now shows that the rule is
    // applied again at the run.
    chmod(folder.Path("iface1.so").c_str(), 0757);
    TPluginExecuteParams document;
    document.OpenedFile = true;
    document.Params = "text";
    document.SelLength = 4;
    Record(document);
    Find("iface1.so")->Execute();
    // The "after" event still comes, with the text unchanged; the missing ".args" file below shows
    // that the library was not called.
    EXPECT_EQ(log, std::vector<std::string>({"after 0 1 text"}));
    EXPECT_FALSE(Exists(folder.Path("iface1.so.args")));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "The plugin \"" + folder.Path("iface1.so") + "\" was not loaded: \"" +
                               folder.Path("iface1.so") + "\" is writable by others than its owner.");
}

TEST_F(SystemTest, RunNeedsBothHandlers)
{
    folder.Add("iface1", "iface1.so");
    system.ScanDirectory();
    // The parameters would do for a run of iface1. Only the handler for the result is missing, and
    // that alone keeps the library from being called.
    system.OnPluginBeforeExecute = [](TPluginExecuteParams& p) { p.OpenedFile = true; p.SelLength = 1; p.Params = "x"; };
    Find("iface1.so")->Execute();
    EXPECT_FALSE(Exists(folder.Path("iface1.so.args")));
}

TEST_F(SystemTest, InformationComesFromPluginInfoOrTheHintsWithTheIconBeside)
{
    folder.Add("iface1", "iface1.so");
    folder.Add("info3", "info3.so");
    folder.Add("noexports", "noexports.so");
    folder.Add("thrower", "thrower.so");
    // The icon shares the library's stem, "info3", and only this library gets one.
    bmtest::WriteFileBytes(folder.Path("info3.ico"), "icon");
    system.ScanDirectory();
    std::vector<TPluginInfoTexts> shown;
    system.OnShowInfo = [&](const TPluginInfoTexts& texts) { shown.push_back(texts); };
    system.OnPluginError = [&](int32_t code) { log.push_back("error " + std::to_string(code)); };
    Find("info3.so")->ShowInfo();
    Find("iface1.so")->ShowInfo();
    Find("noexports.so")->ShowInfo();
    Find("thrower.so")->ShowInfo();
    // Four requests show two sets of texts. The other two libraries show nothing, and between them
    // they report the single error checked at the end.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Plugin, "Info Three");
    EXPECT_EQ(shown[0].Package, "Alpha Pack");
    EXPECT_EQ(shown[0].Version, "3.1");
    EXPECT_EQ(shown[0].Description, "Tells about itself.");
    EXPECT_EQ(shown[0].Register, "Public domain");
    EXPECT_EQ(shown[0].CopyRight, "\xC2\xA9" "2024 Nobody");
    EXPECT_EQ(shown[0].Status, "Unterstützt (V3)");
    EXPECT_EQ(shown[0].IconFile, folder.Path("info3.ico"));
    EXPECT_EQ(shown[1].Plugin, "Upper Case");
    EXPECT_EQ(shown[1].Package, "Text Tools");
    EXPECT_EQ(shown[1].Version, "1.0");
    EXPECT_EQ(shown[1].CopyRight, "\xC2\xA9" "2024 The Fixture Makers");
    EXPECT_EQ(shown[1].Status, "Unterstützt (V1)");
    EXPECT_EQ(shown[1].IconFile, "");
    EXPECT_EQ(log, std::vector<std::string>({"error -4"}));
}

TEST(PluginSupportText, FollowsTheVersionAndWhereTheTextsCameFrom)
{
    struct Case {
        int32_t version;
        bool withInfo;
        const char* text;
    };
    // The same version can go either way: 3 is supported only when the texts came from the
    // library's information, 1 only when they did not.
    const Case cases[] = {
        {3, true, "Unterstützt (V3)"},   {1, true, "Nicht unterstützt"},  {1, false, "Unterstützt (V1)"},
        {2, false, "Unterstützt (V2)"},  {-2, false, "Unterstützt (V-2)"}, {-1, false, "Unterstützt (alte Schnittstelle)"},
        {3, false, "Nicht unterstützt"}, {0, false, "Nicht unterstützt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PluginSupportText(c.version, c.withInfo), c.text) << c.version << " " << c.withInfo;
}

TEST_F(SystemTest, IconIsTheIcoBesideTheFile)
{
    struct Images : TPluginImageList {
        std::vector<std::string> files;
        void Clear() override { files.clear(); }
        int AddIconFile(const std::string& fileName) override
        {
            files.push_back(fileName);
            // The position in the list is the icon's index, so the first icon gets 0; -1 means no
            // icon.
            return int(files.size()) - 1;
        }
    } images;
    // There is no image list yet, and no icon file either.
    EXPECT_EQ(system.AddPluginIcon(folder.Path("a.so")), -1);
    system.ImageList = &images;
    bmtest::WriteFileBytes(folder.Path("a.ico"), "icon");
    EXPECT_EQ(system.AddPluginIcon(folder.Path("b.so")), -1);
    EXPECT_EQ(system.AddPluginIcon(folder.Path("a.so")), 0);
    EXPECT_EQ(images.files, std::vector<std::string>({folder.Path("a.ico")}));
    // Building the menus empties the image list, and with no plug-in listed nothing is added
    // again.
    system.BuildMenus();
    EXPECT_TRUE(images.files.empty());
}

// The scripted plug-in's run: the script written beside it, its replies read back.
struct CallBackTest : SystemTest {
    TPluginCollectionItem* scripted = nullptr;
    std::vector<std::string> commands;
    void SetUp() override
    {
        // The base set-up comes first because it gives the system its folder, which the scan below
        // needs.
        SystemTest::SetUp();
        folder.Add("scripted", "scripted.so");
        system.ScanDirectory();
        scripted = Find("scripted.so");
        Record({});
        system.OnCallBack = [this](int32_t command, const std::string& params, uint8_t& code, std::string& text) {
            commands.push_back(std::to_string(command) + ":" + params);
            // Command 5 answers with the length of its text, so the reply shows what arrived. Any
            // command but 5 and 9 leaves code and text as they came in, which makes the system's
            // own defaults visible.
            if (command == 5) {
                code = 0;
                text = std::to_string(params.size());
            } else if (command == 9) {
                throw std::runtime_error("handler failed");
            }
        };
    }
    std::vector<std::string> Run(const std::string& script)
    {
        // The script must be in place before Execute, because the library reads it during the run.
        bmtest::WriteFileBytes(folder.Path("scripted.so.in"), script);
        scripted->Execute();
        std::vector<std::string> replies;
        std::string out = bmtest::ReadFileBytes(folder.Path("scripted.so.out"));
        size_t start = 0;
        // One reply per line; an empty line is kept as an empty reply, and text after the last
        // newline is ignored. Unescape runs after the split, so an escaped newline cannot break a
        // reply in two.
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            replies.push_back(plugtest::Unescape(out.substr(start, end - start)));
        return replies;
    }
};

TEST_F(CallBackTest, RepliesCarryTheCodeInHexAndRefuseAnyoneButTheRunningPlugin)
{
    const std::vector<std::string> replies = Run("call 5 two\\nlines\n"
                                                 "call 99 x\n"
                                                 "call 9 boom\n"
                                                 "nullparams 5\n"
                                                 "nullsystem 5\n"
                                                 "wrongsystem 5\n"
                                                 "thread 5\n"
                                                 "call 5 \n"
                                                 "token\n"
                                                 "return 7\n");
    // Ten script lines give nine replies, since "return" only sets the run's code.
    ASSERT_EQ(replies.size(), 9u);
    // "two\nlines" is nine characters once the escape is undone: code "00" followed by the text
    // "9".
    EXPECT_EQ(replies[0], "009");
    EXPECT_EQ(replies[1], "680");
    // The handler threw; the plug-in gets code 03 with the text "0" and its script goes on.
    EXPECT_EQ(replies[2], "030");
    EXPECT_EQ(replies[3], "000");
    // The next three calls come with no system, a wrong one, or from another thread. They are
    // refused with 66 and never reach the handler, as the list of commands below shows.
    EXPECT_EQ(replies[4], "66");
    EXPECT_EQ(replies[5], "66");
    EXPECT_EQ(replies[6], "66");
    EXPECT_EQ(replies[7], "000");
    EXPECT_EQ(commands, std::vector<std::string>({"5:two\nlines", "99:x", "9:boom", "5:", "5:"}));
    EXPECT_EQ(log, std::vector<std::string>({"after 7 3 "}));
    // The token is dead once Start_Plugin returned.
    void* token = reinterpret_cast<void*>(uintptr_t(std::stoull(replies[8])));
    EXPECT_STREQ(TqvPluginSystem::CallBack(token, 5, ""), "66");
    EXPECT_STREQ(TqvPluginSystem::CallBack(nullptr, 5, ""), "66");
    EXPECT_FALSE(system.Running());
}

TEST_F(CallBackTest, WithoutAHandlerTheSystemAnswers67)
{
    system.OnCallBack = nullptr;
    // The refusal is the same through a running plug-in and by a direct call outside a run.
    EXPECT_EQ(Run("call 5 x\n"), std::vector<std::string>({"67"}));
    EXPECT_EQ(system.DoCallBack(5, ""), "67");
}

TEST(PluginReply, IsTwoUpperCaseHexDigitsAndTheText)
{
    EXPECT_EQ(PluginReply(0, "1"), "001");
    // The code takes two digits and the text follows without a separator: 0x68 and "0" give "680".
    EXPECT_EQ(PluginReply(0x68, "0"), "680");
    EXPECT_EQ(PluginReply(0xAB, ""), "AB");
}

using ThreadDeathTest = SystemTest;

// A library whose call left a thread running stays loaded and is reused; the program still ends cleanly.
TEST_F(ThreadDeathTest, ALibraryWithAThreadStaysLoadedUntilExit)
{
    // The threadsafe style starts the test program anew for the child instead of only forking,
    // which suits a test that starts threads. The child builds its own fixture and folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string file = folder.Add("thread_start", "thread.so");
    EXPECT_EXIT(
        {
            system.ScanDirectory();
            Record({});
            TPluginCollectionItem& item = system.Plugins.GetItem(0);
            bool ok = item.InterfaceVersion == 3;
            long long ticks = -1;
            for (int run = 0; run < 3 && ok; ++run) {
                item.Execute();
                // RTLD_NOLOAD gives a handle only if the library is already loaded, so a non-null
                // one shows that it outlived the run. It adds a reference, which the dlclose at
                // the end of the round gives back.
                void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
                ok = handle && TPluginLibrary::IsKept(file);
                if (!ok)
                    break;
                auto starts = reinterpret_cast<int (*)()>(dlsym(handle, "FixtureThreadStarts"));
                auto count = reinterpret_cast<long long (*)()>(dlsym(handle, "FixtureThreadTicks"));
                // The count must still be 1 in the second and third run: the same loaded library
                // is reused and its thread is not started again.
                ok = starts && count && starts() == 1;
                const long long before = ok ? count() : 0;
                // Waits up to about two seconds for the count to pass both its value now and the
                // last round's, starting from -1. A thread that had stopped would leave the count
                // where it was and fail the round.
                for (int wait = 0; ok && wait < 2000 && count() <= std::max(before, ticks); ++wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ok = ok && count() > ticks;
                ticks = ok ? count() : ticks;
                dlclose(handle);
            }
            std::exit(ok && log.size() == 3 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace plugsys
