/*
 * Checks how TqvCVS reads a CVS working folder: it combines the lines of CVS/Entries with the
 * items on disk and gives each a state. Most tests build a temporary WorkingFolder, write its
 * Entries text, create items with chosen times and look up the results by name. Sorting, change
 * events and read errors are tested on a TqvCVS directly, since the lookup map would hide them.
 * Two tables cover the helpers for displaying a root and matching ignore patterns.
 */
#include "cvs_test_support.h"
#include "integrations/cvs/cvs_date.h"
#include "integrations/cvs/qv_cvs.h"
#include "test_support.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace cvstest;

namespace {

constexpr int64_t kTime = 1'700'000'000; // Tue Nov 14 22:13:20 2023 UTC

// The text is in UTC whatever the zone of the process, so an item given the same seconds counts as
// unchanged.
std::string CVSDate(int64_t seconds) { return FormatCVSDate(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)); }

// A working folder made by hand: administration files and items with given times.
class WorkingFolder {
public:
    // Leaves a folder that already counts as a working folder, with no entries. The CVS folder has
    // to exist before the files in it are written.
    WorkingFolder()
    {
        std::filesystem::create_directory(dir_.path() / "CVS");
        bmtest::WriteFileBytes(dir_.file("CVS/Root"), ":local:/srv/cvs\n");
        bmtest::WriteFileBytes(dir_.file("CVS/Repository"), "proj\n");
        Entries("");
    }
    std::string Path() const { return dir_.path().string(); }
    std::string File(const std::string& name) const { return dir_.file(name); }
    // Replaces the whole Entries file, so a test passes all its lines in one call.
    void Entries(const std::string& text) { bmtest::WriteFileBytes(dir_.file("CVS/Entries"), text); }
    void Item(const std::string& name, int64_t time = kTime)
    {
        bmtest::WriteFileBytes(dir_.file(name), "text\n");
        // Has to follow the write, which would otherwise set the time to now.
        SetFileTime(dir_.file(name), time);
    }
    void Folder(const std::string& name) { std::filesystem::create_directory(dir_.path() / name); }

    std::map<std::string, TCVSEntry> Read()
    {
        // A new reader for each call, so no state carries over. The entries are copied into the
        // map and outlive it.
        TqvCVS cvs;
        cvs.SetDirectory(Path());
        EXPECT_TRUE(cvs.isCVS()) << cvs.ReadError();
        return EntriesByName(cvs);
    }

private:
    bmtest::TempDir dir_;
};

} // namespace

TEST(CVSReader, TimesWithinTwoSecondsAreUnchanged)
{
    // The limit of two seconds is inclusive and holds both ways: a file three seconds older than
    // its entry is modified just like a newer one.
    struct {
        int64_t offset;
        TCVSFileState state;
    } cases[] = {{0, cvsInCVS}, {2, cvsInCVS}, {-2, cvsInCVS}, {3, cvsModified}, {-3, cvsModified}};
    for (const auto& c : cases) {
        WorkingFolder wc;
        wc.Entries("/a.txt/1.1/" + CVSDate(kTime) + "//\n");
        wc.Item("a.txt", kTime + c.offset);
        auto entries = wc.Read();
        EXPECT_EQ(entries["a.txt"].CVSState, c.state) << c.offset;
        EXPECT_EQ(entries["a.txt"].Version, "1.1");
        EXPECT_EQ(entries["a.txt"].ModifiedLocal, CVSDate(kTime + c.offset));
    }
}

TEST(CVSReader, TimeZoneDoesNotMatterAndTheRepeatedHourIsNoProblem)
{
    // 2023-10-29 00:30 and 01:30 UTC are both 02:30 on a Berlin clock.
    const int64_t first = 1'698'539'400, second = first + 3600;
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
        // Has to live until the end of the round: both the reader and localtime_r below depend on
        // the zone it sets.
        ScopedTimeZone tz(zone);
        WorkingFolder wc;
        wc.Entries("/first/1.1/" + CVSDate(first) + "//\n/second/1.1/" + CVSDate(second) + "//\n");
        wc.Item("first", first);
        wc.Item("second", second);
        wc.Item("unlisted", second);
        auto entries = wc.Read();
        EXPECT_EQ(entries["first"].CVSState, cvsInCVS) << zone;
        EXPECT_EQ(entries["second"].CVSState, cvsInCVS) << zone;
        // An unlisted item shows its local time.
        struct tm local;
        // The same instant is shown as 01:30 in UTC, 02:30 in Berlin and 21:30 of the day before
        // in New York.
        const time_t t = time_t(second);
        ::localtime_r(&t, &local);
        // The text takes 24 characters and a NUL. %e pads the day with a blank, as the CVS form
        // does.
        char expected[32];
        std::strftime(expected, sizeof expected, "%a %b %e %H:%M:%S %Y", &local);
        EXPECT_EQ(entries["unlisted"].Modified, expected) << zone;
    }
}

