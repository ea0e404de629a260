// The shipped entity list, checked against python3's html module, which the test runs.
#include "assist/changes/chg_func.h"
#include "assist/entities/entity_collection.h"
#include "settings/internal_options.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {

// Joined by the compiler, so BM_SOURCE_DIR has to expand to a string literal.
const std::string kShipped = BM_SOURCE_DIR "/lib/snippet/entities.xml";

std::vector<std::string> ShippedCodeList()
{
    TEntityCollection list;
    list.LoadFromFile(kShipped);
    return list.CodeList();
}

// No line feed follows the last line: n lines hold n - 1 of them, so splitting the text again
// gives n lines.
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + lines[i];
    return text;
}

// Each line of the texts through html.unescape, one output line per input line.
std::vector<std::string> Unescape(const std::vector<std::string>& texts)
{
    bmtest::TempDir dir;
    // The texts must not hold line feeds themselves, or the lines that come back would no longer
    // pair up with them.
    bmtest::WriteFileBytes(dir.file("in"), Join(texts));
    std::string out;
    const int code = bmtest::RunProgram(
        "python3",
        {"-c",
         "import html, sys\n"
         "data = open(sys.argv[1], 'rb').read().decode('utf-8')\n"
         "sys.stdout.buffer.write('\\n'.join(html.unescape(t) for t in data.split('\\n')).encode('utf-8'))\n",
         dir.file("in")},
        out);
    EXPECT_EQ(code, 0);
    std::vector<std::string> lines;
    size_t pos = 0;
    // What follows the last line feed is a line too, even when empty: "a\n" gives "a" and "".
    // Empty output therefore gives one empty line.
    while (true) {
        const size_t lf = out.find('\n', pos);
        lines.push_back(out.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos));
        if (lf == std::string::npos)
            return lines;
        pos = lf + 1;
    }
}

} // namespace

TEST(ShippedEntities, WrittenByTheDataFileWriter)
{
    TEntityCollection list;
    list.LoadFromFile(kShipped);
    // 125 is 4 markup characters, 25 named characters from 128 to 159 and 96 from 160 to 255.
    ASSERT_EQ(list.Count(), 125);
    // The shipped file must match the writer byte for byte, so an edit by hand has to keep its
    // layout. The strict comparison below also rules out two entries of one code.
    EXPECT_EQ(bmtest::ReadFileBytes(kShipped), std::string(kXMLHeader) + list.AsXML());
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_LT(list.GetItem(i - 1).TargetChar, list.GetItem(i).TargetChar);
}

TEST(ShippedEntities, NamesAreThoseOfHtmlEntities)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("list"), Join(ShippedCodeList()));
    std::string out;
    // The script prints a line only where the list and python disagree, so empty output means that
    // all codes from 1 to 255 agree. A name is wanted from 128 up and for the four markup
    // characters; codes that cp1252 leaves undefined or html.entities does not name must be
    // missing from the list.
    const int code = bmtest::RunProgram(
        "python3",
        {"-c",
         "import html.entities, sys\n"
         "shipped = dict(l.split('=', 1) for l in open(sys.argv[1]).read().split('\\n'))\n"
         "for code in range(1, 256):\n"
         "    try: ch = bytes([code]).decode('cp1252')\n"
         "    except UnicodeDecodeError: ch = None\n"
         "    name = html.entities.codepoint2name.get(ord(ch)) if ch else None\n"
         "    want = '&%s;' % name if name and (code >= 128 or chr(code) in '\"&<>') else None\n"
         "    if shipped.get(str(code)) != want: print(code, shipped.get(str(code)), want)\n",
         dir.file("list")},
        out);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "");
}

TEST(ShippedEntities, HTMLToCodeDecodesAsHtmlUnescape)
{
    const std::vector<std::string> codes = ShippedCodeList();
    std::vector<std::string> tokens = {"a", "Zq", " ", "x;y", "<p>", "\xC3\xA4", "\xE2\x82\xAC", "\xE4\xB8\xAD",
                                       "\xF0\x9F\x98\x80"};
    for (const TCodeListEntry& e : ParseCodeList(codes)) {
        tokens.push_back(e.Notation);
        // Such a token must be decoded once only: &amp;euro; becomes the text &euro; and not the
        // euro sign.
        tokens.push_back("&amp;" + e.Notation.substr(1)); // the notation written as text
    }
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i) {
        std::string text;
        // Each text has 0 to 11 tokens, so empty texts are tried as well.
        for (int n = int(rng() % 12); n > 0; --n)
            text += tokens[rng() % tokens.size()];
        texts.push_back(text);
    }
    const std::vector<std::string> expected = Unescape(texts);
    // ASSERT, because the loop below indexes expected by the positions of texts.
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(HTMLToCode(texts[i], codes), expected[i]) << texts[i];
}

TEST(ShippedEntities, HtmlUnescapeUndoesEveryEncoder)
{
    const std::vector<std::string> codes = ShippedCodeList();
    const TInternalOptions options;
    std::string shippedChars = "a";
    for (const TCodeListEntry& e : ParseCodeList(codes))
        shippedChars += e.Char + " ";
    std::string letters = "z";
    for (const std::string& letter : options.AccentedLetters)
        letters += letter + "-";
    const std::vector<std::string> texts = {shippedChars, letters};
    // The order counts: three encodings of shippedChars, then three of letters. The last loop
    // finds the source of each as texts[i / 3], so 0 to 2 lead to the first text and 3 to 5 to the
    // second.
    const std::vector<std::string> encoded = {
        CodeToHTML(shippedChars, codes), CodeToXMLDec(shippedChars, codes), CodeToXMLHex(shippedChars, codes),
        EntityToHTML(letters, options.AccentedLetters, options.EntityNames),
        EntityToXMLDec(letters, options.AccentedLetters), EntityToXMLHex(letters, options.AccentedLetters)};
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and the check
    // would pass them.
    for (const std::string& e : encoded) // every character above ASCII has its notation
        EXPECT_TRUE(std::all_of(e.begin(), e.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) << e;
    const std::vector<std::string> back = Unescape(encoded);
    ASSERT_EQ(back.size(), encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i)
        EXPECT_EQ(back[i], texts[i / 3]) << encoded[i];
}
