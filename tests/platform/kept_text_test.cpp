// Unsaved text kept on the side: what a kept file holds comes back whole, a record a kill cut short ends
// the edits before it, damage is refused with its reason, and a folder that will not take the text (read-only,
// full) is said with the system's reason while the next folder takes it.
#include "platform/kept_text.h"
#include "platform/kept_text_writer.h"
#include "test_support.h"
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TKeptHead AwkwardHead(bool fileBase)
{
    TKeptHead head{"/site/we\nird name.php", "name.php *", "PHP", {}, fileBase};
    head.Over.Exists = true;
    head.Over.Stamp = {2049, 77, 1234, 1700000000123456789, 1700000000223456789};
    head.Over.TakenNs = 1700000001000000000;
    return head;
}

const std::string kBase("<?php\r\n\0echo 1;\r\n", 17);

const std::vector<TKeptEdit> kEdits = {
    {TKeptEdit::Insert, 5, 0, std::string("\r\x80x\0", 4)},
    {TKeptEdit::Delete, 2, 3, {}},
    {TKeptEdit::Insert, 0, 0, "typed"},
};

std::string KeptBytes(const TKeptHead& head, std::string_view base, const std::vector<TKeptEdit>& edits)
{
    std::string bytes = FormatKeptHead(head, base);
    for (const TKeptEdit& edit : edits)
        bytes += FormatKeptEdit(edit);
    return bytes;
}

bool IsRoot() { return ::geteuid() == 0; }

// A small file system of its own at a folder of the test, gone with it.
struct TMount {
    std::string at;
    bool mounted = false;
    TMount(const std::string& folder, const char* options, unsigned long flags = 0) : at(folder)
    {
        std::filesystem::create_directories(at);
        mounted = ::mount("tmpfs", at.c_str(), "tmpfs", flags, options) == 0;
    }
    ~TMount()
    {
        if (mounted)
            ::umount2(at.c_str(), MNT_DETACH);
    }
};

// The writer's reports, waited for.
struct TReports {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<TKeptTextWriter::TReport> all;
    TKeptTextWriter::TReporter Reporter()
    {
        return [this](const TKeptTextWriter::TReport& report) {
            std::lock_guard<std::mutex> guard(lock);
            all.push_back(report);
            changed.notify_all();
        };
    }
    std::vector<TKeptTextWriter::TReport> Of(TKeptTextWriter::TReport::TKind kind)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<TKeptTextWriter::TReport> found;
        for (const auto& report : all)
            if (report.Kind == kind)
                found.push_back(report);
        return found;
    }
};

TKeptText ReadKept(const std::string& path)
{
    std::string bytes, why;
    TKeptText kept;
    EXPECT_TRUE(ReadKeptFile(path, bytes, why)) << why;
    EXPECT_TRUE(ParseKeptText(bytes, kept, why)) << why;
    return kept;
}

} // namespace

TEST(KeptText, EveryFieldAndEditComesBackWithTheSumOfTheBase)
{
    for (const bool fileBase : {false, true}) {
        SCOPED_TRACE(fileBase);
        TKeptHead head = AwkwardHead(fileBase);
        std::string bytes = KeptBytes(head, kBase, kEdits);
        if (fileBase)
            bytes += FormatKeptSum(0xFEDCBA9876543210ull); // found after the head was written
        TKeptText kept;
        std::string why;
        ASSERT_TRUE(ParseKeptText(bytes, kept, why)) << why;
        if (fileBase) {
            head.Over.Sum = 0xFEDCBA9876543210ull;
            head.Over.HasSum = true;
        }
        EXPECT_EQ(kept.Head, head);
        EXPECT_EQ(kept.Base, fileBase ? "" : kBase);
        EXPECT_EQ(kept.Edits, kEdits);
        EXPECT_EQ(kept.Tail, "");
    }
}

