/*
 * Checks the rewriting of date, file and localhost comments in page text, and the helpers that
 * read, write, classify and normalize text files. Most cases compare the whole resulting text, so
 * a change outside the intended block fails too. Cases with files build their own small tree in a
 * temporary folder, while those about stream positions and content run mostly on memory streams.
 * Line break conversion is checked twice: against a hand-written table and, on random texts,
 * against a slow reference kept here.
 */
#include "assist/webutil/esi_funcs.h"
#include "platform/streams.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <random>

namespace {
// One-digit month, day, minute and second make padding visible: "yyyy-mm-dd" must give 2024-03-05
// and "hh:nn" 14:07, while a single "d" gives just 5.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));
}

TEST(EsiDates, RefreshesEveryCompleteBlock)
{
    // The count is the number of blocks refreshed, not of start markers seen: a text with one
    // complete and one unfinished block counts 1.
    struct { const char* in; const char* out; int count; } cases[] = {
        {"<!--esi date=\"yyyy-mm-dd\"-->old<!--/esi date-->", "<!--esi date=\"yyyy-mm-dd\"-->2024-03-05<!--/esi date-->", 1},
        // the first block's new content is shorter than its old one; the second is still found
        {"<!--esi date=\"yy\"-->a long old text<!--/esi date--><!--esi date=\"hh:nn\"--><!--/esi date-->",
         "<!--esi date=\"yy\"-->24<!--/esi date--><!--esi date=\"hh:nn\"-->14:07<!--/esi date-->", 2},
        // no end marker: the refreshing stops there
        {"<!--esi date=\"d\"-->x<!--/esi date--> <!--esi date=\"d\"-->y",
         "<!--esi date=\"d\"-->5<!--/esi date--> <!--esi date=\"d\"-->y", 1},
        // no closing quote and "-->": stops, and the text from there stays
        {"<!--esi date=\"d-->x<!--/esi date-->", "<!--esi date=\"d-->x<!--/esi date-->", 0},
        {"<!--ESI date=\"d\"-->x<!--/esi date-->", "<!--ESI date=\"d\"-->x<!--/esi date-->", 0},
        {"no blocks", "no blocks", 0},
    };
    for (auto& c : cases) {
        // The update works in place, so each case needs its own writable copy of the literal.
        std::string text = c.in;
        EXPECT_EQ(EsiUpdateDates(text, kNow), c.count) << c.in;
        EXPECT_EQ(text, c.out);
    }
}

TEST(EsiFiles, IncludesFilesRelativeToTheDocument)
{
    bmtest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "site" / "inc");
    bmtest::WriteFileBytes(dir.file("site/inc/menu.html"), "<ul>menu</ul><!--esi file=\"other.html\"--><!--/esi file-->");
    // The length is given because the literal holds a NUL: 3 + 1 + 6 = 10 bytes. Without it the
    // string would end at "top" and the cut at the NUL would go untested.
    bmtest::WriteFileBytes(dir.file("top.html"), std::string("top\0hidden", 10));
    const std::string folder = (dir.path() / "site").string();
    const std::string absolute = dir.file("top.html");

    // Blocks A, C and D name readable files and make up the count of 3. B names a missing file and
    // E a folder; both keep their old content, so a failed include never empties a block.
    std::string text = "A<!--esi file=\"inc/menu.html\"-->old<!--/esi file-->"
                       "B<!--esi file=\"missing.html\"-->keep<!--/esi file-->"
                       "C<!--esi file=\"../top.html\"--><!--/esi file-->"
                       "D<!--esi file=\"" + absolute + "\"-->x<!--/esi file-->"
                       "E<!--esi file=\"inc\"-->folder<!--/esi file-->";
    // The site is the whole temporary folder, so "../top.html" lies in it.
    EXPECT_EQ(EsiIncludeFiles(text, folder, dir.path().string()), 3);
    // The included file's own block is inserted as it is, and the text ends at a NUL.
    EXPECT_EQ(text, "A<!--esi file=\"inc/menu.html\"--><ul>menu</ul><!--esi file=\"other.html\"--><!--/esi file--><!--/esi file-->"
                    "B<!--esi file=\"missing.html\"-->keep<!--/esi file-->"
                    "C<!--esi file=\"../top.html\"-->top<!--/esi file-->"
                    "D<!--esi file=\"" + absolute + "\"-->top<!--/esi file-->"
                    "E<!--esi file=\"inc\"-->folder<!--/esi file-->");
}

