/*
 * Checks how a TFileProfileCollection is filled from a folder of profile files and a saved index,
 * how profiles are looked up in it, and what remains after damaged XML. LoadAtStartup goes by the
 * index when it can be read, and otherwise still brings in the profiles of the folder;
 * LoadProfiles is the folder scan on its own. The shipped data is read in place from the source
 * tree, while the other tests use XML built in memory or written to temporary folders. Damage is
 * thrown as EXMLDataError only after the readable profiles are in the list, so tests go on to
 * inspect the list after the throw.
 */
#include "settings/file_profiles.h"
#include "settings/folders.h"
#include "settings/manual_options.h"
#include "settings/syntax_collection.h"
#include "platform/strutil.h"
#include "test_support.h"
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The final slash is needed: file names such as "syntax.xml" are appended to it directly.
const std::string kLibSyntax = std::string(BM_SOURCE_DIR) + "/lib/syntax/";

// Both arguments go into the XML unescaped, so they must hold no markup characters.
std::string Profile(const std::string& name, const std::string& extensions)
{
    return "<?xml version = \"1.0\"?><FileProfile><Extensions>" + extensions + "</Extensions><Name>" + name +
           "</Name></FileProfile>";
}

// Keeps the order of the entries, which the load order test depends on.
std::string Index(const std::vector<std::pair<std::string, bool>>& entries)
{
    std::string out = "<?xml version = \"1.0\"?><FileProfile-list>";
    for (const auto& [file, active] : entries)
        out += "<FileProfile><Active>" + std::string(active ? "True" : "False") + "</Active><Filename>" + file +
               "</Filename></FileProfile>";
    return out + "</FileProfile-list>";
}

// Names come in list order, so comparing the result checks the sorting as well as the contents.
std::vector<std::string> Names(const TFileProfileCollection& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.GetItem(i).Profile().Name);
    return names;
}

// The profile a text window gives a file: by extension, else the one named for unknown files.
std::string ChosenFor(TFileProfileCollection& list, const std::string& file)
{
    // IndexOfFile gives -1 when no extension matches, and only then does the fallback name decide.
    int index = list.IndexOfFile(file);
    if (index < 0)
        index = list.IndexOfProfileName(TManualOptions("/prog/").UnknownProfile);
    return list.ProfileItem(index)->Profile().Name;
}

} // namespace

TEST(FileProfiles, ShippedProfilesChooseByExtension)
{
    bmtest::TempDir conf;
    TFileProfileCollection list;
    // The folder is still empty, so there is no index to read and the profiles come from a scan.
    list.LoadAtStartup(conf.file("fileprofs.xml"), kLibSyntax);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"CSS", "HTML", "JavaScript", "PHP", "Plain text", "SQL"}));
    // Case is ignored, only the last extension counts (".gz", not ".tar.gz"), and the dot in
    // "dir.d" belongs to a folder, so that Makefile has no extension.
    struct { const char* file; const char* profile; } cases[] = {
        {"page.HTM", "HTML"}, {"/site/x.php", "PHP"}, {"a.tar.gz", "Plain text"}, {"README", "Plain text"},
        {"/site/dir.d/Makefile", "Plain text"}, {"style.Css", "CSS"}, {"q.sql", "SQL"}, {"app.js", "JavaScript"},
        {"notes.txt", "Plain text"},
    };
    for (auto& c : cases)
        EXPECT_EQ(ChosenFor(list, c.file), c.profile) << c.file;
    // Shows that "Plain text" above came from the fallback name and not from an extension of that
    // profile.
    EXPECT_EQ(list.IndexOfFile("a.tar.gz"), -1);
    EXPECT_EQ(list.IndexOfFile("README"), -1);

    // The scan saved the index at once, every profile switched on.
    TFileProfileCollection index;
    index.LoadFromFile(conf.file("fileprofs.xml"));
    ASSERT_EQ(index.Count(), 6);
    for (int i = 0; i < index.Count(); ++i)
        EXPECT_TRUE(index.GetItem(i).Active);
}

