/*
 * Checks phrase translation against small language files written to a temporary folder. A lookup
 * matches the English phrase to a key under [PhraseTranslator] and returns the phrase itself when
 * nothing matches; form values pass a filter first, and formats are filled with their arguments
 * afterwards. TranslatePhrase and LanguageID leave the dictionary open, while Translate and
 * TranslateFmt close it, so a new Dictionary path counts only after a close. Misses are observed
 * through the log file.
 */
#include "settings/phrase_lookup.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <functional>

namespace {

// The entries feed the tests below: padded blanks for trimming, a lower-case key, numbered
// arguments (%1:d before %0:d) for a changed word order, a %s where the English has %d, and a key
// with no text.
const char* kGerman =
    "[General]\r\n"
    "LanguageName=Deutsch\r\n"
    "LanguageID=DE\r\n"
    "[PhraseTranslator]\r\n"
    "Name=Bezeichnung\r\n"
    "  Save File  =  Datei speichern  \r\n"
    "ok=In Ordnung\r\n"
    "File \"%s\" not Found!=Datei \"%s\" nicht gefunden!\r\n"
    "%d of %d=%1:d von %0:d\r\n"
    "Line %d=Zeile %s\r\n"
    "Empty=\r\n";

struct LookupFixture : ::testing::Test {
    bmtest::TempDir dir;
    TPhraseLookup phrases;
    LookupFixture()
    {
        bmtest::WriteFileBytes(dir.file("german.lng"), kGerman);
        phrases.Dictionary = dir.file("german.lng");
        phrases.LogFile = dir.file("lnglog.txt");
        // A fixed time makes the stamp of each entry known, so whole log lines can be compared.
        phrases.Clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
        UseMainWindowIgnoreLists(phrases);
    }
    std::string LogText() const
    {
        return std::filesystem::exists(dir.file("lnglog.txt")) ? bmtest::ReadFileBytes(dir.file("lnglog.txt")) : "";
    }
};

} // namespace

