/*
 * Turns the styles of a settings object into fonts and draws the small pictures an editor paints
 * beside and between its text. A rebuild fills the font table, discards the old measures and
 * raises the generation; raw fonts and advances are then made when first asked for. The
 * show-all-characters glyphs are drawn during the rebuild, from the finished font of entry 0. The
 * gutter strip depends on no settings: it is drawn once, and DrawTransparentGlyph cuts single
 * pictures out of it.
 */
#include "editor/control/quillopane_fonts.h"
#include "editor/core/lang/qp_settings.h"
#include "platform/codepage.h"
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

QFont SettingsFont(const TQP_Settings& settings, uint8_t fontStyle, int pixelHeight)
{
    QFont font(BytesToQString(settings.FontName()));
    // A family this machine lacks falls back to a fixed-pitch one, as an editor expects.
    font.setStyleHint(QFont::Monospace);
    // A pixel height fixes the size for a given printer resolution; without one the size is in
    // points, 10 if the settings name none.
    if (pixelHeight > 0)
        font.setPixelSize(pixelHeight);
    else
        font.setPointSize(settings.FontSize() > 0 ? settings.FontSize() : 10);
    font.setBold(fontStyle & fsBold);
    font.setItalic(fontStyle & fsItalic);
    font.setUnderline(fontStyle & fsUnderline);
    font.setStrikeOut(fontStyle & fsStrikeOut);
    return font;
}

void TQuillopaneFonts::Rebuild(const TQP_Settings& settings) { Build(settings, settings.PrinterFonts()); }

void TQuillopaneFonts::RebuildForPrinter(const TQP_Settings& settings, int dpi)
{
    // Must come before Build, which reads the resolution. The value stays set and also serves a
    // later Rebuild with the printer-fonts flag.
    SetPrinterResolution(dpi);
    Build(settings, true);
}

void TQuillopaneFonts::Build(const TQP_Settings& settings, bool printer)
{
    const int size = settings.FontSize() > 0 ? settings.FontSize() : 10;
    // A point is 1/72 inch, so 10 points at 600 pixels per inch give 83 pixels. The minimum of 1
    // matters because SettingsFont takes 0 as a request for points.
    const int pixels = printer ? std::max(1, int(std::lround(size * printerDpi_ / 72.0))) : 0;
    // Every editor that attaches the settings rebuilds them: entries that share a font style share its font,
    // unused entries are left alone (they paint in entry 0's font), and measures are made again on first use.
    std::array<int, 256> firstOfStyle;
    firstOfStyle.fill(-1);
    for (int i = 0; i < 256; ++i) {
        const TQP_StyleEntry& entry = settings.GetTokenStyle(i);
        // Entry 0 is made even if unused, since Slot sends the unused entries to it.
        made_[size_t(i)] = entry.Used || i == 0;
        measures_[size_t(i)].reset();
        if (!made_[size_t(i)])
            continue;
        // Holds the first entry seen with this font style, or -1. If entries 0 and 5 are both
        // plain, entry 5 copies the font of entry 0 and no second one is built.
        int& first = firstOfStyle[entry.FontStyle];
        fonts_[size_t(i)] = first >= 0 ? fonts_[size_t(first)] : SettingsFont(settings, entry.FontStyle, pixels);
        if (first < 0)
            first = i;
    }
    // Glyphs drawn with the previous font no longer count; ShowAllGlyph returns null unless they
    // are drawn again below.
    glyphsMade_ = false;
    ++generation_;
    if (settings.HasOption(qpoShowAllChars))
        MakeShowAllGlyphs(settings);
}

// Unused entries share the measures of entry 0, as they share its font. The reference holds until
// the next rebuild, which frees the measures.
TQuillopaneFonts::TMeasure& TQuillopaneFonts::Measure(int i)
{
    std::unique_ptr<TMeasure>& m = measures_[Slot(i)];
    if (!m)
        m = std::make_unique<TMeasure>();
    return *m;
}

