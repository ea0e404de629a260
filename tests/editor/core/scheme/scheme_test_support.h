// Helpers of the scheme tests: compile a script text, tokenize a text, render token values.
#pragma once
#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/plain_store_view.h"
#include "platform/streams.h"
#include <memory>
#include <string>

namespace schemetest {

inline std::unique_ptr<TQuillopaneParser> Compile(const std::string& script, const std::string& folder = std::string())
{
    auto parser = std::make_unique<TQuillopaneParser>();
    TMemoryStream ms(script);
    parser->CompileFromStream(ms, folder);
    return parser;
}

// The message of the error a script fails with; empty when it compiles.
inline std::string CompileError(const std::string& script)
{
    TQuillopaneParser parser;
    TMemoryStream ms(script);
    try {
        parser.CompileFromStream(ms, std::string());
    } catch (const std::exception& e) {
        return e.what();
    }
    return std::string();
}

// Token values as characters: 0-9, then a-z for 10-35, then A-Z for 36-61.
inline char TokenChar(uint8_t v)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return v < 62 ? digits[v] : '?';
}

inline std::string Render(const std::string& bytes)
{
    std::string out;
    for (char b : bytes)
        out += TokenChar(uint8_t(b));
    return out;
}

// A full highlighting pass over text (line ends in any form), rendered one character per character.
inline std::string Tokens(TQuillopaneParser& scheme, const std::string& text)
{
    TPlainStoreView view;
    view.SetRawText(text);
    THighlightScan scan(scheme, view);
    scan.HighlightAll();
    return Render(StoredTokenBytes(view));
}

} // namespace schemetest
