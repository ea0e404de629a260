// The forms a file's line breaks take; the first break of a file decides how its text is written back.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A line break as the editor counts them: CR LF and LF CR are one break each, a lone CR or LF another.
enum class TLineBreak : uint8_t { None, LF, CRLF, CR, LFCR };

// The break that begins with first (CR or LF) and has next behind it (0 when nothing follows).
constexpr TLineBreak LineBreakAt(char first, char next)
{
    if (first == '\r')
        return next == '\n' ? TLineBreak::CRLF : TLineBreak::CR;
    return next == '\r' ? TLineBreak::LFCR : TLineBreak::LF;
}
// The form of the first line break of bytes, read up to it and no further; None when there is none.
TLineBreak FirstLineBreak(std::string_view bytes);
// A file's own form, or for a file without a line break the option's: LF when unix, else CR LF.
constexpr TLineBreak FileLineBreak(TLineBreak own, bool unix)
{
    return own != TLineBreak::None ? own : unix ? TLineBreak::LF : TLineBreak::CRLF;
}
// The bytes of one break of the form; LF for None.
std::string_view LineBreakBytes(TLineBreak form);
// Text with LF line breaks, every LF written as a break of the form.
std::string WithLineBreaks(std::string_view lfText, TLineBreak form);

// A stretch of a text with LF line breaks replaced: Length characters at At by Text (LF line breaks too).
struct TTextSplice {
    size_t At = 0;
    size_t Length = 0;
    std::string Text;
};
// bytes (line breaks in any form, a CR LF or LF CR pair one break) with stretches of their LF text replaced,
// the splices in order and apart: what no splice replaced keeps its bytes, each line end as it was; a line
// break in a splice's text is written as form. Splices past the text's end are left out.
std::string SpliceKeepingLineBreaks(std::string_view bytes, const std::vector<TTextSplice>& splices, TLineBreak form);
