// tokdump: compiles a scheme script, tokenizes a file with it and prints the token value of every
// character, or the file coloured by token for a terminal.
#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/text/plain_store_view.h"
#include "editor/core/scheme/compiler/qlp_compiler.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/text_store.h"
#include "platform/safe_file.h"
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

const char kUsage[] =
    "usage: tokdump [--color] SCHEME FILE\n"
    "  Compiles the scheme script SCHEME, tokenizes FILE and prints, for every line of FILE, the token\n"
    "  value of each of its characters (its line end included), separated by blanks.\n"
    "  --color  prints FILE coloured by the styles of its tokens instead.\n";

constexpr int64_t kMaxInput = int64_t(256) << 20;

void PrintValues(TTextStore& store)
{
    std::string line;
    for (TLineNode* r = store.FirstLine(); r; r = r->Next) {
        for (int32_t i = 0; i < r->Length; ++i) {
            if (!line.empty())
                line += ' ';
            line += std::to_string(r->Tokens ? r->Tokens[i] : 0);
        }
        if (r->EndsInCR() || !r->Next) {
            line += '\n';
            std::fputs(line.c_str(), stdout);
            line.clear();
        }
    }
}

// The style of a token as an ANSI SGR sequence with 24-bit colours.
std::string StyleSequence(const TQP_Settings& settings, uint8_t token)
{
    const TQP_StyleEntry& style = settings.GetTokenStyle(settings.GetStyleIndex(token));
    std::string sgr = "\x1b[0";
    if (style.FontStyle & fsBold)
        sgr += ";1";
    if (style.FontStyle & fsItalic)
        sgr += ";3";
    if (style.FontStyle & fsUnderline)
        sgr += ";4";
    if (style.FontStyle & fsStrikeOut)
        sgr += ";9";
    auto colour = [&](int code, int32_t c) {
        // System colours (high bit set) and default flags stay the terminal's own.
        if (c < 0)
            return;
        char buf[32];
        std::snprintf(buf, sizeof buf, ";%d;2;%d;%d;%d", code, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        sgr += buf;
    };
    if (!style.ForeDefault)
        colour(38, style.ForeColor);
    if (!style.BackDefault)
        colour(48, style.BackColor);
    return sgr + "m";
}

void PrintColoured(TTextStore& store, const TQP_Settings& settings)
{
    std::string out;
    int current = -1;
    for (TLineNode* r = store.FirstLine(); r; r = r->Next) {
        for (int32_t i = 0; i < r->Length; ++i) {
            const char c = r->Text[i];
            if (c == '\r') {
                out += "\x1b[0m\n";
                current = -1;
                continue;
            }
            const uint8_t token = r->Tokens ? r->Tokens[i] : 0;
            const int style = settings.GetStyleIndex(token);
            if (style != current) {
                out += StyleSequence(settings, token);
                current = style;
            }
            out += c;
        }
    }
    // A last line without its line end.
    if (current != -1)
        out += "\x1b[0m\n";
    std::fputs(out.c_str(), stdout);
}

} // namespace

int main(int argc, char** argv)
{
    bool colour = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--color") == 0) {
        colour = true;
        ++arg;
    }
    if (argc - arg != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string scriptPath = argv[arg];
    const std::string inputPath = argv[arg + 1];

    TQuillopaneParser scheme;
    // As in the editor: a pop on an empty state stack does nothing.
    scheme.SetTolerantPop(true);
    try {
        ReadWholeFile(scriptPath, kMaxSchemeScriptSize);
        scheme.SetScript(scriptPath);
        scheme.CompileScript();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tokdump: %s: %s\n", scriptPath.c_str(), e.what());
        return 1;
    }

    TPlainStoreView view;
    try {
        view.SetRawText(ReadWholeFile(inputPath, kMaxInput));
        // A scheme that needs OnCustomParse stays unhighlighted, as in the editor: nothing here sets it.
        THighlightScan(scheme, view).HighlightAll();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tokdump: %s: %s\n", inputPath.c_str(), e.what());
        return 1;
    }
    if (colour)
        PrintColoured(view.Store(), scheme.Settings());
    else
        PrintValues(view.Store());
    return 0;
}
