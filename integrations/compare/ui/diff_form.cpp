/*
 * Runs the compare window: two panes side by side, a bar showing where the changes lie, a strip
 * comparing the caret row by characters, and a merge from left to right. Loading a side splits its
 * text into lines; once both sides have lines, Compare runs and BuildPanes lays the result out as
 * paired rows, with fillers where one side has nothing. From then on navigation, the change bar,
 * merging and OK read the rows' colours and line numbers, not the change list. Caret moves feed
 * the strip, which passes rows too dear for the window's thread to one worker. OK joins the right
 * pane's rows into the result text.
 */
#include "diff_form.h"
#include "app/documents/base/document_contract.h"
#include "app/documents/base/document_files.h"
#include "assist/colors/color_funcs.h"
#include "integrations/compare/code_lines.h"
#include "integrations/compare/ui/code_edit.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "platform/gui/system_colors.h"
#include "platform/sys_colors.h"
#include "platform/worker_threads.h"
#include "settings/ui/form_placement.h"
#include "settings/ui/phrase_translator.h"
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <tuple>
#include <utility>

namespace {

// The colour of an unchanged row. Code below tells changed rows from unchanged ones by comparing
// with this value, so a change colour must differ from it.
constexpr uint32_t kPaneColor = uint32_t(clWindow);

// A splitter that reports its resizes, so that its owner can keep the left share.
class TShareSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;
    std::function<void()> OnResized;

protected:
    // The base class lays out the panes first, so the owner's handler sets its sizes on a splitter
    // that already has its new width.
    void resizeEvent(QResizeEvent* event) override
    {
        QSplitter::resizeEvent(event);
        if (OnResized)
            OnResized();
    }
};

// Used for the panes and for the height of the character strip, so both agree. The style hint lets
// Qt pick another monospaced font where this family is not installed.
QFont PaneFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    return font;
}

// Puts tabSize spaces for each tab wherever it stands, without regard to tab stops: with a size of
// 4, a tab after one letter still gives 4 spaces, not 3. The size must not be negative, since the
// cast to size_t would make it huge.
std::string ExpandTabs(const std::string& text, int tabSize)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c == '\t')
            out.append(size_t(tabSize), ' ');
        else
            out += c;
    return out;
}

// Returns false with the system's message in error when the file can't be opened or read. A file
// that turns out shorter than its reported size counts as read.
bool ReadWholeFile(const std::string& fileName, std::string& bytes, std::string& error)
{
    std::ifstream in(fileName, std::ios::binary);
    if (in) {
        // Read in one go where the size is known; whatever the file holds beyond it (it grew) comes after.
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0);
        // A file that reports size 0 skips the block read and is still read by the append below.
        if (size > 0) {
            bytes.resize(size_t(size));
            in.read(bytes.data(), size);
            // Cuts the buffer to what really arrived; if the file shrank meanwhile, the rest would
            // be zero bytes.
            bytes.resize(size_t(in.gcount()));
        }
        if (in)
            bytes.append(std::istreambuf_iterator<char>(in), {});
    }
    // A short read sets the end-of-file flag along with the failure flag and is accepted. A failed
    // open sets no end-of-file flag and ends here.
    if (!in && !in.eof()) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

// The pair as one change: as many changed characters as both sides have, then the rest.
std::vector<TDiffChange> WholeRow(int32_t upperCount, int32_t lowerCount)
{
    // For 5 characters above and 3 below, common is 3: one change of 3 at position 0, then a
    // delete of 2 at position 3.
    std::vector<TDiffChange> changes;
    const int32_t common = std::min(upperCount, lowerCount);
    // With one side empty this change has a count of 0, and SetCells makes no cell for it.
    changes.push_back({dkChange, 0, 0, common});
    if (upperCount > common)
        changes.push_back({dkDelete, common, common, upperCount - common});
    if (lowerCount > common)
        changes.push_back({dkAdd, common, common, lowerCount - common});
    return changes;
}

} // namespace

// ---- small widgets ----

void TPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (OnPaint)
        OnPaint(painter);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (OnMouseUp)
        OnMouseUp(event);
}

void TPaintBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (OnResize)
        OnResize();
}

// The character view's one worker thread: compares the latest pair asked for with the larger budget. It
// owns copies of the pair's bytes; a newer request or a cancel raises the running comparison's stop flag
// and makes its result stale.
class TCharView::TWorker {
public:
    // Called on the window's thread with each comparison that ran to its end or past its budget; a pair
    // the thread could not start for counts as declined.
    using TDeliver = std::function<void(std::vector<TDiffChange> changes, bool declined)>;
    explicit TWorker(TDeliver deliver) : deliver_(std::move(deliver)) {}
    // Ends the thread in order: the quit flag and the stop flag are raised under the lock, the
    // thread is woken in case it is waiting, then joined. The wait lasts until a running
    // comparison notices its stop flag.
    ~TWorker()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
            DropLocked();
        }
        wake_.notify_one();
        thread_.Join();
    }
    TWorker(const TWorker&) = delete;
    TWorker& operator=(const TWorker&) = delete;

    // Called on the window's thread. There is a single waiting place: if A is running and B and
    // then C are asked for, A is told to stop, B is replaced by C, and C is compared next.
    void Request(std::string upper, std::string lower)
    {
        auto job = std::make_shared<TJob>();
        // The ticket travels with the job and is handed to Post with its result, which ties each
        // result to the request it answers.
        job->Ticket = thread_.NewTicket();
        job->Upper = std::move(upper);
        job->Lower = std::move(lower);
        {
            std::lock_guard lock(mutex_);
            DropLocked();
            next_ = job;
        }
        // Started with the first pair, and tried again with a later one after a refusal.
        if (thread_.Running() == 0 && !thread_.Start([this] { Run(); })) {
            {
                // No thread will take the job, so it is removed; left in place, it would make Busy
                // answer yes for good.
                std::lock_guard lock(mutex_);
                next_.reset();
            }
            // The refusal goes the way of a normal result: an empty list marked declined, on which
            // TakeResult leaves the one-change row standing.
            thread_.Post(job->Ticket, [this] { deliver_({}, true); });
            return;
        }
        wake_.notify_one();
    }

    // The stop flag alone is not enough: a comparison that has just ended may already have posted
    // its result, hence the call to Drop as well.
    void Cancel()
    {
        std::lock_guard lock(mutex_);
        DropLocked();
        thread_.Drop();
    }

    bool Busy()
    {
        std::lock_guard lock(mutex_);
        return next_ || running_;
    }