// A kill in the middle of an append leaves a record cut short; a bit that changed on the disk fails its
// check. Either way the edits before it are whole and kept, and nothing after it is trusted.
TEST(KeptText, ACutOrDamagedRecordEndsTheEditsBeforeIt)
{
    const std::string whole = KeptBytes(AwkwardHead(false), kBase, kEdits);
    const size_t lastRecord = whole.size() - FormatKeptEdit(kEdits.back()).size();
    struct Case {
        const char* what;
        std::string bytes;
        size_t edits;
        const char* tail;
    };
    std::string flipped = whole;
    flipped[lastRecord + 3] ^= 0x10;
    std::string middle = whole;
    middle[lastRecord - 6] ^= 0x01;
    std::string kind = whole;
    kind[lastRecord] = 'Z';
    const Case cases[] = {
        {"cut in the last record's head", whole.substr(0, lastRecord + 5), 2, "the last edit was cut short"},
        {"cut in the last record's bytes", whole.substr(0, whole.size() - 6), 2, "the last edit was cut short"},
        {"cut in its check sum", whole.substr(0, whole.size() - 1), 2, "the last edit was cut short"},
        {"a changed offset", flipped, 2, "an edit is damaged"},
        {"a changed byte in the one before", middle, 1, "an edit is damaged"},
        {"an unknown kind", kind, 2, "an edit is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TKeptText kept;
        std::string why;
        ASSERT_TRUE(ParseKeptText(c.bytes, kept, why)) << why;
        EXPECT_EQ(kept.Base, kBase);
        EXPECT_EQ(kept.Edits, std::vector<TKeptEdit>(kEdits.begin(), kEdits.begin() + long(c.edits)));
        EXPECT_EQ(kept.Tail, c.tail);
    }
}

TEST(KeptText, ADamagedHeadIsRefusedWithItsReason)
{
    const std::string whole = KeptBytes(AwkwardHead(false), kBase, {});
    const size_t text = whole.find("\ntext ");
    std::string identity = whole;
    identity.replace(identity.find("over ") + 8, 4, "x y ");
    std::string nameless = KeptBytes(TKeptHead{"", "New Document", "", AwkwardHead(true).Over, true}, {}, {});
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"another file", "Brindlemark recovery copy 1\nfile 0\n\n", "it is not a file of kept text"},
        {"cut in the head", whole.substr(0, text - 3), "its head is damaged"},
        {"cut in the text", whole.substr(0, whole.size() - 3), "its text is cut short"},
        {"a damaged identity", identity, "the identity of its file is damaged"},
        {"edits over no file", nameless, "its edits go over a file it does not name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TKeptText kept;
        std::string why;
        EXPECT_FALSE(ParseKeptText(c.bytes, kept, why));
        EXPECT_EQ(why, c.why);
    }
    // Every cut of the head and the text is refused, never taken for less text.
    for (size_t size = 0; size < whole.size(); ++size) {
        TKeptText kept;
        std::string why;
        EXPECT_FALSE(ParseKeptText(std::string_view(whole).substr(0, size), kept, why)) << size;
    }
}

