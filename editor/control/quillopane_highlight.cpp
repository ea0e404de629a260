// The editor's highlighting pass over the shared scan: where a pass stops, capitalisation, token queries.
#include "editor/control/quillopane.h"
#include "editor/core/lang/qp_settings.h"
#include "editor/core/scheme/highlight_scan.h"
#include "editor/core/scheme/quillopane_parser.h"
#include <QMouseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <typeinfo>

void TCustomQuillopane::DoChange()
{
    ++changeCycles_;
    if (updateLock_ || loading_ || destroying_ || !redraw_)
        return;
    NoteCaretRowForCaps();
    if (dirtyRow_ >= 0)
        HighlightFrom(dirtyRow_);
    // Only the rows whose text or colours changed, unless rows moved or the view changed.
    if (changeFlags_ & (cfRepaintAll | cfScrolled))
        viewport()->update();
    else
        RepaintMarkedRows();
    if (changeFlags_ && OnChange)
        OnChange(*this);
    changeFlags_ = 0;
    dirtyRow_ = -1;
}

void TCustomQuillopane::NoteCaretRowForCaps()
{
    if (!settingsInUse_->HasOption(qpoApplyCaps) || !Parser(activeParser_) || !doc_->FirstLine()) {
        capsCaretRow_ = -1;
        return;
    }
    const int32_t row = doc_->RowFromChar(sel_.Caret());
    const int32_t left = capsCaretRow_;
    capsCaretRow_ = row;
    if (left < 0 || left == row)
        return;
    if (TLineNode* now = doc_->RowByIndex(row).Row)
        now->Flags |= lfRepaint | lfChanged;
    if (TLineNode* was = doc_->RowByIndex(left).Row) {
        ClearLineNodeTokens(was);
        was->Flags |= lfChanged;
        if (dirtyRow_ < 0 || left < dirtyRow_)
            dirtyRow_ = left;
    }
}

void TCustomQuillopane::HighlightFrom(int32_t row)
{
    if (row < 0) {
        passBudget_ = 0;
        return;
    }
    dirtyRow_ = row;
    passBudget_ = visibleRows_ + 2;
    if (TLineNode* r = doc_->RowByIndex(row).Row)
        r->Flags |= lfResumeHighlight;
    Rehighlight();
}

void TCustomQuillopane::HighlightAll()
{
    TLineNode* first = doc_->FirstLine();
    if (!first)
        return;
    dirtyRow_ = 0;
    passBudget_ = -1;
    first->Flags |= lfResumeHighlight;
    Rehighlight();
    FinishTokensTo(INT32_MAX);
}

void TCustomQuillopane::DropAllTokens()
{
    DropPausedPass();
    for (TLineNode* row = doc_->FirstLine(); row; row = row->Next) {
        ClearLineNodeTokens(row);
        row->Flags |= lfChanged;
    }
    dirtyRow_ = doc_->FirstLine() ? 0 : -1;
}

void TCustomQuillopane::Rehighlight()
{
    // A pass started from inside a pass (an event handler of the running one) would work on rows the
    // outer pass holds; the outer pass covers the text anyway.
    if (dirtyRow_ < 0 || highlighting_)
        return;
    lastPassRows_ = 0;
    TQuillopaneParser* scheme = Parser(activeParser_);
    const TRowPosition dirty = doc_->RowByIndex(dirtyRow_);
    dirtyRow_ = -1;
    // The screen's rows now; the rest in slices (HighlightAll finishes them at once).
    const TPassAllowance allowance = KeyAllowance();
    const int32_t lastRow = std::max(dirty.RowIndex, topRow_) + std::max(visibleRows_, 0) + 2;
    const int32_t through = lastRow + 1 < doc_->LineCount() ? doc_->RowStart(lastRow + 1) : doc_->TextLength();
    const bool wanted = scheme && dirty.Row && (dirty.Row->Flags & (lfChanged | lfResumeHighlight));
    if (slice_ && dirty.Row && dirty.RowStart >= slice_->RowStart) {
        // The paused pass has not reached the edit yet: it goes on through the screen, the idle time does
        // the rest.
        if (slice_->RowStart <= through)
            RunResumed(allowance, through);
    } else if (wanted) {
        // Before a pause the edit's own pass runs until the state meets the stored one; the paused pass
        // stays where it is unless the change reaches it.
        RunPass(*scheme, &dirty, allowance, through, bool(slice_));
    }
    if (!slice_)
        mustReach_ = -1;
    if (!passOpen_) {
        int32_t done = -2;
        DoTokenSeen(done, -2, -2);
    }
}

