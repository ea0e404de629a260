// make_php_data DUMPS_DIR OUT_DIR: the PHP function lists of the program from the dumps of dump.php, one
// file per PHP version: "phpfuncs.xml", "versions.xml" and one module file per extension.
#include "assist/phpfunc/php_func_collection.h"
#include "platform/strutil.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns one text dump per PHP version into a merged function list, a version list and one detail
// file per module. main calls Make, which has ReadDump parse each dump into a TDump, sorts the
// dumps from old to new and folds their functions into one map by name, so later dumps overwrite
// earlier ones while the version numbers pile up. The merged map then feeds both the overall list
// and the per-module lists. Stale module files are removed last, once the names of all written
// files are known. Errors are thrown and end in exit code 1 in main.
struct TFunction {
    std::string Module, Prototype, Summary;
    std::vector<int32_t> Versions;
};

struct TDump {
    int32_t No = 0;
    std::string Caption;
    std::map<std::string, TFunction> Functions;
};

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    // getline gives no last field after a closing tab, so it is added here: "a" and a tab must
    // give two fields, or a "fn" line with an empty end would look too short.
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

// "ext_" + the extension in small letters, other characters than a-z, 0-9 and "_" as "_"; the engine is "zend_core".
std::string ModuleName(const std::string& extension)
{
    if (extension == "Core")
        return "zend_core";
    std::string name = "ext_";
    // "Zend OPcache" becomes "ext_zend_opcache". Extensions that differ only in replaced
    // characters share a module. The prefixes matter to Make, which cleans up files by them.
    for (char c : LowerCaseAscii(extension.empty() ? "unknown" : extension))
        name += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ? c : '_';
    return name;
}

// The "$name" of a parameter's text.
std::string ParameterName(const std::string& parameter)
{
    const size_t dollar = parameter.find('$');
    if (dollar == std::string::npos)
        return parameter;
    // The name ends at the first character that is no letter, digit or "_": "array &$matches =
    // null" gives "$matches". The cast keeps bytes above 127 from reaching isalnum as negative
    // numbers.
    size_t end = dollar + 1;
    while (end < parameter.size() && (std::isalnum(static_cast<unsigned char>(parameter[end])) || parameter[end] == '_'))
        ++end;
    return parameter.substr(dollar, end - dollar);
}

// One line made from what reflection tells, never from manual text.
std::string Summary(const std::string& returnType, const std::vector<std::string>& parameters, bool deprecated)
{
    std::string text = returnType.empty() ? "Return type not declared." : returnType == "void" ? "Returns nothing."
                                                                                               : "Returns " + returnType + ".";
    std::vector<std::string> byReference;
    // A reference shows as "&" right before the "$", or before "..." for a variadic parameter.
    for (const std::string& p : parameters)
        if (p.find("&$") != std::string::npos || p.find("&...$") != std::string::npos)
            byReference.push_back(ParameterName(p));
    if (!byReference.empty()) {
        text += " Takes ";
        for (size_t i = 0; i < byReference.size(); ++i)
            text += (i == 0 ? "" : i + 1 == byReference.size() ? " and " : ", ") + byReference[i];
        text += " by reference.";
    }
    if (deprecated)
        text += " Deprecated.";
    return text;
}

TDump ReadDump(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    TDump dump;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::vector<std::string> f = SplitTabs(line);
        if (f.empty())
            continue;
        if (f[0] == "php" && f.size() >= 3) {
            // The id 80312 gives No 80300 and Caption "8.3", so all patch releases of a minor
            // version count as one version.
            const int32_t id = StrToInt(f[2]);
            dump.No = id - id % 100;
            dump.Caption = std::to_string(id / 10000) + "." + std::to_string(id / 100 % 100);
        } else if (f[0] == "fn" && f.size() >= 5) {
            // The parameters are the fields from the sixth on; with exactly five fields the list
            // is empty, which is why the size is tested first.
            const std::vector<std::string> parameters(f.begin() + 5, f.end());
            std::string prototype = (f[3].empty() ? "" : f[3] + " ") + f[1] + "(";
            for (size_t i = 0; i < parameters.size(); ++i)
                prototype += (i ? ", " : "") + parameters[i];
            prototype += ")";
            // Versions stay empty here; Make fills them in. A second line for the same name
            // replaces the first.
            dump.Functions[f[1]] = {ModuleName(f[2]), prototype, Summary(f[3], parameters, f[4] == "deprecated"), {}};
        } else if (f[0] != "ext") {
            // Only "ext" lines are passed over. A "php" or "fn" line with too few fields ends up
            // here too.
            throw std::runtime_error(file.string() + ":" + std::to_string(lineNo) + ": not a line of dump.php");
        }
    }
    if (dump.No == 0)
        throw std::runtime_error(file.string() + ": no php line");
    return dump;
}

