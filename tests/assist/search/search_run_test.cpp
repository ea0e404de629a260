/*
 * Runs whole searches and replaces over temporary folders, lists of files, window texts and
 * earlier results, and checks both the result and the bytes left on disk. A test fills a
 * TSearchRunRequest, directly or through TRunner, moves it into a TSearchRun, lets it run on the
 * calling thread with Run or on a thread of its own with Start and Wait, and then reads Result.
 * Replace All takes two runs: the groups found by the first become the input of the second. Where
 * another program can answer the same question, grep, perl or git gives the expected result.
 */
#include "assist/search/search_run.h"
#include "platform/codepage.h"
#include "inplace_kill.h"
#include "platform/safe_file.h"
#include "resident_bytes.h"
#include "test_support.h"
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

using TPairs = std::set<std::pair<std::string, int64_t>>;

// The fixture tree of the peer comparisons: LF and CR LF lines, UTF-8 and Windows-1252 text, a name that
// is no UTF-8, hidden files and folders; no links, no NUL.
void MakePeerTree(const fs::path& root)
{
    fs::create_directories(root / "sub" / "deeper");
    fs::create_directories(root / ".hidden");
    const auto put = [&](const fs::path& name, const std::string& bytes) { bmtest::WriteFileBytes((root / name).string(), bytes); };
    put("index.html", "<html>\n<p>the caf\xC3\xA9 menu</p>\n#include \"x\"\nword words sword\n</html>\n");
    put("crlf.txt", "first line\r\nthe second, caf\xC3\xA9\r\n#third 123\r\n\r\nlast the\r\n");
    // E9 followed by a blank is no valid UTF-8, so this is one of the two files that MakeUtf8Copy
    // converts; the other is sub/n\xE4me.txt.
    put("latin1.txt", "caf\xE9 au lait\nthe d\xE9j\xE0 vu 4567\n\xC9t\xE9 caf\n");
    put("sub/page.php", "<?php\n// the word\necho 'caf\xC3\xA9';\n$a = 12345;\n");
    put("sub/deeper/notes", "no dot in this name: the\nwordy words\n");
    put("sub/n\xE4me.txt", "the name is no UTF-8\ncaf\xE9\n");
    put(".hidden/secret.txt", "the hidden caf\xC3\xA9\n");
    put(".dotfile", "word\nthe\n");
    put("empty.txt", "");
    // The match stands on a last line without a line break, which still counts as a line.
    put("noeol.txt", "the end without line break");
}

// Runs one search or replace over a folder to its end. The result belongs to Run, so the reference
// returned is good until the same runner is called again or destroyed; a test that compares two
// results needs two runners.
struct TRunner {
    std::unique_ptr<TSearchRun> Run;
    // Read from a default request, so a test that sets nothing gets the window a run normally has.
    size_t Window = TSearchRunRequest().FolderWindow;
    TSearchRunResult& operator()(TSearchSettings settings, const std::string& folder,
                                 std::function<void(const std::string&, std::string_view)> writer = {})
    {
        // Without masks given, every name is taken: *.* also matches names without a dot.
        if (settings.Masks.empty())
            settings.Masks = {"*.*"};
        TSearchRunRequest request;
        request.Kind = TSearchRunKind::Folder;
        request.Searcher = std::make_unique<TTextSearcher>(settings);
        // The run is given its folder with exactly one slash added where none stood. The folder
        // must not be empty, as back() needs a character.
        request.Folder = folder.back() == '/' ? folder : folder + "/";
        request.SubDirs = true;
        // Left empty, the run saves in its own way. A test passes a function to make saves fail or
        // to have each file written singly.
        request.WriteFile = std::move(writer);
        request.FolderWindow = Window;
        Run = std::make_unique<TSearchRun>(std::move(request));
        Run->Start();
        Run->Wait();
        return Run->Result();
    }
};

// A set of file and line, so several matches on one line become one pair, as grep prints such a
// line once.
TPairs OurPairs(const TSearchRunResult& result)
{
    TPairs pairs;
    for (size_t g = 0; g < result.Groups.Count(); ++g)
        for (size_t m = 0; m < result.Groups.Items(g)->Count(); ++m)
            pairs.insert({result.Groups.Items(g)->Filename, result.Groups.Items(g)->Items(m)->SelLine});
    return pairs;
}

// grep -Z writes the file name and a NUL, then "line:text". A plain search is one of bytes, as grep's in
// the C locale; expressions are UTF-8, as grep's in a UTF-8 locale.
TPairs GrepPairs(const std::vector<std::string>& args, const std::string& locale)
{
    std::string out;
    const int rc = bmtest::RunProgram("grep", args, out, {}, {{"LC_ALL", locale}});
    // grep ends with 1 when it found nothing, which is an answer too; a higher code is an error.
    EXPECT_TRUE(rc == 0 || rc == 1) << "grep failed";
    TPairs pairs;
    size_t at = 0;
    while (at < out.size()) {
        const size_t nul = out.find('\0', at);
        if (nul == std::string::npos)
            break;
        const size_t colon = out.find(':', nul);
        const size_t eol = out.find('\n', colon);
        pairs.insert({out.substr(at, nul - at), std::stoll(out.substr(nul + 1, colon - nul - 1))});
        at = eol == std::string::npos ? out.size() : eol + 1;
    }
    return pairs;
}

// The tree again under copy, each file that is no UTF-8 turned into UTF-8 from Windows-1252 by iconv: what
// the pages show, as grep reads UTF-8.
void MakeUtf8Copy(const fs::path& root, const fs::path& copy)
{
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        // The path below root is kept, so InTree can turn a name in the copy back by exchanging
        // the front part. The iterator gives a folder before what is in it, so the target's folder
        // exists when its files are written.
        const fs::path target = copy / fs::relative(e.path(), root);
        if (e.is_directory()) {
            fs::create_directories(target);
            continue;
        }
        std::string bytes = bmtest::ReadFileBytes(e.path().string());
        // Valid UTF-8 is copied as it stands; converting it from Windows-1252 would encode each
        // byte of an "é" once more.
        if (!IsValidUtf8(bytes)) {
            // Under a name of ASCII: an argument reaches the program through a UTF-8 conversion.
            const fs::path plain = copy / "iconv.in";
            bmtest::WriteFileBytes(plain.string(), bytes);
            std::string utf8;
            EXPECT_EQ(bmtest::RunProgram("iconv", {"-f", "windows-1252", "-t", "utf-8", plain.string()}, utf8), 0);
            // Removed at once, or grep would search the helper file too and name a file the tree
            // does not have.
            fs::remove(plain);
            bytes = utf8;
        }
        bmtest::WriteFileBytes(target.string(), bytes);
    }
}

// The pairs with the copy's folder put back as the tree's.
TPairs InTree(const TPairs& pairs, const std::string& copy, const std::string& root)
{
    TPairs out;
    // A name that does not begin with the copy's folder is passed on unchanged, and so shows up as
    // a difference in the comparison.
    for (const auto& [file, line] : pairs)
        out.insert({file.rfind(copy, 0) == 0 ? root + file.substr(copy.size()) : file, line});
    return out;
}

struct TPeerCase {
    const char* Name;
    std::string Pattern;
    bool RegEx;
};

class AgainstGrep : public ::testing::TestWithParam<TPeerCase> {};

TEST_P(AgainstGrep, SameFilesAndLines)
{
    bmtest::TempDir dir, patterns, utf8;
    MakePeerTree(dir.path());
    MakeUtf8Copy(dir.path(), utf8.path());
    const std::string root = dir.path().string() + "/", copy = utf8.path().string() + "/";
    // Through a file: an argument would reach grep through a UTF-8 conversion. The pattern is what it
    // shows, in UTF-8, as the copy is.
    bmtest::WriteFileBytes(patterns.file("pattern"), QStringToBytes(BytesToQString(GetParam().Pattern)) + "\n");
    TSearchSettings s;
    s.Pattern = GetParam().Pattern;
    s.CaseSensitive = true;
    s.RegEx = GetParam().RegEx;
    // grep matches line by line: ^ and $ at every line.
    s.MultiLine = true;
    TRunner run;
    const TPairs ours = OurPairs(run(s, root));
    // -a makes grep treat every file as text and print its lines, -Z puts the NUL behind the name
    // that GrepPairs splits at, and -r with -n gives each file and line below the copy. -P in a
    // UTF-8 locale lets a dot or a class take a whole "é"; -F in the C locale compares bytes.
    const TPairs grep = InTree(GetParam().RegEx ? GrepPairs({"-rnaPZ", "-f", patterns.file("pattern"), copy}, "C.UTF-8")
                                                : GrepPairs({"-rnaFZ", "-f", patterns.file("pattern"), copy}, "C"),
                               copy, root);
    // Two empty sets would be equal as well, so each pattern has to find something in the tree.
    EXPECT_FALSE(grep.empty());
    EXPECT_EQ(ours, grep);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgainstGrep,
                         ::testing::Values(TPeerCase{"PlainWord", "the", false},
                                           TPeerCase{"PlainUtf8", "caf\xC3\xA9", false},
                                           TPeerCase{"PlainPrefixOfBoth", "caf", false},
                                           TPeerCase{"PlainWindows1252", "d\xE9j\xE0", false},
                                           TPeerCase{"PlainOneLetter", "w", false},
                                           TPeerCase{"RegexDigits", "[0-9]{3}", true},
                                           TPeerCase{"RegexWordStart", "\\bword\\w*", true},
                                           TPeerCase{"RegexLineStart", "^#", true},
                                           TPeerCase{"RegexCaseless", "(?i)CAF", true},
                                           TPeerCase{"RegexNonAscii", "caf\xC3\xA9|\xC3\xA9t", true},
                                           TPeerCase{"RegexAnyCharacter", "e.d", true},
                                           TPeerCase{"RegexCaselessNonAscii", "(?i)CAF\xC3\x89", true},
                                           TPeerCase{"RegexAnyLetterAfter", "caf.", true},
                                           TPeerCase{"RegexClassOfLetters", "caf[\xC3\xA9\xC3\xA8]", true}),
                         [](const ::testing::TestParamInfo<TPeerCase>& info) { return std::string(info.param.Name); });