private:
    // Held by a shared pointer, so that Run keeps its job alive while the window's thread replaces
    // next_. Stop is atomic because the window's thread sets it while the comparison reads it
    // without the lock.
    struct TJob {
        uint64_t Ticket = 0;
        std::string Upper, Lower;
        std::atomic<bool> Stop{false};
    };

    // The caller must hold mutex_. Tells a running comparison to stop and forgets the waiting one,
    // but does not wait for either.
    void DropLocked()
    {
        if (running_)
            running_->Stop = true;
        next_.reset();
    }

    // The thread's loop: waits for a pair, compares it outside the lock so that the window can go
    // on asking and cancelling, posts the outcome, and waits again.
    void Run()
    {
        for (;;) {
            std::shared_ptr<TJob> job;
            {
                std::unique_lock lock(mutex_);
                // The condition covers a wake-up without cause as well as a notification sent
                // before the thread got here, such as the one for the very first pair.
                wake_.wait(lock, [this] { return quit_ || next_; });
                // Quitting comes before a waiting job, so closing does not start another
                // comparison.
                if (quit_)
                    return;
                // The job moves from waiting to running under one lock, so Busy can't catch a
                // moment at which it is neither.
                job = std::move(next_);
                running_ = job;
            }
            // The pieces are views into the job's strings, so job must outlive the comparison.
            const std::vector<std::string_view> upper = SplitUtf8Chars(job->Upper), lower = SplitUtf8Chars(job->Lower);
            TDiff diff;
            diff.Budget = kCharViewWorkerBudget;
            diff.Stop = &job->Stop;
            const bool done = diff.Execute(upper, lower);
            // Execute fails both when stopped and when past its budget. A stopped pair is no
            // longer wanted and posts nothing; one past its budget posts an empty list as
            // declined.
            if (!diff.Stopped()) {
                auto changes = std::make_shared<std::vector<TDiffChange>>(
                    done ? diff.Changes() : std::vector<TDiffChange>());
                // The lambda's captures are const, but the list behind the shared pointer is not,
                // so it can still be moved out.
                thread_.Post(job->Ticket, [this, changes, declined = !done] { deliver_(std::move(*changes), declined); });
            }
            // Only now idle: a result is on its way once Busy says no.
            std::lock_guard lock(mutex_);
            running_.reset();
        }
    }

    const TDeliver deliver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Both are guarded by mutex_, as is quit_: the window's thread and the worker each read and
    // write them.
    std::shared_ptr<TJob> next_, running_;
    bool quit_ = false;
    TWorkerThreads thread_;
};

// Leaves it to Qt to fill the background before each paint, since paintEvent draws nothing but the
// cells.
TCharView::TCharView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

TCharView::~TCharView()
{
    // Joined before the widget goes: no result can be posted to it afterwards, and one already posted
    // goes with it.
    StopWorker();
}

// Destroying the worker joins its thread, so this may wait for a comparison to stop. A later Build
// that needs a worker makes a new one.
void TCharView::StopWorker() { worker_.reset(); }

bool TCharView::WorkerBusy() const { return worker_ && worker_->Busy(); }

// Returns the view to showing nothing, with size 0. The worker is cancelled first and pending_ is
// reset, so a result that still arrives is ignored by TakeResult.
void TCharView::Clear()
{
    if (worker_)
        worker_->Cancel();
    upper_.clear();
    lower_.clear();
    upperChars_.clear();
    lowerChars_.clear();
    cells_.clear();
    declined_ = false;
    pending_ = false;
    resize(0, 0);
    updateGeometry();
    update();
}

// Compares the two texts here with a small budget and shows the result at once. When that budget
// does not suffice, the row is shown as one change, Pending holds, and the worker's answer arrives
// later through TakeResult. colors is indexed by cell kind and must hold an entry for each.
void TCharView::Build(std::string upper, std::string lower, const QFont& font, const std::vector<uint32_t>& colors)
{
    Clear();
    setFont(font);
    const QFontMetrics metrics(font);
    // At least 1, because paintEvent divides by it.
    cellWidth_ = std::max(metrics.horizontalAdvance(QStringLiteral("W")), 1);
    textHeight_ = metrics.height(); // of "Dummy": the font's full height
    colors_ = colors;
    // The strings are moved into the members before they are split: the character lists are views
    // and must point into upper_ and lower_, not into the parameters that go when Build returns.
    upper_ = std::move(upper);
    lower_ = std::move(lower);
    upperChars_ = SplitUtf8Chars(upper_);
    lowerChars_ = SplitUtf8Chars(lower_);
    TDiff diff;
    diff.Budget = kCharViewBudget;
    if (diff.Execute(upperChars_, lowerChars_)) {
        SetCells(diff.Changes());
    } else if (diff.Declined()) {
        // Too dear for the window's thread: the worker compares it, and the row is one change meanwhile.
        pending_ = true;
        SetCells(WholeRow(int32_t(upperChars_.size()), int32_t(lowerChars_.size())));
        // Made with the first row that needs it and then kept, so a window showing short rows
        // alone starts no thread.
        if (!worker_)
            worker_ = std::make_unique<TWorker>(
                [this](std::vector<TDiffChange> changes, bool declined) { TakeResult(changes, declined); });
        // Passes copies: the window may clear or replace upper_ and lower_ while the worker is
        // still comparing.
        worker_->Request(upper_, lower_);
    }
}

// Runs on the window's thread with the worker's answer.
void TCharView::TakeResult(const std::vector<TDiffChange>& changes, bool declined)
{
    // Clear has run since the request, so nothing is waiting for this answer.
    if (!pending_)
        return;
    pending_ = false;
    declined_ = declined;
    // After a refusal the cells that Build set, the whole row as one change, stay as they are.
    if (!declined)
        SetCells(changes);
    // Sent after both flags are set, because the window's handler reads Pending and Declined for
    // the status line.
    emit Settled();
}

// Turns the change list into columns, each holding an index into the upper and the lower
// characters, or -1 where a side has a gap. For "abc" over "axbc", an add of 1 at Left 1 gives
// (0,0) equal, (-1,1) add, (1,2) equal and (2,3) equal.
void TCharView::SetCells(const std::vector<TDiffChange>& changes)
{
    cells_.clear();
    // An upper bound: each cell uses up at least one character, and equal or changed ones use two.
    cells_.reserve(upperChars_.size() + lowerChars_.size());
    int32_t u = 0, l = 0;
    // Equal stretches are not in the change list, so they are filled in up to where the next
    // change starts. Both indices advance together.
    const auto equalUpTo = [&](int32_t left) {
        for (; u < left; ++u, ++l)
            cells_.push_back({u, l, ckEqual});
    };
    for (const TDiffChange& change : changes) {
        equalUpTo(change.Left);
        switch (change.Kind) {
        case dkAdd:
            for (int32_t k = 0; k < change.Count; ++k)
                cells_.push_back({-1, l++, ckAdd});
            break;
        case dkChange:
            for (int32_t k = 0; k < change.Count; ++k)
                cells_.push_back({u++, l++, ckChange});
            break;
        case dkDelete:
            for (int32_t k = 0; k < change.Count; ++k)
                cells_.push_back({u++, -1, ckDelete});
            break;
        }
    }
    // The equal characters after the last change; with no changes at all, this is the whole row.
    equalUpTo(int32_t(upperChars_.size()));
    // The scroll area does not resize its widget, so the view must take its new size itself for
    // the scroll range to be right.
    resize(sizeHint());
    updateGeometry();
    update();
}