TEST(FileProfiles, ShippedProfilesFitTheSchemesAndTheDefaults)
{
    TSyntaxCollection schemes;
    schemes.LoadFromFile(kLibSyntax + "syntax.xml");
    TFileProfileCollection list;
    list.LoadProfiles(kLibSyntax);
    ASSERT_EQ(list.Count(), 6);
    for (int i = 0; i < list.Count(); ++i) {
        const TFileProfile& p = list.GetItem(i).Profile();
        TSyntaxCollectionItem* scheme = schemes.FindByName(p.SyntaxProfile);
        // A pointer that is not null does not yet prove a match, so the name of the scheme found
        // is compared too.
        ASSERT_NE(scheme, nullptr);
        EXPECT_TRUE(SameTextAscii(scheme->Name, p.SyntaxProfile)) << p.Name << " names no scheme";
        EXPECT_FALSE(p.Extensions.empty());
        for (const std::string& ext : p.Extensions) {
            EXPECT_EQ(ext, LowerCaseAscii(ext));
            EXPECT_EQ(ext[0], '.');
        }
        EXPECT_NE(p.SaveMask.find('|'), std::string::npos);
        EXPECT_FALSE(list.GetItem(i).Damaged);
    }
    const TManualOptions defaults("/prog/");
    // IndexOfProfileName answers 0 for an unknown name, so only reading the name back proves that
    // the profile exists.
    for (const std::string& name : {defaults.DefaultProfile, defaults.UnknownProfile})
        EXPECT_EQ(list.GetItem(list.IndexOfProfileName(name)).Profile().Name, name);
}

TEST(FileProfiles, ShippedDataFilesAreInTheWrittenLayout)
{
    const std::string header = "<?xml version = \"1.0\"?>";
    for (const auto& file : std::filesystem::directory_iterator(kLibSyntax)) {
        if (file.path().extension() != ".xml")
            continue;
        const std::string name = file.path().filename().string();
        const std::string bytes = bmtest::ReadFileBytes(file.path().string());
        std::string written;
        // The two list files are known by name and anything else ending in .xml is read as a
        // profile, so a new kind of XML file in this folder needs its own branch here.
        if (name == "syntax.xml") {
            TSyntaxCollection list;
            list.LoadFromXML(bytes);
            written = list.AsXML();
        } else if (name == "themes.xml") {
            TSyntaxThemesCollection list;
            list.LoadFromXML(bytes);
            written = list.AsXML();
        } else {
            TFileProfile profile;
            profile.LoadFromXML(bytes);
            written = profile.AsXML();
        }
        // AsXML leaves out the XML declaration, so it is put in front before the bytes are
        // compared. A shipped file edited by hand into another layout fails here, even if it loads
        // with the same values.
        EXPECT_EQ(header + written, bytes) << name;
        // No value holds a control character.
        for (int c = 0; c < 32; ++c) {
            // The longest text, "&#x1F;", takes six characters and the terminator, so eight bytes
            // are enough.
            char ref[8];
            std::snprintf(ref, sizeof ref, "&#x%02X;", c);
            EXPECT_EQ(bytes.find(ref), std::string::npos) << name << " " << ref;
        }
    }
}

