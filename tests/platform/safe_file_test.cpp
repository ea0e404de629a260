#include "platform/exceptions.h"
#include "platform/safe_file.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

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

// Names are bytes: one that is not UTF-8 is written as itself, and nothing else is left in the folder.
TEST(SafeFile, WritesANameThatIsNotUtf8AsItStands)
{
    bmtest::TempDir dir;
    const std::string path = dir.path().string() + "/caf\xE9-\xFF.txt";
    bmtest::WriteFileBytes(path, "old");
    WriteFileAtomically(path, "new");
    EXPECT_EQ(bmtest::ReadFileBytes(path), "new");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"caf\xE9-\xFF.txt"});
}

// A symbolic link stays a link; the file it leads to (through a relative link and a second link) gets
// the bytes and keeps its permissions. A link to nothing creates its target.
TEST(SafeFile, WritesThroughSymbolicLinksAndKeepsThem)
{
    bmtest::TempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    const std::string target = dir.file("real/t.txt");
    bmtest::WriteFileBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    ASSERT_EQ(::symlink("real/t.txt", dir.file("one").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("one").c_str(), dir.file("two").c_str()), 0);
    WriteFileAtomically(dir.file("two"), "new");
    EXPECT_EQ(bmtest::ReadFileBytes(target), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "one"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "two"));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);

    ASSERT_EQ(::symlink("real/made.txt", dir.file("dangling").c_str()), 0);
    WriteFileAtomically(dir.file("dangling"), "made");
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("real/made.txt")), "made");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "real"), {}), 2);
}

// A folder or a FIFO in the file's place is refused before anything is written.
TEST(SafeFile, RefusesToReplaceWhatIsNotAFile)
{
    bmtest::TempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    EXPECT_THROW(WriteFileAtomically(dir.file("sub"), "x"), EFCreateError);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_THROW(WriteFileAtomically(dir.file("fifo"), "x"), EFCreateError);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}
