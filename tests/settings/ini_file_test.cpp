/*
 * Fixes the behaviour of TIniFile, which holds an ini text in memory: SetText or a path given to
 * the constructor fills it, the read and write methods work on that text, and UpdateFile puts it
 * on disk. Tests on the format need no file and go through SetText and Text; tests on files use a
 * temporary directory and look at bytes, mode bits and inode. Lines may come in with different
 * endings but are written with CR LF. UpdateFile throws EFCreateError where it cannot or must not
 * replace the file.
 */
#include "settings/ini_file.h"
#include "platform/exceptions.h"
#include "test_support.h"
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
TIniFile FromText(std::string_view text)
{
    TIniFile ini;
    ini.SetText(text);
    return ini;
}
} // namespace

TEST(IniFile, ReadingRules)
{
    const std::string longValue(3000, 'v');
    // Lines end in CR LF, in a lone LF and in a lone CR, and K and L are found only if each of
    // these ends a line. The repeated key and the repeated section are there to show that the
    // first one counts.
    const TIniFile ini = FromText("; a comment\r\n"
                                  "[Editor]\r\n"
                                  "FontName =  Courier New  \r\n"
                                  "Quoted=\"  in quotes  \"\r\n"
                                  "Single=' x '\r\n"
                                  "Unbalanced=\"x'\r\n"
                                  "Two=''a''\r\n"
                                  "Long=" + longValue + "\r\n"
                                  "Empty=\r\n"
                                  "fontname=second\r\n"
                                  "no equals sign here\r\n"
                                  "[ OTHER ]\n"
                                  "K=lf only\r"
                                  "L=cr only\r\n"
                                  "[editor]\r\n"
                                  "Late=hidden by the first section\r\n");
    // The text "default" in the last column means that the key was not found. Empty differs from
    // that: a key with nothing after the equals sign exists and gives an empty text, not the
    // default.
    struct { const char* section; const char* key; const char* value; } cases[] = {
        {"Editor", "FontName", "Courier New"},
        {"EDITOR", "fontNAME", "Courier New"},     // names ignore case; the first equal key counts
        {"Editor", "Quoted", "  in quotes  "},
        {"Editor", "Single", " x "},
        {"Editor", "Unbalanced", "\"x'"},
        {"Editor", "Two", "'a'"},                  // only one pair goes
        {"Editor", "Empty", ""},
        {"other", "K", "lf only"},
        {"Other", "L", "cr only"},
        {"Editor", "Late", "default"},
        {"Editor", "no equals sign here", "default"},
        {"Missing", "X", "default"},
    };
    for (auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.value) << c.section << "/" << c.key;
    // A value is cut to 2047 characters when read, so the last 953 of the 3000 are lost.
    EXPECT_EQ(ini.ReadString("Editor", "Long", ""), longValue.substr(0, 2047));
    EXPECT_TRUE(ini.ValueExists("editor", "EMPTY"));
    EXPECT_FALSE(ini.ValueExists("Editor", "Late"));
    // The blanks inside "[ OTHER ]" are not part of the name, and the second "[editor]" adds no
    // entry.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Editor", "OTHER"}));
}

// Many sections, some repeated in another case: each listed once, first spelling, file order.
TEST(IniFile, ReadSectionsOfManySections)
{
    std::string text;
    std::vector<std::string> expected;
    // Searching the names found so far for each new section would take about five billion
    // comparisons (100000 * 100000 / 2), so a ReadSections that works this way shows up as a very
    // slow test.
    for (int i = 0; i < 100000; ++i) {
        const std::string name = "Sec" + std::to_string(i);
        text += "[" + name + "]\nK=1\n";
        expected.push_back(name);
        if (i % 3 == 0)
            text += "[SEC" + std::to_string(i) + "]\nL=2\n";
    }
    EXPECT_EQ(FromText(text).ReadSections(), expected);
}

