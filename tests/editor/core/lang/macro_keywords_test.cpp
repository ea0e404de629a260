/*
 * Checks the macro lists behind templates and auto-replacement: how activation text becomes key
 * codes, how entries are kept, and how lists go to and from streams and template files. The codes
 * parsed from the activation text decide which key presses IsActivationKey accepts. Adding an
 * entry normalises its name and text, and finding and saving then work on that form. A load that
 * fails is expected to leave the list as it was.
 */
#include "editor/core/base/fast_memory_stream.h"
#include "editor/core/base/quillopane_errors.h"
#include "editor/core/lang/macro_keywords.h"
#include "tests/editor/core/lang/langset_support.h"
#include <gtest/gtest.h>

namespace {

// Codes holds virtual keys in order of first appearance; 0x100 added to one means Shift, so "("
// gives 0x100 | '9'.
struct ActivationCase {
    const char* Text;
    std::vector<int32_t> Codes;
};

TEST(ActivationKeys, ParsesCharactersEscapesAndNames)
{
    // A repeated key is listed once: \n and \R both give Return, so four escapes make three codes.
    // A closed but unknown name gives 0 rather than an error.
    const ActivationCase cases[] = {
        {";,:.=()[]\\{Return}\\{Tab}\\{Space}",
         {VK_OEM_1, VK_OEM_COMMA, 0x100 | VK_OEM_1, VK_OEM_PERIOD, VK_OEM_PLUS, 0x100 | '9', 0x100 | '0', VK_OEM_4,
          VK_OEM_6, VK_RETURN, VK_TAB, VK_SPACE}},
        {"a\\{bogus}", {'A', 0}},
        {"\\n\\R\\s\\t", {VK_RETURN, VK_SPACE, VK_TAB}},
        {"\\:A", {VK_OEM_1, 0x100 | 'A'}}, // an escaped character drops its shift state
        {"\\{Page-Up}\\{f5}", {VK_PRIOR, VK_F1 + 4}},
        {"aa", {'A'}},
    };
    for (const ActivationCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseActivationKeys(c.Text), c.Codes);
    }
    TAutoReplace ar;
    try {
        // The key name is never closed, which is an error, unlike the unknown name above. The
        // default keys must survive it.
        ar.SetActivationKeys("x\\{return");
        FAIL() << "no error";
    } catch (const EQuillopane& e) {
        EXPECT_STREQ(e.what(), "Bad key specifier");
    }
    EXPECT_EQ(ar.ActivationKeys(), TAutoReplace::kDefaultActivationKeys);
}

TEST(ActivationKeys, MatchKeyAndShift)
{
    TAutoReplace ar;
    EXPECT_TRUE(ar.IsActivationKey(VK_SPACE, 0));
    EXPECT_TRUE(ar.IsActivationKey(VK_OEM_1, ssShift));  // ":" is Shift with the ";" key
    EXPECT_TRUE(ar.IsActivationKey(VK_OEM_1, 0));
    EXPECT_FALSE(ar.IsActivationKey(VK_OEM_PERIOD, ssShift));
    EXPECT_FALSE(ar.IsActivationKey(VK_SPACE, ssCtrl));
    EXPECT_FALSE(ar.IsActivationKey('A', 0));
    ar.HotKeyEnabled = false;
    EXPECT_FALSE(ar.IsActivationKey(VK_SPACE, 0));
}

