/*
 * Makes the unsaved text of document windows recoverable by handing it to a writer thread. Edited
 * merges neighbouring edits into a run, FlushRun turns the run into records in Pending, and the
 * timer's Tick calls Keep once a document has been quiet or has waited long enough. Keep then
 * hands over either a whole file or just the new records. The writer's reports come back through a
 * queued call to Reported, so the documents' states need no lock. At the end BringUpToDate has to
 * run before the windows are destroyed, because Gone drops what was kept for a window that goes
 * earlier.
 */
#include "document_keeper.h"
#include "app/documents/html_child_form.h"
#include "platform/codepage.h"
#include "platform/streams.h"
#include "settings/file_profiles.h"
#include <QTimer>
#include <algorithm>

namespace {

using TClock = std::chrono::steady_clock;

std::string ProfileOf(const THTMLChildForm& window)
{
    return window.Profile ? window.Profile->Profile().Name : std::string();
}

TKeptHead HeadOf(const THTMLChildForm& window)
{
    TKeptHead head;
    head.FileName = window.FileName();
    head.Caption = QStringToBytes(window.windowTitle());
    head.Profile = ProfileOf(window);
    return head;
}

// The file as the window read or last wrote it, with the sum of the bytes that passed then; a file that
// changed on disk since is not taken for it, and the sum needs no pass of its own.
TFileIdentity BaseOf(const THTMLChildForm& window)
{
    return window.FileName().empty() ? TFileIdentity{} : window.FileIdentity();
}

} // namespace

TDocumentKeeper::TDocumentKeeper(QObject* parent, std::vector<std::string> folders)
    : QObject(parent), timer_(new QTimer(this))
{
    // This object is the context of the queued call, so a report still waiting when the keeper is
    // destroyed is discarded with it.
    writer_ = std::make_unique<TKeptTextWriter>(std::move(folders), [this](const TKeptTextWriter::TReport& report) {
        // On the writer's thread: the rest happens on the window's.
        QMetaObject::invokeMethod(this, [this, report] { Reported(report); }, Qt::QueuedConnection);
    });
    timer_->setInterval(250);
    connect(timer_, &QTimer::timeout, this, &TDocumentKeeper::Tick);
}

// The writer finishes what it was handed before the documents' states go.
TDocumentKeeper::~TDocumentKeeper() { writer_.reset(); }

// Finds the window's state or starts one, taking the file the window has at that moment as the
// base of later edits.
TDocumentKeeper::TDoc& TDocumentKeeper::DocOf(THTMLChildForm* window)
{
    const auto found = docs_.find(window);
    if (found != docs_.end())
        return found->second;
    TDoc& doc = docs_[window];
    doc.Window = window;
    // Ids are not reused, so a late report about a closed document cannot reach a new window, even
    // one created at the same address.
    doc.Id = nextId_++;
    doc.BaseFile = window->FileName();
    doc.Base = BaseOf(*window);
    connect(window, &QObject::destroyed, this, [this, window] { Gone(window); });
    return doc;
}

// Starts over from the window's present file: with Pending empty and SinceBase set, the edits that
// follow are a complete journal over that file. With dropKept, a copy the writer already holds is
// dropped too.
void TDocumentKeeper::Reset(TDoc& doc, bool dropKept)
{
    if (dropKept && doc.Started)
        writer_->Drop(doc.Id);
    if (dropKept)
        doc.Started = false;
    doc.BaseFile = doc.Window ? doc.Window->FileName() : std::string();
    doc.Base = doc.Window ? BaseOf(*doc.Window) : TFileIdentity{};
    doc.NeedsWhole = true;
    doc.SinceBase = true;
    doc.Pending.clear();
    doc.HasRun = false;
    doc.Journal = 0;
    doc.FileBase = false;
    doc.Changed = false;
}

// A positive extent is text inserted at start, a negative one text deleted there, and 0 at 0 an
// unknown change. Inserted bytes are read back from the store, so the call must come after the
// insertion and before the next edit.
void TDocumentKeeper::Edited(THTMLChildForm* window, int32_t start, int32_t extent)
{
    // A load gives the window its text whole; the load's end says so (Loaded), not its rows as edits.
    if (!window || ending_ || window->Editor->Loading())
        return;
    TDoc& doc = DocOf(window);
    if (start == 0 && extent == 0) {
        // The whole text may have been replaced: no edit says how.
        FlushRun(doc);
        // Flushing first also ends the run, so this discards every record older than the
        // replacement and no later keystroke merges with them.
        doc.Pending.clear();
        doc.NeedsWhole = true;
        doc.SinceBase = false;
    } else if (extent > 0) {
        Add(doc, {TKeptEdit::Insert, start, 0, window->Editor->Store().GetText(start, extent)});
    } else if (extent < 0) {
        Add(doc, {TKeptEdit::Delete, start, int64_t(-extent), {}});
    }
    Changed(doc);
}