TEST(FileProfiles, LookupsAndBounds)
{
    TFileProfileCollection list;
    // An empty list is the one case here that gives null; once there are items, an index out of
    // range gives the first one.
    EXPECT_EQ(list.ProfileItem(0), nullptr);
    EXPECT_EQ(list.ProfileItem(-1), nullptr);
    // The answer is 0 even with no items, so it must go through ProfileItem, which checks the
    // bounds.
    EXPECT_EQ(list.IndexOfProfileName("HTML"), 0);

    list.Add().Profile().LoadFromXML(Profile("Zeta", ".x,.z"));
    // Shares ".x" with Zeta in another case, and ends in blank items that must not turn up among
    // the collected extensions.
    list.Add().Profile().LoadFromXML(Profile("alpha", ".X,.a, ,"));
    list.GetItem(0).Filename = "fp_zeta.xml";
    EXPECT_EQ(list.IndexOfFile("f.X"), 0);
    EXPECT_EQ(list.IndexOfProfileName("ALPHA"), 1);
    EXPECT_EQ(list.IndexOfProfileName("unknown"), 0);
    EXPECT_EQ(list.ProfileItem(7), &list.GetItem(0));
    EXPECT_EQ(list.ProfileItem(-1), &list.GetItem(0));
    EXPECT_EQ(list.ProfileItem(1), &list.GetItem(1));
    EXPECT_EQ(list.FindByFilename("fp_zeta.xml"), &list.GetItem(0));
    // File names are compared exactly, unlike profile names and extensions.
    EXPECT_EQ(list.FindByFilename("FP_ZETA.XML"), nullptr);

    // Kept sorted by name, the profile that sorts first wins a shared extension.
    list.SortByName();
    // Case is ignored in sorting: by byte value "Zeta" would come before "alpha".
    EXPECT_EQ(Names(list), (std::vector<std::string>{"alpha", "Zeta"}));
    // The index is 0 as before, but it now means alpha instead of Zeta.
    EXPECT_EQ(list.IndexOfFile("f.x"), 0);

    std::vector<std::string> extensions{".A"};
    list.CollectExtensions(extensions);
    // ".A" was there first, so alpha adds ".X" but not ".a"; Zeta's ".x" is then a duplicate and
    // only ".z" is added. The spelling met first is kept.
    EXPECT_EQ(extensions, (std::vector<std::string>{".A", ".X", ".z"}));
}

TEST(FileProfiles, IndexLoadsLastToFirstAndForgetsDeletedFiles)
{
    bmtest::TempDir conf, lib;
    const std::string folder = lib.path().string() + "/";
    bmtest::WriteFileBytes(lib.file("fp_a.xml"), Profile("A", ".a"));
    bmtest::WriteFileBytes(lib.file("fp_c.xml"), Profile("C", ".c"));
    bmtest::WriteFileBytes(lib.file("fp_new.xml"), Profile("New", ".n"));
    // C stands before A here, and the expected list has them the other way round. fp_new.xml is
    // left out on purpose, and fp_gone.xml has no file behind it.
    bmtest::WriteFileBytes(conf.file("fileprofs.xml"),
                           Index({{"fp_c.xml", true}, {"fp_gone.xml", true}, {"fp_a.xml", false}}));
    TFileProfileCollection list;
    list.LoadAtStartup(conf.file("fileprofs.xml"), folder);
    // A profile added since the index was written is not found without a scan.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "C"}));
    EXPECT_FALSE(list.GetItem(0).Active);
    EXPECT_TRUE(list.GetItem(1).Active);
    ASSERT_TRUE(list.SaveToFile(conf.file("fileprofs.xml")));
    EXPECT_EQ(bmtest::ReadFileBytes(conf.file("fileprofs.xml")).find("fp_gone.xml"), std::string::npos);

    // The scan keeps the entries it knows and adds the new file switched on.
    list.LoadProfiles(folder);
    list.SortByName();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "C", "New"}));
    // A was switched off in the index, and the scan must not switch it on again.
    EXPECT_FALSE(list.GetItem(0).Active);
    EXPECT_TRUE(list.GetItem(2).Active);
}