// A generated tree of more files than the workers take at once, some with a match on every few lines,
// some on none, CR LF and LF, in folders of their own and a link to a file met again: the same files and
// lines as grep, in the walk's order, and the match cap cutting the same matches as a walk on one thread.
TEST(SearchRun, AGeneratedTreeGivesGrepsMatchesInTheWalksOrder)
{
    bmtest::TempDir dir;
    // A fixed seed: the generator's sequence is laid down by the standard, so a failure comes back
    // with the same tree.
    std::mt19937 rng(70);
    static const char* const words[] = {"alpha", "beta", "needle", "gamma", "need", "le"};
    for (int i = 0; i < 400; ++i) {
        std::string text;
        const bool crlf = i % 7 == 0;
        for (int line = 0, lines = int(rng() % 60); line < lines; ++line) {
            // Two files in three draw from the first two words and so have no match; every third
            // draws from all six. There "need" and "le" may stand side by side, but with a blank
            // between them, which must not count as a needle.
            for (int w = 0, n = int(rng() % 6); w < n; ++w)
                text += std::string(words[rng() % (i % 3 == 0 ? 6 : 2)]) + " ";
            text += crlf ? "\r\n" : "\n";
        }
        const fs::path folder = dir.path() / ("d" + std::to_string(i % 9)) / ("s" + std::to_string(i % 4));
        fs::create_directories(folder);
        bmtest::WriteFileBytes((folder / ("f" + std::to_string(i) + ".txt")).string(), text);
    }
    fs::create_symlink(dir.path() / "d0" / "s0" / "f0.txt", dir.path() / "link.txt");
    TSearchSettings s;
    s.Pattern = "needle";
    s.CaseSensitive = true;
    // A window of few files, so that the walk waits for the workers again and again.
    TRunner run, wide;
    run.Window = 8;
    const TSearchRunResult& result = run(s, dir.path().string());
    const TPairs ours = OurPairs(result);
    // A second runner with the default window: how many files are under way at once must not
    // change what is found.
    EXPECT_EQ(OurPairs(wide(s, dir.path().string())), ours);
    TPairs grep = GrepPairs({"-rnaFZ", "-e", "needle", dir.path().string() + "/"}, "C");
    // More than the cap of 300 used further down, so that the cap really cuts something off.
    ASSERT_GT(grep.size(), 500u);
    // grep names the file behind the link twice; the run once, by the name it met first.
    TPairs once;
    for (const auto& [file, line] : grep)
        if (file.find("/d0/s0/f0.txt") == std::string::npos)
            once.insert({file, line});
    // Which of the two names of f0 the walk meets first depends on the order of the folder's
    // entries, so the pairs of that file are taken over under the name the run chose.
    for (const auto& [file, line] : ours)
        if (file.find("/d0/s0/f0.txt") != std::string::npos || file.ends_with("/link.txt"))
            once.insert({file, line});
    EXPECT_EQ(ours, once);
    // The counter is kept apart from the groups; both have to agree after the workers' results
    // were put together.
    EXPECT_EQ(result.Counters.MatchesFound, int64_t(result.Groups.MatchCount()));
    std::vector<std::string> walked, grouped;
    std::set<std::string> withMatches;
    for (const auto& [file, line] : ours)
        withMatches.insert(file);
    // The same walk on one thread gives the order to compare with. Files without a match are
    // passed over because they have no group, and a path already seen is not added twice.
    // Returning true lets the walk go on.
    WalkFiles(dir.path().string() + "/", true, {"*.*"}, nullptr,
              [&](int, const std::string&, const std::string& path, const TFileId&) {
                  if (withMatches.count(path) && std::find(walked.begin(), walked.end(), path) == walked.end())
                      walked.push_back(path);
                  return true;
              });
    for (size_t g = 0; g < result.Groups.Count(); ++g)
        grouped.push_back(result.Groups.Items(g)->Filename);
    EXPECT_EQ(grouped, walked) << "the groups come in the walk's order";

    // Stopped at a cap: the matches before it, as a run of files in order finds them.
    TRunner capped;
    TSearchRunRequest request;
    request.Kind = TSearchRunKind::Folder;
    request.Searcher = std::make_unique<TTextSearcher>(s);
    request.Folder = dir.path().string() + "/";
    request.SubDirs = true;
    request.MatchCap = 300;
    request.FolderWindow = 8;
    s.Masks = {"*.*"};
    // Made again because s had no masks when the first one was built; this searcher takes its
    // place before the request is moved.
    request.Searcher = std::make_unique<TTextSearcher>(s);
    TSearchRun cappedRun(std::move(request));
    cappedRun.Run();
    const TSearchRunResult& cut = cappedRun.Result();
    EXPECT_TRUE(cut.MatchCap);
    EXPECT_EQ(cut.Counters.MatchesFound, 300);
    ASSERT_EQ(cut.Groups.MatchCount(), 300u);
    // The pairs are kept in lists here, not in sets: the order counts, and several matches on one
    // line have to stay several.
    std::vector<std::pair<std::string, int64_t>> all, first;
    for (size_t g = 0; g < result.Groups.Count(); ++g)
        for (size_t m = 0; m < result.Groups.Items(g)->Count(); ++m)
            all.emplace_back(result.Groups.Items(g)->Filename, result.Groups.Items(g)->Items(m)->SelLine);
    for (size_t g = 0; g < cut.Groups.Count(); ++g)
        for (size_t m = 0; m < cut.Groups.Items(g)->Count(); ++m)
            first.emplace_back(cut.Groups.Items(g)->Filename, cut.Groups.Items(g)->Items(m)->SelLine);
    // The first 300 of the full run are what the capped one must give, match by match. Workers may
    // finish a later file before an earlier one, so a cap counted in order of finishing would cut
    // other matches.
    all.resize(300);
    EXPECT_EQ(first, all);
    // The cap ended the search in this file, so its group may lack matches; the flag keeps a later
    // Replace All from taking it for the whole file.
    EXPECT_TRUE(cut.Groups.Items(cut.Groups.Count() - 1)->Incomplete);
}

// ---- replacing without confirmation beside perl ----

void SetOldTime(const fs::path& file)
{
    // A time far in the past, so a rewrite shows in the file's time even when it happens in the
    // same second as the setup.
    struct utimbuf times {1000000000, 1000000000};
    ASSERT_EQ(utime(file.c_str(), &times), 0);
}

struct TReplaceCase {
    const char* Name;
    std::string Pattern;
    std::string Replace; // ours
    std::string PerlReplace;
};

// perl reads the files as UTF-8 (-CSD), so that it steps over "é" as one character as we do.
class AgainstPerl : public ::testing::TestWithParam<TReplaceCase> {};

TEST_P(AgainstPerl, SameBytesAndUntouchedFilesKeepTheirTime)
{
    bmtest::TempDir ours, perl;
    const std::map<std::string, std::string> files = {{"a.html", "<p>abbc abc\n</p>\n<b>ac</b>\nbbb\n"},
                                                      {"sub/b.txt", "x = 1;\ny = 22;\nno b here? abb\n"},
                                                      {"sub/none.txt", "nothing to see\n"},
                                                      {"c.txt", "caf\xC3\xA9 b\n"}};
    // Both trees get the same bytes and the same old time; ours is then changed by one run over
    // the folder, perl's file by file in the loop below.
    for (const fs::path& root : {ours.path(), perl.path()}) {
        fs::create_directories(root / "sub");
        for (const auto& [name, bytes] : files) {
            bmtest::WriteFileBytes((root / name).string(), bytes);
            SetOldTime(root / name);
        }
    }
    TSearchSettings s;
    s.Pattern = GetParam().Pattern;
    s.ReplaceText = GetParam().Replace;
    s.CaseSensitive = true;
    s.RegEx = s.RegExReplace = true;
    s.Replacing = true;
    s.UnixLineBreaks = true;
    TRunner run;
    const TSearchRunResult& result = run(s, ours.path().string());
    EXPECT_TRUE(result.Failed.empty());
    for (const auto& [name, original] : files) {
        std::string out;
        // -0777 reads the file in one piece, so an expression can reach across a line break and ^
        // means the start of the file, as in our search without the multi-line setting. -pi writes
        // the result back into the file.
        ASSERT_EQ(bmtest::RunProgram("perl", {"-CSD", "-0777", "-pi", "-e", "s/" + s.Pattern + "/" + GetParam().PerlReplace + "/g",
                                              (perl.path() / name).string()},
                                     out),
                  0);
        const std::string bytes = bmtest::ReadFileBytes((ours.path() / name).string());
        EXPECT_EQ(bytes, bmtest::ReadFileBytes((perl.path() / name).string())) << name;
        struct stat st;
        ASSERT_EQ(stat((ours.path() / name).c_str(), &st), 0);
        // Both sides are compared as truth values: the old time and unchanged bytes must come
        // together. A file rewritten with the same bytes fails here, as does a changed one that
        // kept its time.
        EXPECT_EQ(st.st_mtime == 1000000000, bytes == original) << name << ": only a rewritten file has a new time";
    }
    // Every replaced file left the result list; the others never had a group.
    EXPECT_EQ(result.Groups.Count(), 0u);
}

// With b* in "ac" an empty match stands before each letter and at the end, which gives -a-c-; this
// checks that both programs step on from an empty match alike. $0 is our whole match and $& is
// perl's, so 22 becomes 2222.
INSTANTIATE_TEST_SUITE_P(Cases, AgainstPerl,
                         ::testing::Values(TReplaceCase{"GroupInBrackets", "(b+)", "[\\1]", "[$1]"},
                                           TReplaceCase{"WholeMatchTwice", "\\d+", "$0$0", "$&$&"},
                                           TReplaceCase{"EmptyMatches", "b*", "-", "-"},
                                           TReplaceCase{"AcrossLines", "c\\n<", "C\\n\\t<", "C\\n\\t<"},
                                           TReplaceCase{"Anchored", "^x", "X", "X"}),
                         [](const ::testing::TestParamInfo<TReplaceCase>& info) { return std::string(info.param.Name); });