// Merges an edit that touches the current run; anything else flushes the run first, which keeps
// the records in order. With "abc" typed at 10 the run ends at 13: an insert at 13 extends it, and
// deleting 1 at 12 cuts it to "ab". For deletions, 1 at 20 followed by a backspace at 19 becomes 2
// at 19.
void TDocumentKeeper::Add(TDoc& doc, TKeptEdit edit)
{
    TKeptEdit& run = doc.Run;
    if (doc.HasRun && run.Kind == TKeptEdit::Insert) {
        const int64_t end = run.At + int64_t(run.Bytes.size());
        if (edit.Kind == TKeptEdit::Insert && edit.At == end) {
            run.Bytes += edit.Bytes;
            return;
        }
        // A backspace over what was just typed.
        if (edit.Kind == TKeptEdit::Delete && edit.At >= run.At && edit.At + edit.Count == end) {
            run.Bytes.resize(size_t(edit.At - run.At));
            return;
        }
    } else if (doc.HasRun && edit.Kind == TKeptEdit::Delete) {
        if (edit.At + edit.Count == run.At) { // backspace
            run.At = edit.At;
            run.Count += edit.Count;
            return;
        }
        if (edit.At == run.At) { // delete forward
            run.Count += edit.Count;
            return;
        }
    }
    FlushRun(doc);
    run = std::move(edit);
    doc.HasRun = true;
}

void TDocumentKeeper::FlushRun(TDoc& doc)
{
    if (!doc.HasRun)
        return;
    doc.HasRun = false;
    // Text typed and wholly erased again leaves an empty insert, which needs no record.
    if ((doc.Run.Kind == TKeptEdit::Insert && doc.Run.Bytes.empty()) ||
        (doc.Run.Kind == TKeptEdit::Delete && doc.Run.Count == 0))
        return;
    doc.Pending += FormatKeptEdit(doc.Run);
    doc.Run.Bytes.clear();
}

// First stays at the earliest change not yet kept while Last moves with each one; Tick measures
// the longest wait from First and the quiet time from Last.
void TDocumentKeeper::Changed(TDoc& doc)
{
    const TClock::time_point now = TClock::now();
    if (!doc.Changed)
        doc.First = now;
    doc.Last = now;
    doc.Changed = true;
    if (!timer_->isActive())
        timer_->start();
}

void TDocumentKeeper::Loaded(THTMLChildForm* window)
{
    if (!window || ending_)
        return;
    // The window holds its file's text now: what was kept of other text has gone with it.
    Reset(DocOf(window), true);
    SessionChanged();
}

void TDocumentKeeper::Saved(THTMLChildForm* window)
{
    if (!window || ending_)
        return;
    Reset(DocOf(window), true);
    SessionChanged();
}

// Call it after Loaded, which would drop the adopted file again. Started lets a later save or
// close drop that file, and NeedsWhole keeps records from being appended to it.
void TDocumentKeeper::Adopt(THTMLChildForm* window, const std::string& path)
{
    if (!window)
        return;
    TDoc& doc = DocOf(window);
    writer_->Adopt(doc.Id, path);
    doc.Started = true;
    doc.NeedsWhole = true;
    doc.Path = path;
    Changed(doc);
}

void TDocumentKeeper::SessionChanged()
{
    sessionChanged_ = true;
    if (!timer_->isActive())
        timer_->start();
}

// Runs while the window is being destroyed, so the pointer serves only as the key of the map.
void TDocumentKeeper::Gone(THTMLChildForm* window)
{
    const auto found = docs_.find(window);
    if (found == docs_.end())
        return;
    // Closed by the user (saved, or its text thrown away): what was kept has served. At the end it stays.
    if (ending_)
        writer_->Forget(found->second.Id);
    else
        writer_->Drop(found->second.Id);
    docs_.erase(found);
    SessionChanged();
}

void TDocumentKeeper::Tick()
{
    const TClock::time_point now = TClock::now();
    bool waiting = false;
    for (auto& [window, doc] : docs_) {
        if (!doc.Changed)
            continue;
        if (now - doc.Last >= std::chrono::milliseconds(kQuietMs) || now - doc.First >= std::chrono::milliseconds(kLongestMs))
            Keep(doc);
        else
            waiting = true;
    }
    if (sessionChanged_)
        KeepSession();
    // Changed and SessionChanged start the timer again, so it runs only while something waits.
    if (!waiting)
        timer_->stop();
}

void TDocumentKeeper::KeepSession()
{
    sessionChanged_ = false;
    if (!SessionFiles || sessionDone_)
        return;
    std::vector<std::string> files = SessionFiles();
    // sessionKept_ starts empty, so an empty list at the start is not written either.
    if (files == sessionKept_)
        return;
    sessionKept_ = files;
    writer_->Session(files);
}