TEST_F(LookupFixture, LooksPhrasesUpByTheKeyRulesOfTheFile)
{
    const struct {
        const char* phrase;
        const char* result;
    } cases[] = {
        {"Name", "Bezeichnung"},
        {"NAME", "Bezeichnung"},                 // keys compare without regard to case
        {"Save File", "Datei speichern"},        // keys and values are trimmed
        {"  Save File ", "Datei speichern"},
        {"Empty", ""},                           // a key with no text translates to nothing
        {"Unknown", "Unknown"},
        {"a=b", "a=b"},                          // texts that cannot be keys stay English
        {"[General]", "[General]"},
        {";comment", ";comment"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(phrases.Translate(c.phrase), c.result) << c.phrase;
}

TEST_F(LookupFixture, TheDictionaryStaysOpenUntilTranslateClosesIt)
{
    bmtest::WriteFileBytes(dir.file("other.lng"), "[PhraseTranslator]\r\nName=Nom\r\n");
    EXPECT_EQ(phrases.TranslatePhrase("Name", ""), "Bezeichnung");
    EXPECT_TRUE(phrases.DictionaryOpen());
    phrases.Dictionary = dir.file("other.lng");
    // The new path is already set, but the open file still answers: Dictionary counts when a file
    // is opened, not at each lookup.
    EXPECT_EQ(phrases.TranslatePhrase("Name", ""), "Bezeichnung");
    EXPECT_EQ(phrases.Translate("Name"), "Bezeichnung"); // looked up in the open one, then closed
    EXPECT_FALSE(phrases.DictionaryOpen());
    EXPECT_EQ(phrases.Translate("Name"), "Nom");
}

// The parsed file is kept between lookups; whatever way the file changes, the next open sees the change.
TEST_F(LookupFixture, AChangedDictionaryTakesEffectAtTheNextOpen)
{
    const std::string path = dir.file("german.lng");
    // Moves the write time back 400 days, so a rewritten file does not look freshly written.
    const auto oldTimes = [&] {
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(24 * 400));
    };
    const struct {
        const char* name;
        std::function<void(const std::string& text)> change;
    } cases[] = {
        {"same size", [&](const std::string& text) { bmtest::WriteFileBytes(path, text); }},
        {"same size, old times",
         [&](const std::string& text) {
             bmtest::WriteFileBytes(path, text);
             oldTimes();
         }},
        {"replaced by another file",
         [&](const std::string& text) {
             bmtest::WriteFileBytes(dir.file("new.lng"), text);
             std::filesystem::rename(dir.file("new.lng"), path);
         }},
    };
    oldTimes();
    // A second lookup on the same path must see each change too, even though the first one has
    // just read the new file.
    TPhraseLookup other;
    other.Dictionary = path;
    int round = 0;
    for (const auto& c : cases) {
        // Nam0, Nam1 and Nam2 are equally long, so the file keeps its size from one round to the
        // next and its size cannot reveal the change.
        const std::string name = "Nam" + std::to_string(round % 10);
        c.change("[PhraseTranslator]\r\nName=" + name + "\r\n");
        EXPECT_EQ(phrases.Translate("Name"), name) << c.name;
        EXPECT_EQ(other.Translate("Name"), name) << c.name;
        ++round;
    }
    bmtest::WriteFileBytes(path, "[PhraseTranslator]\r\nName=A longer text\r\n");
    EXPECT_EQ(phrases.Translate("Name"), "A longer text");
    // With the file gone, the texts parsed earlier must not answer; the phrase comes back in
    // English.
    std::filesystem::remove(path);
    EXPECT_EQ(phrases.Translate("Name"), "Name");
}

TEST_F(LookupFixture, LanguageIdIsLowerCaseAndEnglishWithoutOne)
{
    phrases.LogMode = true;
    EXPECT_EQ(phrases.LanguageID(), "de");
    phrases.CloseDictionary();
    bmtest::WriteFileBytes(dir.file("bare.lng"), "[General]\r\nLanguageName=Bare\r\n");
    phrases.Dictionary = dir.file("bare.lng");
    EXPECT_EQ(phrases.LanguageID(), "en");
    phrases.CloseDictionary();
    phrases.Dictionary = dir.file("missing.lng");
    EXPECT_EQ(phrases.LanguageID(), "en");
    // Two entries for three calls: the first found its ID and logged nothing, the second opened a
    // file without one, the third had no file to open.
    EXPECT_EQ(LogText(), "[2024-03-05 14:07:09] \"Keine LanguageID\" \"\"\r\n"
                         "[2024-03-05 14:07:09] \"IniFile " + dir.file("missing.lng") + " not initialisized\" \"\"\r\n");
}

TEST_F(LookupFixture, LogsEachTextItCannotTranslateWithItsContext)
{
    phrases.LogMode = true;
    EXPECT_EQ(phrases.TranslatePhrase("Missing", "Form1.Caption"), "Missing");
    EXPECT_EQ(phrases.TranslatePhrase("Name", "Form1.Caption"), "Bezeichnung");
    phrases.LogMode = false;
    phrases.TranslatePhrase("Quiet", "x");
    EXPECT_EQ(LogText(), "[2024-03-05 14:07:09] \"Not Found: Missing\" \"Form1.Caption\"\r\n");

    // A log that cannot be written is ignored.
    phrases.LogMode = true;
    phrases.LogFile = dir.file("no/such/folder/lnglog.txt");
    EXPECT_EQ(phrases.Translate("Missing"), "Missing");
}

TEST_F(LookupFixture, FormValuesPassTheFiltersBeforeTheyAreLookedUp)
{
    phrases.LogMode = true;
    const struct {
        const char* value;
        const char* result;
        bool logged; // looked up and not found
    } cases[] = {
        {"Name:", "Bezeichnung", false}, // the colon goes, the rest is looked up
        {"Nothing :", "Nothing", true},  // and stays without the colon when not found
        {":", ":", false},
        {"   ", "   ", false},
        {"C:\\temp", "C:\\temp", false}, // a path
        {" D:\\x", " D:\\x", false},
        {"12.5 %", "12.5 %", false},     // no letter
        {"R", "R", false},               // an ignored value
        {"r", "r", false},
        {"ok", "In Ordnung", false},
        {"Other", "Other", true},
    };
    for (const auto& c : cases) {
        // A filtered value and a found one both leave the log alone, so comparing it before and
        // after picks out the values that were looked up in vain.
        const std::string before = LogText();
        EXPECT_EQ(phrases.TranslateValue(c.value, "ctx"), c.result) << c.value;
        EXPECT_EQ(LogText() != before, c.logged) << c.value;
    }

    // Without the options every value is looked up as it stands.
    phrases.Options = Opt(toIgnoreValues);
    EXPECT_EQ(phrases.TranslateValue("Name:", ""), "Name:");
    EXPECT_EQ(phrases.TranslateValue("R", ""), "R");
    // ValuePhrase gives the text to look up, or nullopt for none. A number now gets through, while
    // blanks are still held back.
    EXPECT_EQ(phrases.ValuePhrase("12.5 %"), "12.5 %");
    EXPECT_EQ(phrases.ValuePhrase("  "), std::nullopt);
}

TEST_F(LookupFixture, FormatsAreTranslatedThenFilledOnlyWhenTheTranslationFits)
{
    phrases.LogMode = true;
    EXPECT_EQ(phrases.TranslateFmt("File \"%s\" not Found!", {"a.txt"}), "Datei \"a.txt\" nicht gefunden!");
    // The translation is "%1:d von %0:d": argument 1 is 5 and argument 0 is 1, so the numbers
    // change places.
    EXPECT_EQ(phrases.TranslateFmt("%d of %d", {1, 5}), "5 von 1");
    EXPECT_EQ(phrases.TranslateFmt("Untranslated %s", {"x"}), "Untranslated x");
    // "Zeile %s" asks for a text where the program passes a number: the English format is used.
    EXPECT_EQ(phrases.TranslateFmt("Line %d", {7}), "Line 7");
    // The entry names the rejected translation first and the English format as its context. A part
    // is searched for because the untranslated format above has logged a miss of its own.
    EXPECT_NE(LogText().find("\"Format Mismatch: Zeile %s\" \"Line %d\""), std::string::npos) << LogText();
    EXPECT_FALSE(phrases.DictionaryOpen());
}

TEST(PhraseLookup, WithoutADictionaryEveryTextStaysEnglish)
{
    bmtest::TempDir dir;
    TPhraseLookup phrases;
    phrases.Dictionary = dir.file("absent.lng");
    phrases.LogFile = dir.file("lnglog.txt");
    phrases.LogMode = true;
    EXPECT_EQ(phrases.Translate("Save"), "Save");
    EXPECT_EQ(phrases.TranslateFmt("%s!", {"x"}), "x!");
    const std::string line = "\"IniFile " + dir.file("absent.lng") + " not initialisized\" \"\"\r\n";
    const std::string log = bmtest::ReadFileBytes(dir.file("lnglog.txt"));
    // No fixed clock is set here, so sizes are compared: two brackets, 19 characters of time and a
    // blank make 22. Two calls give two entries, with no further line for the phrase itself.
    EXPECT_EQ(log.size(), 2 * (22 + line.size())) << log;

    EXPECT_EQ(Translator().Translate("Save"), "Save");
    // The former pointer comes back and must be restored before phrases goes out of scope, or the
    // global would point to a dead object.
    TPhraseLookup* previous = SetTranslator(&phrases);
    EXPECT_EQ(&Translator(), &phrases);
    SetTranslator(previous);
}