// Gives an empty string for a gap, which paintEvent then leaves as plain colour.
std::string TCharView::CellText(const TCell& cell, bool upper) const
{
    const int32_t index = upper ? cell.Upper : cell.Lower;
    const auto& chars = upper ? upperChars_ : lowerChars_;
    return index < 0 || size_t(index) >= chars.size() ? std::string() : std::string(chars[size_t(index)]);
}

// One column per cell and two lines of text: 10 cells of 8 pixels with a text height of 15 make 80
// by 30.
QSize TCharView::sizeHint() const
{
    return cells_.empty() ? QSize(0, 0) : QSize(int(cells_.size()) * cellWidth_, 2 * textHeight_);
}

void TCharView::paintEvent(QPaintEvent* event)
{
    if (cells_.empty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const QFontMetrics metrics(font());
    // Only the cells the exposed part shows: a long line's strip is never drawn whole.
    const QRect exposed = event->rect();
    // With cells 8 pixels wide and pixels 20 to 59 exposed, first is 2 and last is 8, so cells 2
    // to 7 are drawn, those cut at the edges included.
    const size_t first = size_t(std::max(0, exposed.left() / cellWidth_));
    const size_t last = std::min(cells_.size(), size_t(exposed.right() / cellWidth_ + 1));
    for (size_t i = first; i < last; ++i) {
        const TCell& cell = cells_[i];
        const QRect box(int(i) * cellWidth_, 0, cellWidth_, 2 * textHeight_);
        // The box spans both lines, so upper and lower character share one background. A kind
        // without an entry in colors_ makes at throw.
        painter.fillRect(box, ColorToQColor(colors_.at(cell.Kind), palette()));
        const auto draw = [&](const std::string& text, int y) {
            if (!text.empty() && text != " ")
                painter.drawText(box.left(), y + metrics.ascent(), BytesToQString(text));
        };
        draw(CellText(cell, true), 1);
        draw(CellText(cell, false), textHeight_ + 3);
    }
}

// ---- the window ----

TDiffForm::TDiffForm(TCompareHost* host, TWindowPlacementRec* placement, QWidget* parent)
    : QDialog(parent), host_(host), placement_(placement)
{
    setObjectName("DiffForm");
    setWindowTitle("Diff");
    resize(696, 480);
    // The change colours are set before the layout is built and before any comparison: the legend
    // boxes refer to these members, and BuildPanes copies them into the rows.
    AddColor = HTMLToColor("#CCCCFF");
    DeleteColor = HTMLToColor("#FF9999");
    ChangeColor = HTMLToColor("#99FF99");
    OnBeep = [] { QApplication::beep(); };
    // The order matters: BuildLayout puts the actions and menus made here into the menu bar and
    // the tool bar, and BuildLoadMenus fills those menus. Translation comes last, when the widgets
    // exist.
    BuildActions();
    BuildLayout();
    BuildLoadMenus();
    Phrases().TranslateForm(this);
}

TDiffForm::~TDiffForm()
{
    // A comparison on the worker ends before the panes and rows it was asked about go.
    ImageLineDiff->StopWorker();
    // The panes' events reach into the window; they go quiet before its members do.
    for (TCodeEdit* pane : {CodeEditLeft, CodeEditRight}) {
        // The panes are child widgets, deleted by the base class after this class's members are
        // already destroyed; a handler fired then would use dead members.
        pane->OnScroll = nullptr;
        pane->OnCaretPtChange = nullptr;
        pane->OnPaintLeftMargin = nullptr;
    }
}

void TDiffForm::BuildActions()
{
    const auto action = [this](const char* name, const char* caption) {
        auto* a = new QAction(this);
        a->setObjectName(name);
        a->setText(caption);
        return a;
    };
    Act_OpenFile = action("Act_OpenFile", Phrase("&Open file"));
    Act_merge = action("Act_merge", Phrase("&Merge to right"));
    Act_ChangeDown = action("Act_ChangeDown", Phrase("&Next change"));
    Act_ChangeUp = action("Act_ChangeUp", Phrase("&Last Change"));
    Act_LoadFromDisk = action("Act_LoadFromDisk", Phrase("&Load from disk"));
    // Nothing is compared yet; CaretPtChange enables it when the caret is on a changed row.
    Act_merge->setEnabled(false);
    connect(Act_OpenFile, &QAction::triggered, this, [this] { Act_OpenFileExecute(); });
    connect(Act_merge, &QAction::triggered, this, [this] { Act_mergeExecute(); });
    // Passes the action itself as sender, which matches no pane, so the focus decides.
    // LoadSideText passes a pane instead.
    connect(Act_ChangeDown, &QAction::triggered, this, [this] { Act_ChangeDownExecute(Act_ChangeDown); });
    connect(Act_ChangeUp, &QAction::triggered, this, [this] { Act_ChangeUpExecute(); });

    menu_load_document = new QMenu(this);
    menu_load_document->setObjectName("menu_load_document");
    menu_load_document->setTitle("Load opened &document");
    menu_load_file = new QMenu(this);
    menu_load_file->setObjectName("menu_load_file");
    menu_load_file->setTitle("&Load from disk");
    // The menus' own actions let one menu hang both in the File menu and on the tool bar, and
    // enabling or disabling the action affects both places.
    menu_file_loaddocument = menu_load_document->menuAction();
    menu_file_loadfile = menu_load_file->menuAction();
}

void TDiffForm::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName("MenuBar");
    QMenu* file = MenuBar->addMenu(QString());
    file->setObjectName("menu_file");
    file->setTitle("&File");
    file->addAction(menu_file_loaddocument);
    file->addAction(menu_file_loadfile);
    file->addAction(Act_OpenFile);
    QMenu* actions = MenuBar->addMenu(QString());
    actions->setObjectName("menu_action");
    actions->setTitle("&Action");
    actions->addAction(Act_merge);
    actions->addAction(Act_ChangeUp);
    actions->addAction(Act_ChangeDown);
    layout->setMenuBar(MenuBar);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar->addAction(Act_OpenFile);
    for (QMenu* menu : {menu_load_document, menu_load_file}) {
        ToolBar->addAction(menu->menuAction());
        // Without this mode a click on the button would trigger the menu's action, which does
        // nothing by itself; now it opens the menu.
        if (auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(menu->menuAction())))
            button->setPopupMode(QToolButton::InstantPopup);
    }
    ToolBar->addSeparator();
    ToolBar->addAction(Act_ChangeUp);
    ToolBar->addAction(Act_ChangeDown);
    ToolBar->addSeparator();
    ToolBar->addAction(Act_merge);
    layout->addWidget(ToolBar);

    // Builds the line above a pane and hands the two labels back through the reference parameters,
    // so that the members are set.
    const auto caption = [](QWidget* parent, const char* captionName, QLabel*& captionLabel, const char* infoName,
                            QLabel*& infoLabel) {
        auto* panel = new QWidget(parent);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(4, 2, 4, 2);
        captionLabel = new QLabel(panel);
        captionLabel->setObjectName(captionName);
        // File names are shown as they are, even if they contain something that looks like markup.
        captionLabel->setTextFormat(Qt::PlainText);
        infoLabel = new QLabel(panel);
        infoLabel->setObjectName(infoName);
        infoLabel->setTextFormat(Qt::PlainText);
        row->addWidget(captionLabel, 1);
        row->addWidget(infoLabel);
        return panel;
    };
    // Makes both panes alike, so that paired rows have the same height and coupled scrolling lines
    // up.
    const auto pane = [this](QWidget* parent, const char* name) {
        auto* edit = new TCodeEdit(parent);
        edit->setObjectName(name);
        edit->setFont(PaneFont());
        edit->ModifiedLineColor = 14737632;
        edit->SetAutoLineNum(true);
        edit->SetGutterWidth(16);
        // Takes effect once BuildPanes turns automatic numbers off; the tag is then the line's
        // number in its own text, not the row index.
        edit->OnPaintLeftMargin = [this](TCodeEdit& sender, QPainter& canvas, const QRect& margin, int32_t, int32_t tag) {
            PaintLeftMargin(sender, canvas, margin, tag);
        };
        edit->OnScroll = [this](TCodeEdit& sender) { CoupleScroll(sender); };
        edit->OnCaretPtChange = [this](TCodeEdit& sender) { CaretPtChange(sender); };
        return edit;
    };

    // The local pointer keeps the derived type, which is needed below to set OnResized; the member
    // knows it as a plain splitter.
    auto* splitter = new TShareSplitter(Qt::Horizontal, this);
    Splitter = splitter;
    Splitter->setObjectName("Splitter");
    Splitter->setChildrenCollapsible(false);
    PanelClient = Splitter;

    PanelLeft = new QWidget(Splitter);
    PanelLeft->setObjectName("PanelLeft");
    auto* leftColumn = new QVBoxLayout(PanelLeft);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    leftColumn->addWidget(caption(PanelLeft, "Label_Caption_Left", Label_Caption_Left, "Label_Info_Left", Label_Info_Left));
    auto* leftRow = new QHBoxLayout;
    leftRow->setSpacing(0);
    CodeEditLeft = pane(PanelLeft, "CodeEditLeft");
    PanelDiffBar = new QWidget(PanelLeft);
    PanelDiffBar->setObjectName("PanelDiffBar");
    PanelDiffBar->setFixedWidth(kDiffBarWidth);
    auto* barLayout = new QVBoxLayout(PanelDiffBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    PaintBoxDiffs = new TPaintBox(PanelDiffBar);
    PaintBoxDiffs->setObjectName("PaintBoxDiffs");
    PaintBoxDiffs->OnPaint = [this](QPainter& painter) { PaintChangeBar(painter); };
    PaintBoxDiffs->OnMouseUp = [this](QMouseEvent* event) { ChangeBarMouseUp(event); };
    PaintBoxDiffs->OnResize = [this] { RebuildChangeBar(); };
    barLayout->addWidget(PaintBoxDiffs);
    leftRow->addWidget(CodeEditLeft, 1);
    leftRow->addWidget(PanelDiffBar);
    leftColumn->addLayout(leftRow, 1);

    PanelRight = new QWidget(Splitter);
    PanelRight->setObjectName("PanelRight");
    auto* rightColumn = new QVBoxLayout(PanelRight);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    rightColumn->addWidget(
        caption(PanelRight, "Label_Caption_Right", Label_Caption_Right, "Label_Info_Right", Label_Info_Right));
    CodeEditRight = pane(PanelRight, "CodeEditRight");
    rightColumn->addWidget(CodeEditRight, 1);
    Splitter->addWidget(PanelLeft);
    Splitter->addWidget(PanelRight);
    for (QWidget* panel : {PanelLeft, PanelRight})
        panel->setMinimumWidth(40);
    // Remembers the left pane's part in percent of the room without the handle, so that later
    // resizes keep it: 300 of 600 pixels is 50.
    connect(Splitter, &QSplitter::splitterMoved, this, [this] {
        const int space = Splitter->width() - Splitter->handleWidth();
        if (space > 0)
            leftShare_ = PanelLeft->width() * 100.0 / space;
    });
    splitter->OnResized = [this] { ApplySplitterShare(); };
    layout->addWidget(Splitter, 1);

    PanelLineDiff = new QWidget(this);
    PanelLineDiff->setObjectName("PanelLineDiff");
    auto* lineDiff = new QVBoxLayout(PanelLineDiff);
    lineDiff->setContentsMargins(0, 0, 0, 0);
    ScrollBoxLineDiff = new QScrollArea(PanelLineDiff);
    ScrollBoxLineDiff->setObjectName("ScrollBoxLineDiff");
    // The view sets its own size in SetCells, and the area scrolls over it.
    ScrollBoxLineDiff->setWidgetResizable(false);
    ImageLineDiff = new TCharView;
    ImageLineDiff->setObjectName("ImageLineDiff");
    connect(ImageLineDiff, &TCharView::Settled, this, [this] { ShowStatus(); });
    ScrollBoxLineDiff->setWidget(ImageLineDiff);
    // Room for two lines of text and the horizontal scroll bar, fixed so that the panes do not
    // jump when a row needs the bar or the strip is empty.
    ScrollBoxLineDiff->setFixedHeight(2 * QFontMetrics(PaneFont()).height() +
                                      ScrollBoxLineDiff->horizontalScrollBar()->sizeHint().height() + 6);
    lineDiff->addWidget(ScrollBoxLineDiff);
    layout->addWidget(PanelLineDiff);

    auto* buttons = new QWidget(this);
    buttons->setObjectName("PanelBtns");
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->addStretch(1);
    BtnOk = new QPushButton(buttons);
    BtnOk->setObjectName("BtnOk");
    BtnOk->setText("OK");
    BtnOk->setDefault(true);
    // With both buttons' autoDefault off, focus on Cancel does not make it the default button; OK
    // stays the default.
    BtnOk->setAutoDefault(false);
    BtnCancel = new QPushButton(buttons);
    BtnCancel->setObjectName("BtnCancel");
    BtnCancel->setText("Cancel");
    BtnCancel->setAutoDefault(false);
    buttonRow->addWidget(BtnOk);
    buttonRow->addWidget(BtnCancel);
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    layout->addWidget(buttons);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    // The colour is captured by reference, so a colour changed later shows at the next paint. It
    // must therefore be given a member that lives as long as the box, not a temporary.
    const auto legend = [this](const char* name, const uint32_t& color, const char* sign) {
        auto* box = new TPaintBox(StatusBar);
        box->setObjectName(name);
        box->setFixedWidth(22);
        box->OnPaint = [this, box, &color, sign](QPainter& painter) { PaintLegend(painter, *box, color, sign); };
        StatusBar->addWidget(box);
        return box;
    };
    PaintBoxDiffAdd = legend("PaintBoxDiffAdd", AddColor, "+");
    PaintBoxDiffRemove = legend("PaintBoxDiffRemove", DeleteColor, "-");
    PaintBoxDiffChange = legend("PaintBoxDiffChange", ChangeColor, "~");
    StatusText = new QLabel(StatusBar);
    StatusText->setObjectName("StatusText");
    StatusText->setTextFormat(Qt::PlainText);
    StatusBar->addWidget(StatusText, 1);
    layout->addWidget(StatusBar);
}