TCustomQuillopane::TPassAllowance TCustomQuillopane::KeyAllowance() const
{
    // A keystroke's paint waits for its pass: by time, the pass pauses at the first row end past the screen.
    return {passesByBytes_ ? keyPassBytes_ : 0, {}};
}

void TCustomQuillopane::RunResumed(TPassAllowance allowance, int32_t through)
{
    TQuillopaneParser* scheme = Parser(activeParser_);
    if (!slice_ || highlighting_)
        return;
    if (!scheme || scheme != sliceScheme_) {
        DropPausedPass();
        return;
    }
    TRowPosition at = doc_->RowAt(slice_->RowStart);
    while (at.Row && at.Row->Length == 0 && at.Row->Next)
        at = TRowPosition{at.Row->Next, at.RowStart, at.RowIndex + 1};
    if (at.Row && at.RowStart == slice_->RowStart && at.Row->Length > 0) {
        RunPass(*scheme, nullptr, allowance, through);
        return;
    }
    // The rows were cut anew under the pause (a rewrap): the pass starts again where the row holds it.
    const int32_t from = slice_->RowStart;
    slice_.reset();
    mustReach_ = std::max(mustReach_, from);
    if (!at.Row) {
        DropPausedPass();
        return;
    }
    at.Row->Flags |= lfResumeHighlight;
    RunPass(*scheme, &at, allowance, through);
}

