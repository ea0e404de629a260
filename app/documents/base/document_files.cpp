/*
 * Decides from a file name which kind of document window it gets, and makes clean absolute paths
 * and temporary preview files. FileExtension cuts off the extension and KindOfExtension asks the
 * picture code about it, so the documents and the picture code share one rule for what a picture
 * is. The file system calls report through an error_code instead of throwing.
 */
#include "document_files.h"
#include "app/documents/imaging/picture_files.h"
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TImageKind KindOfExtension(std::string_view extension)
{
    // Without its dot an extension is no picture: "png" would be asked as "xpng", a name with no
    // extension at all.
    if (extension.empty() || extension.front() != '.')
        return ikNone;
    return ImageKindOfFileName("x" + std::string(extension));
}

// Folders compared as the same place on disk when both exist, else by their clean absolute form.
bool SameFolder(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec))
        return fs::equivalent(a, b, ec);
    return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

} // namespace

bool IsJpegExt(std::string_view extension) { return KindOfExtension(extension) == ikJPEG; }
bool IsGifExt(std::string_view extension) { return KindOfExtension(extension) == ikGIF; }
bool IsPngExt(std::string_view extension) { return KindOfExtension(extension) == ikPNG; }
bool IsImageFile(std::string_view extension) { return KindOfExtension(extension) != ikNone; }

std::string FileExtension(std::string_view fileName)
{
    const size_t slash = fileName.rfind('/');
    const size_t dot = fileName.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/readme" has no extension, while
    // "/a/.png" gives ".png".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return std::string(fileName.substr(dot));
}

TDocumentKind DocumentKindOfFile(std::string_view fileName)
{
    const std::string extension = FileExtension(fileName);
    if (IsJpegExt(extension))
        return dkJpeg;
    if (IsGifExt(extension))
        return dkGif;
    if (IsPngExt(extension))
        return dkPng;
    // Picture formats without a window kind of their own end here too, as do names without an
    // extension.
    return dkText;
}

std::string LongFileName(const std::string& name) { return name; }

std::string ExpandDocFileName(const std::string& name)
{
    if (name.empty())
        return name;
    std::error_code ec;
    fs::path full = fs::absolute(name, ec);
    if (ec)
        return name;
    // This works on the text alone, so the file need not exist and links stay unresolved:
    // "/a/./b/../c" becomes "/a/c".
    std::string clean = full.lexically_normal().string();
    // "dir/." and "dir/.." leave a trailing slash that names the folder itself.
    if (clean.size() > 1 && clean.back() == '/')
        clean.pop_back();
    return clean;
}

std::string GetTempDocFileName(const std::string& programDir, const std::string& tempDir)
{
    std::error_code ec;
    fs::path folder = tempDir.empty() ? fs::temp_directory_path(ec) : fs::path(tempDir);
    if (ec || folder.empty() || !fs::is_directory(folder, ec))
        return {};
    folder = fs::path(ExpandDocFileName(folder.string()));
    if (!programDir.empty() && SameFolder(folder.string(), programDir)) {
        folder /= "temp";
        fs::create_directories(folder, ec);
        if (ec)
            return {};
    }
    // mkstemps overwrites the six X in place, so pattern holds the real name afterwards; its 5 is
    // the length of ".html" and must change with it.
    std::string pattern = (folder / "bm~XXXXXX.html").string();
    // mkstemps makes the file with mode 0600, so no other user reads the preview.
    const int fd = mkstemps(pattern.data(), 5);
    if (fd < 0)
        return {};
    // Only the descriptor goes; the empty file stays on disk to hold the name, and removing it is
    // left to the caller.
    close(fd);
    return pattern;
}
