// The batch tools' dialog: the files of the browser's folder filtered by a mask, each with a tick, and the
// run of renaming to small letters or refreshing the include blocks over the ticked ones.
#pragma once
#include "assist/batch/batch_files.h"
#include "platform/worker_threads.h"
#include <QDialog>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

// What the dialog needs of the program.
class TLowerFileHost {
public:
    virtual ~TLowerFileHost() = default;
    // The file browser's folder ("" when there is none).
    virtual std::string BrowserFolder() = 0;
    // A run begins (the main window is disabled, its progress shown), goes on, ends.
    virtual void BeginBatch() {}
    virtual void BatchProgress(int /*percent*/) {}
    virtual void EndBatch() {}
    // A file was renamed: a document window on it takes the new name.
    virtual void FileRenamed(const std::string& /*from*/, const std::string& /*to*/) {}
    // The site roots and the open documents for the refresh.
    virtual TIncludeRefresh IncludeRefresh() { return {}; }
};

class TLowerFileForm : public QDialog {
    Q_OBJECT
public:
    enum TMode { bmLowercase, bmRefreshIncludes };
    TLowerFileForm(TLowerFileHost& host, TMode mode, QWidget* parent = nullptr);
    // Stops the listing and waits for it.
    ~TLowerFileForm() override;

    QLineEdit* Edit_Mask;
    QCheckBox* cb_subdirs;
    QPushButton* btn_clear;
    QPushButton* btn_reload;
    QPushButton* btn_all;
    QPushButton* btn_none;
    QTreeWidget* FileList;
    QProgressBar* Animate;
    QPushButton* btn_ok;
    QPushButton* btn_cancel;

    TMode Mode() const { return mode_; }
    // Rebuilds the list on a worker from the browser's folder and the mask.
    void FillFileList();
    bool Listing() const { return worker_.Running() > 0 && !listingDone_; }
    // Waits for the listing to end and shows all it found (tests).
    void WaitForList();
    // The listed files and their ticks, in list order.
    std::vector<std::string> Files() const;
    std::vector<bool> Ticks() const;
    void SetAllTicks(bool on);

    TBatchResult LowercaseFileNames();
    TBatchResult RefreshIncludes();
    // The run of the dialog's mode and its report box.
    TBatchResult Run();

    void done(int result) override;

private:
    void StopListing();
    void TakeFound();

    TLowerFileHost& host_;
    TMode mode_;
    QTimer* drain_;
    TWorkerThreads worker_;
    std::atomic<bool> stop_{false};
    std::string listedFolder_; // the folder the list was filled from: nothing outside it is written
    std::atomic<bool> workerDone_{false};
    std::atomic<int64_t> foldersLeftOut_{0}; // by the last listing
    bool listingDone_ = true;
    std::mutex mutex_;
    std::vector<std::string> found_; // handed over under mutex_
};
