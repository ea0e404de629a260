/*
 * Looks up help for a tag and fills a page template with it. THTMLHelpModel keeps the entries
 * sorted by title, because FindHelpEntry is a binary search using the same comparison. SetHTMLTag
 * reduces the tag text to a name and rebuilds caption and page from the entries and template
 * loaded so far. Setting a helper or template file does not rebuild anything, so these and ExePath
 * should be in place before the tag is set; ReloadHelperFile does rebuild the page.
 */
#include "html_helper_collection.h"
#include "assist/webutil/esi_funcs.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include <QUrl>
#include <algorithm>
#include <array>
#include <filesystem>
#include <unordered_map>

namespace {

bool IsFile(const std::string& path)
{
    // With an error code a failed query, such as for a missing file, yields false instead of an
    // exception.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

const TXMLClassInfo& THTMLHelperCollectionItem::StaticClassInfo()
{
    using T = THTMLHelperCollectionItem;
    static const TXMLClassInfo info = TXMLClassBuilder<T>::Item("THTMLHelperCollectionItem")
                                          .Field("AllParams", &T::AllParams)
                                          .Field("Description", &T::Description)
                                          .Field("EnglishWord", &T::EnglishWord)
                                          .Field("HTMLTagTitle", &T::HTMLTagTitle)
                                          .Field("KeyParams", &T::KeyParams)
                                          .Build();
    return info;
}

// Returns -1, 0 or 1. Where one title is the start of the other the shorter comes first, so "b" is
// before "BASE". Sort and search must both use this order, or the search misses entries.
int CompareHelpTitles(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(LowCaseChar(a[i]));
        const auto y = static_cast<unsigned char>(LowCaseChar(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void THTMLHelperCollection::SortByTitle()
{
    // Ties go by file position, so that among titles that differ in case only the first in the file is found.
    std::unordered_map<const TXMLCollectionItem*, int> position;
    // Keyed by address, so the sort has to pass the comparison the items themselves, not copies.
    for (int i = 0; i < Count(); ++i)
        position[&ItemAt(i)] = i;
    Sort([&](const TXMLCollectionItem& a, const TXMLCollectionItem& b) {
        const int c = CompareHelpTitles(static_cast<const THTMLHelperCollectionItem&>(a).HTMLTagTitle,
                                        static_cast<const THTMLHelperCollectionItem&>(b).HTMLTagTitle);
        return c != 0 ? c : position[&a] - position[&b];
    });
}

const THTMLHelperCollectionItem* THTMLHelperCollection::FindHelpEntry(std::string_view name) const
{
    // Finds the first title not less than name: everything before lo is less, everything from hi
    // on is not. On equal titles hi moves down to mid, which leads to the first of them.
    int lo = 0, hi = Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (CompareHelpTitles(GetItem(mid).HTMLTagTitle, name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < Count() && CompareHelpTitles(GetItem(lo).HTMLTagTitle, name) == 0)
        return &GetItem(lo);
    return nullptr;
}

// "</TABLE border=0>" becomes "TABLE" and "<br/>" becomes "br". Case is kept, as the look-up
// ignores it.
std::string ReduceHelpTagName(std::string_view text)
{
    if (!text.empty() && text.front() == '<')
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '/')
        text.remove_prefix(1);
    const auto cutAt = [&text](std::string_view chars) {
        const size_t at = text.find_first_of(chars);
        // A match at the first character makes no cut, even if another follows, so "</>" gives ">"
        // rather than an empty name.
        if (at != std::string_view::npos && at > 0)
            text = text.substr(0, at);
    };
    cutAt(std::string_view(" \t\r\n<", 5));
    cutAt("/");
    cutAt(">");
    return std::string(text);
}

std::string HelpExePath(const std::string& folder)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    return QStringToBytes(QUrl::fromLocalFile(BytesToQString(path)).toString(QUrl::FullyEncoded));
}

std::string BuildHelpPage(std::string_view templateText, const THTMLHelperCollectionItem& entry,
                          const std::string& exePath, const std::string& tagTitle)
{
    struct Fill {
        std::string_view Placeholder;
        const std::string* Text;
        size_t At = std::string_view::npos;
    };
    std::array<Fill, 6> fills = {{{"[ExePath]", &exePath},
                                  {"[KeyParams]", &entry.KeyParams},
                                  {"[Description]", &entry.Description},
                                  {"[AllParams]", &entry.AllParams},
                                  {"[EnglishWord]", &entry.EnglishWord},
                                  {"[HTMLTagTitle]", &tagTitle}}};
    // Placed in the template first, so that a filled-in text that names a placeholder stays as it is.
    for (Fill& f : fills)
        f.At = FindTextAscii(templateText, f.Placeholder);
    // npos is the largest size_t, so placeholders absent from the template sort last and the loop
    // below can stop at the first one.
    std::sort(fills.begin(), fills.end(), [](const Fill& a, const Fill& b) { return a.At < b.At; });
    std::string page;
    size_t from = 0;
    for (const Fill& f : fills) {
        if (f.At == std::string_view::npos)
            break;
        page.append(templateText.substr(from, f.At - from));
        page += *f.Text;
        // Continues after the placeholder. In "a[KeyParams]b" it is found at 1 and is 11 long, so
        // copying goes on at 12 with "b".
        from = f.At + f.Placeholder.size();
    }
    page.append(templateText.substr(from));
    return page;
}

std::vector<std::string> SplitTextLines(std::string_view text)
{
    const std::string normal = NormalizeLineBreaks(text);
    std::vector<std::string> lines;
    size_t start = 0;
    // Empty lines in between are kept: "a", LF, LF, "b", LF gives "a", "" and "b". After the final
    // LF start equals the size and the loop ends.
    while (start < normal.size()) {
        size_t end = normal.find('\n', start);
        if (end == std::string::npos)
            end = normal.size();
        lines.push_back(normal.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool THTMLHelpModel::SetHelperFile(const std::string& path)
{
    if (path == helperFile_)
        return false;
    // The path is stored even if there is no such file; the entries loaded before then remain.
    helperFile_ = path;
    if (!IsFile(path))
        return false;
    LoadEntries();
    return true;
}

void THTMLHelpModel::LoadEntries()
{
    std::string text;
    try {
        // Splitting and joining gives every line a CR LF end, whatever line ends the file had.
        text = JoinLines(SplitTextLines(LoadTextFile(helperFile_)));
        entries_.LoadFromXML(text);
        entries_.SortByTitle();
    } catch (const Exception&) {
        // Without this a failed load could leave a partial or unsorted list for the binary search.
        entries_.Clear();
        throw;
    }
}

bool THTMLHelpModel::ReloadHelperFile()
{
    if (!IsFile(helperFile_))
        return false;
    try {
        LoadEntries();
    } catch (const EXMLDataError&) {
        // The list is empty now, so this replaces the old page with the unknown-tag state before
        // the error goes on to the caller.
        Rebuild(false);
        throw;
    }
    Rebuild(false);
    return true;
}

void THTMLHelpModel::SetHTMLTemplate(const std::string& path)
{
    if (path == templateFile_)
        return;
    templateFile_ = path;
    // For a missing file the previous template lines stay in use.
    if (IsFile(path))
        template_ = SplitTextLines(LoadTextFile(path));
}

bool THTMLHelpModel::SetHTMLTag(std::string_view tagText)
{
    std::string name = ReduceHelpTagName(tagText);
    // The reduced names are compared, so moving from "<td>" to "</td>" changes nothing and skips
    // the rebuild.
    if (name == tag_)
        return false;
    tag_ = std::move(name);
    Rebuild(true);
    return true;
}

void THTMLHelpModel::Rebuild(bool caption)
{
    const THTMLHelperCollectionItem* entry = entries_.FindHelpEntry(tag_);
    if (!entry) {
        caption_ = UnknownTag;
        page_.clear();
        return;
    }
    if (caption)
        caption_ = entry->HTMLTagTitle + " [" + entry->EnglishWord + "]";
    // The page shows the name as typed in the tag, while the caption uses the entry's own title.
    page_ = SplitTextLines(BuildHelpPage(JoinLines(template_), *entry, ExePath, tag_));
}
