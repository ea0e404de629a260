#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/text_store.h"
#include <algorithm>
#include <cstring>
#include <map>

namespace {

// One character back over rows that have token bytes; false at the text's start or before a row without.
bool StepBack(TLineNode*& row, int32_t& rowStart, int32_t& i)
{
    if (i > 0) {
        --i;
        return true;
    }
    TLineNode* prev = row->Prev;
    while (prev && prev->Length == 0)
        prev = prev->Prev;
    if (!prev || !prev->Tokens)
        return false;
    row = prev;
    rowStart -= prev->Length;
    i = prev->Length - 1;
    return true;
}

} // namespace

TRestartPoint FindRestartPoint(TLineNode* dirtyRow, int32_t dirtyRowStart, const TStateSet& values)
{
    TRestartPoint rp;
    TLineNode* row = dirtyRow;
    int32_t rowStart = dirtyRowStart;
    TLineNode* prev = dirtyRow->Prev;
    while (prev && prev->Length == 0)
        prev = prev->Prev;
    if (prev) {
        row = prev;
        rowStart = dirtyRowStart - prev->Length;
    }
    rp.Row = row;
    rp.RowStart = rowStart;
    if (!row->Tokens || row->Length == 0)
        return rp;
    if (values.Contains(0) && row->Tokens[0] == 0)
        return rp;
    int32_t i = row->Length - 1;
    while (!values.Contains(row->Tokens[i]))
        if (!StepBack(row, rowStart, i))
            break;
    const uint8_t value = row->Tokens[i];
    for (;;) {
        TLineNode* r = row;
        int32_t s = rowStart;
        int32_t k = i;
        if (!StepBack(r, s, k) || r->Tokens[k] != value)
            break;
        row = r;
        rowStart = s;
        i = k;
    }
    rp.Row = row;
    rp.RowStart = rowStart;
    rp.Offset = i;
    rp.Token = value;
    return rp;
}

THighlightScan::THighlightScan(TQuillopaneParser& scheme, TQuillopaneView& editor) : scheme_(scheme), editor_(editor)
{
}

void THighlightScan::StoreRowBytes(TLineNode& row, const std::vector<uint8_t>& bytes)
{
    SetLineNodeTokens(&row, bytes.data());
    row.Flags = uint16_t((row.Flags & ~(lfChanged | lfResumeHighlight)) | lfRepaint);
}

void THighlightScan::HighlightAll()
{
    TTextStore& store = editor_.Store();
    if (TLineNode* first = store.FirstLine())
        Pass(first, 0);
}

