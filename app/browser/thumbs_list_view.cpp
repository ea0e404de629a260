/*
 * Scans a folder on a worker thread and fills the list on the GUI thread. ScanFolder collects the
 * sorted files and starts the worker, which posts a FileDone for each file it handles and one
 * ScanDone at the end; ScanDone closes the progress window and emits EndScan. The two threads
 * share only the cancelled_ flag, while generation_ and scanning_ stay on the GUI thread and let
 * late posts be dropped. Mouse presses and SetItemIndex keep itemIndex_, and GetFileName turns an
 * index into a file.
 */
#include "thumbs_list_view.h"
#include "thumb_maker.h"
#include "progress_form.h"
#include "assist/webutil/web_func.h"
#include "platform/dialog_service.h"
#include "platform/strutil.h"
#include "platform/worker_threads.h"
#include "settings/phrase_lookup.h"
#include "settings/ui/phrase_translator.h"
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <set>

namespace {

// The item holds its file under this role because the visible text may come from Captions.
constexpr int kFileRole = Qt::UserRole + 1;

} // namespace

// The worker: reads the files in order and posts each thumbnail to the list; the list owns it and joins it.
class TThumbScan {
public:
    TWorkerThreads Thread;
};

TThumbsListView::TThumbsListView(QWidget* parent)
    : QListWidget(parent), cancelled_(std::make_shared<std::atomic<bool>>(false))
{
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Items must stay in the order they were added, since Captions and ItemIndex go by position.
    setSortingEnabled(false);
    setUniformItemSizes(true);
    setIconSize(QSize(thumbsSize_, thumbsSize_));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // The defaults' phrases: the texts are translated when the window is made.
    (void)Phrase("&Cancel");
    (void)Phrase("Creating Thumbnails...");
    (void)Phrase("Progress");
}

TThumbsListView::~TThumbsListView()
{
    delete progressForm_;
    // The flag has to be set before the join, or the join would last until the rest of the folder
    // was read.
    cancelled_->store(true);
    scan_.reset(); // joins the worker
}

void TThumbsListView::SetThumbsSize(int size)
{
    thumbsSize_ = std::clamp(size, kMinThumbsSize, kMaxThumbsSize);
    setIconSize(QSize(thumbsSize_, thumbsSize_));
}

// Emits neither ChgSelectedFile nor ItemClick; those report mouse presses. In an empty list every
// index becomes -1.
void TThumbsListView::SetItemIndex(int index)
{
    index = std::clamp(index, -1, count() - 1);
    if (index == itemIndex_)
        return;
    itemIndex_ = index;
    if (index < 0) {
        clearSelection();
        setCurrentItem(nullptr);
        return;
    }
    setCurrentRow(index);
    scrollToItem(item(index));
}

std::vector<std::string> TThumbsListView::ScanList(const std::string& folder, const std::string& masks)
{
    std::set<std::string> extensions;
    size_t from = 0;
    // The "<=" lets the last mask through when no ";" follows it. An empty masks string makes one
    // round with an empty mask, which is ignored.
    while (from <= masks.size()) {
        size_t end = masks.find(';', from);
        if (end == std::string::npos)
            end = masks.size();
        const std::string mask = masks.substr(from, end - from);
        // "*.JPG;*.png;photo*" leaves ".jpg" and ".png". The search for wildcards starts after the
        // leading star, so "*.*" is ignored too.
        if (mask.size() > 1 && mask[0] == '*' && mask[1] == '.' && mask.find_first_of("*?", 1) == std::string::npos)
            extensions.insert(LowerCaseAscii(mask.substr(1)));
        from = end + 1;
    }
    std::vector<std::string> files;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Regular files only (links followed): a FIFO or device would block the reader.
        std::error_code kind;
        // The check has an error code of its own: a failure on one entry, such as a dangling link,
        // must not end the loop, which stops when ec is set.
        if (!it->is_regular_file(kind))
            continue;
        const std::string name = it->path().filename().string();
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || !extensions.count(LowerCaseAscii(name.substr(dot))))
            continue;
        files.push_back(AddTrailingDelimiter(folder) + name);
    }
    // Names that differ only in case are ordered by their bytes, "A.jpg" before "a.jpg", so the
    // order does not depend on how the folder is read.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        const std::string la = LowerCaseAscii(a), lb = LowerCaseAscii(b);
        return la != lb ? la < lb : a < b;
    });
    return files;
}

