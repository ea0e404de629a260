/*
 * Decides which local files a previewed page may load, by comparing resolved paths; a path that
 * cannot be resolved is refused.
 */
#include "local_reach.h"
#include "assist/dir2url/dir2url_collection.h"
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The file need not exist: the existing part is resolved and the rest tidied by name. An error
// gives an empty path.
fs::path Resolved(const std::string& name)
{
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::path(name), ec);
    return ec ? fs::path() : path;
}

// Compares whole parts, not characters, so /w/site2/a is not within /w/site.
bool Within(const fs::path& file, const fs::path& folder)
{
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        // A trailing separator leaves one empty part.
        if (d->empty() && std::next(d) == folder.end())
            break;
        if (f == file.end() || *f != *d)
            return false;
    }
    return true;
}

} // namespace

std::string DocumentTree(const std::string& fileName, const TDir2URLCollection* map)
{
    if (map) {
        const std::string folder = map->FolderHolding(fileName);
        if (!folder.empty())
            return folder;
    }
    return fs::path(fileName).parent_path().string();
}

bool LocalReachAllows(const TLocalReach& reach, const std::string& fileName)
{
    // A relative name would depend on the working directory, so it is refused.
    if (fileName.empty() || fileName.front() != '/')
        return false;
    const fs::path file = Resolved(fileName);
    if (file.empty())
        return false;
    if (reach.File.starts_with('/') && file == Resolved(reach.File))
        return true;
    if (reach.Folder.empty())
        return false;
    const fs::path folder = Resolved(reach.Folder);
    return !folder.empty() && Within(file, folder);
}