TEST(CVSReader, BinaryOptions)
{
    WorkingFolder wc;
    // Only the exact option "-kb" means binary; another keyword mode or a trailing blank does not.
    wc.Entries("/b1/1.1/" + CVSDate(kTime) + "/-kb/\n/b2/1.1/" + CVSDate(kTime) + "/-kkv/\n/b3/1.1/" + CVSDate(kTime) +
               "/-kb /\n");
    for (const char* name : {"b1", "b2", "b3"})
        wc.Item(name);
    auto entries = wc.Read();
    EXPECT_TRUE(entries["b1"].isBinary());
    EXPECT_FALSE(entries["b2"].isBinary());
    EXPECT_FALSE(entries["b3"].isBinary());
}

TEST(CVSReader, MergeTimestamps)
{
    // The date after "+" is compared with the file time: one second apart is still a conflict,
    // sixty mean the file was edited. If that part is no date, as in "+x", the date before it
    // decides. With no date on either side the file is modified. Modified shows the text before
    // the "+".
    struct {
        std::string timestamp;
        int64_t fileTime;
        TCVSFileState state;
        std::string modified;
    } cases[] = {
        {"Result of merge+" + CVSDate(kTime), kTime + 1, cvsConflict, "Result of merge"}, // as the client writes it
        {"Result of merge+" + CVSDate(kTime), kTime + 60, cvsModified, "Result of merge"}, // edited since the merge
        {CVSDate(kTime) + "+x", kTime, cvsConflict, CVSDate(kTime)},
        {CVSDate(kTime) + "+x", kTime - 5, cvsModified, CVSDate(kTime)},
        {"Result of merge+", kTime, cvsModified, "Result of merge"},
    };
    for (const auto& c : cases) {
        WorkingFolder wc;
        wc.Entries("/m/1.2/" + c.timestamp + "//\n");
        wc.Item("m", c.fileTime);
        auto entries = wc.Read();
        EXPECT_EQ(entries["m"].CVSState, c.state) << c.timestamp;
        EXPECT_EQ(entries["m"].Modified, c.modified) << c.timestamp;
    }
}

TEST(CVSReader, MissingIgnoredAndUnlisted)
{
    WorkingFolder wc;
    // gone.txt is listed but never created, which makes it missing.
    wc.Entries("/gone.txt/1.1/" + CVSDate(kTime) + "//\nD/sub////\n/added/0/Initial added//\n");
    // Each line is one pattern. The CR before an LF is not part of it, and empty or blank lines
    // match nothing.
    bmtest::WriteFileBytes(wc.File(".cvsignore"), "*.tmp\r\nbuild\n\n   \ntrail \n");
    wc.Item("x.tmp");
    wc.Item("trail");
    wc.Item("added");
    wc.Item(".hidden");
    wc.Folder("sub");
    wc.Folder("build");
    wc.Folder("newdir");
    auto entries = wc.Read();
    // Seven created items plus .cvsignore and the missing gone.txt. The size is checked before the
    // lookups because operator[] adds an entry for an unknown name.
    EXPECT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries["gone.txt"].CVSState, cvsMissing);
    EXPECT_EQ(entries["gone.txt"].ModifiedLocal, "");
    EXPECT_EQ(entries["sub"].CVSState, cvsInCVS);
    EXPECT_TRUE(entries["sub"].isFolder());
    EXPECT_EQ(entries["added"].CVSState, cvsModified); // "Initial ..." is no date
    EXPECT_EQ(entries["x.tmp"].CVSState, cvsIgnored);
    EXPECT_EQ(entries["build"].CVSState, cvsIgnored);
    EXPECT_TRUE(entries["build"].isFolder());
    EXPECT_EQ(entries["trail"].CVSState, cvsNotInCVS); // "trail " holds a blank that the name lacks
    EXPECT_EQ(entries[".hidden"].CVSState, cvsNotInCVS);
    EXPECT_EQ(entries[".cvsignore"].CVSState, cvsNotInCVS);
    EXPECT_EQ(entries["newdir"].CVSState, cvsNotInCVS);
    EXPECT_EQ(entries["newdir"].Version, "");
    // Uses count because operator[] would create the entry whose absence is tested.
    EXPECT_FALSE(entries.count("CVS"));
}

TEST(CVSReader, NamesMatchExactly)
{
    WorkingFolder wc;
    // A match that ignored case would give one entry instead of a missing one and an unlisted one.
    wc.Entries("/A.txt/1.1/" + CVSDate(kTime) + "//\n");
    wc.Item("a.txt");
    auto entries = wc.Read();
    EXPECT_EQ(entries["A.txt"].CVSState, cvsMissing);
    EXPECT_EQ(entries["a.txt"].CVSState, cvsNotInCVS);
}