void TThumbsListView::ScanFolder(const std::string& folder, const std::string& linkFolder, const std::string& masks)
{
    if (scanning_)
        return;
    scan_.reset(); // the last worker has posted its end; it is gone or about to be
    scanning_ = true;
    // Cleared only after the join above: the earlier worker holds the same flag and would
    // otherwise run on.
    cancelled_->store(false);
    const int generation = ++generation_;
    // scanning_ is already true, so a handler that calls ScanFolder gets nothing. The old
    // thumbnails are still in the list at this point.
    emit BeginScan();
    if (DisableOwner && window() != this)
        window()->setEnabled(false);
    if (ShowProgress) {
        // A window of its own, not a child: a disabled owner must leave its Cancel working.
        progressForm_ = new TProgressForm;
        progressForm_->LabelDo->setText(LabelDoCaption);
        progressForm_->BtnCancel->setText(CancelBtnCaption);
        Phrases().TranslateForm(progressForm_);
        // Captures the shared flag and not the list, so the callback does not depend on the list's
        // lifetime.
        progressForm_->OnCancel = [cancelled = cancelled_] { cancelled->store(true); };
        progressForm_->show();
    }
    ClearThumbnails();
    std::error_code ec;
    linkFolder_ = !linkFolder.empty() && std::filesystem::is_directory(linkFolder, ec)
        ? AddTrailingDelimiter(linkFolder) : std::string();
    std::vector<std::string> files;
    // A missing folder leaves files empty; the worker still runs and the scan ends with EndScan as
    // usual.
    if (!folder.empty() && std::filesystem::is_directory(folder, ec))
        files = ScanList(folder, masks);

    scan_ = std::make_unique<TThumbScan>();
    QPointer<TThumbsListView> self(this);
    // The worker gets copies of the size and the file list, so it does not read the list's members
    // while the GUI thread changes them.
    const int size = thumbsSize_;
    std::shared_ptr<std::atomic<bool>> cancelled = cancelled_;
    const bool started = scan_->Thread.Start([self, files = std::move(files), size, cancelled, generation] {
        const int total = int(files.size());
        for (int i = 0; i < total && !cancelled->load(); ++i) {
            // A null thumbnail is posted as well, so progress also counts the files that could not
            // be read.
            QImage thumb = MakeFileThumbnail(files[size_t(i)], size, cancelled.get());
            const QString name = QString::fromStdString(files[size_t(i)]);
            // Posted, not called: the list may be going; the QPointer tells on the GUI thread.
            QMetaObject::invokeMethod(
                qApp, [self, generation, i, total, name, thumb = std::move(thumb)] {
                    if (self)
                        self->FileDone(generation, i + 1, total, name, thumb);
                },
                Qt::QueuedConnection);
        }
        // Posted after a cancel too. Queued calls to one receiver keep their order, so this
        // arrives behind every FileDone of the scan.
        QMetaObject::invokeMethod(
            qApp, [self, generation] {
                if (self)
                    self->ScanDone(generation);
            },
            Qt::QueuedConnection);
    });
    // No worker will post the end, so it is called here; otherwise scanning_ would stay true and
    // block later scans. It comes before the message so that the window is enabled again by then.
    if (!started) {
        ScanDone(generation);
        Dialogs().MessageDlgFmt("The thumbnails could not be made (%s).", {scan_->Thread.Refusal()}, mtError,
                                Btn(mbOK), 0);
    }
}

void TThumbsListView::FileDone(int generation, int done, int total, const QString& fileName, const QImage& thumb)
{
    if (generation != generation_ || !scanning_)
        return;
    // A file read before the cancel arrived is still shown; none after it.
    if (!thumb.isNull() && !cancelled_->load())
        AddThumbnail(fileName.toStdString(), thumb);
    // Integer division rounds down: file 3 of 7 gives 300 / 7 = 42.
    SetProgress(total > 0 ? done * 100 / total : 0);
}

