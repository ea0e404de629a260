/*
 * Keeps a browsing history as two lists around the folder on show. Visit records a folder that has
 * been shown, Step moves along the lists, and both end in Cut, which drops the oldest entries from
 * the tail.
 */
#include "browser_history.h"

namespace {

// Where path and caption part. Folders are captioned with their path, which may hold "=" itself.
size_t SplitAt(const std::string& entry)
{
    const size_t half = entry.size() / 2;
    // With "/a=b=/a=b" the size is 9 and half is 4: both halves read "/a=b", so the split falls at
    // 4 and not at the first "=", at 2.
    if (entry.size() % 2 == 1 && entry[half] == '=' && entry.compare(0, half, entry, half + 1, half) == 0)
        return half;
    return entry.find('=');
}

} // namespace

std::string TBrowserHistory::PathOf(const std::string& entry) { return entry.substr(0, SplitAt(entry)); }

std::string TBrowserHistory::CaptionOf(const std::string& entry)
{
    const size_t eq = SplitAt(entry);
    return eq == std::string::npos ? entry : entry.substr(eq + 1);
}

void TBrowserHistory::Visit(const std::string& path, const std::string& caption)
{
    const std::string entry = path + "=" + caption;
    // An entry equal to Shown leaves both lists alone, so showing the folder that Step has just
    // moved to adds nothing.
    if (!Shown.empty() && Shown != entry) {
        if (!Forward.empty() && PathOf(Forward.front()) == path) {
            Forward.erase(Forward.begin());
            Back.insert(Back.begin(), Shown);
        } else if (!Back.empty() && PathOf(Back.front()) == path) {
            Back.erase(Back.begin());
            Forward.insert(Forward.begin(), Shown);
        } else {
            Forward.clear();
            Back.insert(Back.begin(), Shown);
        }
    }
    Shown = entry;
    Cut();
}

std::string TBrowserHistory::Step(std::vector<std::string>& from, std::vector<std::string>& to, size_t index)
{
    if (index >= from.size())
        return {};
    if (!Shown.empty())
        to.insert(to.begin(), Shown);
    // With Back holding c, b, a, d on show and index 2, Forward becomes b, c, d and a is shown.
    for (size_t i = 0; i < index; ++i)
        to.insert(to.begin(), from[i]);
    Shown = from[index];
    from.erase(from.begin(), from.begin() + std::ptrdiff_t(index) + 1);
    Cut();
    return PathOf(Shown);
}

std::string TBrowserHistory::GoBack(size_t index) { return Step(Back, Forward, index); }

std::string TBrowserHistory::GoForward(size_t index) { return Step(Forward, Back, index); }

void TBrowserHistory::Cut()
{
    if (Back.size() > kMaxEntries)
        Back.resize(kMaxEntries);
    if (Forward.size() > kMaxEntries)
        Forward.resize(kMaxEntries);
}
