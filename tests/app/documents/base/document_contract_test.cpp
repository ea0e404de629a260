/*
 * Tests a document's file bookkeeping without a window: name parts, outside changes, state bits
 * and write protection. A stub document stands in for a real one, and a recording dialog object
 * supplies the answers and keeps the texts shown. The fixture loads a file with a fixed
 * modification time, and the tests then move that time or the file's mode and ask the document
 * again. Options are changed after the document is built, and it must follow them.
 */
#include "app/documents/base/document_contract.h"
#include "settings/manual_options.h"
#include "tests/app/documents/base/stub_document.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace {

// A document without a window whose outside-change check asks the way the document windows do.
class TPlainDocument : public TStubDocument<TDocumentContract> {
public:
    using TStubDocument::TStubDocument;
    // The answer is dropped because the tests only count questions. OutsideChangeNoticed also
    // remembers the file time it saw, so a second call for the same change returns false.
    void CheckOutsideChange() override
    {
        if (OutsideChangeNoticed())
            Dialogs().MessageDlg("reload?", mtConfirmation, Btn(mbYes) | Btn(mbNo), 0);
    }
    // GetState runs this before it returns the bits, so dsCanCopy follows CanCopy at each read,
    // whatever was set before.
    void UpdateState() override
    {
        ++Updates;
        SetState(dsCanCopy, CanCopy);
    }
    bool CanCopy = false;
    int Updates = 0;
};

