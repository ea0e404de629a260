// Helpers of the scheme tests: compile a script text, tokenize a text, render token values.
#pragma once
#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/plain_store_view.h"
#include "platform/streams.h"
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

// What a full pass leaves at a row's end: the row's bytes, the states, the stack, the label and whether
// a container is pending.
struct TRowEnd {
    std::string Bytes;
    TStateSet States;
    std::vector<TStateSet> Stack;
    std::string Label;
    bool Pending = false;
    bool operator==(const TRowEnd&) const = default;
};

// Every row's end in a full pass over text; tokenByToken: with a hook on each token, which makes the
// pass read token by token (without one it reads the tokens of a row at once where it can).
inline std::vector<TRowEnd> RowEnds(TQuillopaneParser& scheme, const std::string& text, bool tokenByToken)
{
    TPlainStoreView view;
    view.SetRawText(text);
    THighlightScan scan(scheme, view);
    std::vector<TRowEnd> ends;
    scan.CommitRow = [&](TLineNode& row, const uint8_t* bytes, bool, bool pending) {
        ends.push_back({std::string(bytes, bytes + row.Length), scheme.CurrentStates(),
                        scheme.StateStack().States(), scheme.Label(), pending});
        return true;
    };
    if (tokenByToken)
        scan.TokenSeen = [](int32_t&, int32_t, int32_t) {};
    scan.HighlightAll();
    return ends;
}

// The index of the first row whose end differs between the two ways of reading, -1 when none does.
inline int FirstRowReadOtherwise(TQuillopaneParser& scheme, const std::string& text)
{
    const std::vector<TRowEnd> tokens = RowEnds(scheme, text, true);
    const std::vector<TRowEnd> rows = RowEnds(scheme, text, false);
    for (size_t r = 0; r < std::max(rows.size(), tokens.size()); ++r)
        if (r >= rows.size() || r >= tokens.size() || !(rows[r] == tokens[r]))
            return int(r);
    return -1;
}

} // namespace schemetest