void Save(const TXMLCollection& list, const fs::path& file)
{
    if (!list.SaveToFile(file.string()))
        throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::string> VersionTexts(const std::vector<int32_t>& versions)
{
    std::vector<std::string> texts;
    for (int32_t v : versions)
        texts.push_back(std::to_string(v));
    return texts;
}

void Make(const fs::path& dumpsDir, const fs::path& outDir)
{
    std::vector<TDump> dumps;
    for (const fs::directory_entry& e : fs::directory_iterator(dumpsDir))
        if (e.is_regular_file() && e.path().extension() == ".txt")
            dumps.push_back(ReadDump(e.path()));
    if (dumps.empty())
        throw std::runtime_error("no dumps (*.txt) in " + dumpsDir.string());
    // Oldest first: the merge below lets the last dump win and compares only with the last version
    // number added.
    std::sort(dumps.begin(), dumps.end(), [](const TDump& a, const TDump& b) { return a.No < b.No; });

    // The newest dump that has a function gives its module and prototype.
    std::map<std::string, TFunction> functions;
    for (const TDump& dump : dumps)
        for (const auto& [name, f] : dump.Functions) {
            TFunction& merged = functions[name];
            // The versions gathered so far are taken out first, because the assignment from f
            // replaces them with its empty list.
            std::vector<int32_t> versions = std::move(merged.Versions);
            merged = f;
            // Two dumps of one minor version, say 80312 and 80315, both have No 80300 and add it
            // once.
            if (versions.empty() || versions.back() != dump.No)
                versions.push_back(dump.No);
            merged.Versions = std::move(versions);
        }

    fs::create_directories(outDir);
    TPHPVersionCollection versionList;
    for (const TDump& dump : dumps)
        if (versionList.GetCaptionByNo(dump.No).empty()) {
            TPHPVersionCollectionItem& v = versionList.Add();
            v.No = dump.No;
            v.Caption = dump.Caption;
        }
    Save(versionList, outDir / "versions.xml");

    TPHPFuncCollection list;
    std::map<std::string, TPHPModuleFuncCollection> modules;
    for (const auto& [name, f] : functions) {
        TPHPFuncCollectionItem& item = list.Add();
        item.t = name;
        item.mn = f.Module;
        item.ft = "function";
        item.ver = VersionTexts(f.Versions);
        TPHPModuleFuncCollectionItem& detail = modules[f.Module].Add();
        detail.t = name;
        detail.ft = "function";
        detail.p5 = f.Prototype;
        detail.p5d = f.Summary;
        detail.ver = item.ver;
    }
    list.SortByName();
    Save(list, outDir / "phpfuncs.xml");

    std::set<std::string> written = {"phpfuncs.xml", "versions.xml"};
    for (auto& [module, details] : modules) {
        details.SortByName();
        Save(details, outDir / PHPModuleFileName(module));
        written.insert(PHPModuleFileName(module));
    }
    // Module files of extensions no dump has any more.
    for (const fs::directory_entry& e : fs::directory_iterator(outDir)) {
        const std::string name = e.path().filename().string();
        // Only XML files with a prefix ModuleName gives out are candidates, so other files in the
        // folder stay.
        if (e.path().extension() == ".xml" && !written.count(name) && (name.rfind("ext_", 0) == 0 || name.rfind("zend_", 0) == 0))
            fs::remove(e.path());
    }
    std::cout << functions.size() << " functions in " << modules.size() << " modules, " << versionList.Count()
              << " versions\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_php_data DUMPS_DIR OUT_DIR\n";
        return 2;
    }
    try {
        Make(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "make_php_data: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