TEST(CVSReader, LinesThatCannotBeUsedAreSkipped)
{
    WorkingFolder wc;
    // The first line has one "/" too few, and the names ".." are refused. The CR LF line and the
    // last line without a line end are still read.
    wc.Entries("/three/1.1/" + CVSDate(kTime) + "/\n"
               "/../1.1/" + CVSDate(kTime) + "//\n"
               "D/..////\nD\n\n garbage\n"
               "/ok/1.1/" + CVSDate(kTime) + "//\r\n"
               "/nodate/1.1/not a date//");
    wc.Item("ok");
    wc.Item("nodate");
    auto entries = wc.Read();
    // "three" has no file, so it would appear as missing had its line been accepted.
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries["ok"].CVSState, cvsInCVS);
    // A listed file whose timestamp cannot be read as a date counts as modified.
    EXPECT_EQ(entries["nodate"].CVSState, cvsModified);
}

TEST(CVSReader, SortsFoldersFirstThenStateThenName)
{
    WorkingFolder wc;
    wc.Entries("/zeta/1.1/" + CVSDate(kTime) + "//\n/Beta/1.1/" + CVSDate(kTime) + "//\n/alpha/1.1/" + CVSDate(kTime) +
               "//\n/changed/1.1/" + CVSDate(kTime) + "//\n/lost/1.1/" + CVSDate(kTime) + "//\nD/Dir////\n");
    for (const char* name : {"zeta", "Beta", "alpha", "new", "New"})
        wc.Item(name);
    wc.Item("changed", kTime + 100);
    wc.Folder("Dir");
    wc.Folder("other");
    TqvCVS cvs;
    cvs.SetDirectory(wc.Path());
    // Read directly from the list, since the map of EntriesByName would order by name.
    std::vector<std::string> order;
    for (int i = 0; i < cvs.CVSEntries().Count(); ++i)
        order.push_back(cvs.CVSEntries().Items(i).FileName);
    // Folders lead whatever their state. Files follow as modified, missing, unchanged and
    // unlisted. Names are compared without case, so alpha precedes Beta; if only case differs,
    // upper case comes first, as in New and new.
    const std::vector<std::string> expected{"Dir", "other", "changed", "lost", "alpha", "Beta", "zeta", "New", "new"};
    EXPECT_EQ(order, expected);
}

TEST(CVSReader, RootRepositoryAndPassword)
{
    WorkingFolder wc;
    // Only the first line is the root, and its CR is dropped.
    bmtest::WriteFileBytes(wc.File("CVS/Root"), ":pserver:ann:secret@cvs.example.org:/srv/cvs\r\nsecond\n");
    bmtest::WriteFileBytes(wc.File("CVS/Repository"), "proj/sub\r");
    TqvCVS cvs;
    cvs.SetDirectory(wc.Path());
    // CVSRoot keeps the password, so text meant for the screen has to go through
    // CVSRootForDisplay.
    EXPECT_EQ(cvs.CVSRoot(), ":pserver:ann:secret@cvs.example.org:/srv/cvs");
    EXPECT_EQ(CVSRootForDisplay(cvs.CVSRoot()), ":pserver:ann@cvs.example.org:/srv/cvs");
    EXPECT_EQ(cvs.CVSRepository(), "proj/sub");
    EXPECT_EQ(cvs.CVSDirectory(), wc.Path() + "/CVS/");
    EXPECT_EQ(cvs.Directory(), wc.Path() + "/");

    // An empty Root file still leaves a working folder. Refresh is needed to see the change,
    // because setting the same directory again reads nothing.
    bmtest::WriteFileBytes(wc.File("CVS/Root"), "");
    cvs.Refresh();
    EXPECT_TRUE(cvs.isCVS());
    EXPECT_EQ(cvs.CVSRoot(), "");
}