// A replace run without confirmation.
TSearchSettings Replacing(const std::string& pattern, const std::string& with, bool unix)
{
    TSearchSettings s;
    s.Pattern = pattern;
    s.ReplaceText = with;
    s.CaseSensitive = true;
    s.Replacing = true;
    s.UnixLineBreaks = unix;
    return s;
}

TEST(SearchRun, ReplaceWritesOnlyChangedFiles)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("a.txt"), "one\r\ntwo one\n");
    bmtest::WriteFileBytes(dir.file("b.txt"), "two\n");
    TRunner run;
    const TSearchRunResult& result = run(Replacing("one", "1", false), dir.path().string());
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("a.txt")), "1\r\ntwo 1\n");
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("b.txt")), "two\n");
    // b.txt was searched and counted although it had no match and was not written.
    EXPECT_EQ(result.Counters.FilesSearched, 2);
    EXPECT_EQ(result.Counters.MatchesFound, 2);
    EXPECT_EQ(result.Counters.MatchesReplaced, 2);
}

// A folder replace, and the walk over the groups of closed files, write each line with its own line end and
// a line break of the replacement in the file's first form; "Unix style line breaks" decides only for a file
// that had none.
TEST(SearchRun, ReplaceWritesEachFileWithItsOwnLineEnds)
{
    struct Case {
        const char* name;
        const char* bytes;
        const char* unix;  // written with the box on
        const char* other; // and off
    };
    // lf.txt has both kinds: its first line end is LF, so the break inside "uno\nun" becomes LF,
    // while the CR LF at its end stays. In crlf.php it is the other way round. A null other means
    // the box makes no difference to that file; none.txt has no line end to go by, so there the
    // box decides.
    const Case cases[] = {
        {"lf.txt", "one\ntwo one\r\n", "uno\nun\ntwo uno\nun\r\n", nullptr},
        {"crlf.php", "one\r\ntwo one\n", "uno\r\nun\r\ntwo uno\r\nun\n", nullptr},
        {"cr.txt", "one\rtwo one\r", "uno\run\rtwo uno\run\r", nullptr},
        {"lfcr.txt", "one\n\rtwo one\n\r", "uno\n\run\n\rtwo uno\n\run\n\r", nullptr},
        {"none.txt", "two one", "two uno\nun", "two uno\r\nun"},
    };
    // The same table for both ways of writing: the replace during the walk of a folder, and the
    // one over groups that an earlier search found.
    for (const TSearchRunKind kind : {TSearchRunKind::Folder, TSearchRunKind::ReplaceGroups}) {
        for (const bool unix : {true, false}) {
            SCOPED_TRACE(std::string(kind == TSearchRunKind::Folder ? "folder" : "groups") + (unix ? " unix" : ""));
            bmtest::TempDir dir;
            for (const Case& c : cases)
                bmtest::WriteFileBytes(dir.file(c.name), c.bytes);
            TSearchSettings s = Replacing("one", "uno\nun", unix);
            s.Masks = {"*.*"};
            if (kind == TSearchRunKind::Folder) {
                TRunner run;
                EXPECT_TRUE(run(s, dir.path().string()).Failed.empty());
            } else {
                TSearchSettings find = s;
                // The same settings without replacing, so the first run lists the matches and
                // leaves the files as they are for the second.
                find.Replacing = false;
                TRunner found;
                TSearchRunRequest replace;
                replace.Kind = TSearchRunKind::ReplaceGroups;
                replace.Settings = s;
                replace.Groups.TakeFrom(found(find, dir.path().string()).Groups);
                // One group for each file of the table; a file that was not found would otherwise
                // look like one written wrongly.
                ASSERT_EQ(replace.Groups.Count(), std::size(cases));
                TSearchRun run(std::move(replace));
                run.Run();
                EXPECT_TRUE(run.Result().Failed.empty());
            }
            for (const Case& c : cases)
                EXPECT_EQ(bmtest::ReadFileBytes(dir.file(c.name)), unix || !c.other ? c.unix : c.other) << c.name;
        }
    }
}

// Files of mixed line ends, one line of each replaced by a folder replace: git's diff finds that line
// changed and no other, and the bytes are the file's with that line's text replaced.
TEST(SearchRun, AFolderReplaceChangesOnlyTheLinesItReplaces)
{
    // Each text holds "four" once, on a line whose end differs from that of other lines, so
    // writing the whole file in one form would change lines without a match.
    const std::string cases[] = {
        "one\r\ntwo\r\nthree\nfour\nfive\n",
        "one\ntwo\nthree\r\nfour\r\nfive\n",
        "one\ntwo\rthree\nfour\rfive\n",
        "one\r\ntwo\n\rthree\r\nfour\n\rfive",
    };
    bmtest::TempDir dir, before;
    for (size_t i = 0; i < std::size(cases); ++i) {
        bmtest::WriteFileBytes(dir.file(std::to_string(i) + ".txt"), cases[i]);
        bmtest::WriteFileBytes(before.file(std::to_string(i) + ".txt"), cases[i]);
    }
    TSearchSettings s = Replacing("four", "4", true);
    s.Masks = {"*.*"};
    TRunner run;
    EXPECT_TRUE(run(s, dir.path().string()).Failed.empty());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const std::string name = std::to_string(i) + ".txt";
        std::string expected = cases[i];
        // Done on the raw bytes, so the expected text keeps each line end exactly as it stood.
        expected.replace(expected.find("four"), 4, "4");
        EXPECT_EQ(bmtest::ReadFileBytes(dir.file(name)), expected);
        // One line added and one taken away. git ends lines at LF, so in the third text
        // "four\rfive" is a single line to it and the count is still one.
        EXPECT_EQ(bmtest::GitDiffCounts(before.file(name), dir.file(name)), "1\t1");
    }
}

// A folder of more files than one group of twins: the batched writes give each file the bytes that
// writing it on its own gives, leave no twin behind and take every written file's group off the list.
TEST(SearchRun, AReplaceOverAFolderWritesWhatSingleSavesWriteAndLeavesNoTwin)
{
    bmtest::TempDir batched, single;
    std::map<std::string, std::string> files;
    for (int i = 0; i < 700; ++i)
        files[(i % 5 == 0 ? "sub/f" : "f") + std::to_string(i) + ".txt"] =
            i % 3 == 0 ? "nothing\n" : "one line " + std::to_string(i) + "\nand one more\r\n";
    for (const fs::path& root : {batched.path(), single.path()}) {
        fs::create_directories(root / "sub");
        for (const auto& [name, bytes] : files)
            bmtest::WriteFileBytes((root / name).string(), bytes);
    }
    TRunner runBatched, runSingle;
    const TSearchRunResult& a = runBatched(Replacing("one", "1", false), batched.path().string());
    // With a writer given, each file is saved by a call of its own; this tree shows what the
    // batched writes have to produce.
    const TSearchRunResult& b = runSingle(Replacing("one", "1", false), single.path().string(), WriteFileAtomically);
    EXPECT_TRUE(a.Failed.empty());
    EXPECT_EQ(a.Groups.Count(), 0u);
    EXPECT_EQ(a.Counters.MatchesReplaced, b.Counters.MatchesReplaced);
    size_t entries = 0;
    for (const auto& e : fs::recursive_directory_iterator(batched.path())) {
        // A twin left behind would have a name with a dot in front, and none of the files made
        // above has one.
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        ++entries;
    }
    // The files and the folder sub: an entry too many or too few means something was left behind
    // or lost.
    EXPECT_EQ(entries, files.size() + 1);
    for (const auto& [name, bytes] : files)
        ASSERT_EQ(bmtest::ReadFileBytes((batched.path() / name).string()), bmtest::ReadFileBytes((single.path() / name).string()))
            << name;
    // The two trees are compared with each other above, which would also hold if both were wrong
    // alike; this one text is checked by its words.
    EXPECT_EQ(bmtest::ReadFileBytes((batched.path() / "f1.txt").string()), "1 line 1\nand 1 more\r\n");
}

// ---- faults ----

struct FaultTest : ::testing::Test {
    bmtest::TempDir dir;
    TRunner run;
    static TSearchSettings Replace(const std::string& pattern, const std::string& with)
    {
        return Replacing(pattern, with, true);
    }
    std::string Path(const std::string& name) { return dir.file(name); }
};

TEST_F(FaultTest, ReadOnlyFileStaysWholeAndKeepsItsGroup)
{
    bmtest::WriteFileBytes(Path("ro.txt"), "a b a\n");
    bmtest::WriteFileBytes(Path("rw.txt"), "a\n");
    // Putting a new file in the place of this one needs write permission for the folder, not for
    // the file, so a rename would succeed. The run itself has to respect the mode.
    ASSERT_EQ(chmod(Path("ro.txt").c_str(), 0444), 0);
    const TSearchRunResult& result = run(Replace("a", "x"), dir.path().string());
    EXPECT_EQ(bmtest::ReadFileBytes(Path("ro.txt")), "a b a\n");
    EXPECT_EQ(bmtest::ReadFileBytes(Path("rw.txt")), "x\n");
    ASSERT_EQ(result.Groups.Count(), 1u);
    EXPECT_EQ(result.Groups.Items(0)->Filename, Path("ro.txt"));
    // Both matches are still listed, so they can be tried again once the file may be written.
    EXPECT_EQ(result.Groups.Items(0)->Count(), 2u);
    ASSERT_EQ(result.Failed.size(), 1u);
    EXPECT_EQ(result.Failed[0].first, Path("ro.txt"));
}

