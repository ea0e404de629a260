// What the search dialog needs of the main window, which implements it.
#pragma once
#include <string>

class QWidget;
class TSearchResultList;
struct TSearchCounters;

class TSearchFormHost {
public:
    virtual ~TSearchFormHost() = default;
    // The window a run disables while it goes.
    virtual QWidget* MainWindow() = 0;
    // The toolbar's quick-search box Edit_SearchText.
    virtual void SetQuickSearchText(const std::string& text) = 0;
    // The result list box lb_searchresults, or none.
    virtual TSearchResultList* ResultList() = 0;
    // Panels 0, 1 and 2 of the search status bar: files searched, matches found, matches replaced.
    virtual void ShowSearchCounters(const TSearchCounters& counters) = 0;
    // The result actions follow the selected row (PopUp_SearchPopup).
    virtual void RefreshSearchActions() = 0;
    // The replace loop that asks before each replacement.
    virtual void ReplaceMatchesConfirmed() = 0;
    // Opens the file as a text document, or brings its window to the front.
    virtual void OpenFileWindow(const std::string& fileName) = 0;
};
