// The program's folders: user data and configuration folder from "baseconf.ini", the writability guard of
// every save, and the saves of the program's exit.
#pragma once
#include "base_options.h"
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// True when the folder exists and may be written. The system's answer can be replaced (tests run as root,
// for whom every folder is writable); an empty check restores it. Returns the check it replaced.
bool IsDirectoryWritable(const std::string& folder);
using TDirectoryCheck = std::function<bool(const std::string& folder)>;
TDirectoryCheck SetDirectoryWritableCheck(TDirectoryCheck check);
// The system's answer: a folder with write permission for someone (the stand-in for the read-only
// attribute) that this process may write into.
bool SystemDirectoryWritable(const std::string& folder);

// What the folder rules ask of the system.
struct TFolderEnvironment {
    std::function<bool(std::string& path)> AppDataFolder; // the per-user application-data folder
    std::function<std::string()> UserName;
    std::function<bool(const std::string& folder)> ForceDirectories; // true when the folder exists afterwards
};
TFolderEnvironment SystemFolderEnvironment();

// Mode 1: the application-data folder + "Brindlemark/"; Mode 2: Path with every "{user}" replaced by the
// user name; any other Mode, a blank result or a folder that cannot be made gives programDir. Ends in "/".
std::string ResolveUserDataDir(const TBaseOptions& base, const std::string& programDir,
                               const TFolderEnvironment& env = SystemFolderEnvironment());
// userDataDir + "conf/", created when missing (a failure is ignored here; the save guard sees it).
std::string ConfigDirOf(const std::string& userDataDir, const TFolderEnvironment& env = SystemFolderEnvironment());

// The folder that holds "baseconf.ini" and "lib/" for a program in executableDir: the folder itself in the
// build tree, or "../share/brindlemark/" beside an installed program's "bin/". Ends in "/".
std::string ProgramDataDir(const std::string& executableDir);

// The saves of the program's exit, in order, only when configDir is writable. Every save is tried; each
// failure is written to err and given to failed (what, why), for a window that can still say it. False
// when anything was left unsaved.
using TExitSave = std::pair<std::string, std::function<void()>>;
using TExitSaveFailed = std::function<void(const std::string& what, const std::string& why)>;
bool RunExitSaves(const std::string& configDir, const std::vector<TExitSave>& saves, std::ostream& err,
                  const TExitSaveFailed& failed = {});