TEST_F(FaultTest, FailedWriterLeavesTheFileAndReportsIt)
{
    bmtest::WriteFileBytes(Path("f.txt"), "a\n");
    // The writer throws for the file it is given. The exception must not leave the run: its text
    // becomes the reason in Failed and the group stays.
    const TSearchRunResult& result = run(Replace("a", "x"), dir.path().string(),
                                         [](const std::string&, std::string_view) { throw std::runtime_error("disk full"); });
    EXPECT_EQ(bmtest::ReadFileBytes(Path("f.txt")), "a\n");
    ASSERT_EQ(result.Groups.Count(), 1u);
    ASSERT_EQ(result.Failed.size(), 1u);
    EXPECT_EQ(result.Failed[0].second, "disk full");
}

TEST_F(FaultTest, NulPastTheFirstBlockIsSearchedButNeverRewritten)
{
    // The NUL comes after 5002 bytes. The text is read up to there, so the second "a" is not
    // found; writing back what was read would cut off the rest of the file, which is why it is
    // skipped.
    const std::string bytes = "a\n" + std::string(5000, 'b') + std::string(1, '\0') + "a\n";
    bmtest::WriteFileBytes(Path("nul.txt"), bytes);
    const TSearchRunResult& result = run(Replace("a", "x"), dir.path().string());
    EXPECT_EQ(bmtest::ReadFileBytes(Path("nul.txt")), bytes);
    ASSERT_EQ(result.Groups.Count(), 1u);
    EXPECT_EQ(result.Groups.Items(0)->Count(), 1u) << "read up to the NUL";
    EXPECT_EQ(result.Skipped, std::vector<std::string>{Path("nul.txt")});
}

TEST_F(FaultTest, BinaryByTheTextTestIsNeverRewritten)
{
    // 1200 of the 1201 bytes are control characters and none is a NUL, so it is the share of such
    // bytes that makes the file binary here.
    std::string bytes = "a";
    for (int i = 0; i < 600; ++i)
        bytes += "\x01\x02";
    bmtest::WriteFileBytes(Path("bin.dat"), bytes);
    const TSearchRunResult& result = run(Replace("a", "x"), dir.path().string());
    EXPECT_EQ(bmtest::ReadFileBytes(Path("bin.dat")), bytes);
    EXPECT_EQ(result.Skipped.size(), 1u);
}

TEST_F(FaultTest, LinkLoopsEnd)
{
    fs::create_directories(dir.path() / "d");
    bmtest::WriteFileBytes(Path("d/f.txt"), "a\n");
    // up leads to the parent and self to the folder it lies in, so f.txt has names without end,
    // such as d/up/d/self/f.txt. loop1 and loop2 point at each other and lead to no file. The file
    // has to come once, under its plain path.
    fs::create_directory_symlink("..", dir.path() / "d" / "up");
    fs::create_directory_symlink(dir.path() / "d", dir.path() / "d" / "self");
    fs::create_symlink("loop2", dir.path() / "loop1");
    fs::create_symlink("loop1", dir.path() / "loop2");
    TSearchSettings s;
    s.Pattern = "a";
    const TSearchRunResult& result = run(s, dir.path().string());
    EXPECT_EQ(OurPairs(result), (TPairs{{Path("d/f.txt"), 1}}));
}

TEST_F(FaultTest, FileBehindTwoLinksIsReplacedOnce)
{
    fs::create_directories(dir.path() / "real");
    bmtest::WriteFileBytes(Path("real/f.txt"), "a");
    fs::create_symlink("real/f.txt", dir.path() / "link1.txt");
    fs::create_symlink(dir.path() / "real" / "f.txt", dir.path() / "link2.txt");
    fs::create_directory_symlink("real", dir.path() / "zlinkdir");
    // The replacement contains the pattern, so a second pass over the same file would show: "a"
    // becomes "aa" once and "aaaa" twice. The file has four names here, three of them through
    // links.
    const TSearchRunResult& result = run(Replace("a", "aa"), dir.path().string());
    EXPECT_EQ(bmtest::ReadFileBytes(Path("real/f.txt")), "aa");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link1.txt")) << "the link is kept, its target rewritten";
    EXPECT_EQ(result.Counters.FilesSearched, 1);
    EXPECT_EQ(result.Counters.MatchesFound, 1);
}

TEST_F(FaultTest, FifoNeverBlocks)
{
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a run that
    // opened it like a file would hang the test.
    ASSERT_EQ(mkfifo(Path("pipe.txt").c_str(), 0600), 0);
    bmtest::WriteFileBytes(Path("f.txt"), "a\n");
    TSearchSettings s;
    s.Pattern = "a";
    EXPECT_EQ(OurPairs(run(s, dir.path().string())), (TPairs{{Path("f.txt"), 1}}));
    // Named directly, as a result list names its files.
    TSearchRunRequest request;
    request.Kind = TSearchRunKind::Files;
    request.Searcher = std::make_unique<TTextSearcher>(s);
    // A list of files does not pass through the folder walk, so a pipe has to be turned away where
    // files are opened as well.
    request.Files = {Path("pipe.txt"), Path("f.txt")};
    TSearchRun files(std::move(request));
    files.Run();
    EXPECT_EQ(OurPairs(files.Result()), (TPairs{{Path("f.txt"), 1}}));
}

// ---- line ends as the editor counts them ----

struct TLineEndCase {
    const char* Name;
    std::string End; // after every line
};

class LineEnds : public ::testing::TestWithParam<TLineEndCase> {};

// The same lines with the case's ends and with LF: grep -n on the LF copies gives the lines, and a replace
// without confirmation writes one break per line end, in the file's own form whatever the Unix box says.
TEST_P(LineEnds, LinesAsGrepCountsThemOnLfCopiesAndOneBreakEachWhenReplaced)
{
    // The empty lines put line ends side by side. With LF CR, two of them read \n\r\n\r, which has
    // a CR LF in its middle; pairing those two would miscount the lines behind.
    const std::vector<std::string> lines = {"foo one", "", "two foo", "three", "foo foo", "", ""};
    bmtest::TempDir ours, lf;
    const auto join = [&](const std::string& end) {
        std::string text;
        for (const std::string& line : lines)
            text += line + end;
        return text;
    };
    bmtest::WriteFileBytes(ours.file("a.txt"), join(GetParam().End));
    bmtest::WriteFileBytes(lf.file("a.txt"), join("\n"));
    TSearchSettings s;
    s.Pattern = "foo";
    s.CaseSensitive = true;
    TRunner run;
    const TSearchRunResult& found = run(s, ours.path().string());
    TPairs mine;
    // The two folders differ, so the bare file name is compared with the line.
    for (const auto& [file, line] : OurPairs(found))
        mine.insert({fs::path(file).filename().string(), line});
    TPairs grep;
    for (const auto& [file, line] : GrepPairs({"-rnaFZ", "foo", lf.path().string()}, "C"))
        grep.insert({fs::path(file).filename().string(), line});
    EXPECT_EQ(mine, grep);
    // The positions are the editor's: each names exactly its match in the text with one LF per line end.
    const std::string text = join("\n");
    ASSERT_EQ(found.Groups.Count(), 1u);
    for (size_t i = 0; i < found.Groups.Items(0)->Count(); ++i) {
        const TMatchCollectionItem& m = *found.Groups.Items(0)->Items(i);
        // With CR LF the "foo" of "two foo" begins at byte 16 of the file, but the run has to
        // report 14, its place once each line end is a single LF.
        EXPECT_EQ(text.substr(size_t(m.SelStart - 1), size_t(m.SelLength)), "foo") << m.SelStart;
    }

    TRunner replace;
    replace(Replacing("foo", "bar", true), ours.path().string());
    std::string expected = join(GetParam().End);
    // Ends because "bar" holds no new "foo"; each round takes one away.
    for (size_t at; (at = expected.find("foo")) != std::string::npos;)
        expected.replace(at, 3, "bar");
    EXPECT_EQ(bmtest::ReadFileBytes(ours.file("a.txt")), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineEnds,
                         ::testing::Values(TLineEndCase{"LfCr", "\n\r"}, TLineEndCase{"CrLf", "\r\n"},
                                           TLineEndCase{"Cr", "\r"}, TLineEndCase{"Lf", "\n"}),
                         [](const ::testing::TestParamInfo<TLineEndCase>& info) { return std::string(info.param.Name); });

// ---- reading files whole ----

size_t gReadPiece = 0;
// Stands in for read and hands out at most gReadPiece bytes at a time, kept in a global because a
// plain function pointer carries no state. Set the global above 0 first: a count of 0 makes read
// return 0, which means the end of the file.
ssize_t ShortRead(int fd, void* buffer, size_t count) { return read(fd, buffer, std::min(count, gReadPiece)); }

TEST(SearchFiles, AShortReadIsNotTheEnd)
{
    bmtest::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 2000; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    bmtest::WriteFileBytes(dir.file("f.txt"), bytes);
    // Pieces of 1 and 7 bytes also part CR from LF, so the joined text has to be right wherever a
    // read stops. read may return less than asked for at any time; 0 alone means the end.
    for (const size_t piece : {size_t(1), size_t(7), size_t(4096)}) {
        gReadPiece = piece;
        TSearchFileText file;
        const int fd = open(dir.file("f.txt").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ReadOpenedFile(fd, file, nullptr, &ShortRead), TFileRead::Read) << piece;
        EXPECT_EQ(file.Bytes(), bytes) << piece;
    }
}

// A sparse file: its size is past the cap while it takes no room on the disk.
bool MakeSparse(const std::string& path, off_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The four bytes put a match at the start, and ftruncate then raises the size without writing
    // anything. Each step runs only when the one before it succeeded, so false covers a failure of
    // any of them.
    const bool made = fd >= 0 && write(fd, "foo\n", 4) == 4 && ftruncate(fd, size) == 0;
    if (fd >= 0)
        close(fd);
    return made;
}

TEST(SearchRun, AFileOverTheSizeCapIsNamedNeitherSearchedNorWritten)
{
    bmtest::TempDir dir;
    // One byte over the cap, the smallest size that has to be refused. A file system that cannot
    // hold such a file says nothing about the run, so the test is skipped there.
    if (!MakeSparse(dir.file("huge.txt"), off_t(kMaxWholeFileSize) + 1))
        GTEST_SKIP() << "no sparse file of that size here";
    bmtest::WriteFileBytes(dir.file("small.txt"), "foo\n");
    TRunner run;
    const TSearchRunResult& result = run(Replacing("foo", "bar", true), dir.path().string());
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("small.txt")), "bar\n");
    struct stat st;
    ASSERT_EQ(stat(dir.file("huge.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t(kMaxWholeFileSize) + 1) << "left as it was";
    // The large file is not counted as searched; Left carries its name and the reason, so it does
    // not vanish without a word.
    EXPECT_EQ(result.Counters.FilesSearched, 1);
    using TLeft = std::vector<std::pair<std::string, TLeftReason>>;
    EXPECT_EQ(result.Left, (TLeft{{dir.file("huge.txt"), TLeftReason::TooLarge}}));
}

// ---- a file is rewritten whole or not at all ----

TEST(SearchRun, TheFileTheMatchCapStopsInIsLeftAsItWasAndNamed)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("a.txt"), "x x x\n");
    const std::string many = "x x x x x x x x x x\n";
    bmtest::WriteFileBytes(dir.file("b.txt"), many);
    using TLeft = std::vector<std::pair<std::string, TLeftReason>>;
    const TLeft stopped = {{dir.file("b.txt"), TLeftReason::Incomplete}};
    TSearchSettings s = Replacing("x", "y", true);
    // Gives a fresh request at each call, because a request is moved into its run and cannot be
    // used again. settings is a copy, so adding the masks does not touch s.
    const auto request = [&](TSearchSettings settings) {
        TSearchRunRequest r;
        r.Kind = TSearchRunKind::Folder;
        settings.Masks = {"*.*"};
        r.Searcher = std::make_unique<TTextSearcher>(settings);
        r.Folder = dir.path().string() + "/";
        // a.txt takes three of the five, which leaves two for the ten in b.txt, so the cap falls
        // inside that file.
        r.MatchCap = 5;
        return r;
    };
    {
        TSearchRun run(request(s));
        run.Run();
        EXPECT_EQ(bmtest::ReadFileBytes(dir.file("a.txt")), "y y y\n") << "whole: its three matches are all";
        EXPECT_EQ(bmtest::ReadFileBytes(dir.file("b.txt")), many);
        EXPECT_TRUE(run.Result().MatchCap);
        EXPECT_EQ(run.Result().Left, stopped);
        // The group of a.txt went when the file was written, so the one left is that of b.txt.
        ASSERT_EQ(run.Result().Groups.Count(), 1u) << "its matches stay listed";
        EXPECT_TRUE(run.Result().Groups.Items(0)->Incomplete);
    }
    // Found by a search, then "Replace All": the capped file's group is still not all of it.
    s.Replacing = false;
    TSearchRun found(request(s));
    found.Run();
    TSearchRunRequest all;
    all.Kind = TSearchRunKind::ReplaceGroups;
    all.Settings = Replacing("x", "z", true);
    // The groups bring their Incomplete mark along. This run meets no cap of its own, so the mark
    // is what tells it that b.txt has more matches than are listed.
    all.Groups.TakeFrom(found.Result().Groups);
    TSearchRun replace(std::move(all));
    replace.Run();
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("b.txt")), many);
    EXPECT_EQ(replace.Result().Left, stopped);
    EXPECT_EQ(replace.Result().Groups.Count(), 1u);
}

