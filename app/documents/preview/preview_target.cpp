/*
 * Picks where a preview goes by falling through the choices in order, the first match winning.
 */
#include "preview_target.h"
#include "assist/dir2url/dir2url_collection.h"

TPreviewTarget ChoosePreviewTarget(const std::string& previewUrl, const std::string& fileName, bool fileExists,
                                   bool tempFilePreview, const TDir2URLCollection* map)
{
    std::string target = previewUrl;
    // An address equal to the file name is no server address, so the map is asked.
    if (target == fileName && map)
        target = map->FileToURL(fileName);
    if (!target.empty() && target != fileName)
        return {TPreviewTarget::ptServer, target};
    if (tempFilePreview)
        return {TPreviewTarget::ptTempFile, {}};
    if (fileExists)
        return {TPreviewTarget::ptFile, fileName};
    return {TPreviewTarget::ptSaveFirst, {}};
}
