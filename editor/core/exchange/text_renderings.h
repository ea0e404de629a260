// The rich renderings of a range of the editor's text: RTF and HTML with the styles of its token runs.
#pragma once
#include "platform/codepage.h"
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TTextStore;
class TQP_Settings;

// What a rendering reads besides the rows: the settings' styles, fonts and names, and the values the
// widget side resolves (colours as shown, the page title, today's date).
struct TRenderSource {
    const TTextStore& Store;
    const TQP_Settings& Settings;
    // A settings colour (plain or system) as the plain 0x00BBGGRR value it shows as.
    std::function<int32_t(int32_t)> ResolveColor;
    std::string Title;
    std::string Date;
    std::string Generator;
    bool LineNumbers = false;
};

// Receives the rendering in pieces; large ranges are handed on in blocks, never whole.
using TRenderPut = std::function<void(std::string_view)>;

// Characters start..end (clamped to the text), every row piece styled by its token bytes (rows without
// token bytes as characters only).
void RenderRtf(const TRenderSource& source, int32_t start, int32_t end, const TRenderPut& put);
void RenderHtml(const TRenderSource& source, int32_t start, int32_t end, const TRenderPut& put);

// One character of text of page (the valid UTF-8 sequence or single byte at p, len bytes) in RTF and in
// HTML. A single byte above 127 is its page's character (Windows-1252 outside an 8-bit page).
void AppendRtfChar(std::string& out, const unsigned char* p, int len, TCodePage page = TCodePage::Utf8);
void AppendHtmlChar(std::string& out, const unsigned char* p, int len, TCodePage page = TCodePage::Utf8);
// Text in those forms, character by character.
std::string RtfText(std::string_view text);
std::string HtmlText(std::string_view text);
