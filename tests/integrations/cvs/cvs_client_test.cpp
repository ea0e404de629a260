// The reader against working folders that the real CVS client made, checked with "cvs status" and
// "cvs -n -q update".
#include "cvs_test_support.h"
#include "integrations/cvs/patch.h"
#include "integrations/cvs/qv_cvs.h"
#include "test_support.h"
#include <QRegularExpression>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>

using namespace cvstest;

namespace {

// 2023-10-29 00:30 and 01:30 UTC: both 02:30 on a Berlin clock, the hour the clocks go back.
constexpr int64_t kRepeatedHourFirst = 1'698'539'400;
constexpr int64_t kRepeatedHourSecond = kRepeatedHourFirst + 3600;

class CVSClient {
public:
    explicit CVSClient(const bmtest::TempDir& home) : home_(home.path().string()), root_(":local:" + home.file("repo")) {}

    // Runs the client in folder with the repository given; its exit code must be 0 unless mayFail.
    std::string Run(const std::string& folder, std::vector<std::string> args, bool mayFail = false) const
    {
        args.insert(args.begin(), {"-d", root_});
        std::string output;
        // No ~/.cvsrc of the user, no repository from the environment.
        const int code = bmtest::RunProgram("cvs", args, output, folder, {{"HOME", home_}, {"CVSROOT", ""}, {"CVSREAD", ""}}, true);
        if (code == -1 || (!mayFail && code != 0)) {
            std::string line;
            for (const std::string& arg : args)
                line += " " + arg;
            ADD_FAILURE() << "cvs" << line << " failed:\n" << output;
        }
        return output;
    }

private:
    std::string home_;
    std::string root_;
};

struct TClientView {
    std::string status;       // of "cvs status"; empty for items it does not list
    std::string stickyTag;
    std::string stickyOptions;
    std::string updateLetter; // of "cvs -n -q update"; empty for none
};

std::map<std::string, TClientView> ClientView(const CVSClient& cvs, const std::string& folder)
{
    std::map<std::string, TClientView> view;
    static const QRegularExpression file(R"(^File: (?:no file )?(\S+)\s+Status: (.+)$)");
    static const QRegularExpression sticky(R"(^\s+Sticky (Tag|Options):\s+(.+)$)");
    static const QRegularExpression update(R"(^([UPARMC?]) (.+)$)");
    std::string current;
    for (const QString& line : QString::fromStdString(cvs.Run(folder, {"status", "-l"})).split('\n')) {
        if (auto m = file.match(line); m.hasMatch()) {
            current = m.captured(1).toStdString();
            view[current].status = m.captured(2).trimmed().toStdString();
        } else if (auto s = sticky.match(line); s.hasMatch() && !current.empty()) {
            (s.captured(1) == "Tag" ? view[current].stickyTag : view[current].stickyOptions) =
                s.captured(2).trimmed().toStdString();
        }
    }
    for (const QString& line : QString::fromStdString(cvs.Run(folder, {"-n", "-q", "update", "-l"}, true)).split('\n')) {
        if (auto m = update.match(line); m.hasMatch())
            view[m.captured(2).toStdString()].updateLetter = m.captured(1).toStdString();
    }
    return view;
}

void Write(const std::string& path, const std::string& text, int64_t time = 0)
{
    bmtest::WriteFileBytes(path, text);
    if (time)
        SetFileTime(path, time);
}

class CVSClientTest : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(CVSClientTest, ReaderAgreesWithTheClient)
{
    ScopedTimeZone zone(GetParam());
    bmtest::TempDir home;
    CVSClient cvs(home);
    const std::string w1 = home.file("w1"), w2 = home.file("w2");
    const int64_t past = int64_t(std::time(nullptr)) - 1000;

    cvs.Run(home.path().string(), {"init"});
    std::filesystem::create_directories(home.path() / "import" / "sub");
    for (const char* name : {"same.txt", "edit.txt", "conflict.txt", "conflict-edited.txt", "patch.txt", "touched.txt",
                             "gone.txt", "removed.txt", "tagged.txt", "first.txt", "second.txt"})
        Write(home.file("import/") + name, "one\ntwo\nthree\n");
    Write(home.file("import/sub/s.txt"), "s\n");
    cvs.Run(home.file("import"), {"-Q", "import", "-m", "start", "proj", "vendor", "start"});
    cvs.Run(home.path().string(), {"-Q", "checkout", "-d", "w1", "proj"});
    cvs.Run(home.path().string(), {"-Q", "checkout", "-d", "w2", "proj"});