void TCustomQuillopane::RunPass(TQuillopaneParser& scheme, const TRowPosition* dirty, TPassAllowance allowance,
                                int32_t through, bool aheadOfPause)
{
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(highlighting_);
    // A closer typed without its opener must not stop typing or painting with "Stack underflow".
    struct Tolerant {
        TQuillopaneParser& s;
        bool was;
        ~Tolerant() { s.SetTolerantPop(was); }
    } tolerant{scheme, scheme.TolerantPop()};
    scheme.SetTolerantPop(true);

    if (!passOpen_) {
        int32_t before = -1;
        DoTokenSeen(before, -1, -1);
        passOpen_ = true;
    }
    const TQP_Settings& settings = *settingsInUse_;
    const bool caps = settings.HasOption(qpoApplyCaps) && !scheme.CaseSensitive();
    int32_t caretRowStart = -1, caretRowEnd = -1;
    if (caps) {
        const int32_t row = LineFromChar(sel_.Caret());
        caretRowStart = LineIndex(row);
        caretRowEnd = LineIndex(row + 1) - 1;
    }
    THighlightScan scan(scheme, *this);
    int64_t bytes = 0;
    bool ahead = aheadOfPause && dirty && slice_;
    // The edit's pass has reached the rows of the paused one, whose state then no longer holds: this pass
    // goes on in its place, through the edits the paused one had still to reach.
    const auto takeOver = [&] {
        ahead = false;
        slice_.reset();
        scan.GoOnThrough = mustReach_;
    };
    scan.CommitRow = [&](TLineNode& row, const uint8_t*, bool first, bool pending) {
        ++lastPassRows_;
        bytes += row.Length;
        const int32_t rowEnd = scan.CommitRowStart + row.Length;
        if (ahead && rowEnd > slice_->RowStart)
            takeOver();
        if (pending || !scan.SameAsStored)
            return true;
        if (first || (row.Flags & lfResumeHighlight))
            return true;
        // The rows from the pause on are the paused pass's, whatever they hold.
        if (row.Next && !row.Next->Tokens && !(ahead && rowEnd == slice_->RowStart))
            return true;
        return scheme.InBoundState();
    };
    const auto started = std::chrono::steady_clock::now();
    if (allowance.Bytes >= 0)
        scan.MayPause = [&](const TLineNode&, int32_t rowEnd) {
            if (rowEnd <= through || bytes < allowance.Bytes)
                return false;
            if (allowance.Time.count() > 0 && std::chrono::steady_clock::now() - started < allowance.Time)
                return false;
            // One pause for both: it runs at least to where the paused pass was.
            if (ahead) {
                mustReach_ = std::max(mustReach_, slice_->RowStart);
                takeOver();
            }
            return true;
        };
    scan.GoOnThrough = ahead ? -1 : mustReach_;
    // Nothing to do per token without a handler, capitalisation or a class of its own that may see them.
    if (OnTokenSeen || caps || typeid(*this) != typeid(TQuillopane))
        scan.TokenSeen = [&](int32_t& value, int32_t start, int32_t end) {
            const uint8_t c = settings.GetCapitalisation(settings.GetStyleIndex(value));
            DoTokenSeen(value, start, end);
            if (c != 0 && caps && (start < caretRowStart || start > caretRowEnd))
                ApplyCaps(c, start, end);
        };
    if (dirty) {
        scan.Pass(dirty->Row, dirty->RowStart);
    } else {
        const THighlightResume from = *slice_;
        TRowPosition at = doc_->RowAt(from.RowStart);
        while (at.Row && at.Row->Length == 0 && at.Row->Next)
            at.Row = at.Row->Next;
        scan.Resume(at.Row, from);
    }
    if (scan.Paused) {
        slice_ = std::make_unique<THighlightResume>(std::move(*scan.Paused));
        sliceScheme_ = &scheme;
        if (mustReach_ >= 0 && mustReach_ < slice_->RowStart)
            mustReach_ = -1;
        ScheduleSlice();
        return;
    }
    // Ended before the paused pass: that one goes on from its pause.
    if (ahead)
        return;
    slice_.reset();
    mustReach_ = -1;
    passOpen_ = false;
}

int32_t TCustomQuillopane::PassPausedAt() const { return slice_ ? slice_->RowStart : -1; }

void TCustomQuillopane::SetPassAllowance(int64_t keyBytes, int64_t sliceBytes)
{
    passesByBytes_ = true;
    keyPassBytes_ = std::max<int64_t>(0, keyBytes);
    slicePassBytes_ = std::max<int64_t>(1, sliceBytes);
}

namespace {

const QEvent::Type kSliceEvent = QEvent::Type(QEvent::registerEventType());
constexpr int kSlicePriority = Qt::LowEventPriority - 1;

// Receives the posted slice: below the low priority of update requests, so the paints and the input
// already waiting go first.
class TSliceRunner : public QObject {
public:
    TSliceRunner(QObject* parent, std::function<void()> run) : QObject(parent), run_(std::move(run)) {}
    bool event(QEvent* event) override
    {
        if (event->type() != kSliceEvent)
            return QObject::event(event);
        run_();
        return true;
    }

private:
    std::function<void()> run_;
};

} // namespace

