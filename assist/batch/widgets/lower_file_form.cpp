/*
 * Lists the files of a folder on a worker thread, shows them as ticked rows and runs the renaming
 * or the include refresh over them. The worker appends names to found_ under mutex_, and a timer
 * on the dialog's thread moves them in batches into the tree, so the worker touches no widget.
 * stop_ asks the listing to end early, while workerDone_ tells that nothing more will be appended.
 * StopListing brings both sides to rest before a new listing and before the dialog closes. A run
 * takes its files and ticks from the rows, so FillFileList has to come first.
 */
#include "lower_file_form.h"
#include "platform/codepage.h"
#include "platform/dialog_service.h"
#include "settings/ui/phrase_translator.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// The list starts out empty: the constructor only builds and connects, and FillFileList has to be
// called for the first listing.
TLowerFileForm::TLowerFileForm(TLowerFileHost& host, TMode mode, QWidget* parent)
    : QDialog(parent), host_(host), mode_(mode)
{
    setObjectName("LowerFileForm");
    setWindowTitle("Lowercase Filenames");
    auto* layout = new QVBoxLayout(this);
    auto* filter = new QGroupBox(this);
    filter->setObjectName("GroupBox_filter");
    filter->setTitle("File filter");
    auto* filterLayout = new QHBoxLayout(filter);
    Edit_Mask = new QLineEdit(filter);
    Edit_Mask->setObjectName("Edit_Mask");
    cb_subdirs = new QCheckBox(filter);
    cb_subdirs->setObjectName("cb_subdirs");
    cb_subdirs->setText("&Include subdirectories");
    btn_clear = new QPushButton(filter);
    btn_clear->setObjectName("btn_clear");
    btn_clear->setText("Cl&ear");
    btn_reload = new QPushButton(filter);
    btn_reload->setObjectName("btn_reload");
    btn_reload->setText("&Reload");
    filterLayout->addWidget(Edit_Mask, 1);
    filterLayout->addWidget(cb_subdirs);
    filterLayout->addWidget(btn_clear);
    filterLayout->addWidget(btn_reload);
    layout->addWidget(filter);

    FileList = new QTreeWidget(this);
    FileList->setObjectName("FileList");
    FileList->setColumnCount(1);
    FileList->setHeaderLabels({QStringLiteral("File")});
    FileList->setRootIsDecorated(false);
    FileList->setUniformRowHeights(true);
    layout->addWidget(FileList, 1);

    auto* buttons = new QHBoxLayout;
    btn_all = new QPushButton(this);
    btn_all->setObjectName("btn_all");
    btn_all->setText("A&ll");
    btn_none = new QPushButton(this);
    btn_none->setObjectName("btn_none");
    btn_none->setText("&None");
    Animate = new QProgressBar(this);
    Animate->setObjectName("Animate");
    Animate->setRange(0, 0); // busy while the list is being made
    Animate->setTextVisible(false);
    Animate->setVisible(false);
    btn_ok = new QPushButton(this);
    btn_ok->setObjectName("btn_ok");
    btn_ok->setText("&OK");
    btn_ok->setDefault(true);
    btn_cancel = new QPushButton(this);
    btn_cancel->setObjectName("btn_cancel");
    btn_cancel->setText("&Cancel");
    buttons->addWidget(btn_all);
    buttons->addWidget(btn_none);
    buttons->addWidget(Animate, 1);
    buttons->addWidget(btn_ok);
    buttons->addWidget(btn_cancel);
    layout->addLayout(buttons);
    resize(520, 420);

    // Left stopped here; FillFileList starts it once a worker is running.
    drain_ = new QTimer(this);
    drain_->setInterval(30);
    connect(drain_, &QTimer::timeout, this, &TLowerFileForm::TakeFound);
    connect(btn_clear, &QPushButton::clicked, this, [this] {
        // With the field empty the mask becomes "**", so the refill lists every name.
        Edit_Mask->clear();
        FillFileList();
    });
    connect(btn_reload, &QPushButton::clicked, this, &TLowerFileForm::FillFileList);
    connect(btn_all, &QPushButton::clicked, this, [this] { SetAllTicks(true); });
    connect(btn_none, &QPushButton::clicked, this, [this] { SetAllTicks(false); });
    // Accepting ends in done(), which stops the listing but leaves the rows in the tree, so Run
    // can still work on them afterwards.
    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    Phrases().TranslateForm(this);
    // Set after TranslateForm, so that this mode's title is the one that stays.
    if (mode_ == bmRefreshIncludes)
        setWindowTitle(BytesToQString(Translator().Translate("Refresh includes")));
}

// The worker uses mutex_ and found_ through this, and they are destroyed before worker_, so it
// must have ended before any member goes.
TLowerFileForm::~TLowerFileForm() { StopListing(); }

void TLowerFileForm::done(int result)
{
    StopListing();
    QDialog::done(result);
}

// Also called when nothing is being listed, as by the first FillFileList.
void TLowerFileForm::StopListing()
{
    // Set before the join, which would otherwise wait for the whole folder to be walked.
    stop_.store(true);
    worker_.Join();
    drain_->stop();
    Animate->setVisible(false);
    listingDone_ = true;
    // Names not yet shown are dropped, or they would turn up among the rows of the next listing.
    std::lock_guard lock(mutex_);
    found_.clear();
}

