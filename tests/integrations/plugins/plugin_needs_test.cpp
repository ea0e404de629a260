// The libraries a plug-in's load brings in from its folder are held to the plug-in's own rule before any
// of their code runs.
#include "integrations/plugins/plugin_library.h"
#include "tests/plugins/plugin_folder.h"
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plugin_needs_test {

using plugtest::PluginFolder;
namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 64123; // an unprivileged user of the tests that run as root

bool IsRoot() { return ::geteuid() == 0; }

// True once the library's constructor ran.
bool Ran(const std::string& library) { return fs::exists(library + ".loaded"); }

using TName = const char* (*)();

struct TSpoil {
    const char* what;
    bool needsRoot;
    // Spoils the library at path in folder; gives what the refusal says after the library's name, "" for none.
    std::function<std::string(const PluginFolder& folder, const std::string& path)> spoil;
};

std::string Refusal(const std::string& path, const std::string& why) { return "\"" + path + "\"" + why; }

const TSpoil kSpoils[] = {
    {"sound", false, [](const PluginFolder&, const std::string&) { return std::string(); }},
    {"a link beside it, as a library's versioned names are", false,
     [](const PluginFolder&, const std::string& path) {
         fs::rename(path, path + ".1");
         fs::create_symlink(fs::path(path + ".1").filename(), path);
         return std::string();
     }},
    {"writable by others", false,
     [](const PluginFolder&, const std::string& path) {
         ::chmod(path.c_str(), 0777);
         return Refusal(path, " is writable by others than its owner");
     }},
    {"another user's", true,
     [](const PluginFolder&, const std::string& path) {
         EXPECT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
         return Refusal(path, " belongs to another user");
     }},
    // The other user's copy, made by that user in a folder of theirs, as in a shared /tmp.
    {"a link out to another user's file", true,
     [](const PluginFolder& folder, const std::string& path) {
         const std::string theirs = folder.Path("theirs");
         fs::create_directory(theirs);
         EXPECT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
         EXPECT_EQ(::chmod(folder.Root().c_str(), 0755), 0);
         const std::string copy = theirs + "/" + fs::path(path).filename().string();
         std::string said;
         EXPECT_EQ(bmtest::RunProgram("setpriv", {"--reuid=64123", "--regid=64123", "--clear-groups", "cp",
                                                    std::string(BM_PLUGIN_FIXTURES) + "/liborigin_helper.so", copy},
                                      said, {}, {}, true),
                   0)
             << said;
         fs::remove(path);
         fs::create_symlink(copy, path);
         return Refusal(path, " is a link out of its folder");
     }},
};

// The helper beside the plug-in, found through its RUNPATH $ORIGIN.
TEST(PluginNeeds, AHelperBesideThePluginIsHeldToThePluginsRule)
{
    for (const TSpoil& c : kSpoils) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !IsRoot())
            continue;
        PluginFolder folder;
        const std::string plugin = folder.Add("origin", "tools/origin.so");
        const std::string helper = folder.Add("liborigin_helper", "tools/liborigin_helper.so");
        const std::string why = c.spoil(folder, helper);
        const std::string problem = why.empty() ? "" : "it needs \"liborigin_helper.so\": " + why;
        EXPECT_EQ(PluginLoadProblem(folder.Root(), plugin), problem);
        const TPluginLibrary lib(folder.Root(), plugin);
        EXPECT_EQ(lib.Problem(), problem);
        ASSERT_EQ(lib.Loaded(), problem.empty()) << lib.LoadError();
        EXPECT_EQ(Ran(fs::canonical(helper).string()), problem.empty()) << "the helper's code ran";
        if (lib.Loaded()) {
            const TName name = lib.Symbol<TName>("Init_PackageName");
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name(), "Helped from beside");
        }
    }
}

// The plug-in's DT_RPATH finds its helper in "lib/" and, passed on, the helper's own helper: each is held
// to the rule, and so is the folder they lie in.
TEST(PluginNeeds, TheHelpersOfAHelperAreHeldToTheRuleToo)
{
    struct TCase {
        const char* what;
        const char* spoiled; // the part of the folder made writable by all, "" for none
        const char* why;     // the refusal after "it needs the first: "
    };
    const TCase cases[] = {
        {"sound", "", ""},
        {"the second helper writable by others", "lib/libchain_second.so", "it needs \"libchain_second.so\": "},
        {"their folder writable by others", "lib", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        PluginFolder folder;
        const std::string plugin = folder.Add("chain", "chain.so");
        const std::string first = folder.Add("libchain_first", "lib/libchain_first.so");
        const std::string second = folder.Add("libchain_second", "lib/libchain_second.so");
        std::string problem;
        if (*c.spoiled) {
            ASSERT_EQ(::chmod(folder.Path(c.spoiled).c_str(), 0777), 0);
            problem = "it needs \"libchain_first.so\": " + std::string(c.why) +
                      Refusal(folder.Path(c.spoiled), " is writable by others than its owner");
        }
        const TPluginLibrary lib(folder.Root(), plugin);
        EXPECT_EQ(lib.Problem(), problem);
        ASSERT_EQ(lib.Loaded(), problem.empty()) << lib.LoadError();
        EXPECT_EQ(Ran(first), problem.empty());
        EXPECT_EQ(Ran(second), problem.empty());
        if (lib.Loaded()) {
            const TName name = lib.Symbol<TName>("Init_PackageName");
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name(), "Helped down the chain");
        }
    }
}

} // namespace plugin_needs_test