    // A binary file, and a file kept at an older revision by a sticky tag.
    Write(w1 + "/bin.dat", std::string("\0\1\2bin", 6));
    cvs.Run(w1, {"-Q", "add", "-kb", "bin.dat"});
    Write(w1 + "/tagged.txt", "one\ntwo\nthree\nfour\n", past);
    cvs.Run(w1, {"-Q", "commit", "-m", "more", "bin.dat", "tagged.txt"});
    cvs.Run(w1, {"-Q", "update", "-r", "1.1", "tagged.txt"});

    // Conflicts: both working folders change the same line, the second one updates.
    Write(w2 + "/conflict.txt", "one\nTWO from w2\nthree\n", past);
    Write(w2 + "/conflict-edited.txt", "one\nTWO from w2\nthree\n", past);
    cvs.Run(w2, {"-Q", "commit", "-m", "w2", "conflict.txt", "conflict-edited.txt"});
    Write(w1 + "/conflict.txt", "one\ntwo from w1\nthree\n", past);
    Write(w1 + "/conflict-edited.txt", "one\ntwo from w1\nthree\n", past);
    cvs.Run(w1, {"-q", "update", "conflict.txt", "conflict-edited.txt"}, true);
    Write(w1 + "/conflict-edited.txt", "one\ntwo, resolved\nthree\n", past);
    // A change committed elsewhere that w1 has not fetched.
    Write(w2 + "/patch.txt", "one\ntwo\nthree\nfour\n", past);
    cvs.Run(w2, {"-Q", "commit", "-m", "patch", "patch.txt"});

    Write(w1 + "/edit.txt", "one\ntwo, edited\nthree\n", past);
    SetFileTime(w1 + "/touched.txt", past);
    std::filesystem::remove(w1 + "/gone.txt");
    std::filesystem::remove(w1 + "/removed.txt");
    cvs.Run(w1, {"-Q", "remove", "removed.txt"});
    Write(w1 + "/new.txt", "new\n");
    cvs.Run(w1, {"-Q", "add", "new.txt"});
    std::filesystem::create_directory(w1 + "/newdir");
    cvs.Run(w1, {"-Q", "add", "newdir"});
    Write(w1 + "/unknown.txt", "?\n");
    std::filesystem::create_directory(w1 + "/loose");
    Write(w1 + "/.cvsignore", "*.tmp\n");
    Write(w1 + "/junk.tmp", "junk\n");
    // Times in the repeated hour, taken into Entries by an update of the unchanged files.
    SetFileTime(w1 + "/first.txt", kRepeatedHourFirst);
    SetFileTime(w1 + "/second.txt", kRepeatedHourSecond);
    cvs.Run(w1, {"-Q", "update", "first.txt", "second.txt"});
    const std::string entriesText = bmtest::ReadFileBytes(w1 + "/CVS/Entries");
    ASSERT_NE(entriesText.find("/first.txt/1.1.1.1/Sun Oct 29 00:30:00 2023/"), std::string::npos) << entriesText;
    ASSERT_NE(entriesText.find("/second.txt/1.1.1.1/Sun Oct 29 01:30:00 2023/"), std::string::npos) << entriesText;

    // The reader first: the client rewrites the times of touched files as it checks them.
    TqvCVS reader;
    reader.SetDirectory(w1);
    ASSERT_TRUE(reader.isCVS()) << reader.ReadError();
    EXPECT_EQ(reader.CVSRoot(), ":local:" + home.file("repo"));
    EXPECT_EQ(reader.CVSRepository(), "proj");
    auto entries = EntriesByName(reader);
    auto client = ClientView(cvs, w1);

