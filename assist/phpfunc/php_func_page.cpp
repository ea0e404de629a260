/*
 * Turns a PHP function's name into an HTML page with its prototypes, description and a table of
 * the versions that have it. ShowPHPFunctionByName finds the function, ShowFunction follows
 * aliases to the real one, and ShowPage loads the module file, builds the page and hands it to
 * OnShowPage. One module at a time stays loaded in module_, so functions of the same module need
 * no second read. Text from the lists is escaped as it enters the page, while the helpers that
 * build rows and tables return finished HTML that must not be escaped again.
 */
#include "php_func_page.h"
#include "platform/strutil.h"
#include <filesystem>
#include <vector>

// Works in one pass over the input, so the "&" of a replacement is not itself escaped. The single
// quote is left as it is, so attribute values filled from here need double quotes.
std::string EscapeHTML(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

std::string PercentEncode(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // Bytes above 127 may be negative as char and would index outside the digit table. The two
        // bytes C3 A9 of an accented letter give "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to)
{
    // The search goes on behind the inserted text, so a replacement that contains from is not
    // replaced again. from must not be empty, or the loop would never end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Only the prototype is escaped here; the label goes in as HTML, so a caller has to escape
// whatever it takes from data.
std::string PrototypeRow(std::string_view label, std::string_view prototype)
{
    return "<tr><td width=\"100%\" bgcolor=\"#EEEEFF\">" + std::string(label) + "<font face=\"courier new\">" +
           EscapeHTML(prototype) + "</font></td></tr>";
}

std::string Description(const TPHPModuleFuncCollectionItem& detail, std::string_view languageID)
{
    // The choice falls from the requested language to "en", then to the PHP 5 description, then to
    // the PHP 4 one. With "de" requested and texts in "fr" and "en", the English text is returned.
    std::string text = !detail.p5d.empty() ? detail.p5d : detail.p4d;
    const TtextCollection& texts = detail.texts();
    for (int i = 0; i < texts.Count(); ++i) {
        const TtextCollectionItem& t = texts.GetItem(i);
        if (t.lng == languageID)
            return t.d;
        // No return here, as the requested language may still follow later in the list.
        if (t.lng == "en")
            text = t.d;
    }
    return text;
}

// The versions of one major number as a table: a header cell and a mark for each.
struct TVersionTable {
    char Major = 0;
    // Must equal the number of cells in Headers and in Marks, since it becomes the colspan of the
    // title row.
    int Count = 0;
    std::string Headers, Marks;
};

void AddVersionTable(std::string& page, const TVersionTable& table, bool alignLeft)
{
    page += std::string("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" hspace=\"4\" vspace=\"0\"") +
            (alignLeft ? " align=\"left\">" : ">") + "\n";
    page += "<tr><td bgcolor=\"#9E9EF5\">\n";
    page += "<table border=\"0\" cellpadding=\"2\" cellspacing=\"1\">\n";
    page += "<tr valign=\"top\"><td colspan=\"" + std::to_string(table.Count) + "\">PHP " + table.Major + ".*.*</td></tr>\n";
    page += "<tr valign=\"top\">" + table.Headers + "</tr><tr valign=\"top\">" + table.Marks + "</tr>\n";
    page += "</table>\n";
    page += "</td></tr></table>\n";
}

std::vector<TVersionTable> VersionTables(const TPHPModuleFuncCollectionItem& detail,
                                         const TPHPVersionCollection& versions, int32_t selected)
{
    // PHP 4 and PHP 5 first, as ever; later majors follow in the order they first appear.
    std::vector<TVersionTable> tables = {{'4', 0, {}, {}}, {'5', 0, {}, {}}};
    for (int i = 0; i < versions.Count(); ++i) {
        const TPHPVersionCollectionItem& v = versions.GetItem(i);
        if (v.Caption.empty() || v.Caption[0] < '0' || v.Caption[0] > '9')
            continue;
        // Looked up afresh for each version, because adding a table may move the vector's elements
        // and leave an earlier pointer dangling.
        TVersionTable* table = nullptr;
        for (TVersionTable& t : tables)
            if (t.Major == v.Caption[0])
                table = &t;
        if (!table)
            table = &tables.emplace_back(TVersionTable{v.Caption[0], 0, {}, {}});
        // Drops the major digit and its dot and stacks the rest: "5.2.17" gives "2<br>17" and
        // "8.2" gives "2". Escaping comes first, or the inserted breaks would show as text.
        const std::string cell = ReplaceAll(EscapeHTML(v.Caption.size() > 2 ? v.Caption.substr(2) : std::string()), ".", "<br>");
        // The selected version gets a header cell, which browsers show in bold.
        table->Headers += v.No == selected ? "<th align=\"center\" bgcolor=\"#EEEEFF\">" + cell + "</th>"
                                           : "<td align=\"center\" bgcolor=\"#EEEEFF\">" + cell + "</td>";
        table->Marks += detail.HasVersion(v.No) ? "<th bgcolor=\"#EEEEFF\">X</th>" : "<th bgcolor=\"#EEEEFF\">-</th>";
        ++table->Count;
    }
    return tables;
}

// "PHP 5: ", or with no PHP 5 version in the list the newest caption's.
std::string LaterPrototypeLabel(const TPHPVersionCollection& versions)
{
    // Ends up as the last caption that is not empty, so it is the newest only if the list runs
    // from old to new. Captions "8.2" and "8.3" give "PHP 8.3: ".
    std::string newest;
    for (int i = 0; i < versions.Count(); ++i) {
        const std::string& caption = versions.GetItem(i).Caption;
        if (!caption.empty() && caption[0] == '5')
            return "PHP 5: ";
        if (!caption.empty())
            newest = caption;
    }
    return newest.empty() ? "PHP 5: " : "PHP " + EscapeHTML(newest) + ": ";
}

} // namespace

std::string FillHelpAddress(std::string_view address, std::string_view name)
{
    const std::string encoded = PercentEncode(name);
    std::string out;
    for (size_t i = 0; i < address.size(); ++i) {
        // Only "%f" and "%F" are placeholders; any other "%", also one at the very end, is copied.
        // "find?q=%f" with the name "a b" gives "find?q=a%20b". The name goes straight to the
        // output and is not searched for placeholders.
        if (address[i] == '%' && i + 1 < address.size() && (address[i + 1] == 'f' || address[i + 1] == 'F')) {
            out += encoded;
            ++i;
        } else {
            out += address[i];
        }
    }
    return out;
}

std::string BuildPHPFunctionPage(const TPHPModuleFuncCollectionItem& detail, std::string_view module,
                                 const TPHPVersionCollection& versions, const TPHPPageSettings& settings)
{
    std::string page = "<html>\n"
                       "<body bgcolor=\"#EEEEFF\" text=\"#000000\">\n"
                       "<basefont face=\"verdana, helvetica, arial\">\n"
                       "<table border=\"0\" width=\"100%\" cellpadding=\"4\" cellspacing=\"0\">\n"
                       "<td bgcolor=\"#9E9EF5\" align=\"center\"><small>\n";
    const std::string name = EscapeHTML(detail.t), mod = EscapeHTML(module);
    if (settings.FirstHelp.empty())
        page += "<b>" + name + "</b> - <i>" + mod + "</i>\n";
    else
        page += "<b><a href=\"" + EscapeHTML(FillHelpAddress(settings.FirstHelp, detail.t)) +
                "\"><font color=\"#000000\">" + name + "</font></a></b> - <i>" + mod + "</i>\n";
    page += "</td>\n";

    // Prototypes that differ only in outer blanks share one row. When they do differ, an empty one
    // gets no row, so a function with only a PHP 5 prototype shows just that.
    if (Trim(detail.p4) != Trim(detail.p5)) {
        if (!detail.p4.empty())
            page += PrototypeRow("PHP 4: ", detail.p4) + "\n";
        if (!detail.p5.empty())
            page += PrototypeRow(LaterPrototypeLabel(versions), detail.p5) + "\n";
    } else {
        page += PrototypeRow("PHP 4/5: ", detail.p4) + "\n";
    }

    page += "<tr>\n<td bgcolor=\"#9E9EF5\">" + EscapeHTML(Description(detail, settings.LanguageID)) + "</td>\n";
    page += "</tr>\n<tr>\n<tr><td>\n";
    const std::vector<TVersionTable> tables = VersionTables(detail, versions, settings.Version);
    // VersionTables puts the PHP 4 table first in any case, so index 0 exists even with an empty
    // version list. Left alignment lets the following table stand beside it.
    AddVersionTable(page, tables[0], true);
    for (size_t i = 1; i < tables.size(); ++i)
        if (tables[i].Count > 0)
            AddVersionTable(page, tables[i], false);
    page += "</td></tr>\n</table>\n</body>\n</html>\n";
    return page;
}

std::string BuildPHPMessagePage(std::string_view message)
{
    return "<html>\n<body bgcolor=\"#EEEEFF\" text=\"#000000\">\n<p>" + EscapeHTML(message) + "</p>\n</body>\n</html>\n";
}

// ---- the steps to a page ----

bool TPHPFunctionPages::ShowPHPFunctionByName(std::string_view name)
{
    const std::string key = Trim(name);
    if (key.empty()) {
        // Every way out resets the counter, so that steps of one request do not count against the
        // next.
        aliasSteps_ = 0;
        return false;
    }
    // A chain of aliases (or a loop) ends here.
    if (aliasSteps_ >= kMaxAliasSteps) {
        aliasSteps_ = 0;
        return false;
    }
    const TPHPFuncCollectionItem* item = functions_.FindByName(key);
    if (!item) {
        aliasSteps_ = 0;
        return false;
    }
    // Counted before ShowFunction, which calls back here for an alias. Two aliases that name each
    // other thus go round until kMaxAliasSteps lookups are used up, and the result is false.
    ++aliasSteps_;
    return ShowFunction(*item);
}

bool TPHPFunctionPages::ShowFunction(const TPHPFuncCollectionItem& item)
{
    if (item.IsAlias())
        return ShowPHPFunctionByName(item.af);
    aliasSteps_ = 0;
    // Asking again for the function already shown succeeds without building the page or calling
    // OnShowPage. The name compared is that of the real function, so different aliases of it count
    // as the same.
    if (!shown_.empty() && item.t == shown_)
        return true;
    shown_ = item.t;
    // The result is true even when ShowPage can only show the message that a description is
    // missing.
    ShowPage(item);
    return true;
}

bool TPHPFunctionPages::LoadModule(const std::string& module)
{
    const std::string file = PHPModuleFileName(module);
    if (file.empty())
        return false;
    // The two parts are joined as they are, so ModuleFolder has to end with its separator.
    const std::string path = ModuleFolder + file;
    if (path == module_.FileName())
        return true;
    // With the error code, a path that cannot be examined counts as missing instead of raising.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    module_.LoadFromFile(path);
    // FindByName is a binary search, and the file's own order need not be the order it expects.
    module_.SortByName();
    return true;
}

void TPHPFunctionPages::ShowPage(const TPHPFuncCollectionItem& item)
{
    const std::string name = item.t;
    const std::string module = item.mn;
    std::string page;
    try {
        // detail points into module_ and is good only until another module is loaded, so the page
        // text is finished before anything else runs.
        const TPHPModuleFuncCollectionItem* detail = LoadModule(module) ? module_.FindByName(name) : nullptr;
        if (!detail) {
            ShowMissing(name);
            return;
        }
        page = BuildPHPFunctionPage(*detail, module, versions_, Settings ? Settings() : TPHPPageSettings{});
    } catch (const std::exception&) {
        // A damaged module file describes nothing.
        ShowMissing(name);
        return;
    }
    // Called outside the try block, so an exception from the handler is not mistaken for a damaged
    // module file.
    if (OnShowPage)
        OnShowPage(page);
}

void TPHPFunctionPages::ShowMissing(const std::string& name)
{
    // The message is escaped by BuildPHPMessagePage, so MissingText has to return plain text and
    // not HTML.
    if (OnShowPage)
        OnShowPage(BuildPHPMessagePage(MissingText ? MissingText(name) : "No description of " + name + "."));
}