void TThumbsListView::ScanDone(int generation)
{
    if (generation != generation_ || !scanning_)
        return;
    scannedCount_ = count();
    // Cleared before the signals below, so a handler of EndScan can start the next scan.
    scanning_ = false;
    SetProgress(0);
    delete progressForm_;
    progressForm_ = nullptr;
    // DisableOwner is read at both ends of a scan and has to keep its value in between.
    if (DisableOwner && window() != this) {
        window()->setEnabled(true);
        window()->raise();
    }
    emit EndScan();
}

void TThumbsListView::WaitForScan()
{
    // The end comes as a posted call, so events must be processed here; only waiting for the
    // thread would leave scanning_ true.
    while (scanning_)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void TThumbsListView::SetProgress(int value)
{
    value = std::clamp(value, 0, 100);
    // With 1000 files ten in a row share each percentage, and they cause one signal.
    if (value == progress_)
        return;
    progress_ = value;
    if (progressForm_)
        progressForm_->ProgressBar->setValue(value);
    emit ProgressChanged(value);
}

QStringList TThumbsListView::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* TThumbsListView::mimeData(const QList<QListWidgetItem*>& items) const
{
    QList<QUrl> urls;
    // GetFileName decides which file is dragged, so a link folder's copy goes out in place of the
    // scanned one.
    for (QListWidgetItem* item : items)
        if (const std::string file = GetFileName(row(item)); !file.empty())
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
    // Without data Qt starts no drag.
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void TThumbsListView::ClearThumbnails()
{
    clear();
    itemIndex_ = -1;
    setIconSize(QSize(thumbsSize_, thumbsSize_));
}

void TThumbsListView::AddThumbnail(const std::string& fileName, const QImage& picture)
{
    // A thumbnail made before SetThumbsSize changed the size, say 100 wide in a list now at 200,
    // is composed again to fit.
    const QImage thumb = picture.width() == thumbsSize_ && picture.height() == thumbsSize_
                             && picture.hasAlphaChannel()
                         ? picture
                         : ComposeThumbnail(picture, thumbsSize_);
    if (thumb.isNull())
        return;
    // The position counts added thumbnails, not scanned files: when the second of three files
    // fails, the third takes Captions[1].
    const int k = count();
    const QString caption = k < Captions.size()
                                ? Captions[k]
                                : QString::fromStdString(std::filesystem::path(fileName).filename().string());
    // QPixmap belongs to the GUI thread, which is why the worker hands over a QImage. The list
    // takes ownership of the item.
    auto* entry = new QListWidgetItem(QIcon(QPixmap::fromImage(thumb)), caption);
    entry->setData(kFileRole, QString::fromStdString(fileName));
    addItem(entry);
}

std::string TThumbsListView::GetFileName(int index) const
{
    const QListWidgetItem* entry = item(index);
    if (index < 0 || !entry)
        return {};
    const std::string file = entry->data(kFileRole).toString().toStdString();
    if (file.empty())
        return {};
    // Looked up at each call, so a linked file that appears or goes after the scan is taken into
    // account; without one the scanned file is returned.
    if (!linkFolder_.empty()) {
        const std::string linked = linkFolder_ + std::filesystem::path(file).filename().string();
        std::error_code ec;
        if (std::filesystem::is_directory(linkFolder_, ec) && std::filesystem::is_regular_file(linked, ec))
            return linked;
    }
    return file;
}

void TThumbsListView::mousePressEvent(QMouseEvent* event)
{
    QListWidget::mousePressEvent(event);
    QListWidgetItem* hit = itemAt(event->position().toPoint());
    const int index = hit ? row(hit) : -1;
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    // A press on empty space keeps itemIndex_. The change is announced before ItemClick, so a
    // click handler already sees the new index; a right press can change the item but sends no
    // ItemClick.
    if (hit && index != itemIndex_) {
        itemIndex_ = index;
        emit ChgSelectedFile();
    }
    if (event->button() == Qt::LeftButton)
        emit ItemClick();
}

void TThumbsListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    // The first press of the double click has already set itemIndex_ through mousePressEvent.
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()))
        emit ItemDblClick();
}
