// Text between the program's bytes and a script's strings, kept lossless, and UTF-16 positions over bytes.
#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// Valid UTF-8 decodes; any other byte b becomes the lone surrogate U+DC00 + b (U+DC80..U+DCFF), so that
// ScriptTextToBytes gives the same bytes back.
QString ScriptTextFromBytes(std::string_view bytes);
// The inverse: U+DC80..U+DCFF become their byte again, everything else UTF-8 (a lone surrogate of any
// other value, which no byte string gives, becomes U+FFFD).
std::string ScriptTextToBytes(const QString& text);

// UTF-16 units ScriptTextFromBytes gives for these bytes.
int64_t ScriptUnits(std::string_view bytes);
// The bytes at the start of text that hold its first units UTF-16 units (a character the count ends
// inside is taken whole); text.size() when it holds fewer.
size_t ScriptBytesForUnits(std::string_view text, int64_t units);

// An ActivePHP script as its engine takes it: trimmed, a leading "<?php" or else "<?" removed, and a final
// "?>" removed when more than two characters are left.
std::string TrimActivePHPScript(std::string text);
