// Raw text read into rows: only the line ends change (CR LF, LF CR and LF become CR); every other byte stays.
#pragma once
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/text/line_node.h"
#include "platform/line_breaks.h"
#include <cstdint>
#include <functional>
#include <memory>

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

// The stream's content from its position to its end read into rows piece by piece, each piece of up to
// kLoadPiece bytes, cut as BuildRows cuts the text with its line ends in store form: so that the first rows
// can be shown while the rest is still to come. A row whose line end was read in another form than the
// text's first line break keeps that form (TLineNode::EndForm). One thread only; the rows handed out are
// the caller's, the reader keeps nothing of them.
constexpr int32_t kLoadPiece = 1 << 18;
class TStoreReader {
public:
    // pieceBytes is kept between 16 kB and kLoadPiece. EQuillopane "Text too large to load" when the
    // stream says it holds 2 GB or more.
    explicit TStoreReader(TStream& stream, int32_t pieceBytes = kLoadPiece);
    ~TStoreReader();
    TStoreReader(const TStoreReader&) = delete;
    TStoreReader& operator=(const TStoreReader&) = delete;

    // The rows of the next pieces (at least one, at most pieces), to be linked behind those handed out
    // before: the first may continue the last of them (lmContinuation). An empty chain once Ended.
    // EQuillopane "Text too large to load" when the text would pass 2 GB; the rows of that call are freed.
    TRowChain ReadOn(int pieces = 1);
    // The stream gave its last byte and every row of it was handed out.
    bool Ended() const { return ended_; }
    int64_t BytesRead() const { return read_; }
    // What the stream said it held when the read began (0 when it could not tell).
    int64_t BytesExpected() const { return expected_; }
    // Characters of the rows handed out so far.
    int32_t Stored() const { return int32_t(stored_); }
    // The form of the first line break read; None while none has been read.
    TLineBreak FirstBreak() const { return first_; }

private:
    struct TState;
    std::unique_ptr<TState> state_;
    int64_t read_ = 0;
    int64_t expected_ = 0;
    int64_t stored_ = 0;
    bool ended_ = false;
    TLineBreak first_ = TLineBreak::None;
};

// The whole of the stream's content as one chain (TStoreReader piece by piece): length gets the characters
// stored, firstBreak (when given) the form of the text's first line break. Told after each piece; the
// chain is freed on errors and on a cancel.
TRowChain ReadRowsFromStream(TStream& stream, int32_t& length, const TLoadProgress& progress = {},
                             TLineBreak* firstBreak = nullptr);