const QRawFont& TQuillopaneFonts::RawFont(int i)
{
    TMeasure& m = Measure(i);
    if (!m.Raw)
        m.Raw = QRawFont::fromFont(fonts_[Slot(i)]);
    return *m.Raw;
}

double TQuillopaneFonts::Advance(int i, char32_t c)
{
    TMeasure& m = Measure(i);
    if (!m.Metrics)
        m.Metrics = std::make_unique<QFontMetricsF>(fonts_[Slot(i)]);
    if (c < 128) {
        // The first ASCII character asked for fills the whole table, so later ones cost a lookup.
        // Other characters are measured at each call.
        if (!m.AsciiMade) {
            for (char16_t k = 0; k < 128; ++k)
                m.Ascii[k] = m.Metrics->horizontalAdvance(QString(QChar(k)));
            m.AsciiMade = true;
        }
        return m.Ascii[c];
    }
    // A character above U+FFFF does not fit into one QChar, so it reaches the metrics as a string
    // made from UTF-8.
    std::string bytes;
    AppendUtf8(bytes, c);
    return m.Metrics->horizontalAdvance(BytesToQString(bytes));
}

const QImage* TQuillopaneFonts::ShowAllGlyph(TShowAllGlyph which) const
{
    return glyphsMade_ ? &glyphs_[size_t(which)] : nullptr;
}

