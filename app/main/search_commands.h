// The main window's search: the Search tab (quick-search box, result list, search status bar) in a dock of
// its own, the Search menu and the result list's popup with their commands, the replace loop that asks
// before each replacement, the step to the next match (F3), and the matches moved as documents are edited.
#pragma once
#include "assist/search/widgets/search_form_host.h"
#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QDockWidget;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QStatusBar;
class THTMLChildForm;
class TMDIChildForm;
class TMainActions;
class TMatchCollectionItem;
class TMatchGroupCollectionItem;
class TSearchReplaceForm;
class TSearchResultList;
struct TDocumentWorkspace;

class TSearchCommands : public QObject, public TSearchFormHost {
    Q_OBJECT
public:
    // Builds the tab, its dock and the menus, creates the search dialog hidden and enables the search
    // actions; window, workspace and actions outlive it.
    TSearchCommands(QMainWindow& window, TDocumentWorkspace& workspace, TMainActions& actions);
    ~TSearchCommands() override;

    TSearchReplaceForm* SearchForm = nullptr; // owned
    QDockWidget* SearchDock = nullptr;
    QWidget* TabAssist_Search = nullptr;
    QLineEdit* Edit_SearchText = nullptr;
    QPushButton* btn_searchtext = nullptr;
    QWidget* Panel_searchresults = nullptr;
    TSearchResultList* lb_searchresults = nullptr;
    QStatusBar* SearchStatus = nullptr;
    std::array<QLabel*, 3> SearchStatusPanels{};
    QMenu* menu_search = nullptr;
    QMenu* menu_search_replace = nullptr;
    QMenu* menu_search_remove = nullptr;
    QMenu* PopUp_Search = nullptr;

    // ---- what the dialog asks of the main window ----
    QWidget* MainWindow() override;
    void SetQuickSearchText(const std::string& text) override;
    TSearchResultList* ResultList() override { return lb_searchresults; }
    void ShowSearchCounters(const TSearchCounters& counters) override;
    void RefreshSearchActions() override { PopUp_SearchPopup(); }
    void ReplaceMatchesConfirmed() override;
    void OpenFileWindow(const std::string& fileName) override;

    // The text window's edits (the document host's ShiftSearchMatches).
    void ShiftSearchMatches(TMDIChildForm* window, int32_t start, int32_t extent);

    // ---- commands ----
    void Search();
    void SearchDialog();
    void btn_searchtextClick();
    void Show();
    void OpenFile();
    void Replace();
    void ReplaceFile();
    void ReplaceAll();
    void Remove();
    void RemoveFile();
    void RemoveAll();
    void SelectNext();
    void PopUp_SearchPopup();
    // A left click released on a group row, or Enter on it: the group opens or closes.
    void GroupClick(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTab();
    void BuildMenus();
    void Connect();
    THTMLChildForm* ActiveText() const;
    // The group's window when it is still one of the documents, else the open window of its file.
    THTMLChildForm* WindowOf(const TMatchGroupCollectionItem& group) const;
    // Brings the match's document to the front (opening its file when needed) and selects it.
    THTMLChildForm* ShowMatch(TMatchCollectionItem& match);
    // The file question for a group; true when it was replaced.
    bool AskReplaceFile(TMatchGroupCollectionItem* group);
    // Acts on the group of the selected row (a group row, or a match row's group), then selects the row
    // where the group's header stood, or the last row when the list got shorter.
    void OnSelectedFile(const std::function<void(TMatchGroupCollectionItem& group)>& act);
    // Selects row, or the last row when the list got shorter.
    void SelectRowOrLast(int row);
    // The next-file choice of F3: 1 the next file, 0 the same file, -1 cancelled.
    int NextFileChoice();
    void ShowTarget(TMatchCollectionItem* target);
    // The walk of the replace loop over one group; false when the loop is to end.
    bool ReplaceGroupConfirmed(size_t groupIndex);
    void FocusEditor();

    QMainWindow& window_;
    TDocumentWorkspace& workspace_;
    TMainActions& actions_;
};