TEST(IniFile, NumbersAndBooleans)
{
    // Hexadecimal is taken with 0x, 0X or $. Trailing letters, a fraction or a number too big for
    // 32 bits make the whole text no number, and the default of -99 comes back. ReadBool has the
    // default true here, so a false in the last column can only come from a number that is 0.
    struct { const char* text; int32_t number; bool flag; } cases[] = {
        {"12", 12, true},      {"-7", -7, true},     {"0", 0, false},        {"0x1F", 31, true},
        {"0X1f", 31, true},    {"$1F", 31, true},    {"12x", -99, true},     {"", -99, true},
        {" 42 ", 42, true},    {"'5'", 5, true},     {"1.5", -99, true},     {"99999999999", -99, true},
        {"$", -99, true},      {"0x", -99, true},    {"true", -99, true},    {"2", 2, true},
    };
    for (auto& c : cases) {
        const TIniFile ini = FromText(std::string("[S]\nK=") + c.text + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "K", -99), c.number) << c.text;
        EXPECT_EQ(ini.ReadBool("S", "K", true), c.flag) << c.text;
    }
    // With the default false, a text that is no number gives false. So the word "true" in the
    // table gave true because of the default, not because of its meaning.
    const TIniFile off = FromText("[S]\nK=nonsense\n");
    EXPECT_FALSE(off.ReadBool("S", "K", false));
}

TEST(IniFile, WritingKeepsWhatOthersWrote)
{
    // The blank lines between the sections and the blanks round the foreign value are there to be
    // kept: a write may change nothing but its own key.
    TIniFile ini = FromText("; kept\r\n[Toolbar]\r\nPos=3\r\n\r\n[Editor]\r\nFontName=Arial\r\nOther=1\r\n\r\n[Foreign]\r\nZ=  z  \r\n");
    ini.WriteString("editor", "FONTNAME", "Courier New"); // an existing key takes the spelling written
    ini.WriteInteger("Editor", "TabStop", 4);            // a new key ends its section
    ini.WriteBool("New", "Flag", true);                  // a new section ends the file
    ini.WriteBool("Toolbar", "Shown", false);
    // Shown=0 goes directly after Pos=3 and TabStop=4 after Other=1, before the blank line that
    // parts the sections, so the spacing stays as it was.
    EXPECT_EQ(ini.Text(), "; kept\r\n[Toolbar]\r\nPos=3\r\nShown=0\r\n\r\n"
                          "[Editor]\r\nFONTNAME=Courier New\r\nOther=1\r\nTabStop=4\r\n\r\n"
                          "[Foreign]\r\nZ=  z  \r\n[New]\r\nFlag=1\r\n");
    // The blank line after the section goes with it, while the comment above its header stays.
    ini.EraseSection("TOOLBAR");
    ini.DeleteKey("Editor", "other");
    EXPECT_EQ(ini.Text(), "; kept\r\n[Editor]\r\nFONTNAME=Courier New\r\nTabStop=4\r\n\r\n"
                          "[Foreign]\r\nZ=  z  \r\n[New]\r\nFlag=1\r\n");
}

TEST(IniFile, ValuesWithLineBreaksReadBackUnchanged)
{
    // The breaks are combined with whatever else could get lost: outer blanks, backslashes, a tab
    // and outer quotes. "@@esc:looks escaped" has no break but begins with the marker for escaped
    // values, so written as it is it would be decoded on reading and come back changed.
    const std::string values[] = {
        "first line\r\nsecond line",
        "lf\nonly",
        "\r",
        "ends in a break\n",
        "break\nand trailing blanks  ",
        "  leading blanks\nkept",
        "back\\slash\\n not a break\nreally",
        "tab\there\n",
        "@@esc:looks escaped",
        "'quoted'\n",
    };
    for (const std::string& v : values) {
        TIniFile ini;
        ini.WriteString("S", "Plain", v);
        ini.WriteQuotedString("S", "Quoted", v);
        // A second object parses the written text from the start, so the value has to survive in
        // its stored form and not just in memory.
        TIniFile back;
        back.SetText(ini.Text());
        EXPECT_EQ(back.ReadString("S", "Plain", "?"), v);
        EXPECT_EQ(back.ReadString("S", "Quoted", "?"), v);
        const std::string text = ini.Text();
        // The third line is the section header. A raw break from a value would raise the count and
        // split the value on reading.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text; // one line per key
        EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 3) << text;
    }
    TIniFile ini;
    ini.WriteString("S", "K", "a\r\nb\\c ");
    // Traced: the marker @@esc: comes first, CR becomes \r, LF becomes \n, the backslash is
    // doubled and the last blank becomes \s, since reading would otherwise trim it.
    EXPECT_EQ(ini.Text(), "[S]\r\nK=@@esc:a\\r\\nb\\\\c\\s\r\n");
}