// Fills both menus afresh from the host's documents. The second one offers the disk version of
// modified documents whose file exists; a menu left empty is disabled.
void TDiffForm::BuildLoadMenus()
{
    menu_load_document->clear();
    menu_load_file->clear();
    if (host_) {
        int unnamed = 0;
        for (const TCompareDocument& document : host_->TextDocuments()) {
            const bool exists = !document.FileName.empty() && std::filesystem::is_regular_file(document.FileName);
            // Documents without a file name are numbered among themselves, giving " [1]", " [2]"
            // and so on, whatever named ones stand between them.
            const std::string caption =
                !document.FileName.empty() ? document.FileName : " [" + std::to_string(++unnamed) + "]";
            QAction* opened = menu_load_document->addAction(document.Icon, BytesToQString(caption));
            // The lambda keeps its own copy of the record, since the host's list is gone by the
            // time of the click. The text itself is fetched at the click.
            connect(opened, &QAction::triggered, this, [this, document, caption] { LoadDocument(document, caption, false); });
            if (exists && document.Modified) {
                QAction* disk = menu_load_file->addAction(document.Icon, BytesToQString(caption));
                connect(disk, &QAction::triggered, this, [this, document, caption] { LoadDocument(document, caption, true); });
            }
        }
    }
    menu_file_loaddocument->setEnabled(!menu_load_document->isEmpty());
    menu_file_loadfile->setEnabled(!menu_load_file->isEmpty());
}

