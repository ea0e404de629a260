// Our decoder beside python3's html.parser on the same tag texts; a table names each place where ours
// differs by design.
#include "assist/taginsp/html_tag_model.h"
#include "platform/strutil.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

// Reads texts separated by NUL bytes and prints one line for each, describing only the parser's
// first event: its kind, the title, then name:value pairs. Names and values are in hex, so blanks
// or line breaks inside them cannot split a line. "-" is an empty string, "~" a name without a
// value, and "none" a text that caused no event.
const char* kParserScript = R"(
import sys, html.parser
class P(html.parser.HTMLParser):
    def __init__(s):
        super().__init__(convert_charrefs=True)
        s.ev = []
    def handle_starttag(s, t, a): s.ev.append(('start', t, a))
    def handle_startendtag(s, t, a): s.ev.append(('startend', t, a))
    def handle_endtag(s, t): s.ev.append(('end', t, []))
    def handle_comment(s, d): s.ev.append(('comment', '', []))
    def handle_decl(s, d): s.ev.append(('decl', '', []))
    def unknown_decl(s, d): s.ev.append(('decl', '', []))
    def handle_pi(s, d): s.ev.append(('pi', '', []))
h = lambda x: x.encode('utf-8', 'surrogateescape').hex() or '-'
for d in open(sys.argv[1], 'rb').read().split(b'\0'):
    p = P()
    p.feed(d.decode('utf-8', 'surrogateescape'))
    p.close()
    if not p.ev:
        print('none')
        continue
    k, t, a = p.ev[0]
    print(' '.join([k, h(t)] + [h(n) + ':' + ('~' if v is None else h(v)) for n, v in a]))
)";

// Has to match the script's h: small hex digits, and "-" for an empty string. The bytes are taken
// as unsigned, because a negative char would index outside the digits. "td" becomes "7464".
std::string Hex(const std::string& s)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

// Knows only these six references, so a case that uses another one needs it added here. Each
// replacement shortens the string, which ends the loop.
std::string Unescape(std::string s)
{
    const std::pair<const char*, const char*> refs[] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"},
                                                        {"&quot;", "\""}, {"&#39;", "'"}, {"&#65;", "A"}};
    for (const auto& [ref, c] : refs)
        for (size_t at; (at = s.find(ref)) != std::string::npos;)
            s.replace(at, std::string(ref).size(), c);
    return s;
}

// The value picks the comparison. NameSpelling, RawReferences and BooleanTrue are evened out
// before the lines are compared; NamedBlock and ReadOnly are checked by rules of their own.
enum class Differs { No, NameSpelling, RawReferences, BooleanTrue, NamedBlock, ReadOnly };

struct Case {
    // Must not contain a NUL byte, which separates the texts in the script's input.
    std::string text;
    Differs differs;
};

// Ours in the parser's form, with the difference the case names taken out.
std::string OursAsParser(const THTMLTagModel& m, Differs differs, const std::string& parserLine)
{
    const bool lower = differs == Differs::NameSpelling;
    std::string line = std::string(m.CloseTag() ? "end" : m.EmptyTag() ? "startend" : "start") + " " +
                       Hex(lower ? LowerCaseAscii(m.HTMLTagTitle()) : m.HTMLTagTitle());
    // Word 0 of the parser's line is the kind and word 1 the title, so parameter i is word i + 2.
    std::istringstream parser(parserLine);
    std::vector<std::string> theirs{std::istream_iterator<std::string>(parser), {}};
    for (int i = 0; i < m.Params().Count(); ++i) {
        const THTMLParamCollectionItem& p = m.Params().GetItem(i);
        const std::string name = lower ? LowerCaseAscii(p.Name) : p.Name;
        std::string value = Hex(differs == Differs::RawReferences ? Unescape(p.Value) : p.Value);
        if (differs == Differs::BooleanTrue && p.Kind == THTMLParamKind::Boolean && size_t(i + 2) < theirs.size()) {
            // The parser keeps a bare name as None and a written value as it is.
            const std::string& their = theirs[size_t(i + 2)];
            // Hex digits never include a colon, so the first one always ends the name.
            const std::string theirValue = their.substr(their.find(':') + 1);
            // For "<input checked>" the parser gives "~", for selected="selected" the name itself
            // in hex. Either is accepted for a boolean; another value leaves ours in place, and
            // the comparison fails.
            if (theirValue == "~" || theirValue == Hex(LowerCaseAscii(p.Name)))
                value = theirValue;
        }
        line += " " + Hex(name) + ":" + value;
    }
    return line;
}

} // namespace

