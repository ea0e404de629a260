// What the colour assistant needs of the main window that holds it.
#pragma once
#include "assist/colors/color_funcs.h"
#include <optional>
#include <string>
#include <vector>

class TColorAssistantHost {
public:
    virtual ~TColorAssistantHost() = default;
    // Inserts the colour text at the caret of the active text document; nothing without one.
    virtual void InsertColor(const std::string& text) = 0;
    // The colour dialog, started at initial: the colour chosen, or nothing when it was cancelled.
    virtual std::optional<TColor> ChooseColor(TColor initial) = 0;
    // The open dialog for a palette file (filter in Qt's form, default extension): the file, or nothing.
    virtual std::optional<std::string> ChoosePaletteFile(const std::string& filter, const std::string& defaultExt) = 0;
    // The remembered palette files ([PalFiles] of the automatic options), most recent first.
    virtual std::vector<std::string>& PaletteFiles() = 0;
};
