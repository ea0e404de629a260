/*
 * Maintains a list of palette file names in which two entries match when their cleaned absolute
 * paths are equal. LoadPaletteList prunes the list and falls back to a folder scan, and
 * SelectPaletteFile moves one file to the front. The cleaning works on the path's text and follows
 * no symbolic links.
 */
#include "palette_list.h"
#include "platform/strutil.h"
#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

std::string CleanAbsolutePath(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec)
        p = path;
    std::string clean = p.lexically_normal().string();
    // The size test keeps the root "/" from becoming empty.
    if (clean.size() > 1 && clean.back() == '/')
        clean.pop_back();
    return clean;
}

void LoadPaletteList(std::vector<std::string>& files, const std::string& colorDir)
{
    std::erase_if(files, [](const std::string& f) {
        std::error_code ec;
        return f.empty() || !fs::exists(f, ec);
    });
    std::error_code ec;
    if (!files.empty() || !fs::is_directory(colorDir, ec))
        return;
    std::vector<std::string> found;
    for (fs::directory_iterator it(colorDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // A bare ".pal" has no stem and is skipped: the name needs more than four characters.
        if (name.size() > 4 && SameTextAscii(std::string_view(name).substr(name.size() - 4), ".pal") &&
            it->is_regular_file(typeError))
            found.push_back(CleanAbsolutePath(it->path().string()));
    }
    std::sort(found.begin(), found.end());
    files = std::move(found);
}

bool SelectPaletteFile(std::vector<std::string>& files, const std::string& fileName)
{
    const std::string clean = CleanAbsolutePath(fileName);
    auto same = [&](const std::string& f) { return CleanAbsolutePath(f) == clean; };
    auto at = std::find_if(files.begin(), files.end(), same);
    // In an empty list begin equals end, so the second test lets the first file be inserted.
    if (at == files.begin() && at != files.end())
        return false;
    if (at != files.end())
        files.erase(at);
    files.insert(files.begin(), clean);
    if (files.size() > kMaxPaletteFiles)
        files.resize(kMaxPaletteFiles);
    return true;
}
