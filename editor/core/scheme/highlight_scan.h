// The non-visual core of the editor's highlighting pass: restart points, batches, container rescans and
// trigger look-backs, writing one token value per character into the rows of an editor's store.
//
// The editor control's pass, tokdump and the tests share it. The editor adds its own rules through the
// hooks: CommitRow decides where a pass stops, TokenSeen may change a token's value (and capitalise).
#pragma once
#include "editor/core/base/state_set.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/line_node.h"
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TQuillopaneView;

struct TRestartPoint {
    TLineNode* Row = nullptr;
    int32_t RowStart = 0; // absolute offset of the row's start
    int32_t Offset = 0;   // in the row
    uint8_t Token = 0;    // the token value stored there (the value ResetState gets)
    int32_t Position() const { return RowStart + Offset; }
};

// Where a pass that must re-highlight from dirtyRow (starting at offset dirtyRowStart) restarts: the start
// of the token run, at or before the row above it, whose value is in values (normally the anchor states).
TRestartPoint FindRestartPoint(TLineNode* dirtyRow, int32_t dirtyRowStart, const TStateSet& values);

// Where a paused pass goes on: the start of the next row with characters and the scanning state there.
struct THighlightResume {
    int32_t RowStart = 0;
    TQuillopaneParser::TScanState State;
};

class THighlightScan {
public:
    THighlightScan(TQuillopaneParser& scheme, TQuillopaneView& editor);

    // A row's new token bytes (row.Length of them) are complete (first: the pass's first row;
    // containerPending: the scheme is inside a container); the row still holds its old bytes. Returns
    // whether the pass goes on after it (unset: it goes on). The bytes are then stored in the row, which
    // loses flags 2 and 16 and gains 1.
    std::function<bool(TLineNode& row, const uint8_t* bytes, bool first, bool containerPending)> CommitRow;
    // Each token before it is stored: its value may be changed; end is the offset after the token.
    std::function<void(int32_t& value, int32_t start, int32_t end)> TokenSeen;
    // Set before each CommitRow: whether the row's new bytes equal its stored token bytes (and it ends bound
    // or unbound as it did when they were stored), and the offset of the row's start.
    bool SameAsStored = false;
    int32_t CommitRowStart = 0;
    // Asked at the end of each row the pass has stored, where the pass could pause (the row ends between two
    // tokens outside a container); rowEnd is the offset after it. True pauses the pass: Paused tells where
    // Resume goes on.
    std::function<bool(const TLineNode& row, int32_t rowEnd)> MayPause;
    // The pass does not stop at a row that ends at or before this offset, whatever CommitRow says.
    int32_t GoOnThrough = -1;
    // Called while another pass of the same scheme has a container pending; unset, this pass ends there.
    std::function<void()> ProcessMessages;

    // One pass for the dirty row (nil does nothing). Returns the restart point used.
    TRestartPoint Pass(TLineNode* dirtyRow, int32_t dirtyRowStart);
    // Goes on with a paused pass from row (the row with characters that starts at at.RowStart).
    void Resume(TLineNode* row, const THighlightResume& at);
    // Set when the last Pass or Resume paused.
    std::optional<THighlightResume> Paused;
    // A pass over the whole text (every row's bytes made anew when CommitRow is unset).
    void HighlightAll();

    // Stores bytes (row.Length of them) in a row as its token bytes and marks it painted-to-be.
    static void StoreRowBytes(TLineNode& row, const uint8_t* bytes);

private:
    friend class THighlightPass;
    TQuillopaneParser& scheme_;
    TQuillopaneView& editor_;
};

// The token bytes of every row of the editor's store in text order (0 for rows never highlighted).
std::string StoredTokenBytes(TQuillopaneView& editor);