TEST(MacroList, AddReplaceDeleteAndFind)
{
    TCodeTemplates t;
    t.AddTemplate("While", "loop", "while () {\r\n}");
    t.AddTemplate("for", "", "for");
    // Names are compared without case, so this replaces the first entry and leaves two. Entries
    // are held in lower case and sorted, which puts "for" ahead of "while".
    t.AddTemplate("WHILE", "again", "do");
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t.Entry(0).Name, "for");
    EXPECT_EQ(t.Entry(1).Name, "while");
    EXPECT_EQ(t.Entry(1).Description, "again");
    std::string text;
    EXPECT_TRUE(t.FindTemplate("While", text));
    EXPECT_EQ(text, "do");
    // LF and CR LF both become CR, and the control character becomes a dot. The literal is split
    // since "d" would otherwise belong to the hex escape.
    t.AddTemplate("x", "", "a\nb\r\nc\x01" "d");
    EXPECT_TRUE(t.FindTemplate("x", text));
    EXPECT_EQ(text, "a\rb\rc.d"); // store form
    t.DeleteTemplate("WHILE");
    EXPECT_FALSE(t.FindTemplate("while", text));
    EXPECT_EQ(t.Find("elihw", 0), nullptr);
    // Lookup keys are the names reversed, so that a name can be matched backwards from the caret.
    EXPECT_NE(t.Find("rof", 0), nullptr);
}

TEST(MacroStream, TemplatesAndAutoReplaceRoundTrip)
{
    TCodeTemplates t;
    t.AddTemplate("for", "loop", "for (|)");
    t.AddTemplate("b", "", "");
    t.HotKey = scCtrl | scShift | 'T';
    t.HotKeyEnabled = false;
    const std::string bytes = langset::StreamBytes(t);
    // Sorting puts "b" first: a length byte, the letter, an empty description and a four-byte text
    // length of 0 make 7 bytes. "for" takes 4 + 5 + 4 + 7 = 20.
    const std::string expected = std::string("\x02\0\0\0", 4) + std::string("\x01" "b" "\0" "\0\0\0\0", 7) +
                                 std::string("\x03" "for" "\x04" "loop" "\x07\0\0\0" "for (|)", 20) +
                                 std::string("\x0C\0\0\0" "Shift+Ctrl+T", 16) + std::string("\0\0\0\0", 4);
    EXPECT_EQ(bytes, expected);
    TCodeTemplates loaded;
    TMemoryStream ms(bytes);
    loaded.LoadFromStream(ms);
    EXPECT_EQ(langset::StreamBytes(loaded), bytes);
    EXPECT_FALSE(loaded.HotKeyEnabled);

    TAutoReplace ar;
    ar.AddReplacement("teh", "the");
    ar.SetActivationKeys(" \\{Return}");
    auto clone = ar.Clone();
    auto& c = static_cast<TAutoReplace&>(*clone);
    EXPECT_EQ(c.ActivationKeys(), " \\{Return}");
    EXPECT_EQ(c.ActivationCodes(), (std::vector<int32_t>{VK_SPACE, VK_RETURN}));
    EXPECT_EQ(langset::StreamBytes(c), langset::StreamBytes(ar));

    // A bad activation text or a cut stream leaves the list as it was.
    std::string bad = langset::StreamBytes(ar);
    // Turns the end of the activation text from "n}" into an opened key name. Its length stays
    // right, so the fault lies in the text and not in the stream layout.
    bad.back() = '{';
    bad[bad.size() - 2] = '\\';
    TAutoReplace target;
    target.AddReplacement("keep", "k");
    const std::string before = langset::StreamBytes(target);
    TMemoryStream badStream(bad);
    EXPECT_THROW(target.LoadFromStream(badStream), EQuillopane);
    const std::string arBytes = langset::StreamBytes(ar);
    for (size_t cut = 0; cut < arBytes.size(); ++cut) {
        TMemoryStream in(arBytes.substr(0, cut));
        EXPECT_THROW(target.LoadFromStream(in), EQuillopane);
    }
    EXPECT_EQ(langset::StreamBytes(target), before);
}

TEST(MacroStream, LongDescriptionsAreCutToKeepTheStreamInStep)
{
    TCodeTemplates t;
    // The description has a one-byte length, so 300 characters are cut to 255. If that length and
    // the bytes written disagreed, the text after them would be read wrongly.
    t.AddTemplate("n", std::string(300, 'd'), "text");
    TCodeTemplates loaded;
    TMemoryStream ms(langset::StreamBytes(t));
    loaded.LoadFromStream(ms);
    EXPECT_EQ(loaded.Entry(0).Description, std::string(255, 'd'));
    EXPECT_EQ(loaded.Entry(0).Text, "text");
}