void TLowerFileForm::FillFileList()
{
    StopListing();
    FileList->clear();
    // Reset only now that the old worker has been joined; any earlier it could miss the stop and
    // go on listing.
    stop_.store(false);
    workerDone_.store(false);
    listingDone_ = false;
    Animate->setVisible(true);
    const std::string folder = host_.BrowserFolder();
    // Remembered because the browser may have moved to another folder by the time of the run;
    // RefreshIncludes limits its writing to this one.
    listedFolder_ = folder;
    const std::string mask = BatchMask(QStringToBytes(Edit_Mask->text()));
    const bool subfolders = cb_subdirs->isChecked();
    // Folder, mask and the sub-folder choice are captured by value: the worker outlives this call
    // and must not read the widgets.
    const auto list = [this, folder, mask, subfolders] {
        foldersLeftOut_.store(ListBatchFiles(folder, mask, subfolders, stop_, [this](const std::string& file) {
            std::lock_guard lock(mutex_);
            found_.push_back(file);
        }));
        // Set last, after the final name and the count are stored, since TakeFound takes it to
        // mean that found_ is complete.
        workerDone_.store(true);
    };
    // Without a thread of its own the list is made here: slower to show, but whole.
    if (!worker_.Start(list)) {
        list();
        // The flag is already set, so this one call shows all the names and ends the busy state
        // without the timer.
        TakeFound();
        return;
    }
    drain_->start();
}

void TLowerFileForm::TakeFound()
{
    // Read before the swap: if it were read afterwards, the worker could add its last names and
    // finish in between, and the timer would stop with those names never shown.
    const bool finished = workerDone_.load();
    std::vector<std::string> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapping keeps the lock short; the rows are built after it is released, so the worker
        // isn't held up.
        batch.swap(found_);
    }
    for (const std::string& file : batch) {
        auto* row = new QTreeWidgetItem(FileList, {BytesToQString(file)});
        // The name's own bytes are kept beside the displayed text, so Files returns them without
        // converting back.
        row->setData(0, Qt::UserRole, QByteArray::fromStdString(file));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Checked);
    }
    if (finished) {
        worker_.Join();
        drain_->stop();
        Animate->setVisible(false);
        listingDone_ = true;
    }
}

void TLowerFileForm::WaitForList()
{
    // Joined without setting stop_, so the listing runs to its end.
    worker_.Join();
    TakeFound();
}

std::vector<std::string> TLowerFileForm::Files() const
{
    std::vector<std::string> files;
    for (int i = 0; i < FileList->topLevelItemCount(); ++i)
        files.push_back(FileList->topLevelItem(i)->data(0, Qt::UserRole).toByteArray().toStdString());
    return files;
}

// Walks the rows in the same order as Files, so that entry i of both belongs to one row.
std::vector<bool> TLowerFileForm::Ticks() const
{
    std::vector<bool> ticks;
    for (int i = 0; i < FileList->topLevelItemCount(); ++i)
        ticks.push_back(FileList->topLevelItem(i)->checkState(0) == Qt::Checked);
    return ticks;
}

void TLowerFileForm::SetAllTicks(bool on)
{
    for (int i = 0; i < FileList->topLevelItemCount(); ++i)
        FileList->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

TBatchResult TLowerFileForm::LowercaseFileNames()
{
    host_.BeginBatch();
    TBatchResult result = RunBatch(
        Files(), Ticks(),
        [this](const std::string& file, TBatchResult&) {
            std::string renamed;
            const TBatchOutcome outcome = LowercaseFileName(file, &renamed);
            // Only a rename that took place is passed on, file by file, so open documents follow
            // even when a later file fails.
            if (outcome == TBatchOutcome::boChanged)
                host_.FileRenamed(file, renamed);
            return outcome;
        },
        [this](int percent) { host_.BatchProgress(percent); });
    host_.EndBatch();
    return result;
}

TBatchResult TLowerFileForm::RefreshIncludes()
{
    host_.BeginBatch();
    TIncludeRefresh how = host_.IncludeRefresh();
    // Replaces whatever limit the host filled in.
    how.Folder = listedFolder_;
    TBatchResult result = RunBatch(
        Files(), Ticks(),
        [&how](const std::string& file, TBatchResult& into) { return RefreshFileIncludes(file, how, into.Refused); },
        [this](int percent) { host_.BatchProgress(percent); });
    host_.EndBatch();
    return result;
}

TBatchResult TLowerFileForm::Run()
{
    const bool renaming = mode_ == bmLowercase;
    TBatchResult result = renaming ? LowercaseFileNames() : RefreshIncludes();
    // The count comes from the listing, not from RunBatch, and has to be in the result before the
    // report is made.
    result.FoldersLeftOut = foldersLeftOut_.load();
    const TBatchReport report = MakeBatchReport(result, renaming);
    const TMsgDlgType type = report.Kind == TBatchReport::Error     ? mtError
                             : report.Kind == TBatchReport::Warning ? mtWarning
                                                                    : mtInformation;
    Dialogs().PlainMessageDlg(report.Text, type, Btn(mbOK));
    return result;
}
