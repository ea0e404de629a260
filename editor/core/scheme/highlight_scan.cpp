#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/scheme/fill_bytes.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/ed_stream.h"
#include "editor/core/text/quillopane_view.h"
#include "editor/core/text/text_store.h"
#include <algorithm>
#include <climits>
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

namespace {

void MarkRowHighlighted(TLineNode& row)
{
    row.Flags = uint16_t((row.Flags & ~(lfChanged | lfResumeHighlight)) | lfRepaint);
}

} // namespace

void THighlightScan::StoreRowBytes(TLineNode& row, const uint8_t* bytes)
{
    SetLineNodeTokens(&row, bytes);
    MarkRowHighlighted(row);
}

void THighlightScan::HighlightAll()
{
    TTextStore& store = editor_.Store();
    if (TLineNode* first = store.FirstLine())
        Pass(first, 0);
}

// One pass: the restart point, then batches of tokens written row by row into the rows' bytes until the
// scheme's rules or CommitRow end it. A batch is one token, or a container token and the tokens of its
// text read again in container mode.
class THighlightPass {
public:
    THighlightPass(THighlightScan& scan, TLineNode* dirtyRow, int32_t dirtyRowStart)
        : scan_(scan), scheme_(scan.scheme_), dirtyRow_(dirtyRow), dirtyRowStart_(dirtyRowStart),
          values_(scheme_.GetAnchorStates()), stream_(&scan.editor_)
    {
    }
    ~THighlightPass() { DropFresh(); }
    THighlightPass(const THighlightPass&) = delete;
    THighlightPass& operator=(const THighlightPass&) = delete;

    TRestartPoint Run()
    {
        restart_ = FindRestartPoint(dirtyRow_, dirtyRowStart_, values_);
        PlaceAt(restart_);
        scheme_.ResetState(restart_.Token);
        Scan();
        return restart_;
    }

    // On from a paused pass: the rows before the row are final, so nothing looks back past it.
    void Resume(const THighlightResume& at)
    {
        restart_ = TRestartPoint{dirtyRow_, dirtyRowStart_, 0, 0};
        PlaceAt(restart_);
        scheme_.RestoreScanState(at.State);
        firstRow_ = false;
        Scan();
    }

private:
    void Scan()
    {
        scan_.Paused.reset();
        // A scheme that needs the host's recogniser reads nothing without one.
        if (scheme_.UsesCustomParse() && (!scheme_.OnCustomParse || (scheme_.ComponentState & csDesigning)))
            return;
        triggers_ = scheme_.HasTriggerContexts();
        // Without a hook on each token, the tokens that lie in their row are read a row at a time.
        const bool rows = !scan_.TokenSeen;
        while (!stop_ && !stream_.Eof()) {
            if (!WaitForOtherContainer())
                break;
            if (rows && !rowCommitted_ && stream_.Row() == row_ && stream_.Offset() == write_) {
                write_ += scheme_.ScanRow(&scan_.editor_, stream_, out_ + write_);
                if (write_ >= row_->Length) {
                    if (!EndOfRow())
                        break;
                    continue;
                }
                if (stream_.Eof())
                    break;
            }
            ReadBatch(row_, rowStart_, write_);
            if (!stop_ && write_ >= row_->Length && !EndOfRow())
                break;
        }
        if (!stop_ && !rowCommitted_ && write_ > 0)
            Commit();
        scheme_.ResetState(restart_.Token);
    }

    // The row is written: it is stored, and the pass goes on to the next row unless it stops or pauses
    // there (false).
    bool EndOfRow()
    {
        if (!rowCommitted_ && !Commit()) {
            stop_ = true;
            return true;
        }
        return !Pause() && NextRow();
    }

    // At a row's end between two tokens: the host may pause the pass here (not inside a container, not
    // with a custom recogniser, whose state is its own, not before a row still waiting for a rescan).
    bool Pause()
    {
        if (!scan_.MayPause || containerMode_ || scheme_.GetContainerPending() || !unfinished_.empty() ||
            scheme_.UsesCustomParse())
            return false;
        const int32_t end = rowStart_ + row_->Length;
        if (stream_.GetPosition() != end || !row_->Next || !scan_.MayPause(*row_, end))
            return false;
        scan_.Paused = THighlightResume{end, scheme_.SaveScanState()};
        return true;
    }

