/*
 * Holds the file-type pictures in two lists, 16 and 32 pixels wide, filled side by side. Reset
 * puts the built-in pictures at the start, and ExtractProfileIcons appends behind them, so Reset
 * has to come first for the TFileImage indexes to hold.
 */
#include "file_images.h"
#include "app/main/program_icon.h"
#include "platform/codepage.h"
#include "settings/file_profiles.h"
#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <filesystem>

namespace {

// The order must match TFileImage: folder 0, text 1, image 2.
void AddBuiltIn(TImageList& list)
{
    QStyle* style = QApplication::style();
    list.Add(style->standardIcon(QStyle::SP_DirIcon).pixmap(list.Width(), list.Height()));
    list.Add(style->standardIcon(QStyle::SP_FileIcon).pixmap(list.Width(), list.Height()));
    list.Add(PicturePage(list.Width()));
}

QIcon ReadIcon(const std::string& file)
{
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error))
        return {};
    // A QIcon made from an unreadable file need not be null, so having no sizes is the test for
    // failure.
    QIcon icon(BytesToQString(file));
    return icon.availableSizes().isEmpty() ? QIcon() : icon;
}

} // namespace

void TFileImages::Reset()
{
    Small = TImageList(16, 16);
    Large = TImageList(32, 32);
    AddBuiltIn(Small);
    AddBuiltIn(Large);
}

// After a Reset the first profile with an icon gets index 3. A second call without a Reset would
// append the pictures again.
void TFileImages::ExtractProfileIcons(TFileProfileCollection& profiles, const std::string& folder)
{
    for (int i = 0; i < profiles.Count(); ++i) {
        TFileProfileCollectionItem& entry = profiles.GetItem(i);
        const std::string& iconFile = entry.Profile().IconFile;
        const QIcon icon = iconFile.empty() ? QIcon() : ReadIcon(folder + iconFile);
        if (icon.isNull()) {
            entry.SmallIcon = entry.LargeIcon = fiTextDocument;
            continue;
        }
        entry.SmallIcon = Small.Add(icon.pixmap(Small.Width(), Small.Height()));
        entry.LargeIcon = Large.Add(icon.pixmap(Large.Width(), Large.Height()));
    }
}
