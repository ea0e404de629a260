// The search-and-replace dialog: pattern and replace text with their histories, the options, the scope and
// the file filter; it owns the result groups and runs the searches and replacements on them.
#pragma once
#include "assist/search/match_groups.h"
#include "assist/search/search_engine.h"
#include "assist/search/search_run.h"
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class THTMLChildForm;
class TSRProgressForm;
class TSearchFormHost;
class TSearchResultList;
struct TDocumentWorkspace;

// The scope boxes in the order of their stored numbers; "Defined directory" has none of its own.
enum TSearchWhere : int { swCurrentFile = 0, swOpenFiles, swDirectory, swDocumentDir, swResults, swDefinedDir };

class TSearchReplaceForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kNarrowWidth = 414;
    static constexpr int kWideWidth = 525;
    static constexpr size_t kHistorySize = 20;

    // workspace and host outlive the dialog.
    TSearchReplaceForm(TDocumentWorkspace& workspace, TSearchFormHost& host, QWidget* parent = nullptr);
    ~TSearchReplaceForm() override;

    // ---- the results and the engine's state ----
    TMatchGroupCollection MatchGroups;
    TSearchSettings Settings;
    TSearchCounters Counters;
    // Set while the confirmed replace loop runs: edits then leave the matches alone.
    bool ReplaceLoopRunning = false;

    // ---- runs ----
    void btn_searchClick();
    void btn_replaceClick();
    // A run started by code: the dialog's settings as they stand, waited for when wait is set. False when
    // nothing was started (an empty pattern, an invalid expression, a run already going). While it is
    // waited for, stop is asked now and then and cancels the run once it says so.
    bool StartSearch(bool wait, const std::function<bool()>& stop = {});
    bool Running() const { return run_ != nullptr; }
    // Stops the present run between two steps; its closing steps still run.
    void CancelRun();
    // Blocks until the present run ended, then runs its closing steps.
    void WaitForRun(const std::function<bool()>& stop = {});
    // What the last run could not do, in one text for its message ("" when all went well).
    const std::string& LastRunReport() const { return lastReport_; }

    bool QuickSearch(const std::string& text, int32_t position);
    void SelectMatch(TMatchCollectionItem* match, TSearchResultList* list);
    std::string GetReplaceText(const TMatchCollectionItem& match) const;
    // The same in the window's page, its sub-matches as their bytes; nullopt (the user told) when the page
    // cannot hold the replace text.
    std::optional<TPageBytes> GetReplaceBytes(const TMatchCollectionItem& match, THTMLChildForm& window) const;
    bool ApplyReplacements(const TMatchGroupCollectionItem& group, const std::string& text, std::string& out);
    void ReplaceInGroupFile(TMatchGroupCollectionItem* group);
    void ReplaceAllWithoutConfirmation();

    // ---- the result list ----
    void ClearResults();
    void FillResultList(TSearchResultList* list);
    void ShiftMatches(TMatchCollectionItem* match, int64_t delta, bool remove);
    void RemoveReplacedMatches();
    // An edit of a document window: extent bytes at the 0-based start (negative: deleted). The list is
    // refilled when a match went, repainted when matches only moved.
    void AdjustForEdit(QObject* window, int32_t start, int32_t extent);
    TMatchGroupCollectionItem* GroupForWindow(QObject* window, const std::string& fileName);
    TMatchGroupCollectionItem* GroupForFile(const std::string& fileName);
    // A window's new text as one edit, without the edit moving the matches.
    void SetWindowText(THTMLChildForm& window, const std::string& text);

    // ---- the dialog ----
    void LoadOptions();
    void SaveOptions();
    // The engine's state from the active page; histories and the quick-search box updated.
    void PrepareSettings();
    // The settings the active page gives, without touching anything.
    TSearchSettings ReadSettings() const;
    void UpdateScopeControls();
    void FillExtensionList();
    std::string BuildFileFilter() const;
    void ApplyRegexRule();
    void btn_extClick();
    void btn_browseClick();
    void btn_pastedirClick();
    void btn_extselactualClick();
    TSearchWhere Where() const;
    void SetWhere(TSearchWhere where);
    // The folder the panel shows (a folder scope), with a trailing "/".
    std::string PanelDirectory() const;
    void SetPanelDirectory(const std::string& folder);
    // Shows the dialog as the search commands do: histories loaded, scope and expression rules applied.
    void ShowDialog();

    // Seams: the folder chooser titled "Where do you want to search today?" ("" on Cancel), and how a
    // replaced file is written.
    std::function<std::string(const std::string& start)> ExecuteFolderDialog;
    std::function<void(const std::string& path, std::string_view bytes)> WriteFile;
    // The matches a run may hold (lowered by tests).
    int64_t MatchCap = kMaxRunMatches;

    // ---- controls ----
    QTabWidget* SearchOptPages;
    QWidget* PageStd;
    QWidget* PageMulti;
    QComboBox* FindHistoryBox;
    QCheckBox* cb_opt_casesens;
    QCheckBox* cb_opt_wholeword;
    QCheckBox* cb_opt_regexsearch;
    QCheckBox* cb_opt_ungreedy;
    QCheckBox* cb_opt_regexsingleline;
    QCheckBox* cb_opt_regexmultiline;
    QComboBox* ReplHistoryBox;
    QCheckBox* cb_opt_confirmreplace;
    QCheckBox* cb_opt_regexreplace;
    QCheckBox* cb_unixlinebreaks;
    QPlainTextEdit* MemoSearch;
    QPlainTextEdit* MemoReplace;
    QCheckBox* cb_opt_confirmreplace2;
    QCheckBox* cb_unixlinebreaks2;
    QRadioButton* rb_actualfile;
    QRadioButton* rb_openfiles;
    QRadioButton* rb_directory;
    QRadioButton* rb_documentdir;
    QRadioButton* rb_defineddir;
    QRadioButton* rb_results;
    QCheckBox* cb_opt_fromcursor;
    QCheckBox* cb_opt_withstopoffset;
    QCheckBox* cb_opt_subdirs;
    QLabel* panel_directory;
    QPushButton* btn_browse;
    QPushButton* btn_pastedir;
    QComboBox* cb_filefilter;
    QPushButton* btn_ext;
    QGroupBox* gb_extensions;
    QListWidget* clb_extensions;
    QPushButton* btn_extselactual;
    QPushButton* btn_extselall;
    QPushButton* btn_extselnone;
    QPushButton* btn_search;
    QPushButton* btn_replace;
    QPushButton* btn_close;

    // Close, Esc and the start of a run: the options are stored and the dialog hides.
    void reject() override;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct TRunState;
    QWidget* BuildStandardPage();
    QWidget* BuildMultilinePage();
    QWidget* BuildScope();
    QWidget* BuildExtensions();
    void Connect();
    THTMLChildForm* ActiveText() const;
    std::vector<THTMLChildForm*> TextWindows() const;
    // Closes the dialog, disables the main window and shows the progress window; then the run goes.
    void BeginRun(TSearchRunRequest request, bool wait, bool replaceAll);
    void FinishRun(uint64_t id);
    void ApplyWindowTexts(TSearchRunResult& result, const std::vector<QPointer<THTMLChildForm>>& windows);
    std::string RunReport(const TSearchRunResult& result, int64_t matchCap) const;
    void StoreHistories();
    void AddToHistory(QComboBox& box, const std::string& entry);
    bool IsFolderScope() const;
    void ClosingSteps(bool confirmLoop);

    TDocumentWorkspace& workspace_;
    TSearchFormHost& host_;
    bool replacing_ = false;
    bool confirm_ = false;
    bool ownEdit_ = false; // the dialog sets a window's text: no match moves for it
    std::string lastFolder_; // the folder chooser's last choice
    std::string lastReport_;
    std::unique_ptr<TRunState> run_;
    uint64_t runId_ = 0;
};