    // The bytes a row starts with: those it was left with unfinished, its token bytes, or zeros. A row
    // without token bytes is written straight into the block it will keep.
    void Prepare(TLineNode* r, bool overwritten = false)
    {
        DropFresh();
        auto it = unfinished_.empty() ? unfinished_.end() : unfinished_.find(r);
        if (it != unfinished_.end()) {
            bytes_ = std::move(it->second);
            unfinished_.erase(it);
            out_ = bytes_.data();
        } else if (r->Tokens && overwritten) {
            // Every byte of the row is written before the row is stored: nothing to copy.
            if (bytes_.size() < size_t(r->Length))
                bytes_.resize(size_t(r->Length));
            out_ = bytes_.data();
        } else if (r->Tokens) {
            bytes_.assign(r->Tokens, r->Tokens + r->Length);
            out_ = bytes_.data();
        } else {
            fresh_ = NewTokenBytes(r->Length);
            std::memset(fresh_, 0, size_t(r->Length));
            out_ = fresh_;
        }
        rowCommitted_ = false;
    }

    void DropFresh()
    {
        FreeTokenBytes(fresh_);
        fresh_ = nullptr;
    }

    void PlaceAt(const TRestartPoint& at)
    {
        row_ = at.Row;
        rowStart_ = at.RowStart;
        write_ = at.Offset;
        Prepare(row_);
        stream_.SetNodePosition(at.Row, at.Offset, at.RowStart);
    }

    // The row's bytes become its token bytes; false when the pass ends after it. inToken: the row ends inside
    // a token that runs on into the next row, where the pass can never stop: the token may end elsewhere
    // than it did.
    bool Commit(bool inToken = false)
    {
        // While a container's batch is being read its rows are not final, whatever the scheme says of the
        // token that spans them.
        const bool pending = containerMode_ || scheme_.GetContainerPending();
        const bool endsBound = scheme_.InBoundState();
        const bool equal = !fresh_ && row_->Tokens && std::memcmp(out_, row_->Tokens, size_t(row_->Length)) == 0;
        const bool same = equal && !inToken && !(row_->Flags & lfEndsInToken) &&
                          ((row_->Flags & lfEndsBound) != 0) == endsBound;
        scan_.SameAsStored = same;
        scan_.CommitRowStart = rowStart_;
        const bool goOn = scan_.CommitRow ? scan_.CommitRow(*row_, out_, firstRow_, pending) : true;
        // A restart may lie rows before the dirty row (a long token, a trigger's look-back): the rows in
        // between are read only to reach it, so whatever they compare like, the pass goes on to it.
        const bool aboveDirtyRow = rowStart_ + row_->Length <= dirtyRowStart_;
        if (fresh_) {
            AdoptLineNodeTokens(row_, fresh_);
            fresh_ = nullptr;
            MarkRowHighlighted(*row_);
        } else if (equal) {
            // Unchanged colours: nothing to copy, nothing to paint again.
            row_->Flags = uint16_t(row_->Flags & ~(lfChanged | lfResumeHighlight));
        } else {
            THighlightScan::StoreRowBytes(*row_, out_);
        }
        row_->Flags = uint16_t((row_->Flags & ~(lfEndsBound | lfEndsInToken)) | (endsBound ? lfEndsBound : 0) |
                               (inToken ? lfEndsInToken : 0));
        firstRow_ = false;
        rowCommitted_ = true;
        return goOn || inToken || aboveDirtyRow || rowStart_ + row_->Length <= scan_.GoOnThrough;
    }

    // On to the next row with characters once the write index has passed this one; false at the last row.
    bool NextRow()
    {
        TLineNode* next = row_->Next;
        while (next && next->Length == 0)
            next = next->Next;
        if (!next)
            return false;
        rowStart_ += row_->Length;
        row_ = next;
        write_ = 0;
        // Outside a container's rescan every byte of the row is written anew.
        Prepare(row_, !containerMode_);
        return true;
    }

    // Another pass of the scheme has a container pending: let it finish, or end this pass.
    bool WaitForOtherContainer()
    {
        if (!scheme_.GetContainerPending())
            return true;
        if (scan_.ProcessMessages)
            while (scheme_.GetContainerPending())
                scan_.ProcessMessages();
        return !scheme_.GetContainerPending();
    }

    void ReadBatch(TLineNode* batchRow, int32_t batchRowStart, int32_t batchOffset)
    {
        containerMode_ = false;
        bool pending = false;
        do {
            const int32_t start = stream_.GetPosition();
            int32_t length = 0;
            int32_t value = scheme_.NextToken(&scan_.editor_, stream_, length);
            if (LookedBack(start, value))
                break;
            // The bytes follow the stream, whatever length a custom recogniser reported.
            length = stream_.GetPosition() - start;
            if (length <= 0) {
                stream_.SetPosition(start + 1);
                length = 1;
            }
            if (scan_.TokenSeen)
                scan_.TokenSeen(value, start, start + length);
            pending = scheme_.GetContainerPending();
            WriteToken(value, length);
            if (pending && !containerMode_ && !stop_)
                RescanContainer(TRestartPoint{batchRow, batchRowStart, batchOffset, 0});
        } while (pending && !stop_ && !stream_.Eof());
        containerMode_ = false;
    }

