// The file browser's back and forward lists: entries "path=caption", most recent first, at most 30 each.
#pragma once
#include <string>
#include <vector>

class TBrowserHistory {
public:
    static constexpr size_t kMaxEntries = 30;

    std::vector<std::string> Back, Forward;
    std::string Shown; // the entry of the folder on show ("" at first)

    static std::string PathOf(const std::string& entry);
    static std::string CaptionOf(const std::string& entry);

    // A folder is shown: a step forward or back when it heads that list, else a new visit.
    void Visit(const std::string& path, const std::string& caption);
    // Goes to entry index of the back (forward) list; the entries skipped go to the other list, the one
    // next to the target on top, as a browser keeps them. The path to show, "" for no such entry.
    std::string GoBack(size_t index);
    std::string GoForward(size_t index);

private:
    std::string Step(std::vector<std::string>& from, std::vector<std::string>& to, size_t index);
    void Cut();
};
