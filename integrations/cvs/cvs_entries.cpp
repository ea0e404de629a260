/*
 * Turns the text of CVS administration files into entries. SplitAdminFileLines cuts a file into
 * views of the caller's text, and ParseCVSEntriesLine copies the fields out of one such line. The
 * entry list checks indexes on access and grows by default entries that the caller fills in.
 */
#include "cvs_entries.h"
#include "integrations/cvs/lf_lines.h"
#include "platform/exceptions.h"
#include "platform/strutil.h"

const TCVSEntry& TCVSEntries::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw Exception(Format("List index out of bounds (%d)", index));
    return items_[size_t(index)];
}

TCVSEntry& TCVSEntries::Items(int index)
{
    return const_cast<TCVSEntry&>(static_cast<const TCVSEntries&>(*this).Items(index));
}

TCVSEntry& TCVSEntries::Add()
{
    // The reference holds only until the next Add, which may move the entries.
    return items_.emplace_back();
}

namespace {

bool IsSafeName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string_view::npos;
}

// The text before the next "/" of rest, which then starts after it; false when rest has no "/".
bool TakeField(std::string_view& rest, std::string& field)
{
    // rest moves past the slash on success only; a failed call leaves both arguments as they were.
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return false;
    field.assign(rest.substr(0, slash));
    rest.remove_prefix(slash + 1);
    return true;
}

} // namespace

std::optional<TCVSEntriesLine> ParseCVSEntriesLine(std::string_view line)
{
    const std::string trimmed = Trim(line);
    std::string_view rest = trimmed;
    TCVSEntriesLine entry;
    if (rest.starts_with("/")) {
        rest.remove_prefix(1);
        if (!TakeField(rest, entry.Name) || !TakeField(rest, entry.Revision) || !TakeField(rest, entry.Timestamp) ||
            !TakeField(rest, entry.Options))
            return std::nullopt;
        entry.Tag.assign(rest);
    } else if (rest.starts_with("D/")) {
        rest.remove_prefix(2);
        // Just the name is read: "D/src////" gives "src". A lone "D" lacks the slash and is no
        // entry.
        if (!TakeField(rest, entry.Name))
            return std::nullopt;
        entry.isFolder = true;
    } else {
        return std::nullopt;
    }
    if (!IsSafeName(entry.Name))
        return std::nullopt;
    return entry;
}

std::vector<std::string_view> SplitAdminFileLines(std::string_view text)
{
    std::vector<std::string_view> lines = SplitLinesAtLF(text);
    // SplitLinesAtLF leaves a CR in a last line without LF; here it goes too.
    if (!lines.empty() && lines.back().ends_with('\r'))
        lines.back().remove_suffix(1);
    return lines;
}