// ---- links that lead outside the folder ----

// site/ holds its own page and links into outside/: a linked folder and a linked file.
struct LinkedOutside : ::testing::Test {
    bmtest::TempDir dir;
    // With the slash at the end, as the names that the run reports begin with it.
    std::string Site() const { return dir.file("site") + "/"; }
    void SetUp() override
    {
        fs::create_directories(dir.path() / "site" / "own");
        fs::create_directories(dir.path() / "outside" / "home");
        bmtest::WriteFileBytes(dir.file("site/own/page.txt"), "foo\n");
        bmtest::WriteFileBytes(dir.file("outside/home/secret.txt"), "foo\n");
        bmtest::WriteFileBytes(dir.file("outside/target.txt"), "foo\n");
        // A relative target is read from the folder the link lies in, so ../outside starts at
        // site, not at the folder the test runs in.
        fs::create_directory_symlink("../outside/home", dir.path() / "site" / "home");
        fs::create_symlink("../outside/target.txt", dir.path() / "site" / "target.txt");
        // A link that stays inside leads to a file the run may write.
        fs::create_symlink("own/page.txt", dir.path() / "site" / "alias.txt");
    }
    void ExpectOutsideUntouched(const TSearchRunResult& result) const
    {
        EXPECT_EQ(bmtest::ReadFileBytes(dir.file("outside/home/secret.txt")), "foo\n");
        EXPECT_EQ(bmtest::ReadFileBytes(dir.file("outside/target.txt")), "foo\n");
        EXPECT_TRUE(fs::is_symlink(dir.path() / "site" / "target.txt"));
        // Put into a set because the order of Left follows the walk, which the test does not lay
        // down.
        std::set<std::pair<std::string, TLeftReason>> left(result.Left.begin(), result.Left.end());
        EXPECT_EQ(left, (std::set<std::pair<std::string, TLeftReason>>{
                            {Site() + "home/secret.txt", TLeftReason::OutsideFolder},
                            {Site() + "target.txt", TLeftReason::OutsideFolder}}));
        // They stay listed, so the user sees what was not replaced.
        EXPECT_EQ(result.Groups.Count(), 2u);
    }
};

TEST_F(LinkedOutside, AReplaceInTheScanSearchesThemButWritesOnlyInside)
{
    TRunner run;
    const TSearchRunResult& result = run(Replacing("foo", "bar", true), Site());
    // own/page.txt and the two files outside. alias.txt is a second name of the page, so it is not
    // counted again.
    EXPECT_EQ(result.Counters.FilesSearched, 3);
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("site/own/page.txt")), "bar\n");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "site" / "alias.txt"));
    ExpectOutsideUntouched(result);
}

TEST_F(LinkedOutside, ReplaceAllAndASearchOfTheResultsKeepTheFolder)
{
    TSearchSettings s;
    s.Pattern = "foo";
    s.CaseSensitive = true;
    TRunner search;
    TSearchRunResult& found = search(s, Site());
    ASSERT_EQ(found.Groups.Count(), 3u);
    // The results searched again, replacing as they are found.
    TSearchRunRequest again;
    again.Kind = TSearchRunKind::Files;
    // FileRoots goes in step with Files: each name brings the folder it was found under, so that a
    // file reached through a link out of that folder is still known as outside in this run.
    for (size_t i = 0; i < found.Groups.Count(); ++i) {
        again.Files.push_back(found.Groups.Items(i)->Filename);
        again.FileRoots.push_back(found.Groups.Items(i)->Root);
    }
    again.Searcher = std::make_unique<TTextSearcher>(Replacing("foo", "bar", true));
    TSearchRun results(std::move(again));
    results.Run();
    ExpectOutsideUntouched(results.Result());
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("site/own/page.txt")), "bar\n");
    // "Replace All" on what the first search found.
    bmtest::WriteFileBytes(dir.file("site/own/page.txt"), "foo\n");
    // The page holds "foo" again, so the places found by the first search fit once more. The
    // groups can be handed over now because the loop above, which read their names, is done.
    TSearchRunRequest all;
    all.Kind = TSearchRunKind::ReplaceGroups;
    all.Settings = Replacing("foo", "baz", true);
    all.Groups.TakeFrom(found.Groups);
    TSearchRun replace(std::move(all));
    replace.Run();
    ExpectOutsideUntouched(replace.Result());
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("site/own/page.txt")), "baz\n");
}

// ---- a file open in a window, reached under another name ----

TEST(SearchRun, AWindowsFileReachedThroughALinkedFolderIsTheWindowsText)
{
    bmtest::TempDir dir;
    fs::create_directories(dir.path() / "public");
    bmtest::WriteFileBytes(dir.file("public/a.html"), "foo on disk\n");
    fs::create_directory_symlink("public", dir.path() / "htdocs");
    const std::string opened = dir.file("public/a.html");
    TSearchRunRequest request;
    request.Kind = TSearchRunKind::Folder;
    TSearchSettings s = Replacing("foo", "bar", true);
    s.Masks = {"*.*"};
    request.Searcher = std::make_unique<TTextSearcher>(s);
    request.Folder = dir.file("htdocs") + "/";
    // The window was opened as public/a.html while the walk meets htdocs/a.html. The names differ,
    // so it is the file's identity from FileIdOf that ties the two together.
    request.Windows = {{3, opened, "foo edited, foo\n", FileIdOf(opened), {}}};
    TSearchRun run(std::move(request));
    run.Run();
    const TSearchRunResult& result = run.Result();
    EXPECT_EQ(bmtest::ReadFileBytes(opened), "foo on disk\n") << "the file behind the window stays";
    ASSERT_EQ(result.WindowTexts.size(), 1u);
    EXPECT_EQ(result.WindowTexts[0].Window, 3u);
    // The new text is handed back instead of being written, so that the window can take it over;
    // the edits not yet saved are in it.
    EXPECT_EQ(result.WindowTexts[0].Text, "bar edited, bar\n");
    EXPECT_EQ(result.Counters.MatchesFound, 2) << "the window's text was searched, not the file's";
    ASSERT_EQ(result.GroupWindows.size(), 1u);
    EXPECT_EQ(result.GroupWindows[0].first->Filename, opened) << "the group is the window's";
}