// Puts the active document on the right and the chosen one on the left. Both sides are cleared
// first, so the first load finds no partner and the comparison runs once, with the second load.
void TDiffForm::LoadDocument(const TCompareDocument& document, const std::string& caption, bool fromDisk)
{
    ClearSides();
    if (host_)
        if (const std::optional<TCompareDocument> active = host_->ActiveTextDocument())
            LoadSide(active->Text ? active->Text() : std::string(), active->FileName, true, active->Page);
    // The disk version is read in the document's own code page instead of one worked out from its
    // bytes.
    if (fromDisk)
        LoadSideFromFile(document.FileName, false, document.Page);
    else
        LoadSide(document.Text ? document.Text() : std::string(), caption, false, document.Page);
}

// Both panes must keep the same size: CaretPtChange expands the tabs of both rows with the left
// pane's.
void TDiffForm::SetTabSize(int size)
{
    CodeEditLeft->SetTabSize(size);
    CodeEditRight->SetTabSize(size);
}

// ---- loading ----

void TDiffForm::LoadSideText(TSide& side, std::string text, bool right, TCodePage page)
{
    // The old comparison is given up before the text changes. Its rows no longer match the new
    // text, and with coupling off, filling this pane does not scroll the other.
    compared_ = false;
    coupled_ = false;
    diff_.Clear();
    // Remembered because the lines no longer tell whether the last one was ended by a break; OK
    // adds one at the end accordingly.
    side.EndsWithBreak = !text.empty() && (text.back() == '\n' || text.back() == '\r');
    // Moved into place before splitting, because side.Lines are views into side.Text and must be
    // renewed whenever it changes.
    side.Text = std::move(text);
    side.Lines = SplitDiffLines(side.Text);
    TCodeEdit* pane = right ? CodeEditRight : CodeEditLeft;
    pane->SetCodePage(page);
    pane->SetColor(kPaneColor);
    pane->SetAutoLineNum(true);
    const bool both = !left_.Lines.empty() && !right_.Lines.empty();
    // The comparison fills both panes anew: the side's own lines are shown alone only when there is none.
    if (!both)
        pane->Lines().AssignStrings(side.Lines);
    // Gives the pane the focus, on which change navigation, merging and CaretPtChange depend.
    pane->setFocus();
    StatusText->clear();
    Act_merge->setEnabled(false);
    ImageLineDiff->Clear();
    if (both)
        Compare();
    // Reached with one side still missing or when the comparison gave up: the pane shows its plain
    // lines, with no changes to go to.
    if (!compared_) {
        if (both)
            pane->Lines().AssignStrings(side.Lines);
        RebuildChangeBar();
        return;
    }
    // A change in the first row is the first change: the caret stays on it.
    const TLines& rows = CodeEditLeft->Lines();
    if (!rows.Empty() && rows.GetLineObj(0).Color != kPaneColor) {
        // The caret may already be at 0,0, in which case no change event comes; the direct call
        // updates the merge action and the strip regardless.
        CodeEditLeft->SetCaretPos(0, 0);
        CaretPtChange(*CodeEditLeft);
    } else {
        // Names the left pane as sender, since the focus may have just gone to the right one. Two
        // texts without a difference make it beep.
        Act_ChangeDownExecute(CodeEditLeft);
    }
}

void TDiffForm::LoadSide(const std::string& text, const std::string& name, bool right, TCodePage page)
{
    QLabel* caption = right ? Label_Caption_Right : Label_Caption_Left;
    QLabel* info = right ? Label_Info_Right : Label_Info_Left;
    // An empty text leaves the captions blank, but is still loaded, so it replaces what the side
    // held before.
    if (text.empty()) {
        caption->clear();
        info->clear();
    } else {
        caption->setText(BytesToQString(name));
        // Stands where LoadSideFromFile puts the file's time, and so tells a document's text from
        // one read from disk.
        info->setText(BytesToQString(Phrases().Translate("current")));
    }
    LoadSideText(right ? right_ : left_, text, right, page);
}

// Loads a side from disk. Without a given page, the page is worked out from the bytes. A missing
// file is passed over without a message, and like a failed read it leaves the side as it was.
void TDiffForm::LoadSideFromFile(const std::string& fileName, bool right, std::optional<TCodePage> page)
{
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName))
        return;
    std::string bytes, error;
    // Read before the captions change, so that after an error they still name the text that is
    // shown.
    if (!ReadWholeFile(fileName, bytes, error)) {
        Dialogs().MessageDlgFmt("Can not load file \"%s\": %s", {fileName, error}, mtError, Btn(mbOK), 0);
        return;
    }
    (right ? Label_Caption_Right : Label_Caption_Left)->setText(BytesToQString(fileName));
    (right ? Label_Info_Right : Label_Info_Left)->setText(BytesToQString(FileTimeText(FileAge(fileName))));
    const TCodePage filePage = page ? *page : CodePageOfBytes(bytes);
    LoadSideText(right ? right_ : left_, std::move(bytes), right, filePage);
}

void TDiffForm::ClearSides()
{
    for (bool right : {false, true}) {
        (right ? Label_Caption_Right : Label_Caption_Left)->clear();
        (right ? Label_Info_Right : Label_Info_Left)->clear();
        TSide& side = right ? right_ : left_;
        // Replaces the text and the views into it in one step, so no view outlives its text.
        side = TSide{};
        (right ? CodeEditRight : CodeEditLeft)->Lines().Clear();
    }
    compared_ = false;
    coupled_ = false;
    diff_.Clear();
    StatusText->clear();
    Act_merge->setEnabled(false);
    ImageLineDiff->Clear();
    RebuildChangeBar();
}