TEST(IniFile, ValuesWithoutLineBreaksAreWrittenAsTheyAre)
{
    // Without the marker a backslash is an ordinary character, so "back\slash\n" is stored as it
    // stands. "  blanks  " does not survive under K, because reading trims an unquoted value; the
    // quotes under Q keep its blanks.
    const std::string values[] = {"plain", "  blanks  ", "\"quoted\"", "back\\slash\\n", "a=b;c", ""};
    for (const std::string& v : values) {
        TIniFile ini;
        ini.WriteString("S", "K", v);
        ini.WriteQuotedString("S", "Q", v);
        EXPECT_EQ(ini.Text(), "[S]\r\nK=" + v + "\r\nQ='" + v + "'\r\n");
    }
}

TEST(IniFile, FilesAreReplacedWhole)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("a.ini");
    EXPECT_EQ(TIniFile(path).Text(), ""); // missing: empty
    bmtest::WriteFileBytes(path, "[Foreign]\nX=1\n");
    // An unusual mode, so that the check further down shows the new file taking over the
    // permissions of the old one.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    TIniFile ini(path);
    ini.WriteString("Mine", "Y", "2");
    ini.UpdateFile();
    // The foreign lines came with LF and leave with CR LF, since the text is written out as a
    // whole.
    EXPECT_EQ(bmtest::ReadFileBytes(path), "[Foreign]\r\nX=1\r\n[Mine]\r\nY=2\r\n");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A missing folder is no error when the object is made or written to; it first shows in
    // UpdateFile.
    TIniFile nowhere(dir.file("no/such/dir/a.ini"));
    nowhere.WriteString("S", "K", "v");
    EXPECT_THROW(nowhere.UpdateFile(), EFCreateError);
}

TEST(IniFile, AFileThatCannotBeReadIsNotReplaced)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("big.ini");
    // The text before the filler is 13 bytes long, so the file is 13 bytes over the limit. A=1
    // stands at the very start and is still not used: a file too big is not read in part.
    bmtest::WriteFileBytes(path, "[Keep]\r\nA=1\r\n" + std::string(size_t(TIniFile::kMaxFileSize), ';'));
    TIniFile ini(path);
    EXPECT_TRUE(ini.ReadFailed());
    EXPECT_EQ(ini.ReadString("Keep", "A", "default"), "default");
    ini.WriteString("Keep", "A", "2");
    // Memory holds just the key written above, so replacing the file now would lose everything
    // else in it.
    EXPECT_THROW(ini.UpdateFile(), EFCreateError);
    EXPECT_EQ(bmtest::ReadFileBytes(path).substr(0, 13), "[Keep]\r\nA=1\r\n");
    TIniFile folder(dir.path().string());
    EXPECT_TRUE(folder.ReadFailed());
}

// A settings file the user made read-only stays as it is, even where the process could replace it.
TEST(IniFile, AReadOnlyFileIsNeverReplaced)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("manconf.ini");
    bmtest::WriteFileBytes(path, "[Editor]\r\nTabStop=4\r\n");
    // Putting a new file in place of an old one needs write permission on the folder, not on the
    // file. Mode 0444 would therefore not stop it, and UpdateFile has to look for itself.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    TIniFile ini(path);
    EXPECT_FALSE(ini.ReadFailed());
    EXPECT_EQ(ini.ReadInteger("Editor", "TabStop", 0), 4);
    ini.WriteInteger("Editor", "TabStop", 8);
    try {
        ini.UpdateFile();
        ADD_FAILURE() << "replaced";
    } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
    }
    struct stat after;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The same inode shows that the file was not swapped for one with equal content. The single
    // entry in the folder shows that no temporary file stayed behind.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(bmtest::ReadFileBytes(path), "[Editor]\r\nTabStop=4\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(TIniFile::WhyNotReplaceable(path), "");
    // The failed attempt did not drop the change, so the same object can save the 8 once the write
    // bit is back.
    ini.UpdateFile();
    EXPECT_EQ(TIniFile(path).ReadInteger("Editor", "TabStop", 0), 8);
}

TEST(IniFile, SectionAsFilter)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("intconf.ini");
    bmtest::WriteFileBytes(path, "[fileopenmasks]\r\nAll files=*.*\r\nWeb = *.htm;*.html\r\n; note\r\n[x]\r\ny=z\r\n");
    // Each key and its value become "name|masks", joined by a further bar in file order. The
    // comment line is left out, the blanks round the equals sign go, and the next section adds
    // nothing.
    EXPECT_EQ(ReadSectionAsFilter(path, "FileOpenMasks"), "All files|*.*|Web|*.htm;*.html");
    EXPECT_EQ(ReadSectionAsFilter(path, "missing"), "");
}
