/*
 * Picks between the library's copy of a syntax data file and the one in the configuration folder,
 * checking the disk anew on each call so that a read follows an earlier write.
 */
#include "syntax_files.h"
#include "settings/folders.h"
#include <filesystem>
#include <system_error>

namespace {

std::string ConfigSyntaxDir(const std::string& configDir) { return configDir + "syntax/"; }

} // namespace

std::string SyntaxDataReadPath(const std::string& librarySyntaxDir, const std::string& configDir,
                               const std::string& name)
{
    // With an error code, a path that cannot be examined counts as no copy instead of throwing.
    std::error_code error;
    const std::string copy = ConfigSyntaxDir(configDir) + name;
    if (std::filesystem::is_regular_file(copy, error))
        return copy;
    return librarySyntaxDir + name;
}

std::string SyntaxDataWritePath(const std::string& librarySyntaxDir, const std::string& configDir,
                                const std::string& name)
{
    std::error_code error;
    // Once a copy exists it is the one read, so it is the one written.
    if (!std::filesystem::is_regular_file(ConfigSyntaxDir(configDir) + name, error) &&
        IsDirectoryWritable(librarySyntaxDir))
        return librarySyntaxDir + name;
    // Makes missing parents too; an existing folder is no error.
    std::filesystem::create_directories(ConfigSyntaxDir(configDir), error);
    return ConfigSyntaxDir(configDir) + name;
}
