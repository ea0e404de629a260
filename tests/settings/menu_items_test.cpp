/*
 * Checks TShellMenuItem, which starts something for a menu entry, and SplitCommandArguments, which
 * cuts an argument text into single arguments. Run fills the url and the file into arguments that
 * are already split and starts the item's program; ShellOpen starts an executable file itself and
 * hands documents and web addresses to xdg-open. Three tests put a recorder in place of the global
 * launcher and look at program, arguments and folder. Two others start real processes and wait for
 * a file that the child writes.
 */
#include "settings/menu_items.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Launch {
    std::string program;
    std::vector<std::string> args;
    std::string dir;
};

// Records what would be started instead of starting it.
struct RecordingLauncher {
    std::vector<Launch> launches;
    RecordingLauncher()
    {
        // The launcher is global and this function captures this, so the recorder must not be
        // copied or moved, and the destructor has to take the function out before launches is
        // gone. Returning true makes the caller see a successful start.
        SetProgramLauncher([this](const std::string& p, const std::vector<std::string>& a, const std::string& d) {
            launches.push_back({p, a, d});
            return true;
        });
    }
    ~RecordingLauncher() { SetProgramLauncher({}); }
};

using Args = std::vector<std::string>;

} // namespace

TEST(MenuItems, SplitCommandArguments)
{
    // Blanks and tabs part the arguments outside double quotes. Quotes may open in the middle of a
    // word, so x"y z"w is the one argument "xy zw". Inside quotes a doubled quote stands for one
    // quote character, and a quote that is never closed runs to the end of the text.
    struct { const char* text; Args args; } cases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"-new \"{url}\"", {"-new", "{url}"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"\"", {""}},
        {"\"open", {"open"}},
    };
    for (auto& c : cases)
        EXPECT_EQ(SplitCommandArguments(c.text), c.args) << c.text;
}

TEST(MenuItems, RunSubstitutesIntoArgumentsNeverIntoACommandLine)
{
    RecordingLauncher rec;
    TShellMenuItem item{"/usr/bin/browser", "--profile \"my dir\" \"{url}\" {file} x{file}y"};
    const std::string url = "http://h/a b.php?q=\"x\"; rm -rf ~";
    const std::string file = "/home/ann/it's \"{url}\".html";
    ASSERT_TRUE(item.Run(url, file));
    ASSERT_EQ(rec.launches.size(), 1u);
    EXPECT_EQ(rec.launches[0].program, "/usr/bin/browser");
    // The text is split first and filled in afterwards, so the blanks, quotes and semicolon of the
    // url cannot make new arguments. Quotes in the url become %22, while the file goes in
    // unchanged. The "{url}" inside the file name stays, since text that was filled in is not
    // searched again.
    EXPECT_EQ(rec.launches[0].args, (Args{"--profile", "my dir", "http://h/a b.php?q=%22x%22; rm -rf ~", file,
                                          "x" + file + "y"}));
    TShellMenuItem unnamed{"/usr/bin/tool", "{url}"};
    // An empty url still leaves an empty argument in its place, so arguments after it would not
    // move up.
    EXPECT_EQ(unnamed.RunArguments("", ""), (Args{""}));
    // An item without a program has nothing to start and reports failure.
    EXPECT_FALSE(TShellMenuItem{}.Run("u", "f"));
}

TEST(MenuItems, ShellOpen)
{
    RecordingLauncher rec;
    bmtest::TempDir dir;
    const std::string doc = dir.file("page.html");
    const std::string tool = dir.file("tool.sh");
    bmtest::WriteFileBytes(doc, "x");
    bmtest::WriteFileBytes(tool, "#!/bin/sh\n");
    // The execute bit makes the difference: the tool is started itself with its arguments split,
    // the document goes to the opener.
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);

    EXPECT_TRUE((TShellMenuItem{"https://example.org/", ""}.ShellOpen("", true)));
    EXPECT_TRUE((TShellMenuItem{doc, ""}.ShellOpen("", false)));
    EXPECT_TRUE((TShellMenuItem{tool, ""}.ShellOpen("-a \"b c\"", false)));
    // A missing file fails with either value of the flag, and a javascript: address is not handed
    // on. The count of three launches below shows that nothing was started for these calls.
    EXPECT_FALSE((TShellMenuItem{dir.file("gone.html"), ""}.ShellOpen("", false)));
    EXPECT_FALSE((TShellMenuItem{dir.file("gone.html"), ""}.ShellOpen("", true)));
    EXPECT_FALSE((TShellMenuItem{"javascript:alert(1)", ""}.ShellOpen("", true)));
    ASSERT_EQ(rec.launches.size(), 3u);
    EXPECT_EQ(rec.launches[0].program, "xdg-open");
    EXPECT_EQ(rec.launches[0].args, (Args{"https://example.org/"}));
    EXPECT_EQ(rec.launches[1].args, (Args{doc}));
    // The program starts in the folder of the document, not in that of the test.
    EXPECT_EQ(rec.launches[1].dir, dir.path().string());
    EXPECT_EQ(rec.launches[2].program, tool);
    EXPECT_EQ(rec.launches[2].args, (Args{"-a", "b c"}));
    EXPECT_EQ(rec.launches[2].dir, dir.path().string());
}