// ---- comparing ----

void TDiffForm::Compare()
{
    if (left_.Lines.empty() || right_.Lines.empty())
        return;
    CodeEditLeft->SetColor(kPaneColor);
    CodeEditRight->SetColor(kPaneColor);
    // On failure compared_ stays false, which is how LoadSideText learns to show the plain lines
    // instead.
    if (!diff_.Execute(left_.Lines, right_.Lines))
        return;
    compared_ = true;
    BuildPanes();
    ShowStatus();
}

// Lays both texts out as rows in pairs: each step adds one row to both lists in the same colour,
// so they end equally long. With A B C on the left and A X C D on the right, the rows are A/A, B/X
// as a change, C/C, and a filler facing D as an addition; the left numbers are 1, 2, 3, 0 and the
// right ones 1, 2, 3, 4.
void TDiffForm::BuildPanes()
{
    struct TRows {
        std::vector<std::string_view> Texts;
        std::vector<TLineObj> Objs;
        void Add(std::string_view text, uint32_t color, int32_t number)
        {
            Texts.push_back(text);
            // Number is the line's position in its own text, counted from 1; 0 marks a filler. The
            // gutter, merging and OK rely on this.
            Objs.push_back({false, color, number});
        }
    } leftRows, rightRows;
    const std::vector<std::string_view>& left = left_.Lines;
    const std::vector<std::string_view>& right = right_.Lines;
    const int32_t leftCount = int32_t(left.size()), rightCount = int32_t(right.size());
    // Every left line has its row, and so has every added line, facing a filler.
    size_t rowCount = left.size();
    // 10 left lines and one addition of 3 make 13 rows.
    for (const TDiffChange& change : diff_.Changes())
        rowCount += change.Kind == dkAdd ? size_t(change.Count) : 0;
    for (TRows* rows : {&leftRows, &rightRows}) {
        rows->Texts.reserve(rowCount);
        rows->Objs.reserve(rowCount);
    }
    // The next line of each side that has no row yet.
    int32_t l = 0, r = 0;
    // Adds one unchanged row; a side that has run out of lines gets a filler with number 0.
    const auto pair = [&](uint32_t color) {
        leftRows.Add(l < leftCount ? left[size_t(l)] : std::string_view(), color, l < leftCount ? l + 1 : 0);
        rightRows.Add(r < rightCount ? right[size_t(r)] : std::string_view(), color, r < rightCount ? r + 1 : 0);
        ++l;
        ++r;
    };
    for (const TDiffChange& change : diff_.Changes()) {
        // The change list leaves out equal lines, so they are placed here up to the line where the
        // change begins.
        while (l < change.Left)
            pair(kPaneColor);
        switch (change.Kind) {
        case dkAdd:
            for (int32_t k = 0; k < change.Count; ++k) {
                // The left has nothing here: the filler takes the same colour, so both panes show
                // the run at the same height.
                leftRows.Add({}, AddColor, 0);
                rightRows.Add(right[size_t(r)], AddColor, r + 1);
                ++r;
            }
            l = change.Left;
            r = change.Right + change.Count;
            break;
        case dkChange:
            for (int32_t k = 0; k < change.Count; ++k) {
                leftRows.Add(left[size_t(change.Left + k)], ChangeColor, change.Left + k + 1);
                rightRows.Add(right[size_t(r + k)], ChangeColor, r + k + 1);
            }
            l = change.Left + change.Count;
            r = change.Right + change.Count;
            break;
        case dkDelete:
            for (int32_t k = 0; k < change.Count; ++k) {
                leftRows.Add(left[size_t(change.Left + k)], DeleteColor, change.Left + k + 1);
                rightRows.Add({}, DeleteColor, 0);
            }
            // r stays put: a deletion uses up no right line.
            l = change.Left + change.Count;
            break;
        }
    }
    // The equal lines after the last change.
    while (l < leftCount || r < rightCount)
        pair(kPaneColor);

    for (auto [pane, rows, count] : {std::tuple{CodeEditLeft, &leftRows, leftCount},
                                     std::tuple{CodeEditRight, &rightRows, rightCount}}) {
        TLines& lines = pane->Lines();
        lines.BeginUpdate();
        pane->SetAutoLineNum(false);
        // Sized for the numbers of the side's own lines; the row count, with its fillers, may be
        // larger.
        pane->SetGutterWidth(pane->GutterWidthFor(count));
        lines.AssignRows(rows->Texts, rows->Objs);
        lines.EndUpdate();
        pane->viewport()->update();
    }
    // Set once both panes hold their rows, so that filling them does not scroll one by the other's
    // half-built state. The left pane then takes over the right one's position.
    coupled_ = true;
    CoupleScroll(*CodeEditRight);
    RebuildChangeBar();
}

void TDiffForm::CoupleScroll(TCodeEdit& from)
{
    // Scrolling the other pane fires its OnScroll, which leads back here; coupling_ stops the two
    // from calling each other in turn.
    if (coupled_ && !coupling_) {
        coupling_ = true;
        TCodeEdit& other = &from == CodeEditLeft ? *CodeEditRight : *CodeEditLeft;
        other.SetTopRow(from.TopRow());
        other.SetLeftCol(from.LeftCol());
        coupling_ = false;
    }
    // Also repainted while the panes are uncoupled, because the frame on the bar shows which rows
    // are in view.
    PaintBoxDiffs->update();
}

// ---- the change bar ----

void TDiffForm::RebuildChangeBar()
{
    const QSize size = PaintBoxDiffs->size();
    // A box without area, as before the first layout, has no image, and PaintChangeBar then draws
    // nothing.
    if (size.isEmpty()) {
        changeBar_ = QImage();
        return;
    }
    changeBar_ = QImage(size, QImage::Format_RGB32);
    changeBar_.fill(Qt::white);
    // The colours are taken from the right pane; after a comparison the left one has the same in
    // each row.
    const TLines& lines = CodeEditRight->Lines();
    const int64_t rows = lines.Count(), height = size.height();
    if (compared_ && rows > 0) {
        QPainter painter(&changeBar_);
        // Rounded up, so that neighbouring changed rows leave no white line between them: 400
        // pixels for 150 rows give 3, where rounding down would give 2.
        const int band = int((height + rows - 1) / rows);
        for (int32_t i = 0; i < lines.Count(); ++i) {
            const uint32_t color = lines.GetLineObj(i).Color;
            if (color == kPaneColor)
                continue;
            const QColor qcolor = ColorToQColor(color, palette());
            // Multiplied in 64 bits, as rows times pixels could exceed 32 bits in a long text.
            const int y = int(int64_t(i) * height / rows);
            painter.fillRect(QRect(0, y, size.width(), band), qcolor);
            // At least 2 pixels high, so a single changed row still shows when there are more rows
            // than pixels.
            painter.fillRect(QRect(0, y, size.width(), 2), qcolor);
        }
    }
    PaintBoxDiffs->update();
}

