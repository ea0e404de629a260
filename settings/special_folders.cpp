/*
 * Resolves two numeric folder ids to POSIX paths, taking the user's settings folder from the
 * environment first and from the home folder otherwise.
 */
#include "special_folders.h"
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no size, and 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // A user without an entry also yields 0, so found is tested too. pw_dir points into buffer,
    // and the return copies it out in time.
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

} // namespace

bool LoadSHGetFolderPath() { return true; }

bool GetSpecialFolderPath(int csidl, std::string& path, int kind)
{
    switch (csidl) {
    case CSIDL_APPDATA: {
        // A relative XDG path is to be ignored.
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); kind == 0 && xdg && xdg[0] == '/') {
            path = xdg;
            return true;
        }
        const std::string home = HomeFolder();
        if (home.empty())
            return false;
        // A home of "/" gives "/.config", not "//.config".
        path = home + (home.back() == '/' ? "" : "/") + ".config";
        return true;
    }
    case CSIDL_PROGRAM_FILES_COMMON:
        path = "/usr/lib";
        return true;
    default:
        return false;
    }
}

bool GetSpecialFolder(int csidl, std::string& path, int kind)
{
    path.clear();
    return GetSpecialFolderPath(csidl, path, kind);
}