void TCustomQuillopane::ScheduleSlice()
{
    if (!sliceTimer_) {
        sliceRunner_ = new TSliceRunner(this, [this] {
            // Events posted while the event loop was sending the waiting ones (a key's update request)
            // come after this one: after an edit cycle since it was posted, it goes to the back once more.
            if (sliceCycle_ != changeCycles_) {
                sliceCycle_ = changeCycles_;
                QCoreApplication::postEvent(sliceRunner_, new QEvent(kSliceEvent), kSlicePriority);
                return;
            }
            slicePosted_ = false;
            if (loading_ || destroying_ || highlighting_) {
                ScheduleSlice();
                return;
            }
            // The rest of a file comes first, the rows' cut before their colours.
            if (ReadingRest() ? ReadSlice() || LayoutPending() || PassPending() || dirtyRow_ >= 0
                : LayoutPending() ? LayoutSlice() || PassPending() || dirtyRow_ >= 0
                                  : HighlightSlice())
                ScheduleSlice();
        });
        sliceTimer_ = new QTimer(this);
        sliceTimer_->setSingleShot(true);
        // The timer lets a paint flushed by hand (posted events only) go without a slice; the event then
        // waits behind whatever the event loop has queued.
        connect(sliceTimer_, &QTimer::timeout, this, [this] {
            if (slicePosted_)
                return;
            slicePosted_ = true;
            sliceCycle_ = changeCycles_;
            QCoreApplication::postEvent(sliceRunner_, new QEvent(kSliceEvent), kSlicePriority);
        });
    }
    if (!sliceTimer_->isActive() && !slicePosted_)
        sliceTimer_->start(0);
}

bool TCustomQuillopane::HighlightSlice()
{
    if (highlighting_)
        return bool(slice_);
    lastPassRows_ = 0;
    constexpr auto kSliceTime = std::chrono::milliseconds(2);
    if (dirtyRow_ >= 0)
        Rehighlight(); // an edit not highlighted yet (another view's, or one under an update lock)
    else if (slice_)
        RunResumed(passesByBytes_ ? TPassAllowance{slicePassBytes_, {}} : TPassAllowance{0, kSliceTime}, -1);
    else
        return false;
    if (!passOpen_) {
        int32_t done = -2;
        DoTokenSeen(done, -2, -2);
    }
    if (redraw_ && !updateLock_)
        RepaintMarkedRows();
    return bool(slice_);
}

void TCustomQuillopane::FinishTokensTo(int32_t offset)
{
    if (!slice_ || highlighting_ || slice_->RowStart > offset)
        return;
    RunResumed({}, offset);
    if (!passOpen_) {
        int32_t done = -2;
        DoTokenSeen(done, -2, -2);
    }
}

void TCustomQuillopane::DropPausedPass()
{
    slice_.reset();
    mustReach_ = -1;
    if (sliceTimer_)
        sliceTimer_->stop();
    if (passOpen_) {
        passOpen_ = false;
        int32_t done = -2;
        DoTokenSeen(done, -2, -2);
    }
}

void TCustomQuillopane::PassEdited(int32_t position, int32_t deleted, int32_t inserted)
{
    if (!slice_ && mustReach_ < 0)
        return;
    // An offset after the edit moves with the text after it; one inside the removed text goes to its end.
    const auto follow = [&](int32_t offset) {
        if (offset < 0 || offset < position)
            return offset;
        return offset >= position + deleted ? offset - deleted + inserted : position + inserted;
    };
    if (slice_ && editingStore_ && position < slice_->RowStart && position + deleted <= slice_->RowStart) {
        // This view's edit before the pause: the pause moves with the text after it, and the edit's own
        // pass, which comes before the next slice, finds out whether the change reaches it.
        slice_->RowStart += inserted - deleted;
        mustReach_ = follow(mustReach_);
        return;
    }
    mustReach_ = std::max(follow(mustReach_), position + inserted);
    if (!slice_ || position >= slice_->RowStart)
        return;
    // Text before the pause changed: its state no longer holds. The edit's own pass (or the next slice)
    // starts at the edited row and runs at least to where the pause was.
    mustReach_ = std::max(mustReach_, follow(slice_->RowStart));
    slice_.reset();
    if (doc_->FirstLine()) {
        const int32_t row = doc_->RowFromChar(std::min(position, doc_->TextLength()));
        if (dirtyRow_ < 0 || row < dirtyRow_)
            dirtyRow_ = row;
        if (TLineNode* r = doc_->RowByIndex(row).Row)
            r->Flags |= lfResumeHighlight;
        ScheduleSlice();
    }
}

