// The style string: the user-editable part of a scheme's settings as one line of text.
#pragma once
#include <string>
#include <string_view>

class TQP_Settings;

// The keyed form, version 6.
std::string GetStyleString(const TQP_Settings& settings);
// Applies a keyed (versions 5-9) or positional (versions 1-4) style string. Raises EQuillopane "Invalid data
// in style string", EConvertError for a keyed number that is not a decimal integer, or the settings' own
// errors; what was applied before the error stays (the caller restores the settings when it must).
void ApplyStyleString(TQP_Settings& settings, std::string_view text);
