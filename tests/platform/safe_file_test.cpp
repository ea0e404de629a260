#include "platform/exceptions.h"
#include "platform/safe_file.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(SafeFile, WritesAtomicallyAndKeepsPermissions)
{
    bmtest::TempDir dir;
    std::string path = dir.file("a.txt");
    bmtest::WriteFileBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    WriteFileAtomically(path, std::string("new\0data", 8));
    EXPECT_EQ(bmtest::ReadFileBytes(path), std::string("new\0data", 8));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(SafeFile, FailedWriteLeavesNoFileAndRaises)
{
    bmtest::TempDir dir;
    EXPECT_THROW(WriteFileAtomically(dir.file("missing/sub/x.txt"), "x"), EFCreateError);
}

TEST(SafeFile, ReadWholeFileRefusesFoldersAndLargeFiles)
{
    bmtest::TempDir dir;
    EXPECT_THROW(ReadWholeFile(dir.path().string()), EFOpenError);
    std::string path = dir.file("b.bin");
    bmtest::WriteFileBytes(path, "0123456789");
    EXPECT_EQ(ReadWholeFile(path), "0123456789");
    EXPECT_THROW(ReadWholeFile(path, 5), EFOpenError);
    EXPECT_THROW(ReadWholeFile(dir.file("nope")), EFOpenError);
}

// A FIFO that nobody writes to is refused at once rather than blocking the reader.
TEST(SafeFile, ReadWholeFileRefusesAFifoWithoutWriter)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_THROW(ReadWholeFile(path), EFOpenError);
}

TEST(SafeFile, StreamReplacesTheFileOnlyOnCommit)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("s.txt");
    bmtest::WriteFileBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    {
        TSafeFileStream out(path);
        out.WriteBuffer("abandoned", 9);
    }
    EXPECT_EQ(bmtest::ReadFileBytes(path), "old");
    {
        TSafeFileStream out(path);
        out.WriteBuffer("xxnew", 5);
        out.SetPosition(0);
        out.WriteBuffer("ab", 2);
        EXPECT_EQ(out.GetPosition(), 2);
        EXPECT_EQ(bmtest::ReadFileBytes(path), "old");
        out.Commit();
    }
    EXPECT_EQ(bmtest::ReadFileBytes(path), "abnew");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_THROW(TSafeFileStream(dir.file("no/such/folder")), EFCreateError);
}
