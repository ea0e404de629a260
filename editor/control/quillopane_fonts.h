// The style fonts of a settings object: one QFont per used style entry, shared by the editors that paint with it.
#pragma once
#include "editor/core/text/quillopane_view.h"
#include <QFont>
#include <array>

class TQuillopaneFonts final : public TStyleFonts {
public:
    void Rebuild(const TQP_Settings& settings) override;
    // The font of style entry i; an entry that is not used paints in the default style's font.
    const QFont& Font(int i) const { return made_[size_t(uint8_t(i))] ? fonts_[size_t(uint8_t(i))] : fonts_[0]; }
    bool Made(int i) const { return made_[size_t(uint8_t(i))]; }

private:
    std::array<QFont, 256> fonts_;
    std::array<bool, 256> made_{};
};

// The text font a settings object names, in a style of a style entry (font style bits).
QFont SettingsFont(const TQP_Settings& settings, uint8_t fontStyle);