// A failed ASSERT leaves only this helper; the calling test goes on.
void SetModified(const std::string& path, time_t when)
{
    utimbuf times{when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Members are built in this order: options and file need dir, and doc needs options.
struct ContractTest : ::testing::Test {
    bmtest::TempDir dir;
    TManualOptions options{dir.path().string() + "/"};
    TPlainDocument doc{options};
    bmtest::TRecordingDialogs dialogs;
    std::string file = dir.file("page.html");
    const time_t loaded = 1700000000;

    // The time must be set before loading, since loading records it as the one later checks
    // compare with.
    void SetUp() override
    {
        bmtest::WriteFileBytes(file, "<p>");
        SetModified(file, loaded);
        doc.LoadFromFile(file);
    }
};

TEST(DocumentFileName, ThreeFormsStayConsistent)
{
    TManualOptions options("/tmp/");
    TPlainDocument doc(options);
    struct Case { const char* name; const char* path; const char* shortName; };
    for (const Case& c : {Case{"/srv/www/index.html", "/srv/www/", "index.html"}, Case{"index.html", "", "index.html"},
                          Case{"/top", "/", "top"}, Case{"", "", ""}}) {
        doc.SetFileName(c.name);
        EXPECT_EQ(doc.FileName(), c.name);
        EXPECT_EQ(doc.FilePath(), c.path) << c.name;
        EXPECT_EQ(doc.ShortName(), c.shortName) << c.name;
    }
}

TEST_F(ContractTest, ChangesWithinChangeDiffSecAreNotReported)
{
    struct Case { int seconds; bool reported; };
    // The default limit lies between 4 and 6 seconds. A file that became older, here by 100
    // seconds, is not reported.
    for (const Case& c : {Case{4, false}, Case{6, true}, Case{-100, false}, Case{0, false}}) {
        SetModified(file, loaded + c.seconds);
        EXPECT_EQ(doc.ModifiedOutside(), c.reported) << c.seconds << " s";
    }
    options.ChangeDiffSec = 10;
    EXPECT_FALSE(doc.ModifiedOutside());
}

TEST_F(ContractTest, EachChangeIsOfferedOnce)
{
    SetModified(file, loaded + 6);
    doc.CheckOutsideChange();
    doc.CheckOutsideChange();
    EXPECT_EQ(dialogs.Texts.size(), 1u);
    // This is 14 seconds past the change already noticed, so it counts as a new one.
    SetModified(file, loaded + 20);
    doc.CheckOutsideChange();
    EXPECT_EQ(dialogs.Texts.size(), 2u);
}

TEST_F(ContractTest, CheckChangesOffNeverAsksButRemembers)
{
    options.CheckChanges = false;
    SetModified(file, loaded + 60);
    doc.CheckOutsideChange();
    EXPECT_TRUE(dialogs.Texts.empty());
    // The silent check above already took over the new time, so switching the option on brings no
    // late question.
    options.CheckChanges = true;
    doc.CheckOutsideChange();
    EXPECT_TRUE(dialogs.Texts.empty());
}

TEST_F(ContractTest, DeletedFileIsNeverOffered)
{
    std::filesystem::remove(file);
    EXPECT_EQ(doc.DiskFileTime(), kNoFileTime);
    EXPECT_FALSE(doc.ModifiedOutside());
    doc.CheckOutsideChange();
    EXPECT_TRUE(dialogs.Texts.empty());
    EXPECT_EQ(doc.FileTime, kNoFileTime);
}

TEST_F(ContractTest, FileTimeCountsInDays)
{
    // One day is 86400 seconds, so the difference must be 1.0.
    SetModified(file, loaded + 86400);
    EXPECT_NEAR(doc.DiskFileTime() - doc.FileTime, 1.0, 1e-9);
}

TEST(DocumentState, BitsAndWholeSet)
{
    TManualOptions options("/tmp/");
    TPlainDocument doc(options);
    doc.SetState(dsModified, true);
    doc.SetState(dsTextDocument, true);
    // Bit 15 (0x8000) is the highest one kept; 16 and -1 are ignored.
    doc.SetState(15, true);
    doc.SetState(16, true);
    doc.SetState(-1, true);
    EXPECT_EQ(doc.GetState(), StateBit(dsModified) | StateBit(dsTextDocument) | 0x8000);
    doc.SetState(dsModified, false);
    EXPECT_EQ(doc.GetState(), StateBit(dsTextDocument) | 0x8000);
    // Replaces the whole set, so dsTextDocument and bit 15 go too.
    doc.SetStateSet(StateBit(dsEditablePicture));
    EXPECT_EQ(doc.GetState(), StateBit(dsEditablePicture));
}

TEST(DocumentState, ReadingRunsUpdateStateFirst)
{
    TManualOptions options("/tmp/");
    TPlainDocument doc(options);
    doc.CanCopy = true;
    EXPECT_EQ(doc.GetState(), StateBit(dsCanCopy));
    doc.CanCopy = false;
    EXPECT_EQ(doc.GetState(), 0);
    EXPECT_EQ(doc.Updates, 2);
}

mode_t ModeOf(const std::string& path)
{
    // The zeroed struct makes the result 0 when stat fails.
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST_F(ContractTest, ReadOnlyQuestion)
{
    const bmtest::TUnprivileged user(dir.path()); // root may write any file: the question is for users
    struct Case { mode_t mode; int answer; bool refused; mode_t after; bool asked; };
    // True means writing is refused. Yes adds only the owner's write bit: 0440 becomes 0640. The
    // writable 0644 file brings no question, so its mrNo is never used.
    for (const Case& c : {Case{0444, mrNo, true, 0444, true}, Case{0440, mrYes, false, 0640, true},
                          Case{0400, mrCancel, true, 0400, true}, Case{0644, mrNo, false, 0644, false}}) {
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        dialogs.Texts.clear();
        dialogs.Answer = c.answer;
        EXPECT_EQ(doc.ConfirmWritable(file), c.refused) << std::oct << c.mode;
        EXPECT_EQ(ModeOf(file), c.after) << std::oct << c.mode;
        ASSERT_EQ(dialogs.Texts.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(dialogs.Texts[0], "File \"" + file + "\" is read only. Delete write protection?");
            EXPECT_EQ(dialogs.LastType, mtWarning);
            EXPECT_EQ(dialogs.LastButtons, Btn(mbYes) | Btn(mbNo));
        }
    }
    dialogs.Texts.clear();
    // A file that does not exist is neither asked about nor refused.
    EXPECT_FALSE(doc.ConfirmWritable(dir.file("missing.html")));
    EXPECT_TRUE(dialogs.Texts.empty());
    EXPECT_EQ(bmtest::ReadFileBytes(file), "<p>");
}

// Read-only is what this process may not write, whoever owns the file: another user's 0644 file asks,
// and a Yes whose chmod is refused says why and lets nothing be written.
TEST_F(ContractTest, AnotherUsersFileAsksAndARefusedChmodIsTold)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of another user needs root to make";
    bmtest::TempDir theirs;
    // The directory must be open to others, and the file made while still root, so that the user
    // below can reach it but not own it.
    ASSERT_EQ(chmod(theirs.path().c_str(), 0755), 0);
    const std::string root = theirs.file("root.html");
    bmtest::WriteFileBytes(root, "theirs");
    ASSERT_EQ(chmod(root.c_str(), 0644), 0);
    const bmtest::TUnprivileged user(dir.path());
    dialogs.Answer = mrYes;
    EXPECT_TRUE(doc.ConfirmWritable(root));
    ASSERT_EQ(dialogs.Texts.size(), 2u);
    EXPECT_EQ(dialogs.Texts[0], "File \"" + root + "\" is read only. Delete write protection?");
    EXPECT_EQ(dialogs.Texts[1], "Can not delete write protection of \"" + root + "\"! Operation not permitted");
    EXPECT_EQ(dialogs.LastType, mtError);
    EXPECT_EQ(ModeOf(root), 0644u);
}

} // namespace
