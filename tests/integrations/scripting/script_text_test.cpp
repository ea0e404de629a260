/*
 * Checks the conversion between raw script bytes and UTF-16 text, the trimming of PHP tags, the
 * name lookup of the command tables and the list of script engines. The conversion tests belong
 * together: bytes must survive the way to text and back, and the counts taken from the bytes must
 * agree with the length of that text. The tests share no state and can run in any order.
 */
#include "integrations/scripting/script_commands.h"
#include "integrations/scripting/script_engine.h"
#include "integrations/scripting/script_text.h"
#include <gtest/gtest.h>

namespace scripttext {

struct TLosslessCase {
    std::string Bytes;
    std::u16string Units;
};

TEST(ScriptText, BytesCrossLosslessly)
{
    // A byte that is not part of valid UTF-8 becomes the lone surrogate 0xDC00 + byte, so E9 gives
    // U+DCE9 and can be turned back into the same byte.
    const TLosslessCase cases[] = {
        {"plain", u"plain"},
        {"gr\xC3\xBC\xC3\x9F", u"gr\u00FC\u00DF"},                   // valid UTF-8 decodes
        {"caf\xE9", u"caf\xDCE9"},                                      // a Windows-1252 byte is escaped
        {"\xF0\x9F\x98\x80", u"\U0001F600"},                           // two units
        {"\xC3", u"\xDCC3"},                                            // cut sequence
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},                       // an encoded surrogate is no character
        {"\xC0\xAF", u"\xDCC0\xDCAF"},                                  // overlong
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const TLosslessCase& c : cases) {
        const QString text = ScriptTextFromBytes(c.Bytes);
        EXPECT_EQ(text.toStdU16String(), c.Units) << c.Bytes;
        EXPECT_EQ(ScriptTextToBytes(text), c.Bytes);
        EXPECT_EQ(ScriptUnits(c.Bytes), int64_t(c.Units.size())) << c.Bytes;
    }
    // Text no byte string gives: a lone surrogate outside the byte range.
    EXPECT_EQ(ScriptTextToBytes(QString(QChar(char16_t(0xD800)))), "\xEF\xBF\xBD");
}

TEST(ScriptText, UnitsMapBackToBytes)
{
    // The character ends lie at bytes 1, 3, 7, 8 and 9. Three units stop between the halves of the
    // surrogate pair and are rounded up to byte 7, the same as four; a count past the end, such as
    // 99, gives the full length 9.
    const std::string text = "a\xC3\xBC\xF0\x9F\x98\x80\xE9z"; // a ü 😀 (2 units) é-byte z
    const struct {
        int64_t Units;
        size_t Bytes;
    } cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 7}, {4, 7}, {5, 8}, {6, 9}, {99, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(ScriptBytesForUnits(text, c.Units), c.Bytes) << c.Units;
    // Long ASCII runs take the fast path and still end exactly.
    const std::string ascii(1000, 'x');
    // The stray byte counts as one unit, so 1001 units are 1001 bytes. In the next check the
    // two-byte character is also one unit: 2002 bytes give 2001 units.
    EXPECT_EQ(ScriptBytesForUnits(ascii + "\xE9" + ascii, 1001), 1001u);
    EXPECT_EQ(ScriptUnits(ascii + "\xC3\xBC" + ascii), 2001);
}

TEST(ScriptText, ActivePHPScriptLosesItsTags)
{
    // White space outside the tags goes, white space inside them stays. Text without an opening
    // tag comes back unchanged.
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"<?php echo 1; ?>", " echo 1; "},
        {"  \n<? x ?>\n", " x "},
        {"<?php?>", "?>"}, // only two characters left: the end stays
        {"<?phpx?>", "x"},
        {"echo 2;", "echo 2;"},
        {"<?", ""},
        {"?>", "?>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimActivePHPScript(c.In), c.Out) << c.In;
}

TEST(ScriptText, NamesAreFoundInAnyCaseAndOnlyOneAtATime)
{
    // The same vector serves every lookup, so the checks also show that a call replaces the ids of
    // the one before.
    std::vector<int32_t> ids;
    for (const char* name : {"exename", "EXENAME", "ExeName"}) {
        EXPECT_EQ(ApplicationCommands().GetIDsOfNames({name}, ids), TScriptLookup::Found);
        EXPECT_EQ(ids, std::vector<int32_t>{1});
    }
    EXPECT_EQ(ApplicationCommands().GetIDsOfNames({"WindowState"}, ids), TScriptLookup::Found);
    EXPECT_EQ(ids[0], 105);
    EXPECT_EQ(DocumentCommands().GetIDsOfNames({"IsImage"}, ids), TScriptLookup::Found);
    EXPECT_EQ(ids[0], 23);
    EXPECT_EQ(SearchCommands().GetIDsOfNames({"OptUngreey"}, ids), TScriptLookup::Found);
    EXPECT_EQ(ids[0], 5);
    EXPECT_EQ(ApplicationCommands().GetIDsOfNames({"gotoline"}, ids), TScriptLookup::UnknownName);
    EXPECT_EQ(ids, std::vector<int32_t>{-1});
    // Both names exist or not, the result is the same: a request for two names fails as a whole,
    // and even the known first one gets -1.
    EXPECT_EQ(ApplicationCommands().GetIDsOfNames({"exename", "files"}, ids), TScriptLookup::UnknownName);
    EXPECT_EQ(ids, (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(ApplicationCommands().GetIDsOfNames({}, ids), TScriptLookup::InvalidArg);
}

TEST(ScriptText, OnlyJScriptIsInstalled)
{
    // The vectors are compared in order, so the sequence of the engines is checked along with the
    // flags.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"ActivePerl", false}, {"ActivePHP", false}, {"ActivePython", false}, {"ActiveRuby", false},
        {"ActiveTcl", false},  {"JScript", true},    {"VBScript", false}};
    EXPECT_EQ(ScriptEngines(), expected);
    EXPECT_TRUE(ScriptEngineInstalled("jscript"));
    EXPECT_FALSE(ScriptEngineInstalled("Lua"));
}

} // namespace scripttext