TEST(MacroStream, ALongActivationTextIsCutBeforeAnOpenKeyName)
{
    TAutoReplace ar;
    // The text has 250 + 9 = 259 characters. A plain cut at 255 would end in "\{Ret", which does
    // not parse, so the cut falls back to 250.
    const std::string text = std::string(250, ';') + "\\{Return}";
    ar.SetActivationKeys(text);
    TAutoReplace loaded;
    TMemoryStream ms(langset::StreamBytes(ar));
    loaded.LoadFromStream(ms);
    EXPECT_EQ(loaded.ActivationKeys(), std::string(250, ';'));
}

TEST(MacroStream, AssignFromAnotherClass)
{
    TCodeTemplates t;
    TAutoReplace ar;
    try {
        t.Assign(ar);
        FAIL() << "no error";
    } catch (const EQuillopane& e) {
        EXPECT_STREQ(e.what(), "Cannot assign TAutoReplace to TCodeTemplates");
    }
}

TEST(TemplateFile, ReadsTheFileForm)
{
    TCodeTemplates t;
    t.LoadFromFile(std::string(BM_TEST_DATA) + "/two_templates.dci");
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t.Entry(0).Name, "for");
    EXPECT_EQ(t.Entry(0).Description, "for loop");
    EXPECT_EQ(t.Entry(0).Text, "for (|) {\r}");
    EXPECT_EQ(t.Entry(1).Name, "if");
    EXPECT_EQ(t.Entry(1).Text, "if (|)");

    bmtest::TempDir dir;
    t.SaveToFile(dir.file("out.dci"));
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("out.dci")),
              bmtest::ReadFileBytes(std::string(BM_TEST_DATA) + "/two_templates.dci"));
}

TEST(TemplateFile, BracketLinesAndTrailingLineEndsSurvive)
{
    TCodeTemplates t;
    // Lines starting with "[" are written with "[]" in front, which keeps them apart from headers;
    // "[]odd" becomes "[][]odd". A non-empty text gets one more line end, which loading removes,
    // so its own trailing one survives.
    t.AddTemplate("ini", "section", "[section]\rkey=1\r[]odd\r");
    t.AddTemplate("z", "", "");
    bmtest::TempDir dir;
    const std::string path = dir.file("t.dci");
    t.SaveToFile(path);
    EXPECT_EQ(bmtest::ReadFileBytes(path),
              "[ini | section]\r\n[][section]\r\nkey=1\r\n[][]odd\r\n\r\n[z | ]\r\n");
    TCodeTemplates loaded;
    // Loading replaces the list, so this entry must be gone afterwards.
    loaded.AddTemplate("gone", "", "x");
    loaded.LoadFromFile(path);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Entry(0).Text, "[section]\rkey=1\r[]odd\r");
    EXPECT_EQ(loaded.Entry(1).Name, "z");
    EXPECT_EQ(loaded.Entry(1).Text, "");
}

TEST(TemplateFile, MissingFileKeepsTheList)
{
    TCodeTemplates t;
    t.AddTemplate("keep", "", "k");
    bmtest::TempDir dir;
    const std::string path = dir.file("none.dci");
    try {
        t.LoadFromFile(path);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path + "\" for reading");
    }
    EXPECT_EQ(t.Count(), 1);
}

TEST(FastMemoryStream, ReadsUpToTheNulAndRefusesWrites)
{
    // The array holds 8 bytes, but the stream takes its size from the first NUL, giving 3.
    const char buffer[] = "abc\0def";
    TFastMemoryStream s(buffer);
    EXPECT_EQ(s.GetSize(), 3);
    char out[8] = {};
    EXPECT_EQ(s.Read(out, 8), 3);
    EXPECT_STREQ(out, "abc");
    try {
        s.Write("x", 1);
        FAIL() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "Cannot write to a read-only stream");
    }
}

} // namespace