// A whole file replaces the document's earlier one under its name; appends grow it; a drop removes it;
// each file is private and found by the next start. A writer whose thread the system refuses says so and
// writes at once.
TEST(KeptTextWriter, WholeFilesReplaceEachOtherEditsAppendAndADropRemoves)
{
    for (const bool threadStarts : {true, false}) {
        SCOPED_TRACE(threadStarts ? "with its thread" : "without a thread");
        bmtest::TempDir dir;
        const std::string folder = dir.file("state/Brindlemark/recovery");
        TReports reports;
        TWorkerThreads::AllowStarts(threadStarts ? -1 : 0);
        TKeptTextWriter writer({folder}, reports.Reporter());
        TWorkerThreads::AllowStarts(-1);
        EXPECT_EQ(reports.Of(TKeptTextWriter::TReport::NoThread).size(), threadStarts ? 0u : 1u);
        const TKeptHead head = AwkwardHead(false);
        writer.Whole(1, FormatKeptHead(head, "first"));
        writer.Whole(2, FormatKeptHead(head, "other"));
        writer.WaitIdle();
        const std::vector<std::string> made = FindKeptFiles({folder});
        ASSERT_EQ(made.size(), 2u);
        writer.Whole(1, FormatKeptHead(head, kBase));
        writer.Append(1, FormatKeptEdit(kEdits[0]) + FormatKeptEdit(kEdits[1]));
        writer.Append(1, FormatKeptEdit(kEdits[2]));
        writer.WaitIdle();
        const std::vector<TKeptTextWriter::TReport> kept = reports.Of(TKeptTextWriter::TReport::Kept);
        ASSERT_FALSE(kept.empty());
        const std::string one = kept.back().Path;
        EXPECT_EQ(one, kept.front().Path) << "the new whole file took the old one's name";
        EXPECT_EQ(FindKeptFiles({folder}).size(), 2u);
        TKeptText back = ReadKept(one);
        EXPECT_EQ(back.Base, kBase);
        EXPECT_EQ(back.Edits, kEdits);
        struct stat st {};
        ASSERT_EQ(::stat(one.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        writer.Drop(1);
        writer.Forget(2);
        writer.WaitIdle();
        EXPECT_EQ(FindKeptFiles({folder}).size(), 1u) << "a forgotten document's file stays";
        EXPECT_TRUE(reports.Of(TKeptTextWriter::TReport::Failed).empty());
    }
}

// A journal over a file gets the file's sum once it is read, and only while the file is the one it
// describes.
TEST(KeptTextWriter, TheSumOfTheBaseFileFollowsItsHead)
{
    bmtest::TempDir dir;
    const std::string folder = dir.file("kept");
    const std::string base = dir.file("page.html");
    bmtest::WriteFileBytes(base, "<p>the file</p>\n");
    TKeptHead head{base, "page.html", "HTML", StampIdentity(base), true};
    TReports reports;
    TKeptTextWriter writer({folder}, reports.Reporter());
    writer.Whole(1, FormatKeptHead(head, {}) + FormatKeptEdit(kEdits[2]), base, head.Over);
    writer.WaitIdle();
    const std::vector<std::string> files = FindKeptFiles({folder});
    ASSERT_EQ(files.size(), 1u);
    const TKeptText kept = ReadKept(files[0]);
    EXPECT_TRUE(kept.Head.FileBase);
    EXPECT_TRUE(kept.Head.Over.HasSum);
    EXPECT_EQ(kept.Head.Over.Sum, ContentSumOf("<p>the file</p>\n"));
    EXPECT_EQ(kept.Edits, std::vector<TKeptEdit>{kEdits[2]});
    EXPECT_FALSE(ChangedSince(kept.Head.Over, base));
    bmtest::WriteFileBytes(base, "<p>the pull</p>\n!");
    EXPECT_TRUE(ChangedSince(kept.Head.Over, base));
}

// A state folder on a read-only or a full file system: the reason is the system's own, and the next folder
// takes the text; with none left, the failure says there is nowhere.
TEST(KeptTextWriter, AFolderThatWillNotTakeTheTextIsToldWithItsReasonAndTheNextServes)
{
    if (!IsRoot())
        GTEST_SKIP() << "mounting small file systems needs root";
    bmtest::TempDir dir;
    struct Case {
        const char* what;
        const char* options;
        unsigned long flags;
        const char* reason;
    };
    const Case cases[] = {
        {"read-only", "size=64k", MS_RDONLY, "Read-only file system"},
        {"full", "size=24k", 0, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TMount state(dir.file(std::string(c.what) + "-state"), c.options, c.flags);
        ASSERT_TRUE(state.mounted) << std::strerror(errno);
        const std::string first = state.at + "/Brindlemark/recovery";
        const std::string second = dir.file(std::string(c.what) + "-cache/Brindlemark/recovery");
        TReports reports;
        {
            TKeptTextWriter writer({first, second}, reports.Reporter());
            writer.Whole(1, FormatKeptHead(AwkwardHead(false), std::string(100 * 1024, 'x')));
            writer.Session({"/site/a.html"});
            writer.WaitIdle();
            EXPECT_EQ(writer.Folder(), second);
        }
        const std::vector<TKeptTextWriter::TReport> failed = reports.Of(TKeptTextWriter::TReport::Failed);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].Folder, first);
        EXPECT_EQ(failed[0].Path, second);
        EXPECT_NE(failed[0].Why.find(c.reason), std::string::npos) << failed[0].Why;
        EXPECT_TRUE(FindKeptFiles({first}).empty());
        const std::vector<std::string> kept = FindKeptFiles({second});
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ReadKept(kept[0]).Base, std::string(100 * 1024, 'x'));
        std::vector<std::string> session;
        EXPECT_TRUE(FindKeptSession(session, {first, second}));
        EXPECT_EQ(session, std::vector<std::string>{"/site/a.html"});
    }
    TReports nowhere;
    const TMount readOnly(dir.file("only"), "size=64k", MS_RDONLY);
    {
        TKeptTextWriter writer({readOnly.at + "/kept"}, nowhere.Reporter());
        writer.Whole(1, FormatKeptHead(AwkwardHead(false), "x"));
        writer.Append(1, FormatKeptEdit(kEdits[2]));
        writer.WaitIdle();
        EXPECT_EQ(writer.Folder(), "");
    }
    ASSERT_EQ(nowhere.Of(TKeptTextWriter::TReport::Failed).size(), 1u);
    EXPECT_EQ(nowhere.Of(TKeptTextWriter::TReport::Failed)[0].Path, "");
    EXPECT_EQ(nowhere.Of(TKeptTextWriter::TReport::NeedsWhole).size(), 1u) << "the edits have no file to go to";
}