// The desktop's opener takes a name that begins with "-" for an option; the file goes to it by its full
// path, whichever way it was named.
TEST(MenuItems, ShellOpenHandsTheOpenerAPathThatIsNoOption)
{
    RecordingLauncher rec;
    bmtest::TempDir dir;
    const std::string doc = dir.file("-rf.html");
    bmtest::WriteFileBytes(doc, "x");
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path());
    for (bool plain : {false, true})
        EXPECT_TRUE((TShellMenuItem{"-rf.html", ""}.ShellOpen("", plain)));
    // The current folder belongs to the whole process. It is put back before the ASSERT, which
    // would otherwise leave the test early and the later tests in the temporary folder.
    std::filesystem::current_path(here);
    ASSERT_EQ(rec.launches.size(), 2u);
    for (const Launch& l : rec.launches) {
        EXPECT_EQ(l.program, "xdg-open");
        EXPECT_EQ(l.args, (Args{doc}));
    }
}

namespace {

// Environment variables set for one test and put back after it.
class TEnvironment {
public:
    void Set(const char* name, const std::string& value)
    {
        Keep(name);
        ::setenv(name, value.c_str(), 1);
    }
    void Unset(const char* name)
    {
        Keep(name);
        ::unsetenv(name);
    }
    ~TEnvironment()
    {
        for (const auto& [name, value] : kept_)
            value ? (void)::setenv(name.c_str(), value->c_str(), 1) : (void)::unsetenv(name.c_str());
    }

private:
    // Has to run before the change. Only the first value of a name is kept: on a second Set of the
    // same name the present value is the test's own, and saving it would lose the real one.
    void Keep(const char* name)
    {
        if (kept_.count(name))
            return;
        const char* value = std::getenv(name);
        kept_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    // An entry without a value means that the variable was not set, so the destructor removes it
    // instead of setting it to an empty text.
    std::map<std::string, std::optional<std::string>> kept_;
};

} // namespace

// The real xdg-open, in a desktop of the test's own whose only text handler writes down what it got.
TEST(MenuItems, ShellOpenOpensAFileWhoseNameBeginsWithADash)
{
    bmtest::TempDir dir;
    const std::string out = dir.file("opened.txt");
    const std::string handler = dir.file("handler.sh");
    // The script writes to a .tmp name and then renames it, so the waiting loop cannot find a
    // half-written file. The bar after each argument makes their number and borders visible.
    bmtest::WriteFileBytes(handler, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + out + ".tmp\" && mv \"" + out + ".tmp\" \"" + out + "\"\n");
    ASSERT_EQ(::chmod(handler.c_str(), 0755), 0);
    std::filesystem::create_directories(dir.path() / "data/applications");
    std::filesystem::create_directories(dir.path() / "config");
    // The handler is found in two steps: mimeapps.list names this entry as the default for
    // text/plain, and its Exec line starts the script with the file in place of %f.
    bmtest::WriteFileBytes(dir.file("data/applications/bmtest-handler.desktop"),
                           "[Desktop Entry]\nType=Application\nName=Handler\nExec=" + handler +
                               " %f\nMimeType=text/plain;\n");
    bmtest::WriteFileBytes(dir.file("config/mimeapps.list"), "[Default Applications]\ntext/plain=bmtest-handler.desktop\n");
    const std::string doc = dir.file("-n notes.txt");
    bmtest::WriteFileBytes(doc, "plain words\n");
    // The changes reach xdg-open because a child process inherits the environment of this one.
    TEnvironment env;
    // No desktop session: xdg-open's own way, which needs a display name but never connects to it.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "WAYLAND_DISPLAY", "BROWSER", "DBUS_SESSION_BUS_ADDRESS"})
        env.Unset(name);
    env.Set("DISPLAY", ":97");
    env.Set("XDG_CONFIG_HOME", dir.file("config"));
    env.Set("XDG_DATA_HOME", dir.file("data"));
    // The system's folder stays in the list because the shared MIME database, which tells the type
    // of a file, is usually installed there.
    env.Set("XDG_DATA_DIRS", dir.file("data") + ":/usr/share");
    ASSERT_TRUE((TShellMenuItem{doc, ""}.ShellOpen("", false)));
    // ShellOpen does not wait for the program, so the test polls for the file: 1000 times 10 ms,
    // about ten seconds at most.
    for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i)
        ::usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(out)) << "the handler was never started";
    EXPECT_EQ(bmtest::ReadFileBytes(out), doc + "|");
}

TEST(MenuItems, RunStartsARealProgram)
{
    bmtest::TempDir dir;
    const std::string out = dir.file("out.txt");
    const std::string script = dir.file("write.sh");
    // The output path is the script's first argument, which is why the item below puts {file}
    // first.
    bmtest::WriteFileBytes(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n");
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    TShellMenuItem item{script, "{file} \"{url}\""};
    // A shell would run the part in $( ) and create the file x. Passed as an argument it stays
    // text, and the missing x at the end proves it.
    const std::string url = "a b;$(touch " + dir.file("x") + ")";
    ASSERT_TRUE(item.Run(url, out));
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        ::usleep(10000);
    EXPECT_EQ(bmtest::ReadFileBytes(out), out + "|" + url + "|");
    EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
}
