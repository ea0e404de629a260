/*
 * Converts between the program's bytes and the UTF-16 strings of a script without losing bytes
 * that are not valid UTF-8. Such bytes travel as lone low surrogates, which valid text never
 * produces, so the way back can recognise them. The unit counts and the PHP tag trimming work on
 * the bytes directly.
 */
#include "script_text.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include <algorithm>
#include <cstring>

namespace {

// One character of bytes: its byte length and its code point, or -1 for a byte of no valid sequence.
struct TByteChar {
    int Length;
    int32_t CodePoint;
};

// Needs at least one byte at p. A length of 1 from ShownCharAt for a byte of 0x80 or more means no
// valid sequence starts there, so just that byte is consumed.
TByteChar ReadChar(const unsigned char* p, size_t avail)
{
    if (p[0] < 0x80)
        return {1, p[0]};
    int len = 0;
    const char32_t c = ShownCharAt(p, avail, len);
    return len > 1 ? TByteChar{len, int32_t(c)} : TByteChar{1, -1};
}

} // namespace

QString ScriptTextFromBytes(std::string_view bytes)
{
    QString out;
    // One unit per byte is the upper bound, since even a four-byte character gives only two units.
    out.reserve(qsizetype(bytes.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        const TByteChar c = ReadChar(p + i, bytes.size() - i);
        // A stray byte 0xE9 becomes U+DCE9, and ScriptTextToBytes subtracts 0xDC00 again.
        if (c.CodePoint < 0)
            out += QChar(char16_t(0xDC00 + p[i]));
        else if (c.CodePoint > 0xFFFF) {
            out += QChar(QChar::highSurrogate(char32_t(c.CodePoint)));
            out += QChar(QChar::lowSurrogate(char32_t(c.CodePoint)));
        } else
            out += QChar(char16_t(c.CodePoint));
        i += size_t(c.Length);
    }
    return out;
}

std::string ScriptTextToBytes(const QString& text)
{
    std::string out;
    out.reserve(size_t(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            out += char(u);
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += char(u - 0xDC00);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendUtf8(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            // The low half must be skipped: U+1F480 is D83D DC80, and its DC80 would otherwise
            // come out again as a stray byte 0x80.
            ++i;
        } else if (QChar::isSurrogate(u)) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

int64_t ScriptUnits(std::string_view bytes) { return Utf16Units(bytes); }

size_t ScriptBytesForUnits(std::string_view text, int64_t units) { return Utf8BytesForUtf16Units(text, units); }

std::string TrimActivePHPScript(std::string text)
{
    text = Trim(text);
    // The longer tag is tested first, because "<?" also matches it and would leave "php" in the
    // script.
    if (text.rfind("<?php", 0) == 0)
        text.erase(0, 5);
    else if (text.rfind("<?", 0) == 0)
        text.erase(0, 2);
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "?>") == 0)
        text.erase(text.size() - 2);
    return text;
}