TEST(CVSReader, RootForDisplay)
{
    // A password may itself hold ":", "@" or "/", as in "se:cr@et", which has to vanish whole. An
    // "@" in the path must not end the password: for "/home/a@b" that would swallow the host too.
    struct {
        const char* root;
        const char* shown;
    } cases[] = {
        {":pserver:ann:secret@host:/srv/cvs", ":pserver:ann@host:/srv/cvs"},
        {":pserver:ann:se:cr@et@host:2401/srv/cvs", ":pserver:ann@host:2401/srv/cvs"},
        {":pserver:ann:pa/ss@host:/srv/cvs", ":pserver:ann@host:/srv/cvs"},
        {":pserver:ann:secret@host:/home/a@b", ":pserver:ann@host:/home/a@b"},
        {"ann:secret@host:/srv/cvs", "ann@host:/srv/cvs"},
        {":pserver;proxy=p:ann:secret@host:/srv", ":pserver;proxy=p:ann@host:/srv"},
        {":pserver:ann@host:/srv/cvs", ":pserver:ann@host:/srv/cvs"},
        {":ext:ann@host:/home/a@b", ":ext:ann@host:/home/a@b"},
        {":local:/srv/cvs", ":local:/srv/cvs"},
        {"/srv/cvs", "/srv/cvs"},
        {":pserver", ":pserver"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CVSRootForDisplay(c.root), c.shown) << c.root;
}

TEST(CVSReader, IgnorePatterns)
{
    struct {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"a.tmp", "*.tmp", true},   {"a.tmp.x", "*.tmp", false}, {"A.TMP", "*.tmp", false},
        {"abc", "a?c", true},       {"ac", "a?c", false},        {"anything", "*", true},
        {"", "*", true},            {"a", "a**", true},          {"a", "**a**", true},
        {"abcbc", "a*bc", true},    {"abcbd", "a*bc", false},    {"xaybzc", "*a*b*c", true},
        {"äb", "?b", true},         {"äb", "??b", false},        {"name ", "name ", true},
        {"name", "name ", false},   {"core", "core", true},      {"core", "cor", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchCVSIgnorePattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
    // Many stars against a long name that almost matches: one pass per star, not one per split.
    const std::string name(20000, 'a');
    EXPECT_FALSE(MatchCVSIgnorePattern(name, "*a*a*a*a*a*a*a*a*a*a*a*a*b"));
    // Without the final "b" the same name matches, so the refusal above hangs on the very last
    // character.
    EXPECT_TRUE(MatchCVSIgnorePattern(name, "*a*a*a*a*a*a*a*a*a*a*a*a"));
}

TEST(CVSReader, DirectoryAndRefresh)
{
    WorkingFolder wc;
    int changes = 0;
    TqvCVS cvs;
    // Set before the first SetDirectory, or that change would go uncounted.
    cvs.OnDirectoryChanged = [&](TqvCVS&) { ++changes; };
    cvs.SetDirectory(wc.Path());
    EXPECT_EQ(changes, 1);
    cvs.SetDirectory(wc.Path() + "/"); // the same folder: nothing is read
    EXPECT_EQ(changes, 1);
    cvs.Refresh();
    EXPECT_EQ(changes, 2);

    // A folder that does not exist clears everything read before, but raises no event.
    cvs.SetDirectory(wc.Path() + "/nowhere");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(cvs.Directory(), "");
    EXPECT_FALSE(cvs.isCVS());
    EXPECT_EQ(cvs.CVSDirectory(), "");
    EXPECT_EQ(cvs.CVSEntries().Count(), 0);
    cvs.Refresh(); // nothing to read, still raised
    EXPECT_EQ(changes, 3);
    // The root of the file system is not accepted as a directory, so the property stays empty.
    cvs.SetDirectory("/");
    EXPECT_EQ(cvs.Directory(), "");
}

TEST(CVSReader, NotAWorkingFolder)
{
    WorkingFolder wc;
    ::unlink(wc.File("CVS/Repository").c_str());
    int changes = 0;
    TqvCVS cvs;
    cvs.OnDirectoryChanged = [&](TqvCVS&) { ++changes; };
    // Root and Entries are still there; the lack of Repository alone is enough to refuse the
    // folder.
    cvs.SetDirectory(wc.Path());
    EXPECT_FALSE(cvs.isCVS());
    EXPECT_EQ(cvs.CVSEntries().Count(), 0);
    // The path is set for any existing folder, so it does not prove that a CVS folder is there.
    // The plain folder below has none and still gets one.
    EXPECT_EQ(cvs.CVSDirectory(), wc.Path() + "/CVS/");
    EXPECT_EQ(changes, 1);

    bmtest::TempDir plain;
    cvs.SetDirectory(plain.path().string());
    EXPECT_FALSE(cvs.isCVS());
    EXPECT_EQ(cvs.CVSDirectory(), plain.path().string() + "/CVS/");
    EXPECT_EQ(changes, 2);
}

TEST(CVSReader, DamagedEntriesFileIsReported)
{
    WorkingFolder wc;
    // 65 MiB without using the disk space. The assertion stops the test if the file could not be
    // enlarged, as the reader would then find a valid empty one.
    ASSERT_EQ(::truncate(wc.File("CVS/Entries").c_str(), int64_t(65) << 20), 0); // sparse
    TqvCVS cvs;
    cvs.SetDirectory(wc.Path());
    EXPECT_FALSE(cvs.isCVS());
    EXPECT_EQ(cvs.CVSEntries().Count(), 0);
    // The failure arrives as text in ReadError; SetDirectory itself does not throw.
    EXPECT_NE(cvs.ReadError().find("File too large"), std::string::npos) << cvs.ReadError();
}