TEST(FileProfiles, OneDamagedProfileLeavesTheOthers)
{
    bmtest::TempDir conf, lib;
    const std::string folder = lib.path().string() + "/";
    bmtest::WriteFileBytes(lib.file("fp_a.xml"), Profile("A", ".a"));
    // The extra text follows a complete root element, so this profile loads in spite of its name.
    bmtest::WriteFileBytes(lib.file("fp_bad.xml"), Profile("Bad", ".b") + "<!-- x --><FileProfile>");
    // The scan must find this name in capitals too, while other.xml, which lacks the "fp_" start,
    // is passed over.
    bmtest::WriteFileBytes(lib.file("FP_C.XML"), Profile("C", ".c"));
    bmtest::WriteFileBytes(lib.file("fp_d.xml"), "<FileProfile><Name>D</Name><SourceMarkers><SourceMarker>"
                                                 "<TitleMatch>x</TitleMatch></SourceMarker></SourceMarkers></FileProfile>");
    bmtest::WriteFileBytes(lib.file("other.xml"), Profile("Other", ".o"));
    TFileProfileCollection list;
    // The message itself is examined, so the exception is caught here; FAIL keeps the test from
    // passing when nothing is thrown.
    try {
        list.LoadAtStartup(conf.file("fileprofs.xml"), folder);
        FAIL() << "damage not reported";
    } catch (const EXMLDataError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.find("fp_bad.xml"), std::string::npos) << text; // the root is found: no damage
        EXPECT_NE(text.find("fp_d.xml"), std::string::npos) << text;
        EXPECT_NE(text.find("Error with property - SourceMarkers"), std::string::npos) << text;
    }
    ASSERT_EQ(list.Count(), 4);
    // The damaged profile stays in the list with an empty name, although its file says D, and so
    // sorts first. That puts C at index 3.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"", "A", "Bad", "C"}));
    EXPECT_TRUE(list.GetItem(0).Damaged);
    EXPECT_EQ(list.GetItem(0).Filename, "fp_d.xml");
    EXPECT_EQ(list.IndexOfFile("x.c"), 3);
    // The index was saved all the same; it keeps naming the damaged file.
    TFileProfileCollection index;
    index.LoadFromFile(conf.file("fileprofs.xml"));
    EXPECT_EQ(index.Count(), 4);
}

TEST(FileProfiles, DamagedIndexStillGivesTheProfilesButIsKept)
{
    bmtest::TempDir conf, lib;
    const std::string folder = lib.path().string() + "/";
    bmtest::WriteFileBytes(lib.file("fp_a.xml"), Profile("A", ".a"));
    const std::string damaged = "<FileProfile-list><FileProfile><Active>True</Active>";
    bmtest::WriteFileBytes(conf.file("fileprofs.xml"), damaged);
    TFileProfileCollection list;
    EXPECT_THROW(list.LoadAtStartup(conf.file("fileprofs.xml"), folder), EXMLDataError);
    EXPECT_EQ(Names(list), std::vector<std::string>{"A"});
    EXPECT_TRUE(list.LoadFailed());
    // Saving is refused after a failed load, so the user's damaged file is not overwritten by a
    // list that may lack its settings.
    EXPECT_FALSE(list.SaveToFile(conf.file("fileprofs.xml")));
    EXPECT_EQ(bmtest::ReadFileBytes(conf.file("fileprofs.xml")), damaged);
}