void TDiffForm::PaintChangeBar(QPainter& painter)
{
    if (changeBar_.isNull() || changeBar_.size() != PaintBoxDiffs->size())
        RebuildChangeBar();
    if (changeBar_.isNull())
        return;
    painter.drawImage(0, 0, changeBar_);
    const int32_t rows = CodeEditRight->Lines().Count();
    const int height = PaintBoxDiffs->height();
    if (rows <= 0 || height <= 0)
        return;
    // Pixels per row. With 400 pixels, 1000 rows, top row 250 and 50 rows in view, the frame runs
    // from 100 to 120.
    const double scale = double(height) / rows;
    const int top = std::max(1, int(std::lround(CodeEditRight->TopRow() * scale)));
    const int bottom =
        std::min(height - 1, int(std::lround((CodeEditRight->TopRow() + CodeEditRight->VisibleRows()) * scale)));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // The pen draws one pixel beyond the rectangle's width, hence the 1 taken off to keep the
    // right edge visible.
    painter.drawRect(QRect(0, top, PaintBoxDiffs->width() - 1, std::max(0, bottom - top)));
}

void TDiffForm::ChangeBarMouseUp(QMouseEvent* event)
{
    const int32_t rows = CodeEditRight->Lines().Count();
    const int height = PaintBoxDiffs->height();
    if (rows <= 0 || height <= 0)
        return;
    // Centres the view on the row clicked: at y 100 of 400 pixels, with 1000 rows and 50 in view,
    // the top row becomes 250 - 25 = 225. Moving the right pane takes the left along while they
    // are coupled.
    const double y = event->position().y();
    CodeEditRight->SetTopRow(
        std::max(0, int(std::lround(y * rows / height - CodeEditRight->VisibleRows() / 2.0))));
}

void TDiffForm::PaintLegend(QPainter& painter, TPaintBox& box, uint32_t color, const char* sign)
{
    painter.fillRect(box.rect(), ColorToQColor(color, palette()));
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(box.rect().adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(sign));
}

void TDiffForm::PaintLeftMargin(TCodeEdit& sender, QPainter& canvas, const QRect& margin, int32_t tag)
{
    // A filler has no line of its own, so its gutter stays empty.
    if (tag == 0)
        return;
    canvas.setPen(sender.palette().color(QPalette::Text));
    canvas.drawText(margin.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignTop, QString::number(tag));
}

// ---- the caret row ----

void TDiffForm::CaretPtChange(TCodeEdit& pane)
{
    // After a comparison this one index fits both panes, because their rows are laid out in pairs.
    const int32_t row = pane.CaretPos().y();
    const TLines& left = CodeEditLeft->Lines();
    const TLines& right = CodeEditRight->Lines();
    // The right pane's caret counts only while that pane has the focus: it is the row a merge from there uses.
    if (&pane == CodeEditRight && !PaneFocused(CodeEditRight))
        return;
    Act_merge->setEnabled(compared_ && row < left.Count() && left.GetLineObj(row).Color != kPaneColor);
    if (compared_ && row < left.Count() && row < right.Count()) {
        const int tab = CodeEditLeft->TabSize();
        // Compared and drawn as the characters each side's page makes of its bytes.
        std::string upper = ExpandTabs(PageToText(left[row], CodeEditLeft->CodePage()), tab);
        std::string lower = ExpandTabs(PageToText(right[row], CodeEditRight->CodePage()), tab);
        // A filler or an empty line leaves nothing to compare. Rows that differ merely in a tab
        // against as many spaces are equal once expanded, and the strip stays empty for them too.
        if (!upper.empty() && !lower.empty() && upper != lower) {
            ImageLineDiff->Build(std::move(upper), std::move(lower), CodeEditLeft->font(),
                                 {uint32_t(clWindow), AddColor, ChangeColor, DeleteColor});
            ShowStatus();
            return;
        }
    }
    ImageLineDiff->Clear();
    ShowStatus();
}

// Rewrites the status line from the number of changes and the state of the character strip. Called
// after each caret change and again when the worker's answer is in, so the note about a pending
// row goes away.
void TDiffForm::ShowStatus()
{
    if (!compared_)
        return;
    std::string text = Phrases().TranslateFmt("Changes: %d", {diff_.ChangeCount()});
    if (ImageLineDiff->Pending())
        text += " " + Phrases().Translate("The characters of the row are still being compared: it is shown as one change meanwhile.");
    else if (ImageLineDiff->Declined())
        text += " " + Phrases().Translate("The row is too long to compare by characters: it is shown as one change.");
    StatusText->setText(BytesToQString(text));
}

// ---- navigation ----

void TDiffForm::Beep()
{
    if (OnBeep)
        OnBeep();
}

bool TDiffForm::PaneFocused(const TCodeEdit* pane) const
{
    // The window's focus child, also while the window is not the active one: the pane the user worked in.
    return pane && focusWidget() == pane;
}

// Gives null when the focus is elsewhere, for instance on a button.
TCodeEdit* TDiffForm::FocusedPane() const
{
    if (PaneFocused(CodeEditLeft))
        return CodeEditLeft;
    if (PaneFocused(CodeEditRight))
        return CodeEditRight;
    return nullptr;
}

// Moves to the first row of the next change, in the focused pane or the one named as sender; the
// left pane wins if both apply. A run of rows in one colour is one change, so an addition right
// after a changed run is a stop of its own.
void TDiffForm::Act_ChangeDownExecute(QObject* sender)
{
    TCodeEdit* pane = PaneFocused(CodeEditLeft) || sender == CodeEditLeft     ? CodeEditLeft
                      : PaneFocused(CodeEditRight) || sender == CodeEditRight ? CodeEditRight
                                                                              : nullptr;
    if (!pane)
        return;
    const TLines& lines = pane->Lines();
    const int32_t count = lines.Count();
    const uint32_t paneColor = pane->Color();
    const auto color = [&](int32_t row) { return lines.GetLineObj(row).Color; };
    int32_t row = pane->CaretPos().y();
    if (row < count) {
        // Leaves the run the caret is in. If rows 1 and 2 are changed and row 3 is added, going
        // down from row 1 stops at 3, since the loop below skips plain rows alone.
        const uint32_t current = color(row);
        while (row < count && color(row) == current)
            ++row;
    }
    while (row < count && color(row) == paneColor)
        ++row;
    // No change further down: the caret stays where it was.
    if (row >= count) {
        Beep();
        return;
    }
    int32_t last = row;
    while (last + 1 < count && color(last + 1) == color(row))
        ++last;
    // A run that ends below the rows shown is shown from its start.
    const bool below = last >= pane->TopRow() + pane->VisibleRows();
    // below is worked out before this, because moving the caret may itself scroll the pane.
    pane->SetCaretPos(0, row);
    if (below)
        pane->SetTopRow(row);
}

