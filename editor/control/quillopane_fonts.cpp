#include "editor/control/quillopane_fonts.h"
#include "editor/core/lang/qp_settings.h"
#include "platform/codepage.h"

QFont SettingsFont(const TQP_Settings& settings, uint8_t fontStyle)
{
    QFont font(BytesToQString(settings.FontName()));
    // A family this machine lacks falls back to a fixed-pitch one, as an editor expects.
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(settings.FontSize() > 0 ? settings.FontSize() : 10);
    font.setBold(fontStyle & fsBold);
    font.setItalic(fontStyle & fsItalic);
    font.setUnderline(fontStyle & fsUnderline);
    font.setStrikeOut(fontStyle & fsStrikeOut);
    return font;
}

void TQuillopaneFonts::Rebuild(const TQP_Settings& settings)
{
    for (int i = 0; i < 256; ++i) {
        const TQP_StyleEntry& entry = settings.GetTokenStyle(i);
        made_[size_t(i)] = entry.Used || i == 0;
        fonts_[size_t(i)] = made_[size_t(i)] ? SettingsFont(settings, entry.FontStyle) : QFont();
    }
}
