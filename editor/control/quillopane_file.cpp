// Loading and saving the editor's text: files and streams, the plain renderings with their line ends.
#include "editor/control/quillopane.h"
#include "editor/core/text/line_node.h"
#include "editor/core/text/store_loader.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/scheme/quillopane_parser.h"
#include "editor/core/text/undo_stack.h"
#include "platform/codepage.h"
#include "platform/safe_file.h"
#include "platform/streams.h"
#include "platform/strutil.h"
#include <algorithm>
#include <filesystem>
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

int64_t TCustomQuillopane::WriteRange(int32_t mode, TStream& stream, int32_t start, int32_t end, bool* complete)
{
    TBufferedWriter out(stream);
    start = std::clamp(start, 0, doc_->TextLength());
    end = std::clamp(end, start, doc_->TextLength());
    if (mode == 2 || mode == 4)
        WriteRich(mode, start, end, [&out](std::string_view piece) { out.Put(piece.data(), piece.size()); });
    else if (start < end) {
        TRowPosition at = doc_->RowAt(start);
        int32_t from = start - at.RowStart;
        for (TLineNode* row = at.Row; row && at.RowStart + from < end && !out.Failed(); row = row->Next) {
            const int32_t to = std::min(row->Length, end - at.RowStart);
            const bool lineEnd = to == row->Length && row->EndsInCR();
            if (lineEnd && (mode == 8 || mode == 16)) {
                out.Put(row->Text + from, size_t(to - from - 1));
                out.Put("\n\r", mode == 8 ? 1 : 2);
            } else {
                out.Put(row->Text + from, size_t(to - from));
                if (lineEnd && (mode & 1))
                    out.Put("\n", 1);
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

void TCustomQuillopane::LoadFromStream(TStream& stream)
{
    LoadingFlag loading(loading_);
    int32_t length = 0;
    TLineBreak firstBreak = TLineBreak::None;
    TRowChain chain = ReadRowsFromStream(stream, length, OnLoadProgress, &firstBreak);
    loadedBreak_ = firstBreak;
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
        doc_->SetRows(chain, length, tell);
    }
    DecideCodePage();
    tell();
    dirtyRow_ = -1;
    // The loader cut the rows as a text without word wrap has them.
    layoutFrom_ = -1;
    if (WordWrap()) {
        RewrapAll();
        tell();
    }
    sel_.Reset();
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
}

void TCustomQuillopane::DecideCodePage()
{
    // The loader marks every row that holds a high byte, and never cuts a sequence between rows: the rest
    // are ASCII and need no look.
    TUtf8Check check;
    for (const TLineNode* row = doc_->FirstLine(); row && !check.Failed(); row = row->Next)
        if (row->Flags & lfHasTab)
            check.Feed(std::string_view(row->Text, size_t(row->Length)));
    const int32_t head = std::min<int32_t>(doc_->TextLength(), int32_t(kCodePageHead));
    doc_->SetCodePage(DocumentCodePage(check.Valid(), doc_->GetText(0, head)));
}

void TCustomQuillopane::LoadFromFile(const std::string& fileName)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec))
        throw EFOpenError(Format("File '%s' cannot be opened for reading", fileName.c_str()));
    // Stamped before the read: a write while it runs shows as a change later.
    TFileIdentity identity = StampIdentity(fileName);
    TFileStream file(fileName, fmOpenRead);
    TSummingStream summed(file);
    LoadFromStream(summed);
    TakePassedSum(identity, fileName, summed, true);
    fileIdentity_ = identity;
    EmptyUndoBuffer();
    if (settingsInUse_->HasOption(qpoTitleAsFilename))
        printTitle_ = fileName;
}

bool TCustomQuillopane::WriteSaveForm(TStream& stream)
{
    bool complete = false;
    WriteRange(SaveMode(saveFormat_, SelLineStyle()), stream, 0, doc_->TextLength(), &complete);
    return complete;
}

void TCustomQuillopane::SaveToStream(TStream* stream)
{
    if (!stream)
        throw EFileSaveError("Bad TStream instance");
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