TEST(EsiFiles, FilesOutsideTheSiteAreRefused)
{
    bmtest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "site" / "pages");
    std::filesystem::create_directories(dir.path() / "private");
    bmtest::WriteFileBytes(dir.file("private/key"), "SECRET");
    bmtest::WriteFileBytes(dir.file("site/menu.html"), "MENU");
    // The link itself lies inside the site but its target does not, so comparing path text alone
    // would let "../link" through. The check has to follow links first.
    std::filesystem::create_symlink(dir.path() / "private" / "key", dir.path() / "site" / "link");
    const std::string pages = dir.file("site/pages"), site = dir.file("site");
    const std::string key = dir.file("private/key");
    // Seen from site/pages, only "../menu.html" ends inside the site. The others reach the key by
    // steps up, by the link, by an absolute path and by stepping up through a file as if it were a
    // folder.
    const std::string text = "<!--esi file=\"../menu.html\"-->a<!--/esi file-->"
                             "<!--esi file=\"../../private/key\"-->b<!--/esi file-->"
                             "<!--esi file=\"../link\"-->c<!--/esi file-->"
                             "<!--esi file=\"" + key + "\"-->d<!--/esi file-->"
                             "<!--esi file=\"../menu.html/../../private/key\"-->e<!--/esi file-->";
    std::string refreshed = text;
    std::vector<std::string> refused;
    EXPECT_EQ(EsiIncludeFiles(refreshed, pages, site, &refused), 1);
    EXPECT_EQ(refreshed.find("SECRET"), std::string::npos) << refreshed;
    EXPECT_NE(refreshed.find("-->MENU<!--"), std::string::npos) << refreshed;
    EXPECT_EQ(refused.size(), 3u); // the last names no file (a file is no folder) and stays as it is
    // Without a site root the document's own folder is the site.
    refreshed = text;
    // Emptied so that the 4 expected below counts the refusals of the second call alone.
    refused.clear();
    // With pages as the site, "../menu.html" lies outside as well: it joins the three refused
    // before, which makes 4, and no block is refreshed.
    EXPECT_EQ(EsiIncludeFiles(refreshed, pages, {}, &refused), 0);
    EXPECT_EQ(refreshed, text);
    EXPECT_EQ(refused.size(), 4u);
}

TEST(EsiFiles, NothingWithoutTheDocumentFolder)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("a.txt"), "A");
    std::string text = "<!--esi file=\"a.txt\"--><!--/esi file-->";
    // A folder that does not exist and an empty folder name are no errors: both calls return 0 and
    // leave the block as it was.
    EXPECT_EQ(EsiIncludeFiles(text, dir.file("gone")), 0);
    EXPECT_EQ(EsiIncludeFiles(text, ""), 0);
    EXPECT_EQ(text, "<!--esi file=\"a.txt\"--><!--/esi file-->");
}

TEST(EsiLocalhost, SetsOrAddsTheAddress)
{
    // An existing comment gets the new address. Otherwise a new comment goes in front of
    // "</head>", or after the whole text if that tag is absent. The tag is matched by case, which
    // is why "<HEAD></HEAD>" gets its comment at the end.
    struct { const char* in; const char* out; } cases[] = {
        {"<html><!--esi localhost=\"http://old/\"--></html>", "<html><!--esi localhost=\"http://new/\"--></html>"},
        {"<head><title>t</title></head>", "<head><title>t</title><!--esi localhost=\"http://new/\"-->\n</head>"},
        {"<HEAD></HEAD>", "<HEAD></HEAD>\n<!--esi localhost=\"http://new/\"-->"},
        {"", "\n<!--esi localhost=\"http://new/\"-->"},
        // an unfinished comment counts as none
        {"<!--esi localhost=\"x</head>", "<!--esi localhost=\"x<!--esi localhost=\"http://new/\"-->\n</head>"},
    };
    for (auto& c : cases)
        EXPECT_EQ(EsiSetLocalhost(c.in, "http://new/"), c.out) << c.in;
}

