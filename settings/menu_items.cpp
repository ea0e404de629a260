/*
 * Turns a menu item's program and parameter text into an argument list and starts the program
 * detached, with no shell in between. Run and ShellOpen decide what to start,
 * SplitCommandArguments cuts the text, and Launch passes the result to the installed launcher or,
 * without one, to QProcess. The installed launcher is shared by the whole process and has no lock
 * around it.
 */
#include "menu_items.h"
#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The result only tells whether the process started; how it ends is not seen here. The strings are
// taken as text in the locale's encoding.
bool StartDetached(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir)
{
    QStringList list;
    for (const std::string& a : args)
        list << QString::fromLocal8Bit(a.data(), qsizetype(a.size()));
    return QProcess::startDetached(QString::fromLocal8Bit(program.data(), qsizetype(program.size())), list,
                                   QString::fromLocal8Bit(workingDir.data(), qsizetype(workingDir.size())));
}

TProgramLauncher& Launcher()
{
    static TProgramLauncher launcher;
    return launcher;
}

bool Launch(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir)
{
    const TProgramLauncher& l = Launcher();
    // An empty std::function tests false, and calling it would throw, so the real start takes its
    // place.
    return l ? l(program, args, workingDir) : StartDetached(program, args, workingDir);
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st;
    // The test for a regular file is needed because X_OK also succeeds for a folder that may be
    // entered.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsWebOrFileAddress(std::string_view s)
{
    for (std::string_view scheme : {"http://", "https://", "file://"})
        if (s.size() >= scheme.size()) {
            // Every character of the schemes has the 0x20 bit set, so this ignores the letters' case.
            bool same = true;
            for (size_t i = 0; i < scheme.size() && same; ++i)
                same = char(s[i] | 0x20) == scheme[i];
            if (same)
                return true;
        }
    return false;
}

// A local file named absolutely: a bare name that begins with "-" would be read as an option, and a
// program's bare name would be looked up on PATH.
std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.string();
}

} // namespace

TProgramLauncher SetProgramLauncher(TProgramLauncher launcher)
{
    TProgramLauncher old = std::move(Launcher());
    // The move above leaves the stored function in an unspecified state, so it must be assigned
    // even when the new launcher is empty.
    Launcher() = std::move(launcher);
    return old;
}

// Example: -a "b c" "d""e" gives the three arguments -a, b c and d"e. Quotes may stand inside a
// word, a pair of quotes on its own gives an empty argument, and an unclosed quote runs to the end
// of the text.
std::vector<std::string> SplitCommandArguments(std::string_view text)
{
    std::vector<std::string> args;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        // Without this, blanks at the end of the text would add an empty argument.
        if (i == text.size())
            break;
        std::string arg;
        bool quoted = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') {
                if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                    arg += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (!quoted && (c == ' ' || c == '\t')) {
                break;
            } else {
                arg += c;
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::vector<std::string> TShellMenuItem::RunArguments(const std::string& url, const std::string& file) const
{
    std::string safeUrl;
    for (char c : url)
        safeUrl += c == '"' ? std::string("%22") : std::string(1, c);
    // Splitting comes before substitution, so a file name with blanks stays within one argument:
    // -f {file} with "/a b.htm" gives two arguments, not three.
    std::vector<std::string> args = SplitCommandArguments(Params);
    for (std::string& arg : args) {
        std::string out;
        for (size_t i = 0; i < arg.size();) {
            // Near the end compare sees only the characters that are left, so a cut-off "{ur" is
            // copied as plain text. Inserted text goes to out and is not scanned again, so a file
            // name containing "{url}" stays as it is.
            if (arg.compare(i, 5, "{url}") == 0) {
                out += safeUrl;
                i += 5;
            } else if (arg.compare(i, 6, "{file}") == 0) {
                out += file;
                i += 6;
            } else {
                out += arg[i++];
            }
        }
        arg = std::move(out);
    }
    return args;
}

bool TShellMenuItem::Run(const std::string& url, const std::string& file) const
{
    if (Program.empty())
        return false;
    return Launch(Program, RunArguments(url, file), "");
}

bool TShellMenuItem::ShellOpen(const std::string& params, bool plain) const
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The order matters: an executable file is run, an address goes to xdg-open unchanged because
    // AbsolutePath would make a file path of it, and anything else must exist, folders included.
    // params is used only for an executable.
    if (plain) {
        if (IsExecutableFile(Program))
            return Launch(AbsolutePath(Program), SplitCommandArguments(params), "");
        if (IsWebOrFileAddress(Program))
            return Launch("xdg-open", {Program}, "");
        if (fs::exists(Program, ec))
            return Launch("xdg-open", {AbsolutePath(Program)}, "");
        return false;
    }
    if (!IsRegularFile(Program))
        return false;
    // Made absolute before the start, since the working folder changes: "tools/a.sh" seen from
    // /home/u becomes /home/u/tools/a.sh, started in /home/u/tools.
    const std::string file = AbsolutePath(Program);
    const std::string folder = fs::path(file).parent_path().string();
    if (IsExecutableFile(Program))
        return Launch(file, SplitCommandArguments(params), folder);
    return Launch("xdg-open", {file}, folder);
}
