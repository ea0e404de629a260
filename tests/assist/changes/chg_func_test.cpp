/*
 * Checks the text conversions between characters, HTML entities, numeric references and user code
 * lists, then the whitespace functions and the replacer class. Most tests run a table of inputs
 * with expected outputs, often through the option lists or kCodes, which they share and do not
 * change. Two further tests feed random text from fixed seeds through pairs of functions and check
 * that a conversion keeps what it must or that a decoder restores the encoder's input.
 */
#include "assist/changes/chg_func.h"
#include "assist/changes/one_pass_replacer.h"
#include "settings/internal_options.h"
#include <gtest/gtest.h>
#include <random>

namespace {

// The constants are UTF-8 sequences of two, three and four bytes, written as escapes so that their
// bytes do not depend on how the source file is read.
const std::string kAuml = "\xC3\xA4";       // ä
const std::string kUuml = "\xC3\xBC";       // ü
const std::string kSzlig = "\xC3\x9F";      // ß
const std::string kEuro = "\xE2\x82\xAC";   // €
const std::string kHan = "\xE4\xB8\xAD";    // 中
const std::string kSmile = "\xF0\x9F\x98\x80";

struct TCase {
    std::string Text;
    std::string Expected;
};

// One default set of options is built on first use and shared; it is const, so no test can alter
// the lists for another.
const TInternalOptions& Options()
{
    static const TInternalOptions options;
    return options;
}

// A list with blank and "&", codes of two and three digits, 128, a duplicate and lines that do not count.
const std::vector<std::string> kCodes = {
    "38=&amp;", "60=&lt;", "62=&gt;", "32=&sp;", "128=&euro;", "228=&auml;", "160=&nbsp;", "10=&nl;",
    "228=&second;", "x=&bad;", "300=&big;", "0=&nul;", "65=", "+65=&plus;", " 66=&blank;", "67 =&blank2;",
    "68=D=d", "=&empty;", "0065=&lead;",
};

} // namespace

