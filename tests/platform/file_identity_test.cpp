/*
 * Checks how a file is recognised as unchanged since it was read, by a stamp and by a sum of its
 * bytes. SummedIdentity takes both at once. The other way is StampIdentity first, then a read
 * through a TSummingStream, then TakePassedSum to add the sum of what passed. ChangedSince holds
 * such an identity against the file as it is now and looks at the bytes when the stamp was taken
 * too close to the file's own time.
 */
#include "platform/file_identity.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Write(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the caller takes a stamp.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Puts the file's modification time back to what it was: the stamp then agrees by chance.
void SetModified(const std::string& path, const timespec& when)
{
    // The first entry is the access time, which UTIME_OMIT leaves alone.
    const timespec times[2] = {{0, UTIME_OMIT}, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec ModifiedOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mtim;
}

} // namespace

TEST(FileIdentity, ASumIsOfTheBytesWhateverTheirPieces)
{
    TContentSum pieces;
    pieces.Add("Gru\xDF");
    // The literal is split because a hex escape takes all hex digits that follow, and c, a and f
    // are such digits.
    pieces.Add(" \x93" "caf\xE9");
    EXPECT_EQ(pieces.Value(), ContentSumOf("Gru\xDF \x93" "caf\xE9"));
    EXPECT_NE(ContentSumOf("ab"), ContentSumOf("ba"));
    EXPECT_NE(ContentSumOf(""), ContentSumOf(std::string(1, '\0')));
}

TEST(FileIdentity, TellsAnotherSizeTimeOrFileAndAGoneFile)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("page.php");
    Write(path, "<?php echo 1;\n");
    TFileIdentity read;
    ASSERT_TRUE(SummedIdentity(path, read));
    EXPECT_TRUE(read.Exists && read.HasSum);
    EXPECT_FALSE(ChangedSince(read, path));

    Write(path, "<?php echo 22;\n");
    EXPECT_TRUE(ChangedSince(read, path)) << "another size";

    TFileIdentity again;
    ASSERT_TRUE(SummedIdentity(path, again));
    const std::string other = dir.file("other.php");
    // 15 bytes like the file it replaces, so the size gives nothing away.
    Write(other, "<?php echo 33;\n");
    ::rename(other.c_str(), path.c_str());
    EXPECT_TRUE(ChangedSince(again, path)) << "another file under the name";

    ASSERT_TRUE(SummedIdentity(path, again));
    ::unlink(path.c_str());
    EXPECT_TRUE(ChangedSince(again, path)) << "gone";
    // A file missing then and now counts as unchanged.
    EXPECT_FALSE(ChangedSince(StampIdentity(path), path)) << "still no file";
}

TEST(FileIdentity, TheSameStampTakenInTheRacyWindowIsCheckedByTheBytes)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("page.php");
    Write(path, "<?php echo 1;\n");
    TFileIdentity read;
    ASSERT_TRUE(SummedIdentity(path, read));
    const timespec was = ModifiedOf(path);
    // Rewritten in place to the same size, its time put back: only the bytes tell.
    {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Offset 11 is the digit after echo, so the size stays at 14 bytes.
        ASSERT_EQ(::pwrite(fd, "2", 1, 11), 1);
        ::close(fd);
    }
    SetModified(path, was);
    EXPECT_TRUE(ChangedSince(read, path));

    // The same bytes back: unchanged.
    {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "1", 1, 11), 1);
        ::close(fd);
    }
    SetModified(path, was);
    EXPECT_FALSE(ChangedSince(read, path));

    // A stamp taken long after the file's time is trusted without reading the file.
    TFileIdentity old = read;
    old.TakenNs = read.Stamp.ModifiedNs + 10 * filecache::kRacyNs;
    // The sum is made wrong on purpose. Reading the file would now report a change, so the false
    // below proves that the stamp alone decided.
    old.Sum ^= 1;
    EXPECT_FALSE(ChangedSince(old, path));
}

TEST(FileIdentity, TheBytesThatPassAStreamAreSummedAndATryFromTheStartBeginsAgain)
{
    TMemoryStream memory;
    TSummingStream written(memory);
    written.Write("<p>", 3);
    written.Write("caf\xE9", 4);
    EXPECT_EQ(written.Sum(), ContentSumOf("<p>caf\xE9"));
    EXPECT_EQ(written.Passed(), 7);
    written.SetPosition(0);
    written.Write("<b>", 3);
    EXPECT_EQ(written.Sum(), ContentSumOf("<b>"));
    EXPECT_EQ(written.Passed(), 3);
    // Three bytes have passed by now, so position 1 goes back into the middle of them. Only a
    // return to 0 starts a new sum.
    written.SetPosition(1);
    written.Write("x", 1);
    EXPECT_EQ(written.Passed(), -1) << "bytes out of order are no sum of a whole";

    TMemoryStream source;
    source.Write("one\ntwo\n", 8);
    source.SetPosition(0);
    TSummingStream read(source);
    char buffer[8];
    EXPECT_EQ(read.Read(buffer, 5), 5);
    // Only 3 of the 5 bytes asked for are left, and the sum must cover what was read, not what was
    // asked for.
    EXPECT_EQ(read.Read(buffer, 5), 3);
    EXPECT_EQ(read.Read(buffer, 5), 0);
    EXPECT_EQ(read.Sum(), ContentSumOf("one\ntwo\n"));
}

TEST(FileIdentity, AReadTakesTheSumOnlyOfTheWholeFileAsStamped)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("page.html");
    Write(path, "<p>one</p>\n");
    struct Case { const char* what; int64_t read; bool rewrite; bool summed; };
    for (const Case& c : {Case{"whole", 64, false, true}, Case{"part", 4, false, false},
                          Case{"written meanwhile", 64, true, false}}) {
        // The stamp has to come before the read, so that a write during it leaves the stamp out of
        // step with the file. The rewrite also grows the file from 11 to 12 bytes, so it shows
        // even if the times agree.
        TFileIdentity identity = StampIdentity(path);
        TFileStream file(path, fmOpenRead);
        TSummingStream summed(file);
        std::string bytes(64, '\0');
        bytes.resize(size_t(summed.Read(bytes.data(), c.read)));
        if (c.rewrite)
            Write(path, "<p>two</p>\n!");
        TakePassedSum(identity, path, summed, true);
        EXPECT_EQ(identity.HasSum, c.summed) << c.what;
        if (c.summed) {
            EXPECT_EQ(identity.Sum, ContentSumOf(bmtest::ReadFileBytes(path))) << c.what;
        }
        Write(path, "<p>one</p>\n");
    }
}

// A sum asked to stop (its owner goes) gives no sum rather than one of part of the file.
TEST(FileIdentity, ASumAskedToStopGivesNone)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("big.html");
    const std::string bytes(size_t(3) << 20, 'x');
    Write(path, bytes);
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped);
        const std::atomic<bool> stop{stopped};
        uint64_t value = 0;
        EXPECT_EQ(SumOfFile(path, value, &stop), !stopped);
        TFileIdentity identity;
        // A stopped sum returns false although the file exists, and HasSum stays false, so Sum
        // must not be used without looking at HasSum.
        EXPECT_EQ(SummedIdentity(path, identity, &stop), !stopped);
        EXPECT_EQ(identity.HasSum, !stopped);
        if (!stopped) {
            EXPECT_EQ(value, ContentSumOf(bytes));
            EXPECT_EQ(identity.Sum, ContentSumOf(bytes));
        }
    }
}