// A window's file met through a link in the folder: the search finds the window's text, and Replace All of
// what it found replaces in the window when the link is a hard one (a name of the file inside the folder);
// through a symbolic link that leads outside it is left, as a closed file behind such a link is.
TEST(SearchRun, AWindowsFileMetThroughALinkIsTheWindowsTextAndReplacedOnlyWhenItHasANameInside)
{
    struct Case {
        const char* name;
        bool hard;
    };
    for (const Case& c : {Case{"hard link", true}, Case{"symbolic link", false}}) {
        SCOPED_TRACE(c.name);
        bmtest::TempDir dir;
        fs::create_directories(dir.path() / "site");
        fs::create_directories(dir.path() / "outside");
        const std::string opened = dir.file("outside/a.html");
        bmtest::WriteFileBytes(opened, "foo on disk\n");
        if (c.hard)
            fs::create_hard_link(opened, dir.path() / "site" / "a.html");
        else
            fs::create_symlink(opened, dir.path() / "site" / "a.html");
        // Used for both runs, so the replace sees the window's text exactly as it was searched and
        // the matches are still in place.
        const TSearchWindowText window{3, opened, "foo edited, foo\n", FileIdOf(opened), {}};

        TSearchRunRequest request;
        request.Kind = TSearchRunKind::Folder;
        TSearchSettings s;
        s.Pattern = "foo";
        s.CaseSensitive = true;
        s.Masks = {"*.*"};
        request.Searcher = std::make_unique<TTextSearcher>(s);
        request.Folder = dir.file("site") + "/";
        request.Windows = {window};
        TSearchRun search(std::move(request));
        search.Run();
        TSearchRunResult& found = search.Result();
        EXPECT_EQ(found.Counters.MatchesFound, 2) << "the window's text was searched, not the file's";
        ASSERT_EQ(found.GroupWindows.size(), 1u);
        EXPECT_EQ(found.GroupWindows[0].first->Filename, opened);
        EXPECT_EQ(found.GroupWindows[0].second, 3u);

        TSearchRunRequest all;
        all.Kind = TSearchRunKind::ReplaceGroups;
        all.Settings = Replacing("foo", "bar", true);
        all.Groups.TakeFrom(found.Groups);
        // The 0 is the place of the window in the list below, not its number 3, which is what the
        // search's result gives.
        all.GroupWindows = {0};
        all.Windows = {window};
        TSearchRun replace(std::move(all));
        replace.Run();
        const TSearchRunResult& result = replace.Result();
        EXPECT_EQ(bmtest::ReadFileBytes(opened), "foo on disk\n") << "the file behind the window stays";
        if (c.hard) {
            ASSERT_EQ(result.WindowTexts.size(), 1u);
            EXPECT_EQ(result.WindowTexts[0].Text, "bar edited, bar\n");
            EXPECT_TRUE(result.Left.empty());
        } else {
            // Neither the window nor the file is changed here: the text of the window counts as
            // the file outside that it belongs to.
            EXPECT_TRUE(result.WindowTexts.empty());
            EXPECT_EQ(result.Left, (std::vector<std::pair<std::string, TLeftReason>>{{opened, TLeftReason::OutsideFolder}}));
        }
    }
}

// ---- runs over window texts, and runs started and waited on by code ----

TEST(SearchRun, WindowTextsGiveTheirNewTextsBack)
{
    TSearchSettings s;
    s.Pattern = "a";
    s.ReplaceText = "b";
    s.CaseSensitive = true;
    s.Replacing = true;
    TSearchRunRequest request;
    request.Kind = TSearchRunKind::Texts;
    request.Searcher = std::make_unique<TTextSearcher>(s);
    // The second window has no name and no match. It gets neither a group nor a new text, so a
    // caller sets texts just in the windows that changed.
    request.Windows = {{7, "/x/one", "a-a", {}, {}}, {9, "", "none", {}, {}}};
    TSearchRun run(std::move(request));
    run.Start();
    run.Wait();
    TSearchRunResult& result = run.Result();
    ASSERT_EQ(result.WindowTexts.size(), 1u);
    EXPECT_EQ(result.WindowTexts[0].Window, 7u);
    EXPECT_EQ(result.WindowTexts[0].Text, "b-b");
    ASSERT_EQ(result.GroupWindows.size(), 1u);
    EXPECT_EQ(result.GroupWindows[0].second, 7u);
    // The new text points to its group in the same result, so both can be matched up without
    // comparing names.
    EXPECT_EQ(result.WindowTexts[0].Group, result.GroupWindows[0].first);
}

TEST(SearchRun, CancelledBeforeItStartsSearchesNothing)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("f.txt"), "a\n");
    TSearchSettings s;
    s.Pattern = "a";
    s.Masks = {"*.txt"};
    TSearchRunRequest request;
    request.Kind = TSearchRunKind::Folder;
    request.Searcher = std::make_unique<TTextSearcher>(s);
    request.Folder = dir.path().string() + "/";
    TSearchRun run(std::move(request));
    // Cancelled before Start: the run still has to begin and end properly, so that the callback
    // comes and Wait returns.
    run.Cancel();
    bool called = false;
    // called is a plain bool set on the run's thread. It may be read below because Wait comes back
    // after the callback is done.
    run.Start([&] { called = true; });
    run.Wait();
    EXPECT_TRUE(called);
    EXPECT_TRUE(run.Finished());
    EXPECT_TRUE(run.Result().Cancelled);
    EXPECT_EQ(run.Result().Counters.FilesSearched, 0);
}

TEST(SearchRun, ReplaceGroupsKeepsWhatFailed)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("ok.txt"), "a\n");
    bmtest::WriteFileBytes(dir.file("ro.txt"), "a\n");
    ASSERT_EQ(chmod(dir.file("ro.txt").c_str(), 0444), 0);
    TSearchSettings s;
    s.Pattern = "a";
    s.CaseSensitive = true;
    TSearchRunRequest search;
    search.Kind = TSearchRunKind::Files;
    search.Searcher = std::make_unique<TTextSearcher>(s);
    // gone.txt was never made, so the search gives two groups for three names.
    search.Files = {dir.file("ok.txt"), dir.file("ro.txt"), dir.file("gone.txt")};
    TSearchRun found(std::move(search));
    found.Run();
    ASSERT_EQ(found.Result().Groups.Count(), 2u);

    TSearchRunRequest replace;
    replace.Kind = TSearchRunKind::ReplaceGroups;
    replace.Settings = s;
    replace.Settings.ReplaceText = "z";
    replace.Settings.UnixLineBreaks = true;
    replace.Groups.TakeFrom(found.Result().Groups);
    // A group made by hand, as if the file had been there when it was searched and was removed
    // since. The match needs no position because the file cannot even be opened.
    replace.Groups.Add(dir.file("gone.txt")).Add().SetStr("a");
    TSearchRun run(std::move(replace));
    run.Run();
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("ok.txt")), "z\n");
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("ro.txt")), "a\n");
    const TMatchGroupCollection& left = run.Result().Groups;
    ASSERT_EQ(left.Count(), 2u);
    EXPECT_EQ(left.Items(0)->Filename, dir.file("ro.txt"));
    EXPECT_EQ(left.Items(1)->Filename, dir.file("gone.txt"));
    // ro.txt could be read but not written and is in Failed; gone.txt could not be read and is in
    // Unreadable. Both keep their groups.
    EXPECT_EQ(run.Result().Failed.size(), 1u);
    ASSERT_EQ(run.Result().Unreadable.size(), 1u) << "a file gone since the search is named";
    EXPECT_EQ(run.Result().Unreadable[0].first, dir.file("gone.txt"));
}

// ---- Replace All from the results after the file changed ----

struct TChangedCase {
    const char* Name;
    const char* Pattern;
    bool RegEx, WholeWords;
    const char* Searched; // the file when it was searched
    const char* Now;      // what it holds at Replace All; nullptr: removed; "->": a link to a copy of Searched
    const char* After;    // the file after Replace All (the target, for a link)
    int64_t Replaced;
    bool Named;           // left as it was, and said why
};

class ReplaceAfterAChange : public ::testing::TestWithParam<TChangedCase> {};

TEST_P(ReplaceAfterAChange, WritesNothingBlindAndNamesWhatItLeft)
{
    const TChangedCase& c = GetParam();
    bmtest::TempDir dir;
    const std::string page = dir.file("page.txt"), copy = dir.file("copy.txt");
    bmtest::WriteFileBytes(page, c.Searched);
    TSearchSettings s;
    s.Pattern = c.Pattern;
    s.RegEx = s.RegExReplace = c.RegEx;
    s.WholeWords = c.WholeWords;
    s.CaseSensitive = true;
    s.Masks = {"*.txt"};
    TSearchRunRequest search;
    search.Kind = TSearchRunKind::Folder;
    search.Folder = dir.path().string() + "/";
    search.Searcher = std::make_unique<TTextSearcher>(s);
    TSearchRun found(std::move(search));
    found.Run();
    // Searched while the file still has its first text; what follows changes it behind the back of
    // the listed matches.
    ASSERT_EQ(found.Result().Groups.Count(), 1u);

    const std::string now = c.Now ? c.Now : "";
    if (!c.Now) {
        fs::remove(page);
    } else if (now == "->") {
        // page becomes a link to a file with the very bytes that were searched, so the text alone
        // would pass. The copy is made after the search, which therefore did not list it.
        bmtest::WriteFileBytes(copy, c.Searched);
        fs::remove(page);
        fs::create_symlink(copy, page);
    } else {
        bmtest::WriteFileBytes(page, now);
    }
    TSearchRunRequest all;
    all.Kind = TSearchRunKind::ReplaceGroups;
    all.Settings = s;
    all.Settings.ReplaceText = "new";
    all.Settings.Replacing = true;
    all.Settings.UnixLineBreaks = true;
    all.Groups.TakeFrom(found.Result().Groups);
    TSearchRun run(std::move(all));
    run.Run();
    const TSearchRunResult& result = run.Result();
    // A removed file has nothing to compare; that it is named and keeps its group is checked
    // below.
    if (c.Now) {
        EXPECT_EQ(bmtest::ReadFileBytes(now == "->" ? copy : page), c.After);
    }
    EXPECT_EQ(result.Counters.MatchesReplaced, c.Replaced);
    // A file that is there but changed is in Left, one that is gone is in Unreadable; the table
    // does not tell the two apart.
    const bool named = !result.Left.empty() || !result.Unreadable.empty();
    EXPECT_EQ(named, c.Named);
    if (!result.Left.empty()) {
        EXPECT_EQ(result.Left[0], std::make_pair(page, TLeftReason::Changed));
    }
    EXPECT_EQ(result.Groups.Count(), c.Named ? 1u : 0u) << "a file left keeps its matches listed";
}