TRestartPoint THighlightScan::Pass(TLineNode* dirtyRow, int32_t dirtyRowStart)
{
    if (!dirtyRow)
        return TRestartPoint();
    TStateSet values = scheme_.GetAnchorStates();
    const TRestartPoint restart = FindRestartPoint(dirtyRow, dirtyRowStart, values);

    TEdStream stream(&editor_);
    // The row being written, its new bytes and the write index.
    TLineNode* row = nullptr;
    int32_t rowStart = 0;
    int32_t write = 0;
    bool firstRow = true;
    bool rowCommitted = false;
    std::vector<uint8_t> bytes;
    // A row left unfinished when a container sends the pass back: its bytes wait for the rescan.
    std::map<TLineNode*, std::vector<uint8_t>> unfinished;

    auto prepare = [&](TLineNode* r) {
        auto it = unfinished.find(r);
        if (it != unfinished.end()) {
            bytes = std::move(it->second);
            unfinished.erase(it);
        } else if (r->Tokens) {
            bytes.assign(r->Tokens, r->Tokens + r->Length);
        } else {
            bytes.assign(size_t(r->Length), 0);
        }
        rowCommitted = false;
    };
    auto placeAt = [&](const TRestartPoint& at) {
        row = at.Row;
        rowStart = at.RowStart;
        write = at.Offset;
        prepare(row);
        stream.SetNodePosition(at.Row, at.Offset, at.RowStart);
    };
    // The row's bytes become its token bytes; false when the pass ends after it.
    bool containerMode = false;
    auto commit = [&]() -> bool {
        // While a container's batch is being read its rows are not final, whatever the scheme says of
        // the token that spans them.
        const bool pending = containerMode || scheme_.GetContainerPending();
        const bool goOn = CommitRow ? CommitRow(*row, bytes, firstRow, pending) : true;
        StoreRowBytes(*row, bytes);
        firstRow = false;
        rowCommitted = true;
        return goOn;
    };
    // On to the next row once the write index has passed this one; false at the last row.
    auto nextRow = [&]() -> bool {
        TLineNode* next = row->Next;
        while (next && next->Length == 0)
            next = next->Next;
        if (!next)
            return false;
        rowStart += row->Length;
        row = next;
        write = 0;
        prepare(row);
        return true;
    };

    placeAt(restart);
    scheme_.ResetState(restart.Token);
    if (scheme_.UsesCustomParse() && (!scheme_.OnCustomParse || (scheme_.ComponentState & csDesigning)))
        return restart;

    const bool triggers = scheme_.HasTriggerContexts();
    std::set<int32_t> lookedBack; // token positions that already restarted the pass
    bool stop = false;
    while (!stop && !stream.Eof()) {
        TRestartPoint batch{row, rowStart, write, 0};
        if (scheme_.GetContainerPending()) {
            if (ProcessMessages)
                while (scheme_.GetContainerPending())
                    ProcessMessages();
            if (scheme_.GetContainerPending())
                break;
        }
        containerMode = false;
        bool pending = false;
        do {
            const int32_t start = stream.GetPosition();
            int32_t length = 0;
            int32_t value = scheme_.NextToken(&editor_, stream, length);
            if (triggers && scheme_.TriggerPending() && start < dirtyRowStart && !lookedBack.count(start)) {
                const TTriggerRecord context = scheme_.GetTriggerContext(uint8_t(value));
                values.Include(value);
                values |= context.Tokens;
                const TRestartPoint back = FindRestartPoint(dirtyRow, dirtyRowStart, values);
                if (back.Token != uint8_t(value)) {
                    // Once per token position, so that a pass cannot go round for ever.
                    lookedBack.insert(start);
                    unfinished.clear();
                    placeAt(back);
                    scheme_.ResetScan();
                    scheme_.ApplyTriggerState(uint8_t(value), back.Token);
                    pending = false;
                    continue;
                }
            }
            // The bytes follow the stream, whatever length a custom recogniser reported.
            length = stream.GetPosition() - start;
            if (length <= 0) {
                stream.SetPosition(start + 1);
                length = 1;
            }
            if (TokenSeen)
                TokenSeen(value, start, start + length);
            pending = scheme_.GetContainerPending();
            for (int32_t k = 0; k < length && !stop; ++k) {
                if (write >= row->Length) {
                    if (!rowCommitted && !commit()) {
                        stop = true;
                        break;
                    }
                    if (!nextRow())
                        break;
                }
                if (!(containerMode && value == 0))
                    bytes[size_t(write)] = uint8_t(value);
                ++write;
            }
            if (pending && !containerMode && !stop) {
                // The container token is written; its text is read again with the container's states.
                if (batch.Row == row) {
                    write = batch.Offset;
                    stream.SetNodePosition(batch.Row, batch.Offset, batch.RowStart);
                } else {
                    unfinished[row] = bytes;
                    placeAt(batch);
                }
                containerMode = true;
            }
        } while (pending && !stop && !stream.Eof());
        containerMode = false;
        if (!stop && write >= row->Length) {
            if (!rowCommitted && !commit())
                stop = true;
            else if (!nextRow())
                break;
        }
    }
    if (!stop && !rowCommitted && write > 0)
        commit();
    scheme_.ResetState(restart.Token);
    return restart;
}

std::string StoredTokenBytes(TQuillopaneView& editor)
{
    std::string out;
    for (TLineNode* r = editor.Store().FirstLine(); r; r = r->Next)
        for (int32_t i = 0; i < r->Length; ++i)
            out += char(r->Tokens ? r->Tokens[i] : 0);
    return out;
}
