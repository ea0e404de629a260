// Raw text read into rows: only the line ends change (CR LF, LF CR and LF become CR); every other byte stays.
#pragma once
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/text/line_node.h"
#include "platform/line_breaks.h"
#include <cstdint>
#include <functional>

class TStream;

// Line ends to store form over text that arrives in pieces; a pair split between two pieces is one line end.
class TLineEndFilter {
public:
    // Writes at most n bytes to out and returns how many.
    int32_t Feed(const char* in, int32_t n, char* out);

private:
    char pairEnd_ = 0; // the character that would complete the line end just written
};

// Told after each piece the bytes read so far and the bytes the stream said it held (0 when it could not
// tell); false ends the read with ELoadCancelled, unless that piece was the last.
using TLoadProgress = std::function<bool(int64_t read, int64_t expected)>;
class ELoadCancelled : public EQuillopane {
    using EQuillopane::EQuillopane;
};

// The stream's content from its position to its end, read in pieces of up to kLoadPiece bytes, as a row
// chain, cut as BuildRows cuts the text with its line ends in store form; length gets the characters stored,
// firstBreak (when given) the form of the text's first line break before the store made it one CR.
// EQuillopane "Text too large to load" past 2 GB; the chain is freed on errors and on a cancel.
constexpr int32_t kLoadPiece = 1 << 18;
TRowChain ReadRowsFromStream(TStream& stream, int32_t& length, const TLoadProgress& progress = {},
                             TLineBreak* firstBreak = nullptr);