// An append the disk cannot take leaves the kept file as it was, whole, and asks for a whole file
// elsewhere.
TEST(KeptTextWriter, AnAppendToAFullDiskLeavesTheWholeRecordsAndAsksForAWholeFile)
{
    if (!IsRoot())
        GTEST_SKIP() << "mounting a small file system needs root";
    bmtest::TempDir dir;
    const TMount small(dir.file("small"), "size=64k");
    ASSERT_TRUE(small.mounted) << std::strerror(errno);
    const std::string first = small.at + "/kept";
    const std::string second = dir.file("cache");
    TReports reports;
    TKeptTextWriter writer({first, second}, reports.Reporter());
    writer.Whole(1, FormatKeptHead(AwkwardHead(false), "base"));
    writer.Append(1, FormatKeptEdit(kEdits[2]));
    writer.Append(1, FormatKeptEdit({TKeptEdit::Insert, 0, 0, std::string(200 * 1024, 'y')}));
    writer.WaitIdle();
    const std::vector<std::string> kept = FindKeptFiles({first});
    ASSERT_EQ(kept.size(), 1u);
    const TKeptText back = ReadKept(kept[0]);
    EXPECT_EQ(back.Edits, std::vector<TKeptEdit>{kEdits[2]});
    EXPECT_EQ(back.Tail, "");
    EXPECT_EQ(reports.Of(TKeptTextWriter::TReport::NeedsWhole).size(), 1u);
    ASSERT_EQ(reports.Of(TKeptTextWriter::TReport::Failed).size(), 1u);
    EXPECT_EQ(writer.Folder(), second);
}

// At the end nothing waits for the disk before the next write: everything handed over is written, then
// flushed.
TEST(KeptTextWriter, TheEndWritesEverythingHandedOver)
{
    bmtest::TempDir dir;
    const std::string folder = dir.file("kept");
    TKeptTextWriter writer({folder}, {});
    for (uint64_t doc = 1; doc <= 50; ++doc)
        writer.Whole(doc, FormatKeptHead(AwkwardHead(false), "page " + std::to_string(doc)));
    writer.Session({"/a", "/b"});
    EXPECT_TRUE(writer.Finish(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
    EXPECT_EQ(FindKeptFiles({folder}).size(), 50u);
    std::vector<std::string> session;
    EXPECT_TRUE(FindKeptSession(session, {folder}));
    EXPECT_EQ(session, (std::vector<std::string>{"/a", "/b"}));
}
