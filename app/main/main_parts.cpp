/*
 * Joins the program folder or the user data folder with a subfolder name and makes the resulting
 * folder on the way, so even asking for a path touches the disk.
 */
#include "app/main/main_parts.h"
#include "assist/webutil/web_func.h"
#include <filesystem>
#include <system_error>

namespace {

void MakeFolder(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec); // a failure shows when the folder is used
}

std::string SubFolder(const std::string& base, const std::string& sub)
{
    // With base "/u/conf/" and sub "x" this gives "/u/conf/x/"; an empty sub leaves the base as it
    // is.
    const std::string dir = base + (sub.empty() ? std::string() : AddTrailingDelimiter(sub));
    MakeFolder(dir);
    return dir;
}

} // namespace

std::string TMainFolders::ConfigDir(const std::string& sub) const { return SubFolder(UserData + "conf/", sub); }

std::string TMainFolders::ConfigFile(const std::string& name) const { return ConfigDir() + name; }

std::string TMainFolders::LibraryDir(const std::string& sub) const { return SubFolder(Program + "lib/", sub); }

std::string TMainFolders::LibraryFile(const std::string& name, const std::string& sub) const
{
    return LibraryDir(sub) + name;
}
