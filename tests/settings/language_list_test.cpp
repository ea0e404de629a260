/*
 * Checks how the .lng files of a folder become a list of languages: entries of the form "file=Name
 * (id)", their order, and the one preselected for a Windows language identifier. The tests first
 * write small language files to a temporary folder, then call ReadLanguageList with the folder and
 * an identifier and take entries apart with EntryFileName and EntryDisplayText. The last test
 * covers how a locale is turned into such an identifier.
 */
#include "settings/language_list.h"
#include "test_support.h"
#include <gtest/gtest.h>

namespace {

// The number is passed as text and written unchanged, because its spelling matters to the match.
void WriteLanguage(const bmtest::TempDir& dir, const std::string& file, const std::string& name,
                   const std::string& id, const std::string& idNum)
{
    bmtest::WriteFileBytes(dir.file(file), "[General]\r\nLanguageName=" + name + "\r\nVersion=1\r\nLanguageID=" + id +
                                               "\r\nLanguageIdNum=" + idNum + "\r\n");
}

} // namespace

TEST(LanguageList, NoFolderOrNoFilesGivesAnEmptyListAndEnglish)
{
    bmtest::TempDir dir;
    for (const std::string& folder : {dir.file("missing"), dir.path().string()}) {
        const TLanguageList list = ReadLanguageList(folder, 0x0407);
        EXPECT_TRUE(list.Entries.empty());
        EXPECT_EQ(list.Preselected, "english.lng");
        // Selected is an index into Entries, so -1 means none. Preselected still names a file,
        // which need not exist; test the index before using it.
        EXPECT_EQ(list.Selected, -1);
    }
}

TEST(LanguageList, NameOrderWithTheLaterOfEqualNamesFirst)
{
    bmtest::TempDir dir;
    WriteLanguage(dir, "a.lng", "Deutsch", "de", "1031");
    WriteLanguage(dir, "b.lng", "Deutsch", "DE", "0x0407");
    WriteLanguage(dir, "c.lng", "English", "en", "1033");
    WriteLanguage(dir, "d.lng", "Zulu", "zu", "0X0407");
    WriteLanguage(dir, "e.lng", "Alemannisch", "gsw", "0x407");
    WriteLanguage(dir, "f.LNG", "", "xx", "");
    // Left out because of its extension, while "f.LNG" counts although its extension is in
    // capitals. That file has no language name and is listed under its file name.
    bmtest::WriteFileBytes(dir.file("notes.txt"), "[General]\r\nLanguageName=Notes\r\n");

    const TLanguageList list = ReadLanguageList(dir.path().string(), 0x0407);
    EXPECT_EQ(list.Entries, (std::vector<std::string>{"e.lng=Alemannisch (gsw)", "b.lng=Deutsch (DE)",
                                                      "a.lng=Deutsch (de)", "c.lng=English (en)", "d.lng=Zulu (zu)",
                                                      "f.LNG=f.LNG (xx)"}));
    // 1031 and 0x0407 both match; the later file wins. "0X0407" and "0x407" are other texts.
    EXPECT_EQ(list.Preselected, "b.lng");
    EXPECT_EQ(list.Selected, 1);
    EXPECT_EQ(EntryFileName(list.Entries[1]), "b.lng");
    EXPECT_EQ(EntryDisplayText(list.Entries[1]), "Deutsch (DE)");

    // No file for British English: the default stays, and is selected once a file of that name (in any case)
    // exists.
    const TLanguageList british = ReadLanguageList(dir.path().string(), 0x0809);
    EXPECT_EQ(british.Preselected, "english.lng");
    EXPECT_EQ(british.Selected, -1);
    WriteLanguage(dir, "ENGLISH.lng", "English", "en", "1033");
    const TLanguageList withFile = ReadLanguageList(dir.path().string(), 0x0809);
    EXPECT_EQ(withFile.Preselected, "english.lng");
    // Preselected keeps its own spelling, so where file names are case-sensitive the name to open
    // has to come from the selected entry.
    EXPECT_EQ(EntryFileName(withFile.Entries.at(size_t(withFile.Selected))), "ENGLISH.lng");
}

TEST(LanguageList, LocalesGiveWindowsLanguageIdentifiers)
{
    // The country counts as well as the language: de_DE, de_AT and de_CH give three identifiers.
    // "C" and sw_KE fall back to 0x0409, the one for en_US.
    const struct {
        const char* locale;
        uint16_t id;
    } cases[] = {
        {"de_DE", 0x0407}, {"de_AT", 0x0c07}, {"de_CH", 0x0807}, {"en_US", 0x0409}, {"en_GB", 0x0809},
        {"fr_FR", 0x040c}, {"es_ES", 0x0c0a}, {"pl_PL", 0x0415}, {"fi_FI", 0x040b}, {"C", 0x0409},
        {"sw_KE", 0x0409},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageIdOfLocale(QLocale(c.locale)), c.id) << c.locale;
}
