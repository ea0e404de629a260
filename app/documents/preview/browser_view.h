// The one interface the previews have of a browser: what it is told to do and what it reports.
#pragma once
#include "app/documents/preview/local_reach.h"
#include <functional>
#include <string>

class QWidget;

// Command numbers of OnCommandStateChange; any other number says the busy state may have changed.
enum TBrowserCommand : int { bcUpdateCommands = -1, bcNavigateForward = 1, bcNavigateBack = 2 };

class TBrowserView {
public:
    virtual ~TBrowserView() = default;
    virtual QWidget* Widget() = 0;
    // A URL, or the absolute name of a local file; the pages shown from here on load no local file
    // outside reach, whatever their scripts ask.
    virtual void Navigate(const std::string& target, const TLocalReach& reach) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Refresh() = 0;
    virtual void Stop() = 0;
    // Loading a page.
    virtual bool Busy() const = 0;

    // Events; the previews attach them only to the browser that shows.
    std::function<void(const std::string& title)> OnTitleChange;
    std::function<void(int progress, int maximum)> OnProgressChange;
    std::function<void(const std::string& text)> OnStatusTextChange;
    std::function<void(int command, bool enabled)> OnCommandStateChange;
    std::function<void()> OnDocumentComplete;
    // A page asked for a local file outside its reach, and did not get it.
    std::function<void(const std::string& url)> OnRequestBlocked;
};
