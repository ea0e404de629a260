// Loading and saving the editor's text: files and streams, the plain renderings with their line ends.
#include "editor/control/quillopane.h"
#include "editor/core/text/line_node.h"
#include "editor/core/text/store_loader.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/undo_stack.h"
#include "platform/codepage.h"
#include "platform/file_identity.h"
#include "platform/safe_file.h"
#include "platform/streams.h"
#include "platform/strutil.h"
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>

namespace {

// Gathers output and hands it to the stream in large writes; after a short write it takes nothing more.
class TBufferedWriter {
public:
    explicit TBufferedWriter(TStream& stream) : stream_(stream) { buffer_.reserve(kSize); }
    void Put(const char* p, size_t n)
    {
        if (failed_)
            return;
        if (buffer_.size() + n > kSize)
            Flush();
        if (n >= kSize) {
            Write(p, n);
            return;
        }
        buffer_.append(p, n);
    }
    void Flush()
    {
        if (!buffer_.empty())
            Write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    int64_t Written() const { return written_; }
    bool Failed() const { return failed_; }

private:
    static constexpr size_t kSize = 1 << 16;
    void Write(const char* p, size_t n)
    {
        if (failed_)
            return;
        const int64_t w = stream_.Write(p, int64_t(n));
        if (w > 0)
            written_ += w;
        if (w < int64_t(n))
            failed_ = true;
    }
    TStream& stream_;
    std::string buffer_;
    int64_t written_ = 0;
    bool failed_ = false;
};

// While a file is saved the stream save empties a stand-in log; the real one is settled after the rename.
struct UndoAside {
    TTextStore& store;
    std::shared_ptr<TUndoStack> real;
    explicit UndoAside(TTextStore& s) : store(s), real(s.SharedUndoStack()) { store.SetUndoStack(nullptr); }
    ~UndoAside() { store.SetUndoStack(real); }
};

// Set while a load runs, cleared when it ends whichever way.
struct LoadingFlag {
    bool& flag;
    explicit LoadingFlag(bool& f) : flag(f) { flag = true; }
    ~LoadingFlag() { flag = false; }
};

int32_t SaveMode(TSaveFormat format, TSelLineStyle style)
{
    switch (format) {
    case sfRTF:
        return 2;
    case sfHTML:
        return 4;
    case sfUNIX:
        return 8;
    case sfCR:
        return 0;
    case sfLFCR:
        return 16;
    default:
        return style == lsCRLF ? 1 : 0;
    }
}

} // namespace

int64_t TCustomQuillopane::WriteSelection(int32_t mode, TStream& stream)
{
    const auto [start, end] = NormalizeRange({sel_.Anchor(), sel_.Caret()});
    return WriteRange(mode, stream, start, end);
}

int64_t TCustomQuillopane::WriteRange(int32_t mode, TStream& stream, int32_t start, int32_t end, bool* complete,
                                      bool keptEnds)
{
    TBufferedWriter out(stream);
    start = std::clamp(start, 0, doc_->TextLength());
    end = std::clamp(end, start, doc_->TextLength());
    // The break a line end of the text's own form gets.
    const std::string_view own = mode == 8 ? "\n" : mode == 16 ? "\n\r" : (mode & 1) ? "\r\n" : "\r";
    if (mode == 2 || mode == 4)
        WriteRich(mode, start, end, [&out](std::string_view piece) { out.Put(piece.data(), piece.size()); });
    else if (start < end) {
        TRowPosition at = doc_->RowAt(start);
        int32_t from = start - at.RowStart;
        for (TLineNode* row = at.Row; row && at.RowStart + from < end && !out.Failed(); row = row->Next) {
            const int32_t to = std::min(row->Length, end - at.RowStart);
            const bool lineEnd = to == row->Length && row->EndsInCR();
            if (lineEnd) {
                const std::string_view breaks = keptEnds && row->EndForm() != TLineBreak::None
                                                    ? LineBreakBytes(row->EndForm())
                                                    : own;
                out.Put(row->Text + from, size_t(to - from - 1));
                out.Put(breaks.data(), breaks.size());
            } else {
                out.Put(row->Text + from, size_t(to - from));
            }
            at.RowStart += row->Length;
            from = 0;
        }
    }
    out.Flush();
    if (complete)
        *complete = !out.Failed();
    return out.Written();
}

namespace {

// Rows read but not yet the store's, freed on every way out.
struct TReadRows {
    TRowChain Chain;
    ~TReadRows() { FreeLineNodes(Chain.First); }
    TRowChain Release()
    {
        TRowChain done = Chain;
        Chain = TRowChain();
        return done;
    }
};

// A file read through the sum of its bytes; a read behind the first screen owns it to the end.
class TSummedFile : public TStream {
public:
    explicit TSummedFile(const std::string& name) : file_(name, fmOpenRead), summed_(file_) {}
    int64_t Read(void* buffer, int64_t count) override { return summed_.Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override { return summed_.Write(buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return summed_.Seek(offset, origin); }
    int64_t GetSize() override { return summed_.GetSize(); }
    const TSummingStream& Summed() const { return summed_; }

private:
    TFileStream file_;
    TSummingStream summed_;
};

int32_t LineEnds(const TRowChain& chain)
{
    int32_t ends = 0;
    for (const TLineNode* row = chain.First; row; row = row->Next)
        ends += row->EndsInCR() ? 1 : 0;
    return ends;
}

} // namespace

void TCustomQuillopane::LoadFromStream(TStream& stream) { LoadRows(nullptr, stream, false); }

void TCustomQuillopane::LoadRows(std::unique_ptr<TStream> owned, TStream& stream, bool behind,
                                 std::function<void(bool whole)> ended)
{
    LoadingFlag loading(loading_);
    // A text still being read gives way to this one.
    behind_.reset();
    readError_.clear();
    readCancelled_ = false;
    const int32_t piece = readSliceBytes_ > 0 ? int32_t(std::min<int64_t>(readSliceBytes_, kLoadPiece)) : kLoadPiece;
    auto state = std::make_unique<TReadBehindState>(std::move(owned), stream, piece);
    state->Ended = std::move(ended);
    TStoreReader& reader = state->Reader;
    // The first part: the whole text, or (behind) what fills the first screen, a piece at least.
    TReadRows read;
    const int32_t screenLines = std::max(visibleRows_, 62) + 2;
    int32_t ends = 0;
    while (!reader.Ended()) {
        TRowChain part = reader.ReadOn();
        if (behind)
            ends += LineEnds(part);
        read.Chain.Append(std::move(part));
        const bool enough = readFirstBytes_ > 0 ? reader.BytesRead() >= readFirstBytes_ : ends >= screenLines;
        if (OnLoadProgress && !OnLoadProgress(reader.BytesRead(), reader.BytesExpected()) && !reader.Ended())
            throw ELoadCancelled("Load cancelled");
        if (behind && enough)
            break;
    }
    const int32_t length = reader.Stored();
    loadedBreak_ = reader.FirstBreak();
    // The handler hears on through the steps after the read (whatever it answers, the text is kept).
    const auto tell = [this, length] {
        if (OnLoadProgress)
            OnLoadProgress(length, length);
    };
    // From here on nothing throws before the rows belong to the store.
    const bool wasRedraw = redraw_;
    redraw_ = false;
    highlightSuspended_ = true;
    {
        TStoreEditScope editing(editingStore_);
        doc_->SetRows(read.Release(), length, tell);
    }
    FeedCodePageCheck(state->Check, doc_->FirstLine());
    DecideCodePage(state->Check);
    if (!reader.Ended())
        behind_ = std::move(state);
    else if (state->Ended)
        state->Ended(true);
    tell();
    dirtyRow_ = -1;
    // The loader cut the rows as a text without word wrap has them.
    layoutFrom_ = -1;
    if (WordWrap()) {
        RewrapAll();
        tell();
    }
    sel_.Reset();
    sel_.Collapse(*doc_, 0);
    topRow_ = leftColumn_ = 0;
    DoTextChange(0, 0);
    if (length > 0)
        DoTextChange(0, length);
    EmptyUndoBuffer();
    changeFlags_ |= cfText | cfRepaintAll;
    dirtyRow_ = doc_->FirstLine() ? 0 : -1;
    highlightSuspended_ = false;
    if (Parser(activeParser_))
        SettingsChanged(false);
    ScrollCaretIntoView(0);
    redraw_ = wasRedraw;
    loading_ = false;
    UpdateScrollBars();
    changeFlags_ |= cfCaret | cfText;
    DoChange();
    Repaint();
    if (behind_)
        ScheduleSlice();
}

void TCustomQuillopane::FeedCodePageCheck(TUtf8Check& check, const TLineNode* from)
{
    // The loader marks every row that holds a high byte, and never cuts a sequence between rows: the rest
    // are ASCII and need no look.
    for (const TLineNode* row = from; row && !check.Failed(); row = row->Next)
        if (row->Flags & lfHasTab)
            check.Feed(std::string_view(row->Text, size_t(row->Length)));
}

void TCustomQuillopane::DecideCodePage(const TUtf8Check& check)
{
    const int32_t head = std::min<int32_t>(doc_->TextLength(), int32_t(kCodePageHead));
    doc_->SetCodePage(DocumentCodePage(check.Valid(), doc_->GetText(0, head)));
}

int64_t TCustomQuillopane::BytesRead() const { return behind_ ? behind_->Reader.BytesRead() : 0; }

int64_t TCustomQuillopane::BytesExpected() const { return behind_ ? behind_->Reader.BytesExpected() : 0; }

void TCustomQuillopane::SetReadAllowance(int64_t firstBytes, int64_t sliceBytes)
{
    readFirstBytes_ = std::max<int64_t>(0, firstBytes);
    readSliceBytes_ = std::max<int64_t>(0, sliceBytes);
}

bool TCustomQuillopane::ReadSlice()
{
    if (!behind_ || loading_)
        return bool(behind_);
    constexpr auto kSliceTime = std::chrono::milliseconds(4);
    const auto started = std::chrono::steady_clock::now();
    TStoreReader& reader = behind_->Reader;
    const int64_t from = reader.BytesRead();
    TReadRows read;
    try {
        do
            read.Chain.Append(reader.ReadOn());
        while (!reader.Ended() && (readSliceBytes_ > 0 ? reader.BytesRead() - from < readSliceBytes_
                                                       : std::chrono::steady_clock::now() - started < kSliceTime));
    } catch (const std::exception& e) {
        TakeReadRows(read.Release());
        EndRead(e.what());
        return false;
    }
    TakeReadRows(read.Release());
    const bool ended = reader.Ended();
    // A handler that answers no ends the read where it is (the program is ending).
    if (OnLoadProgress && !OnLoadProgress(reader.BytesRead(), reader.BytesExpected()) && !ended) {
        readCancelled_ = true;
        EndRead("Load cancelled");
        return false;
    }
    if (ended)
        EndRead({});
    return bool(behind_);
}

void TCustomQuillopane::TakeReadRows(TRowChain chain)
{
    if (!chain.First)
        return;
    FeedCodePageCheck(behind_->Check, chain.First);
    if (loadedBreak_ == TLineBreak::None)
        loadedBreak_ = behind_->Reader.FirstBreak();
    TStoreEditScope editing(editingStore_);
    doc_->AppendRows(chain);
}

void TCustomQuillopane::EndRead(std::string error)
{
    if (!behind_)
        return;
    // The page is decided again from the whole text; one that changes paints every row anew.
    const TCodePage page = doc_->CodePage();
    DecideCodePage(behind_->Check);
    if (behind_->Ended)
        behind_->Ended(error.empty());
    behind_.reset();
    readError_ = std::move(error);
    if (doc_->CodePage() != page) {
        RefreshLayout();
        viewport()->update();
    }
    UpdateScrollBars();
    if (OnReadEnd)
        OnReadEnd(*this);
}

bool TCustomQuillopane::FinishReading()
{
    while (behind_) {
        if (!ReadSlice() && !readError_.empty())
            return false;
    }
    return readError_.empty();
}

void TCustomQuillopane::StoreAppended(int32_t position, int32_t inserted)
{
    (void)inserted;
    const int32_t rows = doc_->LineCount();
    const TRowPosition first = doc_->RowAt(position);
    // The new lines get their cut (from the start of the line they continue), behind any cut still going on.
    if (WordWrap() && layoutFrom_ < 0 && first.Row) {
        layoutFrom_ = (first.Row->Marks & lmContinuation) ? doc_->FirstRowOfLine(doc_->LineOfRow(first.RowIndex)).RowStart
                                                            : first.RowStart;
        ScheduleSlice();
    }
    // A pass that ran to the old end goes on from the new rows.
    if (first.Row && !slice_ && dirtyRow_ < 0 && first.Row->Prev && first.Row->Prev->Tokens && Parser(activeParser_)) {
        dirtyRow_ = first.RowIndex;
        first.Row->Flags |= lfResumeHighlight;
        ScheduleSlice();
    }
    UpdateScrollBars();
    // The new rows show only where the screen reaches the old end.
    if (topRow_ + visibleRows_ + 1 >= first.RowIndex || rows <= visibleRows_ + 1)
        viewport()->update();
}

void TCustomQuillopane::LoadFromFile(const std::string& fileName)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec))
        throw EFOpenError(Format("File '%s' cannot be opened for reading", fileName.c_str()));
    // Stamped before the read: a write while it runs shows as a change later. The sum of the bytes comes
    // with the read's end, which may be behind the first screen.
    TFileIdentity identity = StampIdentity(fileName);
    auto file = std::make_unique<TSummedFile>(fileName);
    TSummedFile& summed = *file;
    LoadRows(std::move(file), summed, readBehind_, [this, identity, fileName, &summed](bool whole) mutable {
        if (whole)
            TakePassedSum(identity, fileName, summed.Summed(), true);
        fileIdentity_ = identity;
    });
    if (behind_)
        fileIdentity_ = identity;
    EmptyUndoBuffer();
    if (settingsInUse_->HasOption(qpoTitleAsFilename))
        printTitle_ = fileName;
}