TEST(TextFiles, ReadStopsAtNulAndFromThePosition)
{
    TMemoryStream s(std::string("abc\0def", 7));
    EXPECT_EQ(ReadStreamText(s), "abc");
    TMemoryStream t("0123456789");
    // Reading starts at the current position, so a caller that wants the whole stream must rewind
    // it first.
    t.SetPosition(4);
    EXPECT_EQ(ReadStreamText(t), "456789");
    // A missing file reads as empty text, so the result alone cannot tell it from an empty file.
    EXPECT_EQ(LoadTextFile("/nonexistent/file"), "");
}

TEST(TextFiles, WriteWithAndWithoutTruncation)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("t.txt");
    bmtest::WriteFileBytes(path, "a longer old text");
    {
        // The inner block ends the stream's life before the file is read back by its path.
        TFileStream f(path, fmOpenReadWrite);
        f.SetPosition(5);
        // With truncation the position of 5 is ignored: the text replaces the whole content and
        // the file shrinks to 3 bytes.
        WriteStreamText("new", f, true);
    }
    EXPECT_EQ(bmtest::ReadFileBytes(path), "new");
    TMemoryStream m("0123456789");
    m.SetPosition(2);
    // Without truncation the text overwrites from the position on: "ab" takes the place of "23",
    // and the bytes behind it stay.
    WriteStreamText("ab", m, false);
    EXPECT_EQ(m.DataString(), "01ab456789");
}

TEST(TextFiles, SaveReplacesTheFileOrReportsFailure)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("s.txt");
    bmtest::WriteFileBytes(path, "old content");
    EXPECT_TRUE(SaveTextFile("new", path));
    EXPECT_EQ(LoadTextFile(path), "new");
    // Missing folders are not created; the failure comes back as false and not as an exception.
    EXPECT_FALSE(SaveTextFile("x", dir.file("no/such/folder/s.txt")));
}

TEST(TextFiles, TextOrBinaryBoundary)
{
    // Builds a text of 'a' with `odd` suspicious bytes at the even indexes 0, 2, 4 and so on. It
    // needs odd * 2 <= size, or the writes would leave the string.
    auto make = [](int odd, unsigned char oddByte, size_t size) {
        std::string s(size, 'a');
        for (int i = 0; i < odd; ++i)
            s[size_t(i) * 2] = char(oddByte); // never two in a row, so no pair forms a UTF-8 sequence
        return s;
    };
    // These two place a NUL just behind and just inside the first 4096 bytes: at index 4096 it
    // goes unnoticed, at 4095 it makes the data binary.
    std::string nulAfter = std::string(4096, 'x') + '\0';
    std::string nulInside = std::string(4095, 'x') + '\0';
    std::string utf8;
    for (int i = 0; i < 1000; ++i)
        utf8 += "\xC3\xA4"; // valid sequences count as text
    // The limit comes from a whole-number division: 4096 / 409 is 10, still text, but 4096 / 410
    // is 9, binary. The case of 8192 bytes shows that the divisor is not weighed against the full
    // size, since 8192 / 410 would be 19.
    struct { std::string data; bool text; } cases[] = {
        {make(409, 200, 4096), true},
        {make(410, 200, 4096), false},
        {make(409, 1, 4096), true},
        {make(410, 0x1F, 4096), false},
        {make(410, 200, 8192), false},
        {std::string("\t\n\v\f\r\b plain"), true},
        {nulInside, false},
        {nulAfter, true},
        {utf8, true},
        {"", false},
        {std::string("\x7F", 1), true}, // one odd byte: 4096 / 1 is not below 10
    };
    for (auto& c : cases) {
        TMemoryStream s(c.data);
        // Leaves the stream at its end, so the check must rewind by itself; otherwise it would see
        // no data, which counts as not text.
        s.SetPosition(int64_t(c.data.size()));
        EXPECT_EQ(IsTextStream(s), c.text) << c.data.size();
    }
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("t"), "text");
    EXPECT_TRUE(IsTextFile(dir.file("t")));
    EXPECT_FALSE(IsTextFile(dir.file("missing")));
    EXPECT_FALSE(IsTextFile(dir.path().string()));
}

