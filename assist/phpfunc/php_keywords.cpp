/*
 * Turns a PHP function list and four fixed word lists into the word tables a scheme looks words up
 * in. CollectPHPKeywords and CollectPHPDocTags feed a TPHPWordList and take back its sorted pairs
 * of word and value; AddPHPKeywordTables then hands both results to the settings. The order of
 * adding matters, because the first of several equal words keeps its value: functions go in before
 * keywords, then constants, then type names.
 */
#include "php_keywords.h"
#include "assist/phpfunc/php_func_collection.h"
#include "editor/core/lang/qp_settings.h"
#include "platform/strutil.h"
#include <algorithm>
#include <unordered_set>

const std::vector<std::string_view>& PHPKeywords()
{
    static const std::vector<std::string_view> words = {
        "abstract", "array",        "as",         "break",     "case",       "catch",        "const",
        "continue", "declare",      "default",    "die",       "do",         "echo",         "else",
        "elseif",   "empty",        "enddeclare", "endfor",    "endforeach", "endif",        "endswitch",
        "endwhile", "eval",         "exit",       "extends",   "final",      "for",          "foreach",
        "if",       "implements",   "include",    "include_once", "instanceof", "isset",     "interface",
        "global",   "list",         "new",        "parent",    "print",      "private",      "protected",
        "public",   "require",      "require_once", "return",  "self",       "static",       "switch",
        "throw",    "try",          "unset",      "use",       "var",        "virtual",      "while"};
    return words;
}

const std::vector<std::string_view>& PHPConstants()
{
    static const std::vector<std::string_view> words = {
        "__CLASS__", "__FILE__", "__FUNCTION__", "__LINE__", "__METHOD__", "NULL", "PHP_VERSION", "PHP_OS", "TRUE",
        "FALSE", "E_ERROR", "E_WARNING", "E_PARSE", "E_NOTICE", "E_ALL", "E_CORE_ERROR", "E_CORE_WARNING",
        "E_COMPILE_ERROR", "E_COMPILE_WARNING", "E_USER_ERROR", "E_USER_WARNING", "E_USER_NOTICE",
        "DEFAULT_INCLUDE_PATH", "PEAR_INSTALL_DIR", "PEAR_EXTENSION_DIR", "PHP_EXTENSION_DIR", "PHP_BINDIR",
        "PHP_LIBDIR", "PHP_DATADIR", "PHP_SYSCONFDIR", "PHP_LOCALSTATEDIR", "PHP_CONFIG_FILE_PATH",
        "PHP_OUTPUT_HANDLER_START", "PHP_OUTPUT_HANDLER_CONT", "PHP_OUTPUT_HANDLER_END"};
    return words;
}

const std::vector<std::string_view>& PHPTypeNames()
{
    // "array" is among the keywords too. CollectPHPKeywords adds those earlier, so the entry from
    // here is dropped and the word does not get kTokPHPType.
    static const std::vector<std::string_view> words = {"array", "bool", "boolean", "double", "float",
                                                        "int",   "integer", "object", "real", "string"};
    return words;
}

const std::vector<std::string_view>& PHPDocTags()
{
    static const std::vector<std::string_view> words = {
        "@abstract", "@access", "@author", "@brief", "@brother", "@const", "@constant", "@copyright",
        "@deprec", "@depreciated", "@excluse", "@final", "@global", "@include", "@link", "@magic",
        "@module", "@modulegroup", "@package", "@param", "@parameter", "@return", "@see", "@since",
        "@static", "@throws", "@todo", "@var", "@variable", "@version"};
    return words;
}

namespace {

bool ContainsAscii(std::string_view text, std::string_view part)
{
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char a, char b) { return LowCaseChar(a) == LowCaseChar(b); }) != text.end();
}

} // namespace

