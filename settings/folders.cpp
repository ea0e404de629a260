/*
 * Picks the folders for user data, configuration and program data, and guards saves against a
 * folder that cannot be written. The user folder rules reach the system through a
 * TFolderEnvironment, so a caller can supply other functions. RunExitSaves asks
 * IsDirectoryWritable once, before the first save. The replaceable check behind that answer is one
 * object for the whole process and has no lock, so it should be set before other threads ask.
 */
#include "folders.h"
#include "special_folders.h"
#include "assist/webutil/web_func.h"
#include "platform/strutil.h"
#include <filesystem>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TDirectoryCheck& WritableCheck()
{
    static TDirectoryCheck check;
    return check;
}

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

std::string ReplaceAll(std::string text, std::string_view what, std::string_view with)
{
    // The search resumes behind the inserted text, so a replacement that itself holds the pattern
    // is not replaced again and the loop ends. The pattern must not be empty.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

} // namespace

bool SystemDirectoryWritable(const std::string& folder)
{
    struct stat st;
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Root can pass access() whatever the mode bits say, so the bits are tested too: mode 0555
    // gives false even for root.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(folder.c_str(), W_OK) == 0;
}

bool IsDirectoryWritable(const std::string& folder)
{
    const TDirectoryCheck& check = WritableCheck();
    return check ? check(folder) : SystemDirectoryWritable(folder);
}

TDirectoryCheck SetDirectoryWritableCheck(TDirectoryCheck check)
{
    TDirectoryCheck old = std::move(WritableCheck());
    WritableCheck() = std::move(check);
    return old;
}

TFolderEnvironment SystemFolderEnvironment()
{
    TFolderEnvironment env;
    env.AppDataFolder = [](std::string& path) { return GetSpecialFolder(CSIDL_APPDATA, path, 0); };
    env.UserName = [] { return GetWindowsUserName(); };
    env.ForceDirectories = [](const std::string& folder) {
        std::error_code ec;
        // The return value is false also for a folder that already exists, so it is ignored and
        // the disk is asked instead.
        std::filesystem::create_directories(folder, ec);
        return IsFolder(folder);
    };
    return env;
}

std::string ResolveUserDataDir(const TBaseOptions& base, const std::string& programDir, const TFolderEnvironment& env)
{
    std::string dir;
    if (base.Mode == 1) {
        std::string appData;
        if (env.AppDataFolder(appData) && !Trim(appData).empty())
            dir = AddTrailingDelimiter(appData) + "Brindlemark/";
    } else if (base.Mode == 2) {
        std::string path = base.Path;
        if (path.find("{user}") != std::string::npos)
            path = ReplaceAll(path, "{user}", env.UserName());
        if (!Trim(path).empty())
            dir = AddTrailingDelimiter(path);
    }
    // programDir goes back just as it came, so its trailing slash is the caller's duty.
    if (Trim(dir).empty() || !env.ForceDirectories(dir))
        return programDir;
    return dir;
}

std::string ConfigDirOf(const std::string& userDataDir, const TFolderEnvironment& env)
{
    const std::string dir = AddTrailingDelimiter(userDataDir) + "conf/";
    env.ForceDirectories(dir);
    return dir;
}

std::string ProgramDataDir(const std::string& executableDir)
{
    const std::string exe = AddTrailingDelimiter(executableDir);
    const std::string installed = exe + "../share/brindlemark/";
    // A "lib" folder beside the executable wins. Without one, "/usr/bin" leads to
    // "/usr/share/brindlemark/" if that exists.
    if (!IsFolder(exe + "lib") && IsFolder(installed)) {
        std::error_code ec;
        const auto clean = std::filesystem::weakly_canonical(installed, ec);
        return AddTrailingDelimiter(ec ? installed : clean.string());
    }
    return exe;
}

bool RunExitSaves(const std::string& configDir, const std::vector<TExitSave>& saves, std::ostream& err,
                  const TExitSaveFailed& failed)
{
    if (!IsDirectoryWritable(configDir))
        return false;
    // A failed file must not cost the others.
    bool all = true;
    for (const auto& [what, save] : saves) {
        // Only std::exception is caught; anything else thrown skips the remaining saves.
        try {
            save();
        } catch (const std::exception& e) {
            err << "Brindlemark: " << what << " not saved: " << e.what() << '\n';
            if (failed)
                failed(what, e.what());
            all = false;
        }
    }
    return all;
}