TEST(TextFiles, NormalizeLineBreaks)
{
    // Each break as the editor's store counts it: a pair of two different break characters is one.
    const std::pair<const char*, const char*> cases[] = {
        {"a\r\nb\rc\nd", "a\nb\nc\nd"},
        {"a\n\rb\n\r", "a\nb\n"},           // LF CR, as some old tools wrote it
        {"a\r\rb\n\nc", "a\n\nb\n\nc"},      // two of the same are two
        {"\r\n\r", "\n\n"},                  // paired from the left
        {"\n\r\n", "\n\n"},
        {"d\r\r\n\n\r", "d\n\n\n"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormalizeLineBreaks(in), out) << in;
}

// The break characters one at a time, paired from the left: what the runs moved whole must come to.
std::string NormalizedByteByByte(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Every break gives one LF, whichever character starts it. The test below then skips the
        // partner: in "\n\r\n" the CR is swallowed by the first LF and the last LF stands alone,
        // which gives two.
        out += c == '\r' ? '\n' : c;
        if ((c == '\r' || c == '\n') && i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') &&
            text[i + 1] != c)
            ++i;
    }
    return out;
}

TEST(TextFiles, NormalizedInPlaceWithMarksWhereAPieceReadFromThemNormalizesAlike)
{
    // The fixed seed repeats the same texts on every run, so a failing round number can be looked
    // up again.
    std::mt19937 random(7);
    // Two of the five characters are breaks, so long mixed runs of CR and LF are frequent.
    const char alphabet[] = {'a', 'b', '\r', '\n', ' '};
    for (int round = 0; round < 200; ++round) {
        std::string text(size_t(random() % 3000), 'a');
        for (char& c : text)
            c = alphabet[random() % sizeof alphabet];
        const std::string expected = NormalizedByteByByte(text);
        std::string inPlace = text;
        std::vector<TLfMark> marks;
        const size_t every = 1 + random() % 200;
        // Source and target are the same buffer. This can work because the result never grows: a
        // pair shrinks to one byte and everything else keeps its length. The returned length then
        // cuts off the stale tail.
        inPlace.resize(NormalizeLineBreaksInto(inPlace.data(), inPlace.size(), inPlace.data(), &marks, every));
        ASSERT_EQ(inPlace, expected) << round;
        for (size_t i = 0; i < marks.size(); ++i) {
            const TLfMark& m = marks[i];
            // Checked before the substr below, which throws for a start beyond the end.
            ASSERT_LE(m.Lf, expected.size());
            if (i > 0) {
                ASSERT_LT(marks[i - 1].Lf, m.Lf);
            }
            // A mark may not fall between the two halves of a pair. In "a\r\nb" a mark at raw
            // index 2 would read "\nb", one break too many; the right partner of LF index 2 is raw
            // index 3.
            const std::string piece = NormalizeLineBreaks(std::string_view(text).substr(m.Raw));
            ASSERT_EQ(piece, expected.substr(m.Lf)) << "round " << round << ", mark " << i;
        }
        // Marks come about every so many bytes of the LF text, wherever its breaks fall.
        if (!expected.empty()) {
            // A lower bound with some slack: 2000 bytes of LF text at a spacing of 98 give 2000 /
            // 100 = 20, so at least 19 marks are required.
            EXPECT_GE(marks.size() + 1, expected.size() / (every + 2));
        }
    }
}