    // Folders and unlisted files have no status, since "cvs status -l" shows neither.
    struct {
        const char* name;
        bool folder;
        TCVSFileState state;
        const char* status;
        const char* letter;
    } items[] = {
        {"same.txt", false, cvsInCVS, "Up-to-date", ""},
        {"first.txt", false, cvsInCVS, "Up-to-date", ""},
        {"second.txt", false, cvsInCVS, "Up-to-date", ""},
        {"bin.dat", false, cvsInCVS, "Up-to-date", ""},
        {"tagged.txt", false, cvsInCVS, "Up-to-date", ""},
        {"edit.txt", false, cvsModified, "Locally Modified", "M"},
        {"conflict.txt", false, cvsConflict, "Unresolved Conflict", "C"},
        {"conflict-edited.txt", false, cvsModified, "Locally Modified", "M"},
        {"removed.txt", false, cvsMissing, "Locally Removed", "R"},
        {"gone.txt", false, cvsMissing, "Needs Checkout", "U"},
        {"sub", true, cvsInCVS, "", ""},
        {"newdir", true, cvsInCVS, "", ""},
        {"loose", true, cvsNotInCVS, "", "?"},
        {"unknown.txt", false, cvsNotInCVS, "", "?"},
        {".cvsignore", false, cvsNotInCVS, "", "?"},
        {"junk.tmp", false, cvsIgnored, "", ""},
        // Known differences: an added file has no date in Entries and so reads modified; a touched,
        // unchanged file reads modified (the client compares the contents); the reader cannot know
        // of revisions committed elsewhere.
        {"new.txt", false, cvsModified, "Locally Added", "A"},
        {"touched.txt", false, cvsModified, "Up-to-date", ""},
        {"patch.txt", false, cvsInCVS, "Needs Patch", "U"},
    };
    for (const auto& item : items) {
        ASSERT_TRUE(entries.count(item.name)) << item.name;
        const TCVSEntry& entry = entries[item.name];
        EXPECT_EQ(entry.CVSState, item.state) << item.name;
        EXPECT_EQ(entry.isFolder(), item.folder) << item.name;
        EXPECT_EQ(client[item.name].status, item.status) << item.name;
        EXPECT_EQ(client[item.name].updateLetter, item.letter) << item.name;
        EXPECT_EQ(entry.isBinary(), client[item.name].stickyOptions == "-kb") << item.name;
    }
    EXPECT_TRUE(entries["bin.dat"].isBinary());
    EXPECT_EQ(entries["tagged.txt"].Version, "1.1");
    EXPECT_EQ(entries["tagged.txt"].TagStr, "T" + client["tagged.txt"].stickyTag);
    EXPECT_EQ(entries["conflict.txt"].Modified, "Result of merge");
    EXPECT_EQ(entries["removed.txt"].Version, "-1.1.1.1");

    // Known difference: the client's own ignore list (".#*" among it) is not the reader's.
    const auto backup = std::find_if(entries.begin(), entries.end(),
                                     [](const auto& e) { return e.first.starts_with(".#conflict.txt."); });
    ASSERT_NE(backup, entries.end());
    EXPECT_EQ(backup->second.CVSState, cvsNotInCVS);
    EXPECT_EQ(client[backup->first].updateLetter, "");

    EXPECT_EQ(reader.CVSEntries().Count(), int(entries.size()));
}

TEST(CVSClientDiff, RebuildsTheRepositoryRevision)
{
    bmtest::TempDir home;
    CVSClient cvs(home);
    const std::string original = "one\ntwo\nthree\nfour\nfive\nsix\nseven\n";
    cvs.Run(home.path().string(), {"init"});
    std::filesystem::create_directories(home.path() / "import");
    Write(home.file("import/page.html"), original);
    cvs.Run(home.file("import"), {"-Q", "import", "-m", "start", "proj", "vendor", "start"});
    cvs.Run(home.path().string(), {"-Q", "checkout", "-d", "w", "proj"});
    const std::string working = home.file("w/page.html");
    Write(working, "zero\none\nthree\nFOUR\nFIVE\n4b\nsix\r\nseven", int64_t(std::time(nullptr)) - 1000);

    TPatch patch;
    patch.Parse(cvs.Run(home.file("w"), {"diff", "page.html"}, true));
    EXPECT_EQ(patch.Count(), 3); // an add, a delete and one change of the four lines at the end
    EXPECT_EQ(patch.Apply(bmtest::ReadFileBytes(working)), original);
}

INSTANTIATE_TEST_SUITE_P(TimeZones, CVSClientTest, ::testing::Values("UTC", "Europe/Berlin"),
                         [](const auto& info) { return std::string(info.param) == "UTC" ? "UTC" : "Berlin"; });
