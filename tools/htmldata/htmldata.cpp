// Writes the shipped tag definitions, value lists and tag help from the HTML 4.01 and XHTML 1.0 DTDs and
// our own short texts:
//   htmldata DTD_ROOT HELP_TEXTS OUT_DIR
// DTD_ROOT is the "schema/dtd" folder of Debian's w3c-sgml-lib; HELP_TEXTS holds one line per tag:
// name, TAB, English words, TAB, main attributes, TAB, description.
#include "assist/taginsp/html_def_collection.h"
#include "assist/taginsp/html_helper_collection.h"
#include "dtd_reader.h"
#include "platform/safe_file.h"
#include "assist/webutil/web_func.h"
#include "platform/strutil.h"
#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace {

// Merges the elements of four DTDs into one sorted list, pairs each element with a help text and
// writes three XML files: tag definitions, value lists and tag help. ReadDtds must come first,
// since main walks its elements. While main builds the tag lines, TypeText hands each enumeration
// to one shared TListNames, so the value lists can be written only after that loop. Help texts
// that match no element are added at the end as entries of their own. Nothing is saved until all
// input has been read and matched, so an error up to then leaves the old output as it was.
struct THelpText {
    std::string EnglishWord, KeyParams, Description;
};

std::vector<TDtdElement> ReadDtds(const std::string& root)
{
    const std::string html = root + "/REC-html401-19991224/", xhtml = root + "/REC-xhtml1-20020801/";
    const std::vector<std::string> files = {html + "loose.dtd", html + "frameset.dtd", xhtml + "xhtml1-transitional.dtd",
                                            xhtml + "xhtml1-frameset.dtd"};
    std::vector<TDtdElement> all;
    for (const std::string& file : files) {
        // A new reader for each DTD keeps the parameter entities and elements of one file from
        // mixing with those of the next.
        TDtdReader reader;
        // The HTML 4.01 frameset DTD takes in the transitional one by this public identifier, so
        // it must be mapped before ReadFile.
        reader.MapPublicId("-//W3C//DTD HTML 4.01 Transitional//EN", html + "loose.dtd");
        reader.ReadFile(file);
        for (const TDtdElement& e : reader.Elements()) {
            auto it = std::find_if(all.begin(), all.end(), [&](const TDtdElement& x) { return x.Name == e.Name; });
            if (it == all.end()) {
                all.push_back(e);
                continue;
            }
            // The first file that declares an attribute decides its type and values; later files
            // only add attributes whose names are new, such as "xml:lang" from XHTML.
            for (const TDtdAttribute& a : e.Attributes)
                if (std::none_of(it->Attributes.begin(), it->Attributes.end(),
                                 [&](const TDtdAttribute& b) { return b.Name == a.Name; }))
                    it->Attributes.push_back(a);
        }
    }
    // This order also decides which list gets the plain name and which a number, since TListNames
    // gives out names in the order they are asked for.
    std::sort(all.begin(), all.end(), [](const TDtdElement& a, const TDtdElement& b) { return a.Name < b.Name; });
    return all;
}

// Value lists by their values; a name taken by other values gets a number.
class TListNames {
public:
    // Returns one name for equal values in equal order, whatever attribute asks. If a first
    // "align" list is followed by one with other values, the second becomes "align2" and a third
    // "align3".
    std::string NameOf(const TDtdAttribute& a)
    {
        if (auto it = byValues_.find(a.Values); it != byValues_.end())
            return it->second;
        const std::string base = a.ValuesEntity.empty() ? a.Name : LowerCaseAscii(a.ValuesEntity);
        std::string name = base;
        for (int n = 2; taken_.count(name); ++n)
            name = base + std::to_string(n);
        taken_.insert(name);
        byValues_[a.Values] = name;
        return name;
    }
    const std::map<std::vector<std::string>, std::string>& Lists() const { return byValues_; }

private:
    std::map<std::vector<std::string>, std::string> byValues_;
    std::set<std::string> taken_;
};