void TCustomQuillopane::ApplyCaps(uint8_t caps, int32_t start, int32_t end)
{
    // In place: the text keeps its length, so no undo record, no change event and no Modified.
    TRowPosition at = doc_->RowAt(start);
    TLineNode* row = at.Row;
    int32_t i = start - at.RowStart;
    for (int32_t position = start; row && position < end; ++position, ++i) {
        while (row && i >= row->Length) {
            row = row->Next;
            i = 0;
        }
        if (!row)
            break;
        char& c = row->Text[i];
        const bool upper = caps == 2 || (caps == 3 && position == start);
        const char was = c;
        if (upper && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != was)
            row->Flags |= lfRepaint;
    }
}

// ---- token queries ----

uint8_t TCustomQuillopane::TokenAt(int32_t offset)
{
    FinishTokensTo(offset);
    const TRowPosition at = doc_->RowAt(offset);
    if (!at.Row || !at.Row->Tokens || offset < at.RowStart || offset - at.RowStart >= at.Row->Length)
        return 0;
    return at.Row->Tokens[offset - at.RowStart];
}

uint8_t TCustomQuillopane::TokenAtMouse()
{
    const int32_t offset = mousePoint_ ? CharUnderPoint(*mousePoint_) : -1;
    return offset < 0 ? 255 : TokenAt(offset);
}

int32_t TCustomQuillopane::CharUnderPoint(QPoint point)
{
    if (point.y() < 0 || point.x() < TextLeft())
        return -1;
    const int32_t row = topRow_ + point.y() / std::max(1, layout_.LineHeight());
    const TRowPosition at = doc_->RowByIndex(row);
    if (!at.Row)
        return -1;
    int32_t index = PixelToCharIndex(row, point.x());
    // The hit test leans to the next character in a cell's right half; the character under the point
    // is the one whose cell starts at or before it.
    while (index > 0 && CharIndexToPixel(row, index) > point.x())
        index = CharStartAtOrBefore(at.RowStart + index - 1) - at.RowStart;
    const int32_t limit = at.Row->Length - (at.Row->EndsInCR() ? 1 : 0);
    if (index >= limit || CharIndexToPixel(row, limit) <= point.x())
        return -1;
    return at.RowStart + index;
}

void TCustomQuillopane::GetTokenTextAt(int32_t offset, int32_t& start, std::string& text)
{
    constexpr int32_t kMaxRun = 4096;
    FinishTokensTo(offset < INT32_MAX - kMaxRun ? offset + kMaxRun : offset);
    text.clear();
    start = offset;
    if (offset < 0 || offset >= doc_->TextLength())
        return;
    const TRowPosition at = doc_->RowAt(offset);
    if (!at.Row || !at.Row->Tokens)
        return;
    const uint8_t value = at.Row->Tokens[offset - at.RowStart];
    // Back to the run's start, then on to its end, crossing rows that carry token bytes.
    TLineNode* row = at.Row;
    int32_t i = offset - at.RowStart;
    int32_t first = offset;
    while (offset - first < kMaxRun - 1) {
        if (i > 0) {
            if (row->Tokens[i - 1] != value)
                break;
            --i;
            --first;
        } else if (row->Prev && row->Prev->Tokens && row->Prev->Length > 0 &&
                   row->Prev->Tokens[row->Prev->Length - 1] == value) {
            row = row->Prev;
            i = row->Length;
        } else {
            break;
        }
    }
    row = at.Row;
    i = offset - at.RowStart;
    int32_t end = offset;
    while (end - first < kMaxRun) {
        if (i < row->Length) {
            if (row->Tokens[i] != value)
                break;
            ++i;
            ++end;
        } else if (row->Next && row->Next->Tokens) {
            row = row->Next;
            i = 0;
        } else {
            break;
        }
    }
    start = first;
    text = doc_->GetText(first, end - first);
}
