/*
 * Builds the reference to a file as seen from a document's folder, and the image element around
 * it. A relative link is preferred, and the bare file name is the fallback.
 */
#include "image_tag.h"
#include "app/documents/base/image_size.h"
#include "assist/webutil/web_func.h"
#include "settings/manual_options.h"
#include <filesystem>

namespace {

// A double quote in a file name would end the attribute the reference stands in.
std::string QuoteSafe(std::string reference)
{
    // The search goes on 3 characters later, behind the inserted %22: in a"b the quote at 1 is
    // replaced and the search resumes at 4, the b.
    for (size_t at = reference.find('"'); at != std::string::npos; at = reference.find('"', at + 3))
        reference.replace(at, 1, "%22");
    return reference;
}

} // namespace

std::string FileReference(const std::string& fileName, const std::string& documentFolder)
{
    std::error_code error;
    // With the error_code overload a path that can't be checked counts as no folder and throws
    // nothing.
    if (!documentFolder.empty() && std::filesystem::is_directory(documentFolder, error)) {
        std::string link = MakeRelativeUrl(AddTrailingDelimiter(documentFolder), fileName);
        if (!link.empty())
            return QuoteSafe(link);
    }
    return QuoteSafe(std::filesystem::path(fileName).filename().string());
}

std::string BuildImageTagOf(const std::string& fileName, const std::string& documentFolder,
                            const TManualOptions& options)
{
    std::error_code error;
    // The tag is built only for an existing regular file; a folder gives "" as well.
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, error))
        return {};
    const TImageSize size = GetImageSize(fileName, options.LoadImagesFallback);
    return BuildImgTag(FileReference(fileName, documentFolder), size.Width, size.Height, options.AltValue,
                       options.Alt, options.Border, options.XMLTag_img);
}