// Moves to the first row of the change above, in the focused pane. From inside a change it leaves
// that change altogether instead of going to its start.
void TDiffForm::Act_ChangeUpExecute()
{
    TCodeEdit* pane = FocusedPane();
    if (!pane)
        return;
    const TLines& lines = pane->Lines();
    const int32_t count = lines.Count();
    const uint32_t paneColor = pane->Color();
    const auto color = [&](int32_t row) { return lines.GetLineObj(row).Color; };
    int32_t row = pane->CaretPos().y();
    // An empty pane or a caret past the last row has no colour to start from.
    if (count == 0 || row >= count) {
        Beep();
        return;
    }
    const uint32_t current = color(row);
    while (row >= 0 && color(row) == current)
        --row;
    while (row >= 0 && color(row) == paneColor)
        --row;
    if (row < 0) {
        Beep();
        return;
    }
    const uint32_t above = color(row);
    // The loops above stop at the last row of the change found, so this climbs to its first: with
    // rows 3 to 5 changed, going up from row 8 arrives at 5 and ends at 3.
    while (row > 0 && color(row - 1) == above)
        --row;
    pane->SetCaretPos(0, row);
}

// ---- merging ----

void TDiffForm::Act_mergeExecute()
{
    // Switched off at once; the next caret change decides whether it is available again.
    Act_merge->setEnabled(false);
    TLines& left = CodeEditLeft->Lines();
    TLines& right = CodeEditRight->Lines();
    int32_t row;
    if (PaneFocused(CodeEditRight)) {
        row = CodeEditRight->CaretPos().y();
        if (row >= left.Count())
            return;
        // The run is read from the left pane, so its caret is brought to the row chosen on the
        // right.
        CodeEditLeft->SetCaretPos(0, row);
    } else if (PaneFocused(CodeEditLeft)) {
        row = CodeEditLeft->CaretPos().y();
    } else {
        return;
    }
    if (row >= left.Count())
        return;
    const uint32_t color = left.GetLineObj(row).Color;
    if (color == CodeEditLeft->Color())
        return;
    // The merge takes the whole run of the caret row's colour, not the one row.
    int32_t first = row, last = row;
    while (first > 0 && left.GetLineObj(first - 1).Color == color)
        --first;
    while (last + 1 < left.Count() && left.GetLineObj(last + 1).Color == color)
        ++last;
    // Editing the right pane may have shifted its rows. If the run no longer has this colour at
    // both its ends there, nothing is merged.
    if (right.Count() <= last || right.GetLineObj(first).Color != color || right.GetLineObj(last).Color != color)
        return;
    // The rows are converted in full before the first is written, so a character the right page
    // lacks leaves the right pane untouched.
    const std::optional<std::vector<std::string>> rows = MergedRows(first, last);
    if (!rows)
        return;
    // Selects the merged rows on the left, from the start of the first to the end of the last.
    CodeEditLeft->SetSelection(left.LineStart(first), left.LineStart(last) + left.LineLength(last));
    for (int32_t i = first; i <= last; ++i) {
        if (left.GetLineObj(i).Number == 0) {
            // A filler on the left: the right row becomes one too, which OK leaves out.
            right.Put(i, {});
            // Both fields are needed: OK leaves out a row that has number 0 and is not marked
            // modified.
            right.GetLineObj(i).Modified = false;
            right.GetLineObj(i).Number = 0;
        } else {
            right.Put(i, (*rows)[size_t(i - first)]);
        }
    }
    CodeEditRight->viewport()->update();
}

// The left rows first to last as bytes of the right pane's page, or none if one of them can't be
// written in it; PageBytes has then told the user.
std::optional<std::vector<std::string>> TDiffForm::MergedRows(int32_t first, int32_t last) const
{
    const TLines& left = CodeEditLeft->Lines();
    const TCodePage from = CodeEditLeft->CodePage(), to = CodeEditRight->CodePage();
    std::vector<std::string> rows;
    for (int32_t i = first; i <= last; ++i) {
        // Bytes below 0x80 are taken as the same in both pages, so such rows are copied without a
        // conversion.
        const bool ascii = std::all_of(left[i].begin(), left[i].end(), [](char c) { return (c & 0x80) == 0; });
        if (from == to || ascii) {
            rows.push_back(left[i]);
            continue;
        }
        std::optional<std::string> bytes = CodeEditRight->PageBytes(PageToText(left[i], from));
        if (!bytes)
            return std::nullopt;
        rows.push_back(std::move(*bytes));
    }
    return rows;
}

// ---- the buttons ----

void TDiffForm::BtnOkClick()
{
    const TLines& right = CodeEditRight->Lines();
    // With nothing changed, no rows, or no active document to receive the text, OK closes the
    // window as Cancel does.
    if (!right.Modified || !host_ || !host_->ActiveTextDocument() || right.Count() == 0) {
        reject();
        return;
    }
    std::string text;
    // Tells whether a line has been written. The text being empty would not do: the lines "" and
    // "b" must give a break and then b.
    bool any = false;
    for (int32_t i = 0; i < right.Count(); ++i) {
        const TLineObj& obj = right.GetLineObj(i);
        // After a comparison, fillers that received nothing drop out.
        if (compared_ && obj.Number == 0 && !obj.Modified)
            continue;
        if (any)
            text += '\n';
        text += right[i];
        any = true;
    }
    // Puts back the final break that the right text had when it was loaded.
    if (any && right_.EndsWithBreak)
        text += '\n';
    // Stored before accept, so that the result is there when the dialog reports its end. The bytes
    // are in the right pane's code page.
    result_ = std::move(text);
    accept();
}

void TDiffForm::BtnCancelClick() { reject(); }

void TDiffForm::Act_OpenFileExecute()
{
    if (!host_)
        return;
    const std::optional<std::string> file = host_->ChooseFile();
    if (!file || file->empty())
        return;
    // Judged by the file name's extension, before anything is read.
    if (IsImageFile(FileExtension(*file))) {
        Dialogs().MessageDlg("You can not merge an image with a text file.", mtInformation, Btn(mbOK), 0);
        return;
    }
    // Goes to the left side with its page worked out from the bytes. The right side stays, so the
    // comparison starts at once if it has lines.
    LoadSideFromFile(*file, false);
}

// ---- layout ----

void TDiffForm::ApplySplitterShare()
{
    const int space = Splitter->width() - Splitter->handleWidth();
    // Does nothing until the splitter has room and there is a valid share to apply.
    if (space <= 0 || leftShare_ <= 0 || leftShare_ > 100)
        return;
    // The right pane gets the remainder, so rounding loses no pixel: a share of 50 in 601 pixels
    // gives 301 and 300.
    const int left = int(std::lround(leftShare_ * space / 100));
    Splitter->setSizes({left, space - left});
}

void TDiffForm::showEvent(QShowEvent* event)
{
    // The stored placement is applied at the first show alone; a window hidden and shown again
    // stays where the user left it.
    if (!placed_ && placement_)
        SetWindowPlacementRec(*this, *placement_);
    placed_ = true;
    QDialog::showEvent(event);
}

void TDiffForm::done(int result)
{
    // Accepting and rejecting both pass through here. The placement is read before the base class
    // hides the window, and not at all if it was not visible.
    if (placement_ && isVisible())
        GetWindowPlacementRec(*this, *placement_);
    QDialog::done(result);
}
