/*
 * Moves the remembered program state between TAutoOptions and an INI file. Load and Save both run
 * the Exchange template, once with a reader and once with a writer, so section names, keys and
 * order are stated in one place for both directions. Lists kept as numbered keys go through
 * ReadNumberedList and WriteNumberedList.
 */
#include "auto_options.h"
#include "comma_text.h"
#include "ini_exchange.h"
#include "ini_file.h"

// Keys are dropped and not checked for gaps: a section holding F1 and F3 gives two entries.
std::vector<std::string> ReadNumberedList(const TIniFile& ini, std::string_view section)
{
    std::vector<std::string> entries;
    for (auto& [key, value] : ini.ReadSectionValues(section))
        entries.push_back(std::move(value));
    return entries;
}

void WriteNumberedList(TIniFile& ini, std::string_view section, char prefix, const std::vector<std::string>& entries)
{
    // The keys go, the section keeps its place: a file saved twice stays the same.
    if (entries.empty())
        ini.EraseSection(section);
    // Old keys go first, or a list shrunk from three entries to one would still leave F2 and F3 to
    // be read back.
    for (const std::string& key : ini.ReadSection(section))
        ini.DeleteKey(section, key);
    for (size_t i = 0; i < entries.size(); ++i)
        ini.WriteString(section, std::string(1, prefix) + std::to_string(i + 1), entries[i]);
}

// The prefix matters only for writing; it is taken here so that Exchange can make the same call on
// both classes.
void TIniReader::Numbered(const char* s, char, std::vector<std::string>& v) { v = ReadNumberedList(ini, s); }

void TIniWriter::Numbered(const char* s, char prefix, const std::vector<std::string>& v)
{
    WriteNumberedList(ini, s, prefix, v);
}

namespace {

// Opt is const when called from Save and non-const from Load. A key renamed here no longer finds
// the value stored under its old name.
template <typename Ini, typename Opt>
void Exchange(Ini& ini, Opt& o)
{
    // Reading and writing walk the keys in one order, the order of the file.
    ini.Int("Syntax", "Parser", o.Parser, 1);
    ini.Bool("ToolWindows", "TabHiding", o.TabHiding, false);
    ini.Str("ToolWindows", "ToolWindows", o.ToolWindows, "");
    ini.Bool("Images", "AspectRatio", o.AspectRatio, true);
    ini.Int("Images", "JPEGQuality", o.JPEGQuality, 60);
    ini.Int("Images", "ResizeFilter", o.ResizeFilter, 0);
    ini.QuotedStr("ESI", "Urls", o.Urls, "");
    ini.Bool("XML", "Entities", o.Entities, false);
    ini.Str("PHP", "Infourls", o.Infourls, "");
    ini.Int("TagEdit", "Page", o.Page, 0);
    ini.QuotedList("Search", "SearchPattern", o.SearchPattern, {});
    ini.QuotedList("Search", "ReplacePattern", o.ReplacePattern, {});
    ini.QuotedList("Search", "SearchFileFilters", o.SearchFileFilters, {});
    ini.Bool("Search", "CaseSensitive", o.CaseSensitive, false);
    ini.Bool("Search", "RegEx", o.RegEx, false);
    ini.Bool("Search", "WholeWords", o.WholeWords, false);
    ini.Bool("Search", "SingleLine", o.SingleLine, false);
    ini.Bool("Search", "MultiLine", o.MultiLine, false);
    ini.Bool("Search", "Ungreedy", o.Ungreedy, false);
    ini.Bool("Search", "FromCursor", o.FromCursor, false);
    ini.Bool("Search", "ReplaceRegEx", o.ReplaceRegEx, false);
    ini.Bool("Search", "SubDirs", o.SubDirs, true);
    ini.Bool("Search", "ReplaceConfirm", o.ReplaceConfirm, true);
    ini.Int("Search", "WhereMode", o.WhereMode, 0);
    // The field is its own default, so a missing key leaves the present value alone.
    ini.Str("StdValues", "DirTree", o.DirTree, o.DirTree);
    ini.Int("StdValues", "DirTreeStyle", o.DirTreeStyle, o.DirTreeStyle);
    ini.Str("StdValues", "ColorAss", o.ColorAss, "#000000");
    ini.Numbered("ReOpenFiles", 'F', o.ReOpenFiles);
    ini.Numbered("CVSCommitMsg", 'M', o.CVSCommitMsg);
    ini.Numbered("PalFiles", 'M', o.PalFiles);
    ini.Placement("DiffWin", o.DiffWin);
}

} // namespace

void TAutoOptions::Load(const std::string& fileName)
{
    const TIniFile ini(fileName);
    TIniReader r{ini};
    Exchange(r, *this);
}

void TAutoOptions::Save(const std::string& fileName) const
{
    // Opened on the existing file, so that sections Exchange does not name are still there when it
    // is written.
    TIniFile ini(fileName);
    TIniWriter w{ini};
    Exchange(w, *this);
    // Comes last, to cover every key Exchange has set.
    ini.UpdateFile();
}