// With a line inserted above, the matches at 1 and 9 are found again at 7 and 15 and replaced.
// When one of two matches is gone the file is left whole, the other match included. An occurrence
// that was not listed is not replaced, since the user has not seen it. After the change from b to
// i, "OLD" stands where it was, but the expression no longer matches there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAfterAChange,
    ::testing::Values(
        TChangedCase{"Unchanged", "old", false, false, "an old line\nold\n", "an old line\nold\n",
                     "an new line\nnew\n", 2, false},
        TChangedCase{"AWordGrewAroundTheMatch", "old", false, true, "a  old b\n", "a xxold b\n", "a xxold b\n", 0, true},
        TChangedCase{"TheLookBehindContextChanged", "(?<=<b>)OLD", true, false, "<b>OLD</b>\n", "<i>OLD</i>\n",
                     "<i>OLD</i>\n", 0, true},
        TChangedCase{"ALineInsertedAbove", "old", false, false, "old one\nold two\n", "above\nold one\nold two\n",
                     "above\nnew one\nnew two\n", 2, false},
        TChangedCase{"AMatchMoreNowIsLeftAlone", "old", false, false, "old one\n", "old one\nold two\n",
                     "new one\nold two\n", 1, false},
        TChangedCase{"OneMatchGone", "old", false, false, "old one\nold two\n", "one\nold two\n", "one\nold two\n", 0,
                     true},
        TChangedCase{"Shrunk", "old", false, false, "keep old\nold\n", "keep", "keep", 0, true},
        TChangedCase{"Removed", "old", false, false, "old\n", nullptr, "", 0, true},
        TChangedCase{"SwappedForALink", "old", false, false, "old\n", "->", "old\n", 0, true}),
    [](const ::testing::TestParamInfo<TChangedCase>& info) { return std::string(info.param.Name); });

TEST(SearchFiles, FilterMasks)
{
    // Nothing is trimmed or dropped in splitting: the blank before *.php stays and two semicolons
    // give an empty mask. Empty and blank masks match no name, as the last line shows.
    EXPECT_EQ(SplitFileFilter("*.html; *.php;;x"), (std::vector<std::string>{"*.html", " *.php", "", "x"}));
    const std::vector<std::string> masks = SplitFileFilter("*.html;*.PHP; ;");
    EXPECT_TRUE(MatchesFileFilter("a.html", masks));
    EXPECT_FALSE(MatchesFileFilter("a.php", masks)) << "case-sensitive";
    EXPECT_TRUE(MatchesFileFilter("a.PHP", masks));
    EXPECT_FALSE(MatchesFileFilter("a.htm", masks));
    EXPECT_FALSE(MatchesFileFilter("a.html", SplitFileFilter(" *.html")))
        << "an untrimmed mask is used as it stands";
    EXPECT_TRUE(MatchesFileFilter("Makefile", {"*.*"}));
    EXPECT_FALSE(MatchesFileFilter("a", {"", "  "}));
}

} // namespace

// Replace All over a folder writes a file with a second link (outside the folder) in place; killed at any
// moment of that write, it leaves the file or a copy of its old text whole.
TEST(SearchRun, AReplaceKilledWhileWritingAFileInPlaceLeavesItOrItsCopyWhole)
{
    bmtest::TempDir dir;
    bmtest::KillEveryMomentOfALinkedSave(dir, bmtest::TLinedTexts(), [](const std::string& folder, const std::string&,
                                                                        const std::string& step) {
        // The step is given twice: among the arguments it tells the peer where to stop, and as the
        // last one it tells KillAt which moment to kill it at.
        return bmtest::KillAt(REPLACE_PEER, {folder, "old line", "new", step}, step);
    });
}

TEST(SearchRun, AFolderReplaceLeavesVersionControlFoldersAsGrepLeavesThemOut)
{
    bmtest::TempDir dir;
    const std::string root = dir.path().string() + "/";
    const std::string line = "ref: refs/heads/master\n";
    const std::vector<std::string> kept = {".git/HEAD", ".git/refs/remotes/origin/HEAD", "CVS/Entries", "sub/CVS/Root",
                                           "sub/.svn/entries", ".hg/branch", "_darcs/prefs", ".bzr/branch-format"};
    // Names close to those left out: .github begins like .git, and cvs in small letters is not
    // CVS. They have to be searched and replaced like others.
    const std::vector<std::string> replaced = {"index.html", "sub/page.php", ".github/notes.txt", "cvs/page.html"};
    for (const std::vector<std::string>* names : {&kept, &replaced})
        for (const std::string& name : *names) {
            fs::create_directories(fs::path(root + name).parent_path());
            bmtest::WriteFileBytes(root + name, line);
        }
    // grep leaves the same folders out when told to; ripgrep and git grep do it unasked.
    std::vector<std::string> args = {"-rnZ", "-F", "refs/heads/master"};
    for (const char* vc : {".git", ".svn", ".hg", "_darcs", ".bzr", "CVS"})
        args.push_back(std::string("--exclude-dir=") + vc);
    args.push_back(root);
    TPairs grepPairs;
    // Both sides are brought into the same plain form, so a doubled slash or a ./ in a name does
    // not count as a difference.
    for (const auto& [file, lineNo] : GrepPairs(args, "C"))
        grepPairs.insert({fs::path(file).lexically_normal().string(), lineNo});

    TSearchSettings search = Replacing("refs/heads/master", "refs/heads/main", true);
    // Compared with grep by a search first, while the files still hold the text; the replace over
    // the same folder follows.
    search.Replacing = false;
    TRunner find;
    TPairs ours;
    for (const auto& [file, lineNo] : OurPairs(find(search, root)))
        ours.insert({fs::path(file).lexically_normal().string(), lineNo});
    EXPECT_EQ(ours, grepPairs);
    search.Replacing = true;
    search.Confirm = false;
    TRunner run;
    const TSearchRunResult& result = run(search, root);
    // .git, CVS, .hg, _darcs and .bzr at the top and the two below sub. Each counts once, whatever
    // lies inside, so the folders under .git/refs add nothing.
    EXPECT_EQ(result.Counters.FoldersLeftOut, 7) << "sub/CVS and sub/.svn count too";
    for (const std::string& name : kept)
        EXPECT_EQ(bmtest::ReadFileBytes(root + name), line) << name;
    for (const std::string& name : replaced)
        EXPECT_EQ(bmtest::ReadFileBytes(root + name), "ref: refs/heads/main\n") << name;
}

