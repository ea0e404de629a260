// A list of a folder's pictures as square thumbnails with their file names. The pictures are read on a
// worker thread; the list adds them in file order as they come, so the window stays responsive.
#pragma once
#include <QListWidget>
#include <QStringList>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class TProgressForm;
class TThumbScan;

class TThumbsListView : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kMinThumbsSize = 25;
    static constexpr int kMaxThumbsSize = 500;

    explicit TThumbsListView(QWidget* parent = nullptr);
    // Cancels a running scan and waits for the file in hand.
    ~TThumbsListView() override;

    // Item captions by thumbnail index; an index beyond the list shows the file name.
    QStringList Captions;
    // Disable the window holding the list while a scan runs.
    bool DisableOwner = true;
    // Show the progress window (label, bar, Cancel) while a scan runs; its texts go through the translator.
    bool ShowProgress = false;
    QString CancelBtnCaption = QStringLiteral("&Cancel");
    QString LabelDoCaption = QStringLiteral("Creating Thumbnails...");
    // Kept with the others; the window's own caption stays "Info".
    QString ProgressFormCaption = QStringLiteral("Progress");
    // The progress window while a scan shows one, else nullptr.
    TProgressForm* ProgressForm() const { return progressForm_; }

    int ThumbsSize() const { return thumbsSize_; }
    // Values outside 25..500 are clamped.
    void SetThumbsSize(int size);
    int ItemIndex() const { return itemIndex_; }
    // Clamped to -1..count-1; selects and focuses that item (none for -1).
    void SetItemIndex(int index);
    int Progress() const { return progress_; }
    bool Scanning() const { return scanning_; }
    // Ends a running scan after the file in hand.
    void Cancel() { cancelled_->store(true); }
    bool Cancelled() const { return cancelled_->load(); }
    const std::string& LinkFolder() const { return linkFolder_; }
    int ScannedCount() const { return scannedCount_; }

    // Starts a scan of folder for the masks ("*.ext" separated by ";"; others are ignored); nothing when
    // one runs. The scan ends with EndScan.
    void ScanFolder(const std::string& folder, const std::string& linkFolder, const std::string& masks);
    // The file of the item, the link folder's same-named file preferred; "" for no item.
    std::string GetFileName(int index) const;
    // Adds the picture of file as its thumbnail (already composed when it is ThumbsSize square).
    void AddThumbnail(const std::string& fileName, const QImage& picture);
    void ClearThumbnails();
    // Waits until the running scan has ended (tests and shut-down).
    void WaitForScan();

    // The files a scan of folder takes, in its order: regular files (links followed) whose extension is
    // among the masks, sorted without regard to case.
    static std::vector<std::string> ScanList(const std::string& folder, const std::string& masks);

signals:
    void BeginScan();
    void EndScan();
    void ProgressChanged(int progress);
    void ItemClick();
    void ItemDblClick();
    void ChgSelectedFile();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The dragged thumbnails as their files' URLs, as the file list drags them.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;

private:
    void SetProgress(int value);
    void FileDone(int generation, int done, int total, const QString& fileName, const QImage& thumb);
    void ScanDone(int generation);

    int thumbsSize_ = 100;
    int itemIndex_ = -1;
    int progress_ = 0;
    bool scanning_ = false;
    int scannedCount_ = 0;
    int generation_ = 0;
    std::string linkFolder_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::unique_ptr<TThumbScan> scan_;
    TProgressForm* progressForm_ = nullptr;
};
