/*
 * Runs the batch operations on real files in temporary folders: listing by mask, renaming to small
 * letters and refreshing include blocks. ListBatchFiles hands paths to a callback and watches a
 * stop flag. RunBatch applies an action to the marked files and gathers the outcomes in a
 * TBatchResult, which MakeBatchReport turns into a text and a kind. RefreshSite builds a small
 * site and the settings for RefreshFileIncludes. File contents are compared as well as outcomes,
 * since a refused or failed file must stay as it was. Several tests need a file system that tells
 * A.txt from a.txt.
 */
#include "assist/batch/batch_files.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace batchtest {

namespace fs = std::filesystem;
using bmtest::ReadFileBytes;
using bmtest::WriteFileBytes;

// Returns paths relative to the root, sorted because a folder is read in no fixed order. The sort
// is by bytes, so capitals come before small letters in the expected lists.
std::vector<std::string> Names(const std::string& root, const std::string& mask, bool subfolders)
{
    std::vector<std::string> names;
    std::atomic<bool> stop{false};
    ListBatchFiles(root, mask, subfolders, stop, [&](const std::string& file) {
        names.push_back(fs::relative(file, root).string());
    });
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BatchListing, MaskIsCaseSensitiveAndSkipsDotNamesAndLinkedFolders)
{
    bmtest::TempDir dir;
    const std::string root = dir.path().string();
    for (const char* name : {"index.html", "about.htm", "INDEX.HTM", ".htaccess", "sub/page.htm", ".hidden/x.htm"}) {
        fs::create_directories(fs::path(dir.file(name)).parent_path());
        WriteFileBytes(dir.file(name), "x");
    }
    // A loop of links: listing must end and never enter it.
    fs::create_directory_symlink(root, dir.file("sub/loop"));

    struct Case {
        std::string text;
        bool subfolders;
        std::vector<std::string> expected;
    };
    // A bare "htm" also finds index.html but not INDEX.HTM, while "*.HTM" finds only the latter.
    // An empty text lists everything except the dot names.
    const Case cases[] = {
        {"htm", false, {"about.htm", "index.html"}},
        {"htm", true, {"about.htm", "index.html", "sub/page.htm"}},
        {"*.HTM", false, {"INDEX.HTM"}},
        {"", false, {"INDEX.HTM", "about.htm", "index.html"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(root, BatchMask(c.text), c.subfolders), c.expected) << c.text;
}

TEST(BatchListing, StopEndsTheWalk)
{
    bmtest::TempDir dir;
    for (int i = 0; i < 20; ++i)
        WriteFileBytes(dir.file("f" + std::to_string(i)), "x");
    std::atomic<bool> stop{false};
    int seen = 0;
    ListBatchFiles(dir.path().string(), "*", true, stop, [&](const std::string&) {
        // The flag is raised inside the callback at the third file, so the walk must look at it
        // between files: 17 more match the mask but may not be reported.
        if (++seen == 3)
            stop = true;
    });
    EXPECT_EQ(seen, 3);
}

TEST(BatchRename, NeverReplacesAnotherFile)
{
    bmtest::TempDir dir;
    WriteFileBytes(dir.file("a.txt"), "small");
    WriteFileBytes(dir.file("A.txt"), "capital");
    WriteFileBytes(dir.file("B.TXT"), "b");
    WriteFileBytes(dir.file("c.txt"), "c");
    // a.txt is on disk but not in the list, so A.txt has no free name to move to. B.TXT can become
    // b.txt, and c.txt is already in small letters.
    const std::vector<std::string> files = {dir.file("A.txt"), dir.file("B.TXT"), dir.file("c.txt")};
    // The flags mark which files are worked on. The empty last argument means that nobody listens
    // to the progress.
    const TBatchResult result = RunBatch(
        files, {true, true, true},
        [](const std::string& file, TBatchResult&) { return LowercaseFileName(file); }, {});
    // c.txt counts neither as changed nor as failed.
    EXPECT_EQ(result.Changed, 1); // B.TXT
    EXPECT_EQ(result.Failed, std::vector<std::string>{dir.file("A.txt")});
    EXPECT_EQ(ReadFileBytes(dir.file("a.txt")), "small");
    EXPECT_EQ(ReadFileBytes(dir.file("A.txt")), "capital");
    EXPECT_EQ(ReadFileBytes(dir.file("b.txt")), "b");
    EXPECT_FALSE(fs::exists(dir.file("B.TXT")));
}

// Nothing is called a.txt when the run starts. The first rename creates it, so the second must
// check the disk at its own turn and fail, or it would overwrite the first file's contents.
TEST(BatchRename, TwoNamesOfOneRunMeetingInSmallLetters)
{
    bmtest::TempDir dir;
    WriteFileBytes(dir.file("A.txt"), "first");
    WriteFileBytes(dir.file("a.TXT"), "second");
    std::vector<std::string> renamed;
    const TBatchResult result = RunBatch(
        {dir.file("A.txt"), dir.file("a.TXT")}, {true, true},
        [&](const std::string& file, TBatchResult&) {
            std::string to;
            // The new name is handed back only for a rename that took place, which is why the list
            // below ends with one entry and not two.
            const TBatchOutcome outcome = LowercaseFileName(file, &to);
            if (!to.empty())
                renamed.push_back(to);
            return outcome;
        },
        {});
    EXPECT_EQ(result.Changed, 1);
    EXPECT_EQ(result.Failed.size(), 1u);
    EXPECT_EQ(ReadFileBytes(dir.file("a.txt")), "first");
    EXPECT_EQ(ReadFileBytes(dir.file("a.TXT")), "second");
    EXPECT_EQ(renamed, std::vector<std::string>{dir.file("a.txt")});
}

TEST(BatchRename, ReadOnlyFolderFailsAndSmallNamesStay)
{
    bmtest::TempDir dir;
    fs::create_directory(dir.file("ro"));
    WriteFileBytes(dir.file("ro/Page.HTML"), "x");
    WriteFileBytes(dir.file("ro/small.html"), "y");
    // Root is not bound by permission bits, so the test gives up root where it can. The files are
    // created before this and before the folder is closed to writing.
    bmtest::TUnprivileged user(dir.path());
    // Renaming needs write permission on the folder, not on the file, so the folder is the one
    // made read-only.
    chmod(dir.file("ro").c_str(), 0555);
    // A name already in small letters needs no write, so it is unchanged here and not a failure.
    EXPECT_EQ(LowercaseFileName(dir.file("ro/small.html")), TBatchOutcome::boUnchanged);
    // Checked only when the process is not root, since root could carry out the rename.
    if (user.Switched() || geteuid() != 0) {
        EXPECT_EQ(LowercaseFileName(dir.file("ro/Page.HTML")), TBatchOutcome::boFailed);
        EXPECT_TRUE(fs::exists(dir.file("ro/Page.HTML")));
    }
    // Write permission is given back so that the temporary folder can be emptied and removed.
    chmod(dir.file("ro").c_str(), 0755);
}

TEST(BatchRun, ProgressRisesToAHundredOverEveryFileThenZero)
{
    std::vector<int> seen;
    RunBatch({"a", "b", "c"}, {false, true, false},
             [](const std::string&, TBatchResult&) { return TBatchOutcome::boChanged; },
             [&](int p) { seen.push_back(p); });
    // One of three files is 33 percent and two are 67, rounded. The unmarked first and last files
    // move the progress as well, and the closing 0 resets the display. The action opens nothing,
    // so the files need not exist.
    EXPECT_EQ(seen, (std::vector<int>{0, 33, 67, 100, 0}));
}

// A site folder with pages/ and menu.inc in it, and a file named secret beside it, outside the
// site. link.inc lies in the site by its path but leads to that outside file, so checking the path
// text alone would let it through.
struct RefreshSite {
    bmtest::TempDir dir;
    std::string site, pages;
    RefreshSite()
    {
        // The paths end in a slash, because file names are appended to them directly and the same
        // string serves as the root.
        site = dir.file("site") + "/";
        pages = site + "pages/";
        fs::create_directories(pages);
        WriteFileBytes(site + "menu.inc", "MENU");
        WriteFileBytes(dir.file("secret"), "SECRET");
        fs::create_symlink(dir.file("secret"), site + "link.inc");
    }
    // The body "old" shows in the file whether the block was replaced.
    static std::string Block(const std::string& path) { return "<!--esi file=\"" + path + "\"-->old<!--/esi file-->"; }
    // With no root given, each page's own folder is taken as the site root; otherwise the given
    // root holds for every folder.
    TIncludeRefresh How(const std::string& root = {}) const
    {
        TIncludeRefresh how;
        how.SiteRoot = [root](const std::string& folder) { return root.empty() ? folder : root; };
        return how;
    }
};

TEST(BatchRefresh, IncludesStayInsideTheSite)
{
    RefreshSite s;
    struct Case {
        std::string include;
        bool siteRoot; // the mapped root above the page's folder
        bool refreshed;
        bool reported; // as refused
    };
    // The first two rows name the same file. It lies inside when the site is the root, but outside
    // when the root is pages/, where it must be refused. The last row is refused for where its
    // link leads.
    const Case cases[] = {
        {"../menu.inc", true, true, false},
        {"../menu.inc", false, false, true},
        {"../../secret", true, false, true},
        {"../../../../../../../etc/passwd", true, false, false},
        {"/etc/hostname", true, false, true},
        {"../link.inc", true, false, true},
    };
    for (const Case& c : cases) {
        const std::string page = s.pages + "p.html";
        const std::string text = "A" + RefreshSite::Block(c.include) + "\r\nB";
        // The page is written anew for each case, since a refreshed one no longer holds the old
        // block.
        WriteFileBytes(page, text);
        std::vector<std::string> refused;
        const TBatchOutcome outcome = RefreshFileIncludes(page, s.How(c.siteRoot ? s.site : ""), refused);
        if (c.refreshed) {
            EXPECT_EQ(outcome, TBatchOutcome::boChanged) << c.include;
            // Only the first case gets here, so its text can be spelled out. The markers and the
            // \r\n stay, and just the body between them changes.
            EXPECT_EQ(ReadFileBytes(page), "A<!--esi file=\"../menu.inc\"-->MENU<!--/esi file-->\r\nB");
        } else {
            EXPECT_EQ(outcome, TBatchOutcome::boUnchanged) << c.include;
            // A refused include leaves the page byte for byte as it was, with the old body still
            // in place.
            EXPECT_EQ(ReadFileBytes(page), text) << c.include;
            EXPECT_EQ(refused.size(), c.reported ? 1u : 0u) << c.include;
        }
    }
}

TEST(BatchRefresh, BinaryAndReadOnlyFilesStayByteForByte)
{
    RefreshSite s;
    const std::string block = RefreshSite::Block("../menu.inc");
    std::string late = block + std::string(5000, 'x');
    // The zero byte sits beyond the first 4096 bytes, so a binary check that read only that much
    // would miss it and rewrite the file.
    late[4100] = '\0';
    const std::string readOnly = s.pages + "ro.html";
    WriteFileBytes(s.pages + "nul.html", late);
    WriteFileBytes(readOnly, block);
    chmod(readOnly.c_str(), 0444);
    std::vector<std::string> refused;
    EXPECT_EQ(RefreshFileIncludes(s.pages + "nul.html", s.How(s.site), refused), TBatchOutcome::boFailed);
    EXPECT_EQ(RefreshFileIncludes(readOnly, s.How(s.site), refused), TBatchOutcome::boFailed);
    EXPECT_EQ(ReadFileBytes(s.pages + "nul.html"), late);
    EXPECT_EQ(ReadFileBytes(readOnly), block);
    chmod(readOnly.c_str(), 0644);
}

TEST(BatchRefresh, TwoDateBlocksAndOneFileBlockCountOnce)
{
    RefreshSite s;
    const std::string page = s.pages + "d.html";
    WriteFileBytes(page, "<!--esi date=\"yyyy\"-->1<!--/esi date--><!--esi date=\"yyyy\"-->2<!--/esi date-->"
                             + RefreshSite::Block("../menu.inc"));
    std::vector<std::string> refused;
    // The action passes the run's own Refused list on, so refusals from all files of a run end up
    // in one result.
    const TBatchResult result = RunBatch(
        {page}, {true},
        [&](const std::string& file, TBatchResult& into) { return RefreshFileIncludes(file, s.How(s.site), into.Refused); },
        {});
    // Changed counts files and not blocks: three blocks in one page make 1.
    EXPECT_EQ(result.Changed, 1);
    EXPECT_EQ(ReadFileBytes(page).find("old"), std::string::npos);
}

// A refreshed file keeps each line's own end; the included text takes the end of the file's first line, and a
// file without a line break takes [Editor] UnixLineBreaks.
TEST(BatchRefresh, AFileKeepsItsOwnLineEnds)
{
    RefreshSite s;
    // The included file has mixed line ends on purpose; both must come out as the page's.
    WriteFileBytes(s.site + "lines.inc", "M1\r\nM2\n");
    const std::string block = RefreshSite::Block("../lines.inc");
    const auto refreshed = [](const std::string& end) {
        return "<!--esi file=\"../lines.inc\"-->M1" + end + "M2" + end + "<!--/esi file-->";
    };
    // In the first four rows the unix flag is the opposite of the page's first line end or does
    // not match it, which shows that it has no say there. "\n\r" counts as one line end. Only the
    // last two rows, without a break, follow the flag: "\n" when it is set, "\r\n" when not.
    const struct Case {
        std::string before;
        bool unix;
        std::string after;
    } cases[] = {
        {"A\n" + block + "\r\nB", false, "A\n" + refreshed("\n") + "\r\nB"},
        {"A\r\n" + block + "\nB", true, "A\r\n" + refreshed("\r\n") + "\nB"},
        {"A\r" + block + "\rB", true, "A\r" + refreshed("\r") + "\rB"},
        {"A\n\r" + block + "\r\nB", true, "A\n\r" + refreshed("\n\r") + "\r\nB"},
        {"A" + block + "B", true, "A" + refreshed("\n") + "B"},
        {"A" + block + "B", false, "A" + refreshed("\r\n") + "B"},
    };
    const std::string page = s.pages + "p.html";
    for (const Case& c : cases) {
        WriteFileBytes(page, c.before);
        TIncludeRefresh how = s.How(s.site);
        how.UnixLineBreaks = c.unix;
        std::vector<std::string> refused;
        EXPECT_EQ(RefreshFileIncludes(page, how, refused), TBatchOutcome::boChanged) << c.before;
        EXPECT_EQ(ReadFileBytes(page), c.after) << c.before;
    }
}

TEST(BatchRefresh, AnOpenDocumentIsRefreshedInItsWindowNotOnDisk)
{
    RefreshSite s;
    const std::string page = s.pages + "open.html";
    WriteFileBytes(page, RefreshSite::Block("../menu.inc"));
    TIncludeRefresh how = s.How(s.site);
    std::string asked;
    // A returned number means that the document is open and was refreshed in its window, so the
    // file on disk is left alone. An empty optional, as in the next test, lets the refresh go on
    // to the disk.
    how.RefreshOpen = [&](const std::string& file, const std::string& root, std::vector<std::string>&) {
        asked = file + "|" + root;
        return std::optional<int>(2);
    };
    std::vector<std::string> refused;
    EXPECT_EQ(RefreshFileIncludes(page, how, refused), TBatchOutcome::boChanged);
    // The hook receives the mapped site root along with the file.
    EXPECT_EQ(asked, page + "|" + s.site);
    EXPECT_EQ(ReadFileBytes(page), RefreshSite::Block("../menu.inc"));
}

TEST(BatchRefresh, ALinkedFileIsWrittenOnlyWhereItLeadsInsideTheFolder)
{
    RefreshSite s;
    const std::string dated = "<!--esi date=\"yyyy\"-->old<!--/esi date-->";
    fs::create_directories(s.dir.file("outside"));
    WriteFileBytes(s.dir.file("outside/target.html"), dated);
    WriteFileBytes(s.pages + "real.html", dated);
    // A relative link target is resolved from the link's own folder, so this one leads out of
    // site/ and the next one stays within it.
    fs::create_symlink("../outside/target.html", s.site + "page.html");
    fs::create_symlink("pages/real.html", s.site + "alias.html");
    struct Case {
        const char* link;
        const char* target;
        TBatchOutcome outcome;
    };
    const Case cases[] = {
        {"page.html", "outside/target.html", TBatchOutcome::boOutside},
        {"alias.html", "site/pages/real.html", TBatchOutcome::boChanged},
    };
    for (const Case& c : cases) {
        TIncludeRefresh how = s.How(s.site);
        // The folder is the limit for writing: the file a link finally leads to must lie within
        // it.
        how.Folder = s.site;
        bool asked = false;
        how.RefreshOpen = [&](const std::string&, const std::string&, std::vector<std::string>&) {
            asked = true;
            return std::optional<int>();
        };
        std::vector<std::string> refused;
        EXPECT_EQ(RefreshFileIncludes(s.site + c.link, how, refused), c.outcome) << c.link;
        // The link itself must survive. Writing a new file over its name would leave a plain copy
        // there and the target stale.
        EXPECT_TRUE(fs::is_symlink(s.site + c.link)) << c.link;
        const bool written = ReadFileBytes(s.dir.file(c.target)) != dated;
        EXPECT_EQ(written, c.outcome == TBatchOutcome::boChanged) << c.link;
        EXPECT_EQ(asked, c.outcome == TBatchOutcome::boChanged) << "an open document outside is not changed either";
    }
    // A run names the file it left.
    WriteFileBytes(s.pages + "real.html", dated);
    // real.html was refreshed by the loop, so its old text is put back above to give this run
    // something to change.
    TIncludeRefresh how = s.How(s.site);
    how.Folder = s.site;
    const TBatchResult result = RunBatch(
        {s.site + "page.html", s.site + "alias.html"}, {true, true},
        [&](const std::string& file, TBatchResult& into) { return RefreshFileIncludes(file, how, into.Refused); }, {});
    EXPECT_EQ(result.Changed, 1);
    // The file that leads outside has a list of its own, from which the report takes its count and
    // names.
    EXPECT_EQ(result.Outside, std::vector<std::string>{s.site + "page.html"});
    const TBatchReport report = MakeBatchReport(result, false);
    EXPECT_EQ(report.Kind, TBatchReport::Warning);
    EXPECT_NE(report.Text.find("1 file(s) lead outside the folder"), std::string::npos) << report.Text;
    EXPECT_NE(report.Text.find(s.site + "page.html"), std::string::npos) << report.Text;
}

TEST(BatchReport, NamesUpToTenFailedFiles)
{
    TBatchResult result;
    result.Changed = 2;
    for (int i = 0; i < 12; ++i)
        result.Failed.push_back("/f" + std::to_string(i));
    const TBatchReport report = MakeBatchReport(result, true);
    EXPECT_EQ(report.Kind, TBatchReport::Warning);
    EXPECT_NE(report.Text.find("2 file(s) renamed"), std::string::npos);
    // Of the twelve files, /f0 to /f9 are named. The line break after /f9 keeps the search from
    // matching part of a longer name.
    EXPECT_NE(report.Text.find("/f9\n"), std::string::npos);
    EXPECT_EQ(report.Text.find("/f10"), std::string::npos);

    struct Case {
        TBatchResult result;
        bool renaming;
        std::string text;
        int kind;
    };
    TBatchResult error;
    error.Error = true;
    TBatchResult three;
    three.Changed = 3;
    // The texts are compared whole here. The second argument chooses the wording, "renamed" or
    // "changed", but with nothing changed the sentence is the same for a renaming run. The error
    // flag gives its own text and kind.
    const Case cases[] = {
        {TBatchResult{}, true, "No files changed.", TBatchReport::Information},
        {three, false, "3 file(s) changed.", TBatchReport::Information},
        {error, false, "Error during batch operation.", TBatchReport::Error},
    };
    for (const Case& c : cases) {
        const TBatchReport r = MakeBatchReport(c.result, c.renaming);
        EXPECT_EQ(r.Text, c.text);
        EXPECT_EQ(int(r.Kind), c.kind);
    }
}

TEST(BatchRename, OnlyRegularFilesAreRenamedBesideALinkedFolder)
{
    bmtest::TempDir dir;
    const std::string root = dir.path().string() + "/";
    fs::create_directories(root + "Media");
    WriteFileBytes(root + "Media/Logo.PNG", "png");
    // The page reaches the picture through the link's name, so renaming Images to images would
    // break it.
    WriteFileBytes(root + "Page.HTML", "<img src=\"Images/Logo.PNG\">");
    fs::create_directory_symlink("Media", root + "Images");
    fs::create_symlink("Page.HTML", root + "Alias.HTML");
    // The linked folder is no file of the listing...
    std::vector<std::string> listed;
    std::atomic<bool> stop{false};
    ListBatchFiles(root, "*", true, stop, [&](const std::string& file) { listed.push_back(file.substr(root.size())); });
    std::sort(listed.begin(), listed.end());
    // A link to a file is listed and a link to a folder is not, so the rename has to recognise
    // links by itself.
    EXPECT_EQ(listed, (std::vector<std::string>{"Alias.HTML", "Media/Logo.PNG", "Page.HTML"}));
    // ...and neither it nor a link to a file is renamed when handed over.
    for (const char* link : {"Images", "Alias.HTML"}) {
        EXPECT_EQ(LowercaseFileName(root + link), TBatchOutcome::boUnchanged) << link;
        EXPECT_TRUE(fs::is_symlink(root + link)) << link;
    }
    EXPECT_EQ(LowercaseFileName(root + "Page.HTML"), TBatchOutcome::boChanged);
    // symlink_status does not follow links, so this proves that page.html is a real file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root + "page.html")));
    EXPECT_EQ(ReadFileBytes(root + "Images/Logo.PNG"), "png") << "pages that name Images/ still reach it";
}

TEST(BatchListing, VersionControlFoldersAreLeftOutAndCounted)
{
    bmtest::TempDir dir;
    const std::string root = dir.path().string() + "/";
    // Four folders are to be left out: CVS, sub/CVS, _darcs and .git. The names cvs and CVSROOT
    // only resemble them and must be listed, so the comparison is exact and minds the case.
    for (const char* name : {"a.html", "CVS/Entries", "sub/b.html", "sub/CVS/Root", "_darcs/prefs", ".git/HEAD",
                             "cvs/c.html", "CVSROOT/d.html"}) {
        fs::create_directories(fs::path(root + name).parent_path());
        WriteFileBytes(root + name, "x");
    }
    std::atomic<bool> stop{false};
    std::vector<std::string> names;
    const int64_t leftOut = ListBatchFiles(root, "*", true, stop, [&](const std::string& file) {
        names.push_back(fs::relative(file, root).string());
    });
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CVSROOT/d.html", "a.html", "cvs/c.html", "sub/b.html"}));
    // Folders are counted, not the files in them, and those below subfolders count too.
    EXPECT_EQ(leftOut, 4);
    TBatchResult result;
    result.Changed = 1;
    result.FoldersLeftOut = leftOut;
    // The caller carries the count from the listing into the result, as RunBatch is given only the
    // files that were found.
    EXPECT_NE(MakeBatchReport(result, true).Text.find("4 folders left out"), std::string::npos);
}

} // namespace batchtest