// Once reported, a damaged index is kept aside and written anew from the profiles, where its folder may be
// written; a whole index is left alone.
TEST(FileProfiles, ADamagedIndexIsKeptAsideAndWrittenAnew)
{
    for (const bool writable : {false, true}) {
        SCOPED_TRACE(writable ? "writable folder" : "read-only folder");
        // The check is replaced for the whole program and refers to this iteration's variable, so
        // the old one must be put back before the iteration ends.
        const TDirectoryCheck old = SetDirectoryWritableCheck([&](const std::string&) { return writable; });
        bmtest::TempDir conf, lib;
        const std::string folder = lib.path().string() + "/";
        const std::string index = conf.file("fileprofs.xml");
        bmtest::WriteFileBytes(lib.file("fp_a.xml"), Profile("A", ".a"));
        const std::string damaged = "<FileProfile-list><FileProfile><Active>True</Active>";
        bmtest::WriteFileBytes(index, damaged);
        TFileProfileCollection list;
        EXPECT_THROW(list.LoadAtStartup(index, folder), EXMLDataError);
        // Returns whether the index was put aside; success also clears the failed state, which
        // allows saving again.
        EXPECT_EQ(list.KeepDamagedIndex(index), writable);
        EXPECT_EQ(list.LoadFailed(), !writable);
        if (!writable) {
            EXPECT_EQ(bmtest::ReadFileBytes(index), damaged);
            EXPECT_FALSE(std::filesystem::exists(index + ".damaged"));
        } else {
            EXPECT_EQ(bmtest::ReadFileBytes(index + ".damaged"), damaged);
            TFileProfileCollection next;
            EXPECT_NO_THROW(next.LoadAtStartup(index, folder)) << "the next start finds a whole index";
            EXPECT_EQ(Names(next), std::vector<std::string>{"A"});
            const std::string whole = bmtest::ReadFileBytes(index);
            // Nothing failed to load this time, so the call does nothing and the copy kept earlier
            // is not replaced.
            EXPECT_FALSE(next.KeepDamagedIndex(index));
            EXPECT_EQ(bmtest::ReadFileBytes(index), whole);
            EXPECT_EQ(bmtest::ReadFileBytes(index + ".damaged"), damaged);
        }
        SetDirectoryWritableCheck(old);
    }
}

TEST(XMLObject, SingleObjectRead)
{
    TFileProfile profile;
    // The XML below has no such element, which shows that loading leaves a property it does not
    // mention as it was.
    profile.SaveMask = "kept";
    profile.LoadFromXML("<?xml version = \"1.0\"?>"
                        "<FileProfile><extensions>.htm,.html</extensions>\r\n"
                        "<Name>HTML</Name>\r\n"
                        "<SourceMarkers><SourceMarker><Pattern>&#x3C;h1&#x3E;(.*)</Pattern>\r\n"
                        "<TitleMatch>1</TitleMatch>\r\n<TypeText>Heading</TypeText>\r\n</SourceMarker>\r\n"
                        "</SourceMarkers>\r\n"
                        "<TagCompletion>True</TagCompletion>\r\n"
                        "</FileProfile>");
    // The element is written "extensions" in small letters, so element names match without regard
    // to case.
    EXPECT_EQ(profile.Extensions, (std::vector<std::string>{".htm", ".html"}));
    EXPECT_EQ(profile.Name, "HTML");
    EXPECT_EQ(profile.SaveMask, "kept");
    EXPECT_TRUE(profile.TagCompletion);
    EXPECT_FALSE(profile.TagInspector);
    ASSERT_EQ(profile.SourceMarkers.Count(), 1);
    // The character references &#x3C; and &#x3E; arrive decoded as angle brackets.
    EXPECT_EQ(profile.SourceMarkers.GetItem(0).Pattern, "<h1>(.*)");
    EXPECT_EQ(profile.SourceMarkers.GetItem(0).TitleMatch, 1);
    EXPECT_EQ(profile.SourceMarkers.GetItem(0).TypeText, "Heading");

    // A damaged object changes nothing; a missing file neither.
    EXPECT_THROW(profile.LoadFromXML("<FileProfile><Name>Other</Name><SourceMarkers><SourceMarker><TitleMatch>one"
                                     "</TitleMatch></SourceMarker></SourceMarkers></FileProfile>"),
                 EXMLDataError);
    // The new name stands before the bad number "one" in the XML, yet it does not show: a load
    // takes effect as a whole or not at all.
    EXPECT_EQ(profile.Name, "HTML");
    profile.LoadFromFile("/nonexistent/fp_x.xml");
    EXPECT_EQ(profile.Name, "HTML");
}