TEST(HTMLTagOracle, AgreesWithPythonsParserSaveWhereTheTableSays)
{
    // The order of the cases is the order of the script's lines. A text belongs under No unless
    // the difference is intended.
    const std::vector<Case> cases = {
        {"<img src=\"a.gif\" alt=\"\">", Differs::No},
        {"<p title=\"x = y\" class='a b'>", Differs::No},
        {"<td width = \"50\">", Differs::No},
        {"<a href=x.php?a=1>", Differs::No},
        {"<a href=/>", Differs::No},
        {"<p title=\"a  b\nc\">", Differs::No},
        {"<img src=a.gif />", Differs::No},
        {"<br/>", Differs::No},
        {"</td>", Differs::No},
        {"<span data-x=\"caf\xC3\xA9\">", Differs::No},
        {"<IMG SRC=a.gif Alt=x>", Differs::NameSpelling},
        {"<a title=\"a &amp; b &lt;c&gt;\">", Differs::RawReferences},
        {"<a title=\"&quot;q&quot; &#65;\">", Differs::RawReferences},
        {"<input checked disabled>", Differs::BooleanTrue},
        {"<option selected=\"selected\">", Differs::BooleanTrue},
        {"<!-- a note -->", Differs::NamedBlock},
        {"<!DOCTYPE html>", Differs::NamedBlock},
        {"<?php echo 1; ?>", Differs::NamedBlock},
        {"<a href=\"<", Differs::ReadOnly},
        {"<a title=\"a>", Differs::ReadOnly},
    };
    bmtest::TempDir dir;
    std::string input;
    // The separator goes in front of each text but the first. One at the end would make the script
    // see an extra, empty text.
    for (size_t i = 0; i < cases.size(); ++i)
        input += (i ? std::string(1, '\0') : std::string()) + cases[i].text;
    bmtest::WriteFileBytes(dir.file("tags.bin"), input);
    bmtest::WriteFileBytes(dir.file("parse.py"), kParserScript);
    std::string output;
    // The program's output doubles as the failure message, so a Python error shows up in the test
    // log.
    ASSERT_EQ(bmtest::RunProgram("python3", {dir.file("parse.py"), dir.file("tags.bin")}, output), 0) << output;
    std::istringstream lines(output);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string theirs;
        // Each case uses up one line, even where the parser reported nothing, which keeps the two
        // lists in step.
        ASSERT_TRUE(std::getline(lines, theirs));
        THTMLTagModel ours;
        ours.SetHTMLTagStr(c.text);
        switch (c.differs) {
        case Differs::NamedBlock:
            EXPECT_TRUE(theirs.rfind("comment", 0) == 0 || theirs.rfind("decl", 0) == 0 || theirs.rfind("pi", 0) == 0)
                << theirs;
            // The parser names these blocks by kind, while our model only marks them read-only and
            // lists no parameters.
            EXPECT_TRUE(ours.ReadOnly());
            EXPECT_EQ(ours.Params().Count(), 0);
            break;
        case Differs::ReadOnly:
            EXPECT_TRUE(ours.ReadOnly());
            // These texts leave a quote open. Our model must refuse to edit them, and its reading
            // has to differ from the parser's; otherwise the entry no longer belongs in this
            // group.
            EXPECT_NE(OursAsParser(ours, Differs::No, theirs), theirs);
            break;
        default:
            EXPECT_EQ(OursAsParser(ours, c.differs, theirs), theirs);
            if (c.differs != Differs::No) {
                // Without the adjustment the two lines must differ. An entry whose difference has
                // vanished fails here, so the table cannot go stale.
                EXPECT_NE(OursAsParser(ours, Differs::No, theirs), theirs);
            }
            break;
        }
    }
}
