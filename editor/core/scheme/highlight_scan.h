// The non-visual core of the editor's highlighting pass: restart points, batches, container rescans and
// trigger look-backs, writing one token value per character into the rows of an editor's store.
//
// The editor control's pass, tokdump and the tests share it. The editor adds its own rules through the
// hooks: CommitRow decides where a pass stops, TokenSeen may change a token's value (and capitalise).
#pragma once
#include "editor/core/base/state_set.h"
#include "editor/core/text/line_node.h"
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class TQuillopaneParser;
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
    // Called while another pass of the same scheme has a container pending; unset, this pass ends there.
    std::function<void()> ProcessMessages;

    // One pass for the dirty row (nil does nothing). Returns the restart point used.
    TRestartPoint Pass(TLineNode* dirtyRow, int32_t dirtyRowStart);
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