namespace {

struct TShown {
    std::string Text;
    size_t Col;
    // Set when the match is no longer found at its place; Text is then empty and Col 0.
    bool Stale;
    bool operator==(const TShown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TShown& s)
{
    return out << "{\"" << s.Text << "\", " << s.Col << ", " << s.Stale << "}";
}

std::map<std::string, std::vector<TShown>> ShownLines(const TMatchGroupCollection& groups)
{
    std::map<std::string, std::vector<TShown>> shown;
    for (size_t g = 0; g < groups.Count(); ++g) {
        const TMatchGroupCollectionItem& group = *groups.Items(g);
        for (size_t m = 0; m < group.Count(); ++m) {
            // The line is read at this call, not when the search ran, so calling the function
            // again after the files changed gives their present state.
            const TMatchLine line = group.LineOf(*group.Items(m));
            shown[group.Filename].push_back({line.Text, line.Col, line.Stale});
        }
    }
    return shown;
}

} // namespace

// Matches hold offsets; a row reads its line when shown: from the file as it is now (LF or CR LF), or from
// the window's text as it was searched. A file changed since shows what it holds while the match is still
// in its place, else says so, as does a file that is gone.
TEST(SearchRun, LinesAreReadWhenShownAndAFileChangedSinceSaysSo)
{
    for (const TSearchRunKind kind : {TSearchRunKind::Folder, TSearchRunKind::Files}) {
        bmtest::TempDir dir;
        const std::string lf = dir.file("lf.txt"), crlf = dir.file("crlf.txt"), gone = dir.file("gone.txt"),
                          edited = dir.file("edited.txt"), window = dir.file("window.txt");
        bmtest::WriteFileBytes(lf, "one\n  two key here\t\nthree key\n");
        bmtest::WriteFileBytes(crlf, "one\r\ntwo key here\r\n\r\nthree key");
        bmtest::WriteFileBytes(gone, "a key\n");
        bmtest::WriteFileBytes(edited, "a key\nb key\n");
        bmtest::WriteFileBytes(window, "on disk\n");
        TSearchSettings s;
        s.Pattern = "key";
        s.CaseSensitive = true;
        s.Masks = {"*.*"};
        TSearchRunRequest request;
        request.Kind = kind;
        request.Searcher = std::make_unique<TTextSearcher>(s);
        request.Folder = dir.path().string() + "/";
        // Folder and Files are both filled in, and the kind decides which of them the run goes by;
        // both ways have to give the same five groups.
        request.Files = {lf, crlf, gone, edited, window};
        request.Windows = {{1, window, "the window's key", FileIdOf(window), {}}};
        TSearchRun run(std::move(request));
        run.Run();
        const TMatchGroupCollection& groups = run.Result().Groups;
        ASSERT_EQ(groups.Count(), 5u);
        // The blanks around the line are gone and the column counts from the trimmed text: "key"
        // comes after "two " and so at 4. The file with CR LF gives the same rows, although its
        // bytes lie elsewhere.
        const std::vector<TShown> lfLines = {{"two key here", 4, false}, {"three key", 6, false}};
        std::map<std::string, std::vector<TShown>> expected = {
            {lf, lfLines},
            {crlf, lfLines},
            {gone, {{"a key", 2, false}}},
            {edited, {{"a key", 2, false}, {"b key", 2, false}}},
            {window, {{"the window's key", 13, false}}}};
        EXPECT_EQ(ShownLines(groups), expected);

        // The same size, another text in its second line; one file gone, one grown after its lines, one before.
        bmtest::WriteFileBytes(edited, "a key\nb kez\n");
        fs::remove(gone);
        bmtest::WriteFileBytes(lf, "one\n  two key here\t\nthree key\nfour\n");
        bmtest::WriteFileBytes(crlf, "zero\r\none\r\ntwo key here\r\n\r\nthree key");
        // lf.txt keeps its rows because the new line came behind both matches. In edited.txt the
        // first row still holds and the second does not, so staleness is told match by match. A
        // line put in front of crlf.txt moves both of its matches out of place.
        expected[gone] = {{"", 0, true}};
        expected[edited][1] = {"", 0, true};
        expected[crlf] = {{"", 0, true}, {"", 0, true}};
        EXPECT_EQ(ShownLines(groups), expected) << (kind == TSearchRunKind::Folder ? "folder" : "files");
    }
}

TEST(SearchRun, AFolderReplaceKilledMidBatchLeavesNoTwinOthersCanReadAndTheNextRunRemovesThem)
{
    bmtest::TempDir dir;
    const std::string site = dir.path().string() + "/site";
    const std::string state = dir.path().string() + "/state";
    const std::string secret = "<?php $password = 'old secret';\n";
    // 300 files in three folders, more than one batch holds, so the peer is killed with the first
    // batch written beside the files and others still to come.
    for (int i = 0; i < 300; ++i) {
        const std::string folder = site + "/f" + std::to_string(i % 3);
        fs::create_directories(folder);
        const std::string page = folder + "/page" + std::to_string(i) + ".php";
        bmtest::WriteFileBytes(page, secret);
        ASSERT_EQ(chmod(page.c_str(), 0644), 0);
    }
    // Set for this process as well as for the peer, so that the clean-up below looks for the note
    // in the folder where the killed peer left it.
    const bmtest::TEnvVar home("XDG_STATE_HOME", state.c_str());
    ASSERT_TRUE(bmtest::KillAt(REPLACE_PEER, {site, "old", "new", "twins-written"}, "twins-written",
                               {{"XDG_STATE_HOME", state}}));
    const auto twins = [&] {
        std::vector<fs::path> found;
        for (const auto& e : fs::recursive_directory_iterator(site))
            if (e.path().extension() == ".tmp")
                found.push_back(e.path());
        return found;
    };
    const std::vector<fs::path> left = twins();
    EXPECT_EQ(left.size(), 256u) << "a batch's worth of twins was written when it was killed";
    for (const fs::path& twin : left) {
        struct stat st;
        ASSERT_EQ(stat(twin.c_str(), &st), 0);
        // No permission for group or others. The pages hold a password and a twin carries the
        // whole new text, so until it takes the mode of its file nobody but the owner may read it.
        EXPECT_EQ(st.st_mode & 077, 0u) << twin << " is readable by others";
    }
    for (const auto& e : fs::recursive_directory_iterator(site)) {
        if (e.path().extension() == ".php") {
            // The peer died before any twin took the place of its file, so all the pages have
            // their old text.
            EXPECT_EQ(bmtest::ReadFileBytes(e.path().string()), secret) << e.path();
        }
    }

    // The next start, or the next run, sweeps what the killed one left.
    RemoveTwinsOfKilledBatches();
    // The clean-up removes the twins of a batch whose process is gone; the pages themselves stay.
    EXPECT_TRUE(twins().empty());
    EXPECT_TRUE(fs::is_empty(state + "/Brindlemark/batches")) << "the note goes with its twins";

    // A replace that runs through gives each file its own mode.
    TRunner run;
    const TSearchRunResult& result = run(Replacing("old", "new", true), site);
    EXPECT_TRUE(result.Failed.empty());
    struct stat st;
    const std::string page = site + "/f0/page0.php";
    ASSERT_EQ(stat(page.c_str(), &st), 0);
    // The mode is 0644 again: the tight mode of a twin must not stay on the finished file.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(bmtest::ReadFileBytes(page), "<?php $password = 'new secret';\n");
    EXPECT_TRUE(twins().empty());
}

// Workers behind the walk (an expression that backtracks) over a tree of one-file folders: every file is
// searched, none taken for unreadable because descriptors ran out.
TEST(SearchRun, EveryFileOfManySmallFoldersIsSearchedUnderTheDesktopsOpenFileLimit)
{
    bmtest::TempDir dir;
    const std::string site = dir.file("node_modules");
    constexpr int kFolders = 2500;
    // One folder for each file, far more folders than the 1024 descriptors allowed below. A walk
    // that kept one open for each file waiting for a worker would run out of them.
    for (int i = 0; i < kFolders; ++i) {
        const std::string folder = site + "/m" + std::to_string(i);
        fs::create_directories(folder);
        bmtest::WriteFileBytes(folder + "/index.js", "xxxxxxxxxxxxxxxxxx module.exports\n");
    }
    const bmtest::TOpenFileLimit limit(1024);
    ASSERT_TRUE(limit.Set) << "the hard limit is below 1 024";
    TSearchSettings s;
    // The first part tries many ways to split the row of x before it finds that no y follows,
    // which makes each file slow, so the walk gets ahead of the workers. The second part then
    // matches once in each file.
    s.Pattern = "(x+x+)+y|exports";
    s.RegEx = true;
    s.CaseSensitive = true;
    TRunner run;
    const TSearchRunResult& result = run(s, site);
    // The streamed message is built only when the check fails, and then the list has a first entry
    // to show.
    EXPECT_TRUE(result.Unreadable.empty()) << result.Unreadable.size() << " named, the first " << result.Unreadable[0].first
                                           << ": " << result.Unreadable[0].second;
    EXPECT_TRUE(result.LimitHit.empty());
    EXPECT_EQ(result.Counters.FilesSearched, kFolders);
    EXPECT_EQ(result.Groups.Count(), size_t(kFolders));
}

// A file or folder that truly cannot be read is named, not taken for one without matches.
TEST(SearchRun, AFileOrFolderThatCannotBeReadIsNamed)
{
    bmtest::TempDir dir;
    fs::create_directories(dir.path() / "site" / "shut");
    bmtest::WriteFileBytes(dir.file("site/open.txt"), "word\n");
    bmtest::WriteFileBytes(dir.file("site/closed.txt"), "word\n");
    bmtest::WriteFileBytes(dir.file("site/shut/inside.txt"), "word\n");
    // root passes over file modes, so the test gives up that right where it can and is skipped if
    // it still runs as root.
    const bmtest::TUnprivileged user(dir.path());
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    ASSERT_EQ(chmod(dir.file("site/closed.txt").c_str(), 0), 0);
    ASSERT_EQ(chmod(dir.file("site/shut").c_str(), 0), 0);
    TSearchSettings s;
    s.Pattern = "word";
    // Through the walk's own search and through the workers beside it.
    for (const size_t window : {size_t(2), size_t(4096)}) {
        TRunner run;
        run.Window = window;
        const TSearchRunResult& result = run(s, dir.file("site"));
        std::set<std::string> named;
        for (const auto& [path, why] : result.Unreadable)
            named.insert(path);
        // The folder is named with a slash at its end. inside.txt is not named, because the names
        // in a shut folder cannot be learned.
        EXPECT_EQ(named, (std::set<std::string>{dir.file("site/closed.txt"), dir.file("site/shut") + "/"}));
        EXPECT_EQ(result.Groups.Count(), 1u);
    }
    // The folder is opened again so that its contents can be listed and removed with the rest of
    // the tree.
    chmod(dir.file("site/shut").c_str(), 0755);
}

// A site of database dumps (CR LF, as exported on Windows): the workers take the large files in turn, so the
// search holds about one of them, not one per worker.
TEST(SearchRun, LargeFilesAreHeldOneAtATime)
{
    bmtest::TempDir dir;
    constexpr size_t kDump = size_t(24) << 20;
    {
        // Built in a block of its own, so the text of 24 MiB is gone again before the memory is
        // measured.
        std::string dump;
        for (int i = 0; dump.size() < kDump; ++i)
            dump += "INSERT INTO wp_posts VALUES (" + std::to_string(i) + ", 'a post of the site');\r\n";
        // The match stands on the last line, so a search that stopped reading early would not find
        // it.
        for (int i = 0; i < 8; ++i)
            bmtest::WriteFileBytes(dir.file("dump" + std::to_string(i) + ".sql"), dump + "-- the end\r\n");
    }
    TSearchSettings s;
    s.Pattern = "the end";
    s.CaseSensitive = true;
    TRunner run;
    const size_t before = ResidentBytes();
    // The peak so far includes the building of the dumps and would hide what the search takes, so
    // it is set back first.
    ASSERT_TRUE(ResetPeakResident()) << "the system keeps no peak to reset";
    const TSearchRunResult& result = run(s, dir.path().string());
    const size_t peak = PeakResidentBytes();
    EXPECT_EQ(result.Groups.Count(), 8u);
    EXPECT_EQ(result.Counters.MatchesFound, 8);
    // The bound is 72 MiB above the start, which leaves room for one file and a converted copy of
    // it, while eight files at once would take 192 MiB or more. Taking the smaller of the two
    // values keeps the unsigned difference from wrapping round when the peak is below the start.
    EXPECT_LT(peak - std::min(peak, before), 3 * kDump) << "peak " << (peak >> 20) << " MiB, " << (before >> 20)
                                                        << " MiB before";
}
