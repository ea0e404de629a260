/*
 * Compares the shipped PHP function data with data generated from the installed php, and checks
 * that the shipped files are complete and in the form the code itself writes. ReadData joins the
 * function list of a folder with its module files into one map by function name; the generator
 * test reads two folders that way and the last test reads the shipped one. The byte comparison
 * works on the files directly and ends with a run of xmllint. The php and xmllint programs must be
 * installed.
 */
#include "assist/phpfunc/php_func_collection.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

const std::string kSource = BM_SOURCE_DIR;
const std::string kShipped = kSource + "/lib/php/";

// Looks at the folder itself, not at subfolders. The result is sorted because directory_iterator
// promises no order.
std::vector<fs::path> DataFiles(const std::string& folder)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".xml")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

struct TDetail {
    std::string Module, Prototype;
};

// Every function of a data folder with its module (from "phpfuncs.xml") and prototype (from its module file).
std::map<std::string, TDetail> ReadData(const std::string& folder)
{
    TPHPFuncCollection list;
    list.LoadFromFile(folder + "phpfuncs.xml");
    std::map<std::string, TDetail> out;
    // Holds the module files already loaded, so each is read and sorted once however many
    // functions it serves.
    std::map<std::string, TPHPModuleFuncCollection> modules;
    for (int i = 0; i < list.Count(); ++i) {
        const TPHPFuncCollectionItem& f = list.GetItem(i);
        // try_emplace adds an empty collection only for a new module; fresh then says that it
        // still has to be loaded.
        auto [it, fresh] = modules.try_emplace(f.mn);
        if (fresh) {
            it->second.LoadFromFile(folder + PHPModuleFileName(f.mn));
            it->second.SortByName();
        }
        // A function missing from its module file stays in the map with a marker as its prototype,
        // which the last test looks for.
        const TPHPModuleFuncCollectionItem* d = it->second.FindByName(f.t);
        out[f.t] = {f.mn, d ? d->p5 : "<no detail>"};
    }
    return out;
}

} // namespace

// The data made from this machine's php-cli agrees with the shipped data wherever both know a function.
TEST(ShippedPHPData, TheGeneratorOnThisPHPAgreesWithTheShippedData)
{
    bmtest::TempDir dir;
    fs::create_directory(dir.path() / "dumps");
    std::string dump;
    // Stops if php cannot be run or fails, since the generator would have no dump to work on.
    ASSERT_EQ(bmtest::RunProgram("php", {kSource + "/tools/php_data/dump.php"}, dump), 0);
    bmtest::WriteFileBytes(dir.file("dumps/here.txt"), dump);
    std::string report;
    ASSERT_EQ(bmtest::RunProgram(BM_MAKE_PHP_DATA, {dir.file("dumps"), dir.file("out")}, report, {}, {}, true), 0) << report;

    // The slash is needed because ReadData appends the file names directly.
    const auto made = ReadData(dir.file("out") + "/");
    const auto shipped = ReadData(kShipped);
    // Counts the functions known to both sides. Without a lower limit on it, two sets with nothing
    // in common would pass.
    size_t common = 0;
    for (const auto& [name, detail] : made) {
        const auto it = shipped.find(name);
        if (it == shipped.end())
            continue;
        ++common;
        EXPECT_EQ(detail.Module, it->second.Module) << name;
        EXPECT_EQ(detail.Prototype, it->second.Prototype) << name;
    }
    // The standard extension and the engine are always there.
    EXPECT_GT(common, 600u);
    EXPECT_EQ(made.at("strlen").Module, "zend_core");
    EXPECT_EQ(made.at("str_replace").Prototype,
              "array|string str_replace(array|string $search, array|string $replace, array|string $subject, &$count = null)");
}

TEST(ShippedPHPData, EveryFileLoadsAndSavesByteForByteAndIsWellFormed)
{
    const std::vector<fs::path> files = DataFiles(kShipped);
    ASSERT_GT(files.size(), 20u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string bytes = bmtest::ReadFileBytes(file.string());
        const std::string name = file.filename().string();
        std::string again;
        // The file name decides which collection reads the file; anything but the two special
        // names is taken as a module file.
        if (name == "phpfuncs.xml") {
            TPHPFuncCollection list;
            list.LoadFromFile(file.string());
            again = list.AsXML();
        } else if (name == "versions.xml") {
            TPHPVersionCollection list;
            list.LoadFromFile(file.string());
            ASSERT_EQ(list.Count(), 1);
            EXPECT_EQ(list.GetItem(0).No, 80200);
            EXPECT_EQ(list.GetItem(0).Caption, "8.2");
            again = list.AsXML();
        } else {
            TPHPModuleFuncCollection list;
            list.LoadFromFile(file.string());
            EXPECT_GT(list.Count(), 0);
            again = list.AsXML();
        }
        // AsXML gives the text without the XML header, so it is put in front here. Comparing
        // inside EXPECT_TRUE keeps two whole files out of the failure message.
        EXPECT_TRUE(std::string(kXMLHeader) + again == bytes) << "written differently";
    }
    // One xmllint run takes all files; it exits with a non-zero code if one of them is not well
    // formed, and --noout keeps it from printing the documents.
    std::vector<std::string> args = {"--noout"};
    for (const fs::path& file : files)
        args.push_back(file.string());
    std::string lint;
    EXPECT_EQ(bmtest::RunProgram("xmllint", args, lint, {}, {}, true), 0) << lint;
}

TEST(ShippedPHPData, EveryListedFunctionHasItsModuleFileAndDetail)
{
    const auto shipped = ReadData(kShipped);
    for (const auto& [name, detail] : shipped) {
        EXPECT_FALSE(PHPModuleFileName(detail.Module).empty()) << name;
        EXPECT_NE(detail.Prototype, "<no detail>") << name;
    }
}
