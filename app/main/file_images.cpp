#include "file_images.h"
#include "platform/codepage.h"
#include "settings/file_profiles.h"
#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <filesystem>

namespace {

// A page with a landscape on it: the picture of image documents.
QPixmap PicturePage(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(size * 0.1, size * 0.2, size * 0.8, size * 0.6);
    painter.fillRect(frame, QColor(0xCC, 0xE5, 0xFF));
    painter.setPen(QPen(QColor(0x33, 0x33, 0x33), std::max(1.0, size / 16.0)));
    painter.drawRect(frame);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2E, 0x8B, 0x57));
    const QPointF hills[] = {{frame.left(), frame.bottom()}, {frame.left() + frame.width() * 0.4, frame.top() + frame.height() * 0.35},
                             {frame.left() + frame.width() * 0.7, frame.bottom() - frame.height() * 0.3}, {frame.right(), frame.bottom()}};
    painter.drawPolygon(hills, 4);
    painter.setBrush(QColor(0xFF, 0xC1, 0x07));
    painter.drawEllipse(QPointF(frame.right() - frame.width() * 0.2, frame.top() + frame.height() * 0.3), size * 0.08, size * 0.08);
    return pixmap;
}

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