bool IsPHPModuleChosen(std::string_view module, const std::vector<std::string>& modules)
{
    // These two names may stand anywhere in the module's name, while an entry of modules must
    // equal the whole name but for case. So "ext_standard" is chosen even with an empty list, but
    // an entry "mysql" does not choose "mysqli".
    if (ContainsAscii(module, "standard") || ContainsAscii(module, "zend"))
        return true;
    return std::any_of(modules.begin(), modules.end(), [module](const std::string& m) { return SameTextAscii(m, module); });
}

std::vector<std::string> PHPModulesOf(const TPHPFuncCollection& functions)
{
    std::vector<std::string> modules;
    std::unordered_set<std::string> seen;
    for (int i = 0; i < functions.Count(); ++i) {
        const std::string& mn = functions.GetItem(i).mn;
        // seen holds the lower-cased names, while the result keeps the spelling met first: "GD"
        // followed by "gd" gives just "GD". Functions without a module add nothing.
        if (!mn.empty() && seen.insert(LowerCaseAscii(mn)).second)
            modules.push_back(mn);
    }
    return modules;
}

void TPHPWordList::Add(std::string_view word, int32_t value)
{
    // The size is read before the entry goes in, so Order is the entry's own index and records
    // which word came first.
    if (!word.empty())
        entries_.push_back({std::string(word), value, entries_.size()});
}

TPHPWords TPHPWordList::Words() const
{
    std::vector<const TEntry*> order;
    order.reserve(entries_.size());
    for (const TEntry& e : entries_)
        order.push_back(&e);
    std::sort(order.begin(), order.end(), [](const TEntry* a, const TEntry* b) {
        // std::sort may reorder equal elements, so Order settles ties. Without it the value that a
        // duplicated word keeps would be left to chance.
        const int c = ComparePHPNames(a->Word, b->Word);
        return c != 0 ? c < 0 : a->Order < b->Order;
    });
    TPHPWords words;
    words.reserve(order.size());
    // Equal words are neighbours after the sort, so a comparison with the last word kept is
    // enough. With "Date" (110) added before "date" (112), only "Date" with 110 comes out.
    for (const TEntry* e : order)
        if (words.empty() || ComparePHPNames(words.back().first, e->Word) != 0)
            words.emplace_back(e->Word, e->Value);
    return words;
}

TPHPWords CollectPHPKeywords(const TPHPFuncCollection& functions, int32_t version, const std::vector<std::string>& modules)
{
    TPHPWordList list;
    // Functions of one module share the answer; the list has thousands of functions and a few dozen modules.
    std::string lastModule;
    bool lastChosen = false;
    for (int i = 0; i < functions.Count(); ++i) {
        const TPHPFuncCollectionItem& f = functions.GetItem(i);
        // The test for i == 0 is needed because lastModule starts empty: a first function with an
        // empty module would otherwise count as already answered.
        if (i == 0 || f.mn != lastModule) {
            lastModule = f.mn;
            lastChosen = IsPHPModuleChosen(f.mn, modules);
        }
        list.Add(f.t, f.HasVersion(version) && lastChosen ? kTokPHPFunction : kTokPHPFunctionUnusable);
    }
    // A word that the function list also holds, such as "isset", already has 110 or 111 at this
    // point and does not become a keyword.
    for (std::string_view w : PHPKeywords())
        list.Add(w, kTokPHPKeyword);
    for (std::string_view w : PHPConstants())
        list.Add(w, kTokPHPConstant);
    for (std::string_view w : PHPTypeNames())
        list.Add(w, kTokPHPType);
    return list.Words();
}

TPHPWords CollectPHPDocTags()
{
    TPHPWordList list;
    for (std::string_view w : PHPDocTags())
        list.Add(w, kTokPHPDocTag);
    return list.Words();
}

void AddPHPKeywordTables(TQP_Settings& settings, const TPHPWords& keywords, const TPHPWords& docTags)
{
    settings.AddKeywordTable(TStateSet{kPHPCodeState}, kPHPWordEnd, 0, keywords);
    settings.AddKeywordTable(TStateSet{kPHPDocCommentState}, kPHPWordEnd, 0, docTags);
}