std::string TypeText(const TDtdAttribute& a, TListNames& lists)
{
    // The tests run from special to general: a name or entity match wins before the values are
    // looked at, and "text" is what remains.
    if (a.Name == "style")
        return "dialog(css)";
    if (a.Name == "face")
        return "dialog(font)";
    if (a.TypeEntity == "URI")
        return "dialog(file)";
    if (a.TypeEntity == "Color")
        return "dialog(color)";
    // An enumeration of one value, such as checked (checked), can only be present or absent.
    if (a.Values.size() == 1)
        return "boolean";
    if (a.Values.size() > 1)
        return "list(" + lists.NameOf(a) + ")";
    return "text";
}

std::map<std::string, THelpText> ReadHelpTexts(const std::string& path, std::vector<std::string>& order)
{
    std::map<std::string, THelpText> texts;
    std::istringstream in(ReadWholeFile(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        size_t start = 0;
        // Cuts at each tab and keeps empty fields; three tabs give the four fields the check below
        // asks for.
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        // A tag named twice is refused as well, so order holds each name once.
        if (fields.size() != 4 || texts.count(fields[0]))
            throw std::runtime_error("bad help text line: " + line);
        texts[fields[0]] = {fields[1], fields[2], fields[3]};
        order.push_back(fields[0]);
    }
    return texts;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: htmldata DTD_ROOT HELP_TEXTS OUT_DIR\n";
        return 2;
    }
    try {
        const std::vector<TDtdElement> elements = ReadDtds(argv[1]);
        const std::string out = AddTrailingDelimiter(argv[3]);
        std::vector<std::string> helpOrder;
        const std::map<std::string, THelpText> help = ReadHelpTexts(argv[2], helpOrder);

        TListNames lists;
        THTMLDefCollection tags;
        THTMLHelperCollection entries;
        for (const TDtdElement& e : elements) {
            THTMLDefCollectionItem& tag = tags.Add();
            tag.Title = e.Name;
            std::vector<std::string> lines, names;
            for (const TDtdAttribute& a : e.Attributes) {
                lines.push_back(a.Name + "=" + TypeText(a, lists));
                names.push_back(a.Name);
            }
            tag.SetDefinition(lines);
            std::sort(names.begin(), names.end());
            auto text = help.find(e.Name);
            // Every element of the DTDs needs a line in HELP_TEXTS, even if its fields are empty;
            // otherwise nothing is written.
            if (text == help.end())
                throw std::runtime_error("no help text for " + e.Name);
            THTMLHelperCollectionItem& entry = entries.Add();
            entry.HTMLTagTitle = e.Name;
            entry.EnglishWord = text->second.EnglishWord;
            entry.KeyParams = text->second.KeyParams;
            entry.Description = text->second.Description;
            for (const std::string& n : names)
                entry.AllParams += (entry.AllParams.empty() ? "" : ", ") + n;
        }
        // Entries for what is no element: comments, the document type, PHP blocks.
        for (const std::string& name : helpOrder) {
            if (std::any_of(elements.begin(), elements.end(), [&](const TDtdElement& e) { return e.Name == name; }))
                continue;
            const THelpText& text = help.at(name);
            THTMLHelperCollectionItem& entry = entries.Add();
            entry.HTMLTagTitle = name;
            entry.EnglishWord = text.EnglishWord;
            entry.KeyParams = text.KeyParams;
            entry.Description = text.Description;
        }
        entries.SortByTitle();

        THTMLDefCollection valueLists;
        std::vector<std::pair<std::string, std::vector<std::string>>> sorted;
        // The map is ordered by values, so name and values change places to sort by name. As text,
        // "align10" would come before "align2".
        for (const auto& [values, name] : lists.Lists())
            sorted.emplace_back(name, values);
        std::sort(sorted.begin(), sorted.end());
        for (const auto& [name, values] : sorted) {
            THTMLDefCollectionItem& list = valueLists.Add();
            list.Title = name;
            list.SetDefinition(values);
        }
        tags.SaveToFile(out + "htmltags.xml");
        valueLists.SaveToFile(out + "taglists.xml");
        entries.SaveToFile(out + "htmlhelp.xml");
        std::cout << elements.size() << " elements, " << sorted.size() << " value lists, " << entries.Count()
                  << " help entries\n";
    } catch (const std::exception& e) {
        std::cerr << "htmldata: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