TEST(ChgFunc, CharacterClasses)
{
    for (int i = 0; i < 256; ++i) {
        // Where char is signed, values from 128 up become negative here, so the loop also covers
        // negative arguments.
        const char c = char(i);
        EXPECT_EQ(IsLineBreakChar(c), c == '\r' || c == '\n') << i;
        EXPECT_EQ(IsSpaceChar(c), c == '\t' || c == '\r' || c == '\n' || c == ' ') << i;
        EXPECT_EQ(IsTagSpecialChar(c), std::string_view("%-/<?").find(c) != std::string_view::npos && c != 0) << i;
        EXPECT_EQ(IsLetter(c), (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << i;
        EXPECT_EQ(IsDigit(c), c >= '0' && c <= '9') << i;
        EXPECT_EQ(IsIdentChar(c), IsLetter(c) || IsDigit(c) || c == '_') << i;
    }
}

TEST(ChgFunc, References)
{
    // Hexadecimal digits are capitals and at least two, so 10 gives "0A"; larger values take as
    // many digits as they need. The decimal form is not padded.
    EXPECT_EQ(XMLHexReference(0xE4), "&#xE4;");
    EXPECT_EQ(XMLHexReference(0x0A), "&#x0A;");
    EXPECT_EQ(XMLHexReference(0x20AC), "&#x20AC;");
    EXPECT_EQ(XMLHexReference(0x1F600), "&#x1F600;");
    EXPECT_EQ(XMLDecReference(0x20AC), "&#8364;");
    EXPECT_EQ(XMLDecReference(9), "&#9;");
}

TEST(ChgFunc, CodeListLines)
{
    // A line is cut at its first "=", so "68=D=d" gives code 68 with the notation "D=d". The code
    // must be digits alone, from 1 to 255, and the notation must not be empty. Leading zeros are
    // allowed ("0065" is 65), but a sign or a blank beside the number drops the line. Order and
    // duplicates are kept, because the first line of a code wins later.
    const std::vector<TCodeListEntry> list = ParseCodeList(kCodes);
    std::vector<std::string> seen;
    for (const TCodeListEntry& e : list)
        seen.push_back(std::to_string(e.Code) + ":" + e.Notation);
    EXPECT_EQ(seen, (std::vector<std::string>{"38:&amp;", "60:&lt;", "62:&gt;", "32:&sp;", "128:&euro;", "228:&auml;",
                                              "160:&nbsp;", "10:&nl;", "228:&second;", "68:D=d", "65:&lead;"}));
    // Codes are Windows-1252 and Char is UTF-8: 128 becomes the three bytes of the euro sign, 160
    // the two bytes of the no-break space.
    EXPECT_EQ(list[4].Char, kEuro);
    EXPECT_EQ(list[5].Char, kAuml);
    EXPECT_EQ(list[6].Char, "\xC2\xA0");
    EXPECT_TRUE(ParseCodeList({}).empty());
    // A number too large for an integer type must be dropped like 256, without an exception or a
    // wrapped value.
    EXPECT_TRUE(ParseCodeList({"99999999999999999999=&x;", "256=&x;"}).empty());
}

TEST(ChgFunc, EntityToHTML)
{
    // Only characters in the letter list change, so markup, "&amp;" and the euro sign pass
    // through. "\xE4" "b" is written as two literals because "b" is a hexadecimal digit and would
    // otherwise be read into the escape.
    const std::vector<TCase> cases = {
        {"", ""},
        {"plain <b>text</b> &amp; more", "plain <b>text</b> &amp; more"},
        {kAuml, "&auml;"},
        {"Gr" + kUuml + kSzlig + "e", "Gr&uuml;&szlig;e"},
        {"\xC3\x84\xC3\x96", "&Auml;&Ouml;"},
        {"\xC3\xBF", "&yuml;"},
        {"a\xE4" "b", "a&auml;b"},            // a lone Windows-1252 byte converts as shown
        {"\xC3" "x", "&Atilde;x"},            // a lead byte without its sequence is its own character
        {kEuro + "\x80" + kHan + kSmile, kEuro + "\x80" + kHan + kSmile},
        {"\xC3\x97\xC3\xB7", "\xC3\x97\xC3\xB7"}, // times and divide are no letters
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EntityToHTML(c.Text, Options().AccentedLetters, Options().EntityNames), c.Expected) << c.Text;
}

TEST(ChgFunc, EntityToHTMLListsOfTheirOwn)
{
    // A character past the end of the entity list stays; an entry of more than one character is passed over.
    EXPECT_EQ(EntityToHTML(kAuml + "\xC3\xB6", {kAuml, "\xC3\xB6"}, {"&auml;"}), "&auml;\xC3\xB6");
    EXPECT_EQ(EntityToHTML("ab", {"ab", ""}, {"X", "Y"}), "ab");
    // The first pair of a character wins; the replacement is not scanned again.
    EXPECT_EQ(EntityToHTML("ab", {"a", "a", "&"}, {"[&]", "2", "3"}), "[&]b");
    // The "[" put in for "a" is itself a pattern with the replacement "X". It stays, because
    // scanning goes on behind the inserted text.
    EXPECT_EQ(EntityToHTML("a", {"a", "["}, {"[", "X"}), "[");
    // A lone byte in the list is the character it shows.
    EXPECT_EQ(EntityToHTML(kAuml, {"\xE4"}, {"&auml;"}), "&auml;");
}

TEST(ChgFunc, HTMLToEntity)
{
    // Names mind case and need their ";". In "&amp;auml;" no "&" stands directly before "auml;",
    // so nothing matches. A raw byte in the text is left as it is, while the entity beside it
    // becomes UTF-8.
    const std::vector<TCase> cases = {
        {"", ""},
        {"&auml;", kAuml},
        {"&Auml;&auml;x", "\xC3\x84" + kAuml + "x"},
        {"&AUML; &auml &amp;auml;", "&AUML; &auml &amp;auml;"},
        {"&szlig;&szlig;", kSzlig + kSzlig},
        {"\xE4&uuml;", "\xE4" + kUuml},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HTMLToEntity(c.Text, Options().AccentedLetters, Options().EntityNames), c.Expected) << c.Text;
    // An empty entity is passed over; a lone byte in the list is written in UTF-8.
    EXPECT_EQ(HTMLToEntity("a&ouml;", {kAuml, "\xC3\xB6"}, {"", "&ouml;"}), "a\xC3\xB6");
    EXPECT_EQ(HTMLToEntity("&auml;", {"\xE4"}, {"&auml;"}), kAuml);
}

TEST(ChgFunc, EntityToXML)
{
    const auto& letters = Options().AccentedLetters;
    EXPECT_EQ(EntityToXMLDec("", letters), "");
    // The lone byte C4 is read as Windows-1252 and gives 196. The euro sign is not among the
    // letters and stays.
    EXPECT_EQ(EntityToXMLDec("x" + kAuml + "\xC4" + kEuro, letters), "x&#228;&#196;" + kEuro);
    EXPECT_EQ(EntityToXMLHex("x" + kAuml + "\xC4" + kEuro, letters), "x&#xE4;&#xC4;" + kEuro);
    // The lone byte 80 is the euro sign in Windows-1252, so its reference carries the Unicode
    // number 20AC and not 80.
    EXPECT_EQ(EntityToXMLHex(kEuro + "\x80\n", {kEuro, "\n"}), "&#x20AC;&#x20AC;&#x0A;");
    EXPECT_EQ(EntityToXMLDec(kEuro + "\x80", {kEuro}), "&#8364;&#8364;");
    EXPECT_EQ(EntityToXMLHex(kSmile, {kSmile}), "&#x1F600;");
}

TEST(ChgFunc, XMLToEntity)
{
    const auto& letters = Options().AccentedLetters;
    // Hexadecimal digits and the "x" may be in either case, but a leading zero or a missing ";"
    // prevents a match. "&#38;" stays because "&" is no letter of the list.
    const std::vector<TCase> cases = {
        {"", ""},
        {"&#228;", kAuml},
        {"&#xE4;&#xe4;&#XE4;&#Xe4;", kAuml + kAuml + kAuml + kAuml},
        {"&#x0E4; &#228 &#xE4 &#0228;", "&#x0E4; &#228 &#xE4 &#0228;"},
        {"&#8364; &#x20AC;", "&#8364; &#x20AC;"},
        {"&#38;#228;", "&#38;#228;"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(XMLToEntity(c.Text, letters), c.Expected) << c.Text;
    // References count in Unicode: 8364 and 20AC are the euro sign, while its Windows-1252 code
    // 128 is not accepted.
    EXPECT_EQ(XMLToEntity("&#8364;&#x20ac;&#x20AC;&#128;", {kEuro}), kEuro + kEuro + kEuro + "&#128;");
}

TEST(ChgFunc, CodeToHTML)
{
    // The two forms of a character, its UTF-8 sequence and its lone Windows-1252 byte, give the
    // same notation. "B" stays because the line " 66=&blank;" was dropped in parsing.
    const std::vector<TCase> cases = {
        {"", ""},
        {"a < b & c > d", "a &lt; b & c &gt; d"}, // blank and "&" stay even though the list names them
        {kEuro + "\x80", "&euro;&euro;"},
        {kAuml + "\xE4", "&auml;&auml;"},          // the first line of a code wins
        {"\xC2\xA0|\xA0", "&nbsp;|&nbsp;"},
        {"A\nD", "&lead;&nl;D=d"},
        {kHan + "B", kHan + "B"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CodeToHTML(c.Text, kCodes), c.Expected) << c.Text;
}

TEST(ChgFunc, HTMLToCode)
{
    // The decoder uses more of the list than the encoder: "&second;" also gives the letter of code
    // 228, though encoding writes "&auml;". Notations on dropped lines, such as "&big;", remain
    // text.
    const std::vector<TCase> cases = {
        {"", ""},
        {"&lt;&amp;&sp;&gt;", "<& >"},             // blank and "&" come back too
        {"&amp;lt;", "&lt;"},                      // one pass: a literal "&lt;" stays one
        {"&euro;&auml;&second;&nbsp;", kEuro + kAuml + kAuml + "\xC2\xA0"},
        {"&big;&nul;&plus;&bad;&empty;&blank;", "&big;&nul;&plus;&bad;&empty;&blank;"},
        {"D=d&lead;", "DA"},
        {"&lt", "&lt"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HTMLToCode(c.Text, kCodes), c.Expected) << c.Text;
    // At one position the earlier line wins, whatever its length.
    EXPECT_EQ(HTMLToCode("&lt;", {"60=&l", "62=&lt;"}), "<t;");
    EXPECT_EQ(HTMLToCode("&lt;", {"62=&lt;", "60=&l"}), ">");
}

TEST(ChgFunc, CodeToXML)
{
    // The notations of the list play no part here; it only says which characters are converted.
    // Blank and "&" stay, as in CodeToHTML.
    EXPECT_EQ(CodeToXMLDec("", kCodes), "");
    EXPECT_EQ(CodeToXMLDec("a < & " + kEuro + "\x80\n", kCodes), "a &#60; & &#8364;&#8364;&#10;");
    EXPECT_EQ(CodeToXMLHex("a < & " + kEuro + "\x80\n", kCodes), "a &#x3C; & &#x20AC;&#x20AC;&#x0A;");
    EXPECT_EQ(CodeToXMLHex(kAuml + "\xE4", kCodes), "&#xE4;&#xE4;");
}

TEST(ChgFunc, XMLToCode)
{
    // Stricter than XMLToEntity, which takes small hexadecimal digits and "X" too. Blank and "&"
    // are not decoded, in step with CodeToXMLDec and CodeToXMLHex, which never write them.
    const std::vector<TCase> cases = {
        {"", ""},
        {"&#60;&#x3C;&#x3c;", "<<&#x3c;"},         // the hexadecimal form only as written: capital digits
        {"&#X3C;", "&#X3C;"},
        {"&#x20AC;&#8364;&#128;&#x80;", kEuro + kEuro + "&#128;&#x80;"},
        {"&#38;&#x26;&#32;&#x20;", "&#38;&#x26;&#32;&#x20;"}, // no blank, no "&"
        {"&#xE4;&#228;&#xe4;", kAuml + kAuml + "&#xe4;"},
        {"&#x0A;&#10;", "\n\n"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(XMLToCode(c.Text, kCodes), c.Expected) << c.Text;
}

TEST(ChgFunc, QuoteDelBackSlash)
{
    // Each quote loses one backslash directly before it, and other backslashes stay. Two
    // backslashes and a quote become one backslash and a quote; a backslash at the end of the text
    // has no quote after it and remains.
    const std::vector<TCase> cases = {
        {"", ""},           {"\\\\\"", "\\\""},  {"\\\"", "\""},     {"a\\b\\", "a\\b\\"},
        {"\"\"", "\"\""},   {"\\\\\\\"", "\\\\\""}, {"\\\"x\\\"", "\"x\""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(QuoteDelBackSlash(c.Text), c.Expected) << c.Text;
}

TEST(ChgFunc, ExpandAndCompressRuns)
{
    // A tab counts as a fixed number of blanks, whatever its column: " \t\t" at width 2 gives 1 +
    // 2 + 2 = 5 blanks, where tab stops would give 4. CompressSpaces first adds up the whole run,
    // so " \t " at width 4 is 6 and becomes one tab and two blanks.
    EXPECT_EQ(ExpandTabs("\t  ", 4), "      ");
    EXPECT_EQ(ExpandTabs(" \t\t", 2), "     ");
    EXPECT_EQ(CompressSpaces("      ", 4), "\t  ");
    EXPECT_EQ(CompressSpaces(" \t ", 4), "\t  ");
    EXPECT_EQ(CompressSpaces("   ", 4), "   ");
    EXPECT_EQ(CompressSpaces("        ", 4), "\t\t");
    EXPECT_EQ(CompressSpaces("\t", 1), "\t");
}

struct TWhitespaceCase {
    std::string Text;
    // Whether the text's first line is converted too; later lines are converted either way.
    bool FirstLine;
    std::string Expected;
};

TEST(ChgFunc, TabToSpace)
{
    const std::vector<TWhitespaceCase> cases = {
        {"", true, ""},
        {"\t  x", true, "      x"},
        {"\t  x", false, "\t  x"},                            // the first line waits for its flag
        {"a\n\t  x\tb\t", false, "a\n      x\tb\t"},          // tabs after text stay
        {"a\n\t\n \t \n", false, "a\n    \n      \n"},        // blank-only lines count
        {"a\r\n\tb\r\n", false, "a\r\n    b\r\n"},
        {"a\r\tb", false, "a\r    b"},
        {"a\n\t", false, "a\n    "},                          // a last line without LF
        {"\n\tb", false, "\n    b"},
    };
    for (const TWhitespaceCase& c : cases)
        EXPECT_EQ(TabToSpace(c.Text, 4, c.FirstLine), c.Expected) << c.Text;
    // Width 0 leaves the text alone instead of deleting the tabs.
    EXPECT_EQ(TabToSpace("\tx\n\ty", 0, true), "\tx\n\ty");
    EXPECT_EQ(TabToSpace("\tx\n\ty", 1, true), " x\n y");
}

TEST(ChgFunc, SpaceToTab)
{
    // Only the indent is rewritten: the four blanks between "b" and "c" stay, though they would
    // fill a tab. An indent narrower than the width keeps its blanks.
    const std::vector<TWhitespaceCase> cases = {
        {"", true, ""},
        {"      x", true, "\t  x"},
        {"      x", false, "      x"},
        {"a\n        b    c", false, "a\n\t\tb    c"},
        {"a\n \t b", false, "a\n\t  b"},
        {"a\n   b", false, "a\n   b"},
        {"a\r\n    b\r\n    ", false, "a\r\n\tb\r\n\t"},
        {"a\n    \n", false, "a\n\t\n"},
    };
    for (const TWhitespaceCase& c : cases)
        EXPECT_EQ(SpaceToTab(c.Text, 4, c.FirstLine), c.Expected) << c.Text;
}

TEST(ChgFunc, Chop)
{
    // Bytes below the blank count as trailing blanks too, so "\x1F" goes. "\x7F" does not, and it
    // shields the "\x01" before it.
    const std::vector<TCase> cases = {
        {"", ""},
        {"a  \nb\t\n", "a\nb\n"},
        {"a\r\nb \r\n", "a\nb\n"},                      // CR LF line ends become LF
        {"a\nb", "a\nb"},                               // a last line of one character stays
        {"a\n  \t", "a\n"},
        {"\n\n", "\n\n"},
        {"  \n", "\n"},
        {"a \xC2\xA0\n", "a \xC2\xA0\n"},               // a no-break space is no blank
        {"x\x01\x7F \x1F\n", "x\x01\x7F\n"},
        {kAuml + " ", kAuml},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Chop(c.Text), c.Expected) << c.Text;
}

namespace {

size_t LineCount(const std::string& s)
{
    return size_t(std::count(s.begin(), s.end(), '\n'));
}

// Splits at LF only, so a CR stays as part of its line, and a text ending in LF yields a last
// empty line.
std::vector<std::string> LinesWithoutIndent(const std::string& s)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (true) {
        const size_t lf = s.find('\n', pos);
        const std::string line = s.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
        // On a line of blanks alone the search returns npos; min turns that into the line's
        // length, so substr gives an empty string instead of throwing.
        lines.push_back(line.substr(std::min(line.find_first_not_of(" \t"), line.size())));
        if (lf == std::string::npos)
            return lines;
        pos = lf + 1;
    }
}

// Joins 0 to maxTokens - 1 tokens; maxTokens must be above 0, or the remainder has no divisor. The
// raw generator output is used because the standard fixes it for a given seed, unlike the results
// of its distributions.
std::string RandomText(std::mt19937& rng, const std::vector<std::string>& tokens, int maxTokens)
{
    std::string text;
    const int n = int(rng() % unsigned(maxTokens));
    for (int i = 0; i < n; ++i)
        text += tokens[rng() % tokens.size()];
    return text;
}

} // namespace

TEST(ChgFunc, IndentConversionsKeepLinesAndTheirText)
{
    std::mt19937 rng(7);
    const std::vector<std::string> tokens = {" ", "  ", "\t", "\n", "\r\n", "x", "if (a)\t{", kAuml, "  \t"};
    for (int round = 0; round < 300; ++round) {
        const std::string text = RandomText(rng, tokens, 30);
        const int n = 1 + int(rng() % 8);
        for (bool first : {false, true}) {
            for (const std::string& out : {TabToSpace(text, n, first), SpaceToTab(text, n, first)}) {
                EXPECT_EQ(LineCount(out), LineCount(text)) << text;
                EXPECT_EQ(LinesWithoutIndent(out), LinesWithoutIndent(text)) << text;
            }
            // A mixed indent such as " \t " does not survive a round trip, so the text is first
            // brought to blanks alone. From there, to tabs and back must restore it exactly.
            const std::string spaces = TabToSpace(text, n, first);
            EXPECT_EQ(TabToSpace(SpaceToTab(spaces, n, first), n, first), spaces) << text;
        }
    }
}

TEST(ChgFunc, DecodersUndoEncoders)
{
    // Valid UTF-8 without "&": ASCII, the accented letters, characters of the code list and beyond it.
    std::vector<std::string> codes;
    // "&" and the blank are left out because the encoders pass them by, and 0x81 because
    // Windows-1252 assigns it no character.
    for (int code = 1; code < 256; ++code)
        if (code != '&' && code != ' ' && code != 0x81)
            codes.push_back(std::to_string(code) + "=&c" + std::to_string(code) + ";");
    // Pieces such as "#x", "20" and ";" can join into what looks like a reference. Without an "&"
    // none of them may be decoded.
    std::vector<std::string> tokens = {"a", "Z", "<p>", " ", "\n", ";", "#", "x", "#x", "20", kEuro, kHan, kSmile};
    for (const std::string& letter : Options().AccentedLetters)
        tokens.push_back(letter);
    tokens.push_back("\xC5\xA0"); // Š, a Windows-1252 character above 127
    const auto& letters = Options().AccentedLetters;
    const auto& names = Options().EntityNames;
    std::mt19937 rng(11);
    for (int round = 0; round < 150; ++round) {
        const std::string t = RandomText(rng, tokens, 40);
        // Lone bytes are kept out of the tokens: "\xE4" would come back as the two bytes of its
        // UTF-8 form, and the comparison would fail.
        EXPECT_EQ(HTMLToEntity(EntityToHTML(t, letters, names), letters, names), t);
        EXPECT_EQ(XMLToEntity(EntityToXMLDec(t, letters), letters), t);
        EXPECT_EQ(XMLToEntity(EntityToXMLHex(t, letters), letters), t);
        EXPECT_EQ(HTMLToCode(CodeToHTML(t, codes), codes), t);
        EXPECT_EQ(XMLToCode(CodeToXMLDec(t, codes), codes), t);
        EXPECT_EQ(XMLToCode(CodeToXMLHex(t, codes), codes), t);
    }
}

TEST(OnePassReplacer, MatchesKeepToCharacters)
{
    // The order of the Add calls matters: "ab" fits both the third and the fourth pattern and
    // takes the third. The flag on the fourth ignores case, which lets it catch "aB" and "Ab". The
    // empty pattern must never match, or it would do so at every position.
    TOnePassReplacer r;
    r.Add("\xA4", "[A4]");           // a continuation byte alone
    r.Add("\xC3", "[C3]");           // a lead byte alone
    r.Add("ab", "[ab]");
    r.Add("AB", "[AB]", true);
    r.Add("", "never");
    EXPECT_EQ(r.Apply(kAuml), kAuml);                        // never inside a sequence
    EXPECT_EQ(r.Apply("\xC3x\xA4"), "[C3]x[A4]");            // lone bytes are characters
    EXPECT_EQ(r.Apply("ab aB Ab"), "[ab] [AB] [AB]");        // the first pattern that matches wins
    EXPECT_EQ(r.Apply(""), "");
    EXPECT_FALSE(r.Empty());
    EXPECT_TRUE(TOnePassReplacer().Empty());
    EXPECT_EQ(TOnePassReplacer().Apply("abc"), "abc");
}
