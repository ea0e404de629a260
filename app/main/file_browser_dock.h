// The main window's file browser in a dock of its own, with what the browser and its batch tools ask of
// the window: the documents, image tags, file profiles, the site map and the progress bar.
#pragma once
#include "app/browser/file_browser.h"
#include <QObject>
#include <string>

class QDockWidget;
class QMenu;
class QProgressBar;
struct TMainParts;

class TMainFileBrowser : public QObject, public TFileBrowserHost, public TLowerFileHost {
    Q_OBJECT
public:
    // Builds the dock and shows the folder of [StdValues] DirTree (home when it is gone) in its style.
    // progress: the status bar's bar that a scan and the batch tools fill.
    TMainFileBrowser(TMainParts& parts, QProgressBar* progress);
    ~TMainFileBrowser() override;

    QDockWidget* BrowserDock;
    TFileBrowser* Browser;

    // The style and the folder go back to [StdValues].
    void SaveState();
    // The favourite folders as a drop-down button of the browser's toolbar, behind Back and Forward.
    void AddFavoritesButton(QMenu* favorites);

    // ---- the browser's host ----
    void OpenFile(const std::string& fileName) override;
    std::string FileReference(const std::string& fileName, bool textOnly) override;
    std::string MakeImageTag(const std::string& fileName) override;
    bool ProfileClaims(const std::string& fileName) override;
    std::string DocumentFolder() override;
    void ScanProgress(int percent) override;
    int ThumbsSize() override;
    TLowerFileHost* BatchHost() override { return this; }
    void FolderChanged(const std::string& folder) override;
    void ShowStatusText(const std::string& text) override;

    // ---- the batch tools' host ----
    std::string BrowserFolder() override;
    void BeginBatch() override;
    void BatchProgress(int percent) override;
    void EndBatch() override;
    void FileRenamed(const std::string& from, const std::string& to) override;
    TIncludeRefresh IncludeRefresh() override;

signals:
    // The browser shows another folder (with a trailing "/"); the CVS tab follows it.
    void BrowserFolderChanged(const QString& folder);

private:
    TMainParts& parts_;
    QProgressBar* progress_;
};