    // A token with a trigger context before the dirty row may mean the pass must start further back: true
    // when it went back (once per token position, so that a pass cannot go round for ever).
    bool LookedBack(int32_t start, int32_t value)
    {
        return triggers_ && scheme_.TriggerPending() && start < dirtyRowStart_ && LookBack(start, value);
    }
    bool LookBack(int32_t start, int32_t value)
    {
        if (lookedBack_.count(start))
            return false;
        const TTriggerRecord context = scheme_.GetTriggerContext(uint8_t(value));
        values_.Include(value);
        values_ |= context.Tokens;
        const TRestartPoint back = FindRestartPoint(dirtyRow_, dirtyRowStart_, values_);
        if (back.Token == uint8_t(value))
            return false;
        lookedBack_.insert(start);
        unfinished_.clear();
        PlaceAt(back);
        scheme_.ResetScan();
        scheme_.ApplyTriggerState(uint8_t(value), back.Token);
        return true;
    }

    // The token's value into the bytes, row after row; in container mode value 0 leaves the container's.
    // Most tokens are a character or a few and end in the row they start in: that way is inlined.
    __attribute__((always_inline)) void WriteToken(int32_t value, int32_t length)
    {
        const bool keep = containerMode_ && value == 0;
        if (length <= row_->Length - write_) {
            if (!keep)
                FillBytes(out_ + write_, uint8_t(value), length);
            write_ += length;
            return;
        }
        WriteAcrossRows(value, length, keep);
    }
    __attribute__((noinline)) void WriteAcrossRows(int32_t value, int32_t length, bool keep)
    {
        for (int32_t k = 0; k < length;) {
            if (write_ >= row_->Length) {
                if (!rowCommitted_ && !Commit(k > 0)) {
                    stop_ = true;
                    return;
                }
                if (!NextRow())
                    return;
            }
            // The part of the token on this row at once.
            const int32_t n = std::min(length - k, row_->Length - write_);
            if (!keep)
                FillBytes(out_ + write_, uint8_t(value), n);
            write_ += n;
            k += n;
        }
    }

    // The container token is written; its text is read again with the container's states.
    void RescanContainer(const TRestartPoint& batch)
    {
        if (batch.Row == row_) {
            write_ = batch.Offset;
            stream_.SetNodePosition(batch.Row, batch.Offset, batch.RowStart);
        } else {
            unfinished_[row_].assign(out_, out_ + row_->Length);
            PlaceAt(batch);
        }
        containerMode_ = true;
    }

    THighlightScan& scan_;
    TQuillopaneParser& scheme_;
    TLineNode* const dirtyRow_;
    const int32_t dirtyRowStart_;
    TStateSet values_; // token values a restart may stand on: the anchors, and trigger values met
    TRestartPoint restart_;
    TEdStream stream_;
    bool triggers_ = false;
    // The row being written, its new bytes and the write index.
    TLineNode* row_ = nullptr;
    int32_t rowStart_ = 0;
    int32_t write_ = 0;
    std::vector<uint8_t> bytes_;
    uint8_t* out_ = nullptr;   // where the row's bytes are written: bytes_, or fresh_
    uint8_t* fresh_ = nullptr; // the block of a row that had no token bytes, until the row takes it
    bool firstRow_ = true;
    bool rowCommitted_ = false;
    bool containerMode_ = false;
    bool stop_ = false;
    // A row left unfinished when a container sends the pass back: its bytes wait for the rescan.
    std::map<TLineNode*, std::vector<uint8_t>> unfinished_;
    std::set<int32_t> lookedBack_; // token positions that already restarted the pass
};

TRestartPoint THighlightScan::Pass(TLineNode* dirtyRow, int32_t dirtyRowStart)
{
    if (!dirtyRow)
        return TRestartPoint();
    return THighlightPass(*this, dirtyRow, dirtyRowStart).Run();
}

void THighlightScan::Resume(TLineNode* row, const THighlightResume& at)
{
    if (row)
        THighlightPass(*this, row, at.RowStart).Resume(at);
}

std::string StoredTokenBytes(TQuillopaneView& editor)
{
    editor.TokensNeeded(INT32_MAX);
    std::string out;
    for (TLineNode* r = editor.Store().FirstLine(); r; r = r->Next)
        for (int32_t i = 0; i < r->Length; ++i)
            out += char(r->Tokens ? r->Tokens[i] : 0);
    return out;
}