namespace {

// A glyph picture: the shape opaque, the rest transparent, so it can be drawn in any colour.
QImage BlankGlyph(int width, int height)
{
    // At least one pixel each way, because an image without size cannot be painted on.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage CharacterGlyph(const QFont& font, QChar c, int height)
{
    const QFontMetricsF m(font);
    QImage image = BlankGlyph(int(std::ceil(m.horizontalAdvance(c))), height);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    // The y given to drawText is the baseline, so the ascent puts the top of the text at the top
    // of the image.
    p.drawText(QPointF(0, m.ascent()), QString(c));
    return image;
}

// An arrow to the right across the cell, at the middle of the text height.
QImage TabGlyph(int width, int textHeight, int height)
{
    QImage image = BlankGlyph(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    // The middle of the text, not of the image, which is taller than the text.
    const double mid = textHeight / 2.0;
    const double w = image.width();
    p.drawLine(QPointF(1, mid), QPointF(w - 1, mid));
    p.drawLine(QPointF(w - 1, mid), QPointF(w - 4, mid - 3));
    p.drawLine(QPointF(w - 1, mid), QPointF(w - 4, mid + 3));
    return image;
}

} // namespace

void TQuillopaneFonts::MakeShowAllGlyphs(const TQP_Settings& settings)
{
    const QFont& text = fonts_[0];
    const QFontMetricsF m(text);
    // As high as the font with its external leading, and 11 pixels more below.
    const int height = int(std::lround(m.height() + std::max(0.0, m.leading()))) + 11;
    QFont variable = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A font sized in points reports a pixel size of -1, so this copies the size in the unit the
    // text font was made with.
    if (text.pixelSize() > 0)
        variable.setPixelSize(text.pixelSize());
    else
        variable.setPointSizeF(text.pointSizeF());
    glyphs_[sgLineEnd] = CharacterGlyph(variable, QChar(0x00B6), height);
    glyphs_[sgTab] = TabGlyph(int(std::lround(m.horizontalAdvance(QLatin1Char('W')))), int(std::lround(m.height())),
                              height);
    glyphs_[sgWrap] = CharacterGlyph(variable, QChar(0x21B5), height);
    (void)settings;
    glyphsMade_ = true;
}

// ---- the gutter strip ----

namespace {

constexpr QRgb kStripKey = 0xFFC0C0C0; // the transparent colour of the strip

void DrawBookmark(QPainter& p, int x, int digit)
{
    p.setPen(QColor(0, 0, 96));
    p.setBrush(QColor(0, 160, 160));
    // The box leaves the left column and the bottom row of the cell free, so the corner pixel
    // keeps the transparent colour.
    p.drawRect(x + 1, 1, 12, 13);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(x + 1, 1, 13, 14), Qt::AlignCenter, QString::number(digit));
}

void DrawBreakpoint(QPainter& p, int x, bool active)
{
    // Smoothed edges would mix the red with the strip's background into shades that no longer
    // equal the transparent colour and would show as a fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(128, 0, 0));
    p.setBrush(QColor(224, 0, 0));
    p.drawEllipse(x + 2, 2, 11, 11);
    if (active) {
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(x + 5, 8, x + 7, 10);
        p.drawLine(x + 7, 10, x + 11, 5);
    }
}

void DrawContinuation(QPainter& p, int x)
{
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.drawLine(x + 3, 2, x + 3, 10);
    p.drawLine(x + 3, 10, x + 11, 10);
    p.drawLine(x + 11, 10, x + 8, 7);
    p.drawLine(x + 11, 10, x + 8, 13);
}

void DrawArrow(QPainter& p, int x, QColor fill)
{
    QPainterPath arrow;
    arrow.moveTo(x + 2, 5);
    arrow.lineTo(x + 8, 5);
    arrow.lineTo(x + 8, 2);
    arrow.lineTo(x + 13, 8);
    arrow.lineTo(x + 8, 14);
    arrow.lineTo(x + 8, 11);
    arrow.lineTo(x + 2, 11);
    arrow.closeSubpath();
    p.setPen(Qt::black);
    p.setBrush(fill);
    p.drawPath(arrow);
}

// Glyph i occupies the 15 columns from i * 15, so the active breakpoint, glyph 10, starts at
// column 150. The order here must match the numbering given in the header.
QImage MakeGutterStrip()
{
    QImage strip(kGutterGlyphWidth * kGutterGlyphCount, kGutterGlyphHeight, QImage::Format_RGB32);
    strip.fill(kStripKey);
    QPainter p(&strip);
    for (int i = 0; i < 10; ++i)
        DrawBookmark(p, i * kGutterGlyphWidth, i);
    DrawBreakpoint(p, 10 * kGutterGlyphWidth, true);
    DrawBreakpoint(p, 11 * kGutterGlyphWidth, false);
    DrawContinuation(p, 12 * kGutterGlyphWidth);
    DrawArrow(p, 13 * kGutterGlyphWidth, QColor(255, 255, 0));
    DrawArrow(p, 14 * kGutterGlyphWidth, QColor(0, 192, 0));
    // The painter lets go of the image before its pixels are written directly.
    p.end();
    // The bottom-left pixel of every glyph stays the transparent colour.
    for (int i = 0; i < kGutterGlyphCount; ++i)
        strip.setPixel(i * kGutterGlyphWidth, kGutterGlyphHeight - 1, kStripKey);
    return strip;
}

} // namespace

const QImage& GutterGlyphStrip()
{
    // Drawn at the first call and shared from then on. The digits need a system font, so the
    // application object must exist by then.
    static const QImage strip = MakeGutterStrip();
    return strip;
}

void DrawTransparentGlyph(QPainter& painter, const QRect& target, const QImage& strip, int index, int glyphWidth)
{
    // An index outside the strip draws nothing: in the 225 pixel wide gutter strip glyph 14 ends
    // exactly at 225, while 15 would need 240.
    if (index < 0 || (index + 1) * glyphWidth > strip.width())
        return;
    QImage glyph = strip.copy(index * glyphWidth, 0, glyphWidth, strip.height())
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Read from the glyph's own corner after the conversion, so strips with another background
    // work too and the comparison is made in the same pixel format.
    const QRgb key = glyph.pixel(0, glyph.height() - 1);
    for (int y = 0; y < glyph.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(glyph.scanLine(y));
        for (int x = 0; x < glyph.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    // The glyph is scaled to the target if their sizes differ.
    painter.drawImage(target, glyph);
}
