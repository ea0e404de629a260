/*
 * Builds three fixed tables that tie a member's number to its lower-case name and kind, and
 * searches them in both directions. The script engine hands the tables to its proxies and later
 * turns a number back into an entry with ByNo before it calls the object. Each table is made on
 * first use and is constant from then on. A number has a meaning only within its own table: 1 is
 * "exename", "gotoline" or "search".
 */
#include "script_commands.h"
#include "platform/strutil.h"

// Nothing checks for duplicates: both look-ups return the first match, so a repeated number or
// name would hide the later entry.
void TActiveScriptCommands::Add(int32_t no, const std::string& name, TScriptMemberKind kind)
{
    items_.push_back({no, name, kind});
}

// The pointer leads into the vector, so a later Add may invalidate it; the shared tables below are
// const and don't have that problem.
const TActiveScriptCommand* TActiveScriptCommands::ByNo(int32_t no) const
{
    for (const TActiveScriptCommand& c : items_)
        if (c.No == no)
            return &c;
    return nullptr;
}

// ids is filled before any test, so two names give UnknownName with -1, -1. "ShowMessage" is
// lowered to "showmessage" and gives 2 in the application's table. Stored names are compared as
// they are and must be lower case already.
TScriptLookup TActiveScriptCommands::GetIDsOfNames(const std::vector<std::string>& names, std::vector<int32_t>& ids) const
{
    ids.assign(names.size(), -1);
    if (names.empty())
        return TScriptLookup::InvalidArg;
    if (names.size() > 1)
        return TScriptLookup::UnknownName;
    const std::string lower = LowerCaseAscii(names[0]);
    for (const TActiveScriptCommand& c : items_)
        if (c.Name == lower) {
            ids[0] = c.No;
            return TScriptLookup::Found;
        }
    return TScriptLookup::UnknownName;
}

namespace {

constexpr TScriptMemberKind kProperty = TScriptMemberKind::Property;
constexpr TScriptMemberKind kObject = TScriptMemberKind::Object;

TActiveScriptCommands MakeApplication()
{
    TActiveScriptCommands t;
    const char* properties[] = {"exename",        "editorname",       "editorversion",  "editorlanguage",
                                "editorhtmldocu", "editorphpdocu",    "projectdirectory", "currentdirectory",
                                "files",          "fileshistory",     "browsers",       "filesmodified",
                                "scriptfile",     "filecount"};
    t.Add(1, properties[0], kProperty);
    t.Add(2, "showmessage");
    t.Add(3, "opendocument");
    t.Add(4, "createdocument");
    // Numbers 2 to 4 are taken by the methods above, so the rest of the array goes on from 5:
    // "editorname" is 5 and "filecount", the last, is 17. A new entry in the middle would renumber
    // those after it.
    for (int32_t i = 1; i < 14; ++i)
        t.Add(4 + i, properties[i], kProperty);
    t.Add(18, "messagedlg");
    t.Add(19, "inputdlg");
    t.Add(20, "document", kObject);
    t.Add(21, "fileprofiles", kProperty);
    t.Add(22, "username", kProperty);
    t.Add(51, "search", kObject);
    t.Add(52, "handle", kProperty);
    t.Add(101, "width", kProperty);
    t.Add(102, "height", kProperty);
    t.Add(103, "top", kProperty);
    t.Add(104, "left", kProperty);
    t.Add(105, "windowstate", kProperty);
    return t;
}

TActiveScriptCommands MakeDocument()
{
    TActiveScriptCommands t;
    t.Add(1, "gotoline");
    t.Add(2, "filename", kProperty);
    t.Add(3, "selstart", kProperty);
    t.Add(4, "sellength", kProperty);
    t.Add(5, "seltext", kProperty);
    t.Add(6, "text", kProperty);
    t.Add(7, "save");
    t.Add(8, "saveas");
    t.Add(9, "fileprofile", kProperty);
    t.Add(20, "next", kProperty);
    t.Add(21, "prev", kProperty);
    t.Add(22, "istext", kProperty);
    t.Add(23, "isimage", kProperty);
    return t;
}

TActiveScriptCommands MakeSearch()
{
    TActiveScriptCommands t;
    t.Add(1, "search");
    const char* options[] = {"optcasesensitive", "optwholewords",     "optregex",       "optungreey",   "optsingleline",
                             "optmultiline",     "optincludesubdirs", "optfromcursor", "optinselection"};
    // Gives 2 to 10, right up to "next" at 11, so the array can't grow without a clash.
    for (int32_t i = 0; i < 9; ++i)
        t.Add(2 + i, options[i], kProperty);
    t.Add(11, "next", kProperty);
    t.Add(12, "previous", kProperty);
    return t;
}

} // namespace

const TActiveScriptCommands& ApplicationCommands()
{
    // A function's static is initialised once, even with several threads, and the reference stays
    // good until the program ends.
    static const TActiveScriptCommands table = MakeApplication();
    return table;
}

const TActiveScriptCommands& DocumentCommands()
{
    static const TActiveScriptCommands table = MakeDocument();
    return table;
}

const TActiveScriptCommands& SearchCommands()
{
    static const TActiveScriptCommands table = MakeSearch();
    return table;
}
