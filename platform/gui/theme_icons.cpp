/*
 * Finds an icon by its freedesktop name, with a substitute for themes that lack it. StandardIcon
 * asks the theme and passes along what FallbackIcon found, which looks first among the pictures
 * painted here, then among the widget style's own. The painting functions take the side s of a
 * square and measure by it, so that Drawn can run one function at several sizes.
 */
#include "theme_icons.h"
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <cstring>

namespace {

const QColor kInk(0x30, 0x30, 0x30);
const QColor kPaper(0xFF, 0xFF, 0xFF);

// Two blades crossing above two round grips.
void DrawScissors(QPainter& p, qreal s)
{
    p.setPen(QPen(kInk, s / 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.30, s * 0.08), QPointF(s * 0.62, s * 0.62));
    p.drawLine(QPointF(s * 0.70, s * 0.08), QPointF(s * 0.38, s * 0.62));
    p.setPen(QPen(QColor(0xC0, 0x20, 0x20), s / 10));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(s * 0.30, s * 0.76), s * 0.14, s * 0.14);
    p.drawEllipse(QPointF(s * 0.70, s * 0.76), s * 0.14, s * 0.14);
}

// The rectangle r places the sheet within the icon, while s sets the pen widths and margins, so
// sheets of different sizes in one icon keep the same line weight.
void DrawSheet(QPainter& p, const QRectF& r, qreal s)
{
    p.setPen(QPen(kInk, s / 16));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(QPen(QColor(0x70, 0x70, 0x90), s / 16));
    // The lines of text start 30% down the sheet and stop short of its lower edge. With s = 100
    // the first sheet of DrawCopy spans 6 to 68, which gives lines at 24.6, 38.2 and 51.9; the
    // next, at 65.5, is past the limit of 60.
    for (qreal y = r.top() + r.height() * 0.3; y < r.bottom() - s * 0.08; y += r.height() * 0.22)
        p.drawLine(QPointF(r.left() + s * 0.1, y), QPointF(r.right() - s * 0.1, y));
}

// A sheet lying on another.
void DrawCopy(QPainter& p, qreal s)
{
    DrawSheet(p, QRectF(s * 0.08, s * 0.06, s * 0.52, s * 0.62), s);
    DrawSheet(p, QRectF(s * 0.40, s * 0.32, s * 0.52, s * 0.62), s);
}

// A clipboard with a sheet on it.
void DrawPaste(QPainter& p, qreal s)
{
    p.setPen(QPen(kInk, s / 16));
    p.setBrush(QColor(0xB0, 0x80, 0x40));
    p.drawRoundedRect(QRectF(s * 0.12, s * 0.10, s * 0.62, s * 0.82), s * 0.06, s * 0.06);
    p.setBrush(QColor(0x90, 0x90, 0x90));
    p.drawRect(QRectF(s * 0.30, s * 0.04, s * 0.26, s * 0.12));
    DrawSheet(p, QRectF(s * 0.42, s * 0.36, s * 0.50, s * 0.58), s);
}

// A printer with its paper.
void DrawPrinter(QPainter& p, qreal s)
{
    p.setPen(QPen(kInk, s / 16));
    p.setBrush(kPaper);
    p.drawRect(QRectF(s * 0.26, s * 0.06, s * 0.48, s * 0.34));
    p.setBrush(QColor(0x80, 0x80, 0x88));
    // Painted over the lower end of the paper above, which so seems to go into the body; the sheet
    // below comes last and overlaps the body instead.
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.36, s * 0.88, s * 0.36), s * 0.06, s * 0.06);
    p.setBrush(kPaper);
    p.drawRect(QRectF(s * 0.26, s * 0.62, s * 0.48, s * 0.30));
}

// A magnifying glass.
void DrawFind(QPainter& p, qreal s)
{
    p.setPen(QPen(kInk, s / 8, Qt::SolidLine, Qt::RoundCap));
    // The handle starts inside the lens's circle and is painted first, so the filled lens covers
    // its round end and no gap shows.
    p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.90, s * 0.90));
    p.setPen(QPen(kInk, s / 12));
    p.setBrush(QColor(0xD8, 0xE8, 0xFF));
    p.drawEllipse(QPointF(s * 0.40, s * 0.40), s * 0.28, s * 0.28);
}

using TDraw = void (*)(QPainter&, qreal);

struct TDrawn {
    const char* Name;
    TDraw Draw;
};
const TDrawn kDrawn[] = {
    {"edit-cut", DrawScissors}, {"edit-copy", DrawCopy},  {"edit-paste", DrawPaste},
    {"document-print", DrawPrinter}, {"edit-find", DrawFind},
};

struct TStyled {
    const char* Name;
    QStyle::StandardPixmap Picture;
};
// Pictures chosen for their likeness: undo and redo, for instance, borrow the style's back and
// forward arrows.
const TStyled kStyled[] = {
    {"document-new", QStyle::SP_FileIcon},          {"document-open", QStyle::SP_DialogOpenButton},
    {"document-save", QStyle::SP_DialogSaveButton}, {"document-save-all", QStyle::SP_DriveHDIcon},
    {"window-close", QStyle::SP_DialogCloseButton}, {"edit-undo", QStyle::SP_ArrowBack},
    {"edit-redo", QStyle::SP_ArrowForward},         {"help-contents", QStyle::SP_DialogHelpButton},
    {"view-refresh", QStyle::SP_BrowserReload},     {"text-x-generic", QStyle::SP_FileIcon},
    {"dialog-information", QStyle::SP_FileDialogInfoView}, {"view-list", QStyle::SP_FileDialogListView},
};

QIcon Drawn(TDraw draw)
{
    QIcon icon;
    // Each size is painted afresh instead of scaled, so lines keep their proportion: a pen of s /
    // 16 is 1 pixel wide at 16 and 3 at 48.
    for (int size : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        // A new pixmap's content is undefined until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, qreal(size));
        // Painting has to end before the icon takes its copy of the pixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

// Names are compared exactly, case included, and must not be null; one in neither table gives a
// null icon.
QIcon FallbackIcon(const char* freedesktopName)
{
    for (const TDrawn& d : kDrawn)
        if (std::strcmp(d.Name, freedesktopName) == 0)
            return Drawn(d.Draw);
    for (const TStyled& s : kStyled)
        if (std::strcmp(s.Name, freedesktopName) == 0)
            return QApplication::style()->standardIcon(s.Picture);
    return {};
}

QIcon StandardIcon(const char* freedesktopName)
{
    // The substitute is built before the theme is asked, on each call, so a QApplication must
    // exist by then for the style's pictures.
    return QIcon::fromTheme(QString::fromLatin1(freedesktopName), FallbackIcon(freedesktopName));
}