void TDocumentKeeper::Keep(TDoc& doc)
{
    doc.Changed = false;
    THTMLChildForm* window = doc.Window.data();
    if (!window)
        return;
    FlushRun(doc);
    // Undone back to the saved state: there is nothing left to recover.
    if (!window->HasState(dsModified)) {
        Reset(doc, true);
        return;
    }
    TKeptHead head = HeadOf(*window);
    head.Over = doc.Base;
    const std::string key = head.FileName + '\n' + head.Caption + '\n' + head.Profile;
    // File name, caption and profile stand in the head of a whole file; appended records could not
    // change them.
    if (key != doc.HeadKey)
        doc.NeedsWhole = true;
    // A journal over a file that changed on disk could not be replayed: a whole copy takes its place.
    const bool baseHolds = doc.Base.Exists && head.FileName == doc.BaseFile &&
                           StampIdentity(doc.BaseFile).Stamp == doc.Base.Stamp;
    const int64_t length = window->Editor->Store().TextLength();
    const bool small = length <= kWholeLimit;
    // A new file is also begun when the journal has outgrown the text: at a length of 1000000, a
    // journal of 1000001 bytes is replaced. A length of exactly 262144 still counts as small and
    // is written whole each time.
    if (!doc.Started || doc.NeedsWhole || small || doc.Journal > length || (doc.FileBase && !baseHolds)) {
        // SinceBase holds only until the first hand-over after a Reset. From then on Pending lacks
        // the earlier edits, so a later restart has to copy the whole text.
        doc.FileBase = !small && baseHolds && doc.SinceBase;
        if (doc.FileBase) {
            // The edits since the file was read, over that file.
            head.FileBase = true;
            std::string bytes = FormatKeptHead(head, {}) + doc.Pending;
            doc.Journal = int64_t(doc.Pending.size());
            writer_->Whole(doc.Id, std::move(bytes), doc.BaseFile, doc.Base);
        } else {
            // Later edits go over this copy.
            KeepWhole(doc, *window, head);
            doc.Journal = 0;
        }
        // The file just handed over contains these edits already; appending them later would apply
        // them twice.
        doc.Pending.clear();
        doc.SinceBase = false;
        doc.Started = true;
        doc.NeedsWhole = false;
        doc.HeadKey = key;
        return;
    }
    // A change may leave no record, such as a letter typed and erased before the keeping.
    if (doc.Pending.empty())
        return;
    doc.Journal += int64_t(doc.Pending.size());
    writer_->Append(doc.Id, std::exchange(doc.Pending, {}));
}

void TDocumentKeeper::KeepWhole(TDoc& doc, THTMLChildForm& window, TKeptHead head)
{
    head.FileBase = false;
    TMemoryStream bytes;
    window.WriteKeptBytes(bytes);
    writer_->Whole(doc.Id, FormatKeptHead(head, bytes.DataString()));
}

// Keeps without regard to the quiet time, including documents that have only a run or records left
// over.
void TDocumentKeeper::KeepNow(bool wait)
{
    for (auto& [window, doc] : docs_)
        if (doc.Changed || doc.HasRun || !doc.Pending.empty())
            Keep(doc);
    KeepSession();
    if (wait)
        writer_->WaitIdle();
}

// Once ending_ is set, Edited, Loaded and Saved are ignored and Gone forgets a document instead of
// dropping its copy. A second call skips the keeping and only gives the writer another deadline.
bool TDocumentKeeper::BringUpToDate(TClock::time_point deadline)
{
    if (!ending_) {
        KeepNow(false);
        ending_ = true;
    }
    return writer_->Finish(deadline);
}

void TDocumentKeeper::SessionEnded()
{
    // Set before the drop, so that windows closing afterwards cannot have KeepSession write the
    // list again.
    sessionDone_ = true;
    writer_->DropSession();
    writer_->WaitIdle();
}

std::string TDocumentKeeper::KeptPath(THTMLChildForm* window) const
{
    const auto found = docs_.find(window);
    return found == docs_.end() ? std::string() : found->second.Path;
}

void TDocumentKeeper::Reported(const TKeptTextWriter::TReport& report)
{
    if (report.Kind == TKeptTextWriter::TReport::NoThread) {
        if (OnTrouble)
            OnTrouble({}, report.Why, {});
        return;
    }
    if (report.Kind == TKeptTextWriter::TReport::Failed) {
        if (std::find(told_.begin(), told_.end(), report.Folder) == told_.end()) {
            told_.push_back(report.Folder);
            if (OnTrouble)
                OnTrouble(report.Folder, report.Why, report.Path);
        }
        return;
    }
    for (auto& [window, doc] : docs_) {
        if (doc.Id != report.Doc)
            continue;
        if (report.Kind == TKeptTextWriter::TReport::Kept) {
            doc.Path = report.Path;
        } else if (!ending_) {
            // The kept file cannot be continued. Records already handed over are gone from
            // Pending, so only a copy of the whole text will do.
            doc.NeedsWhole = true;
            doc.SinceBase = false;
            Changed(doc);
        }
    }
}
