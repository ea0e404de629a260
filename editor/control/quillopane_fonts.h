// The style fonts of a settings object: one QFont per used style entry, shared by the editors that paint with
// it, with the glyph data painting needs (raw fonts, advances, the show-all-characters glyphs).
#pragma once
#include "editor/core/text/quillopane_view.h"
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>
#include <array>
#include <memory>
#include <optional>

class QPainter;

// The three glyphs of the show-all-characters mode, as alpha masks to be drawn in a computed colour.
enum TShowAllGlyph { sgLineEnd, sgTab, sgWrap };

class TQuillopaneFonts final : public TStyleFonts {
public:
    void Rebuild(const TQP_Settings& settings) override;
    // Fonts of the settings' styles made for a printer of that many vertical pixels per inch, whatever the
    // settings' printer-fonts flag says: a printout's own fonts.
    void RebuildForPrinter(const TQP_Settings& settings, int dpi);
    // The font of style entry i; an entry that is not used paints in the default style's font.
    const QFont& Font(int i) const { return fonts_[Slot(i)]; }
    bool Made(int i) const { return made_[size_t(uint8_t(i))]; }
    // Printer fonts are made for this many vertical pixels per inch (the settings' printer-fonts flag).
    void SetPrinterResolution(int dpi) { printerDpi_ = dpi > 0 ? dpi : 96; }
    // The glyph source of a style font and its ascent, made on first use.
    const QRawFont& RawFont(int i);
    // The advance of a character in style i, the measure hit-testing uses as well.
    double Advance(int i, char32_t c);
    // A show-all-characters glyph; null when qpoShowAllChars was off at the last rebuild.
    const QImage* ShowAllGlyph(TShowAllGlyph which) const;
    // Counts the rebuilds, so that what was measured with older fonts is known to be stale.
    uint64_t Generation() const { return generation_; }

private:
    size_t Slot(int i) const { return made_[size_t(uint8_t(i))] ? size_t(uint8_t(i)) : 0; }
    struct TMeasure {
        std::optional<QRawFont> Raw;
        std::unique_ptr<QFontMetricsF> Metrics;
        std::array<double, 128> Ascii{};
        bool AsciiMade = false;
    };
    TMeasure& Measure(int i);
    void Build(const TQP_Settings& settings, bool printer);
    void MakeShowAllGlyphs(const TQP_Settings& settings);

    std::array<QFont, 256> fonts_;
    std::array<bool, 256> made_{};
    std::array<std::unique_ptr<TMeasure>, 256> measures_;
    std::array<QImage, 3> glyphs_;
    bool glyphsMade_ = false;
    int printerDpi_ = 96;
    uint64_t generation_ = 0;
};

// The text font a settings object names, in a style of a style entry (font style bits); with pixelHeight
// above 0 the font is that many pixels high (the printer fonts).
QFont SettingsFont(const TQP_Settings& settings, uint8_t fontStyle, int pixelHeight = 0);

// The gutter strip: bookmark glyphs 0-9, the active and the plain breakpoint (10, 11), the continuation of a
// wrapped line (12) and two more marker pictures (13, 14); each kGutterGlyphWidth x kGutterGlyphHeight with
// the strip's transparent colour at its bottom-left pixel.
constexpr int kGutterGlyphWidth = 15;
constexpr int kGutterGlyphHeight = 16;
constexpr int kGutterGlyphCount = 15;
const QImage& GutterGlyphStrip();
// Draws glyph i of a strip into target: pixels of the glyph's bottom-left colour keep what is there.
void DrawTransparentGlyph(QPainter& painter, const QRect& target, const QImage& strip, int index, int glyphWidth);