bool TCustomQuillopane::WriteSaveForm(TStream& stream)
{
    // Only a whole text is written: the rest of a file still being read comes first.
    if (behind_ && !FinishReading())
        return false;
    bool complete = false;
    WriteRange(SaveMode(saveFormat_, SelLineStyle()), stream, 0, doc_->TextLength(), &complete, keepLineEnds_);
    return complete;
}

void TCustomQuillopane::SaveToStream(TStream* stream)
{
    if (!stream)
        throw EFileSaveError("Bad TStream instance");
    if (behind_ && !FinishReading())
        throw EFileSaveError("Could not save text to stream");
    const int64_t position = stream->GetPosition();
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0)
            stream->SetPosition(position);
        if (WriteSaveForm(*stream)) {
            // Only a text that reached the stream whole counts as saved.
            EmptyUndoBuffer();
            return;
        }
    }
    throw EFileSaveError("Could not save text to stream");
}

void TCustomQuillopane::SaveToFile(const std::string& fileName)
{
    // Written straight into the file's temporary twin: no second copy of the text in memory.
    TSafeFileStream file(fileName);
    TSummingStream summed(file);
    {
        UndoAside aside(*doc_);
        SaveToStream(&summed);
    }
    file.Commit();
    TFileIdentity identity = StampIdentity(fileName);
    TakePassedSum(identity, fileName, summed, false);
    fileIdentity_ = identity;
    if (keepUndoOnSaveFile_)
        doc_->UndoStack().MarkSaved();
    else
        EmptyUndoBuffer();
    if (settingsInUse_->HasOption(qpoTitleAsFilename))
        printTitle_ = fileName;
}
