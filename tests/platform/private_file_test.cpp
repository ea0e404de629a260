/*
 * Puts private files through their whole life in temporary folders: made, written, stamped,
 * reopened by name and read. The path is CreatePrivateFile, writes through the descriptor it
 * returns, PrivateFileStamp once the writing is done, then OpenPrivateFile with name and stamp,
 * and ReadPrivateFile on the descriptor that gives. Between stamp and reopening a test may swap
 * what the name leads to, and the exact reason for the refusal is compared.
 */
#include "platform/private_file.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns a descriptor until the end of its scope, so an ASSERT that returns early closes it too. A
// negative fd may be held, which lets a failed open be tested after it is stored. A copy would
// close the same number twice; build it straight from the call's result.
struct TClosed {
    int fd;
    ~TClosed()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Stamps a file whose first descriptor is already closed, by opening it again. EXPECT is used
// because ASSERT cannot return from a function that gives a value.
TPrivateFileStamp StampOfPath(const std::string& path)
{
    const TClosed f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    TPrivateFileStamp stamp;
    EXPECT_TRUE(f.fd >= 0 && PrivateFileStamp(f.fd, stamp)) << path;
    return stamp;
}

} // namespace

TEST(PrivateFile, IsMadeUnderANewRandomNameForThisUserAlone)
{
    bmtest::TempDir dir;
    // With a zero umask the kernel takes no permission bits away, so the 0600 found below must
    // come from the creating call itself. The mask belongs to the whole process and is put back
    // after the loop.
    const mode_t mask = ::umask(0);
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        std::string path;
        const TClosed f{CreatePrivateFile(dir.path().string(), ".page.html.", ".kept", path)};
        ASSERT_GE(f.fd, 0) << std::strerror(errno);
        ASSERT_EQ(::write(f.fd, "x", 1), 1);
        const std::string name = std::filesystem::path(path).filename().string();
        // 11 bytes of prefix, 16 random lowercase hex digits and 5 bytes of suffix: 32 in all.
        ASSERT_EQ(name.size(), std::string(".page.html.").size() + 16 + 5) << name;
        EXPECT_EQ(name.substr(0, 11), ".page.html.");
        EXPECT_EQ(name.substr(name.size() - 5), ".kept");
        EXPECT_EQ(name.substr(11, 16).find_first_not_of("0123456789abcdef"), std::string::npos) << name;
        names.insert(name);
        struct stat st;
        ASSERT_EQ(::fstat(f.fd, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "whatever the umask leaves";
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
    ::umask(mask);
    // The set drops duplicates, so 20 entries from 20 rounds means no name came twice.
    EXPECT_EQ(names.size(), 20u);
    std::string path;
    EXPECT_EQ(CreatePrivateFile(dir.file("no-such-folder"), ".x.", ".tmp", path), -1);
    EXPECT_EQ(errno, ENOENT);
}

// What stands under the name when it is read back decides; only the file as it was made is read.
TEST(PrivateFile, IsReadBackOnlyWhenTheNameStillLeadsToItself)
{
    bmtest::TempDir dir;
    const std::string secret = dir.file("id_rsa");
    bmtest::WriteFileBytes(secret, "PRIVATE KEY");
    struct Case {
        const char* what;
        std::function<void(const std::string& copy)> swap; // done to the copy's name after it was made
        const char* refusal;                               // nullptr: read
        // Giving a file away with chown takes root; without it the case is passed over.
        bool needsRoot = false;
    };
    // Reasons are compared whole, so the specific one must win where a swap also alters the file's
    // times, as a new link or a chown does. The rewrite case puts down "old texT", eight bytes
    // like "old text", so comparing sizes alone would miss it.
    const std::vector<Case> cases = {
        {"nothing", [](const std::string&) {}, nullptr},
        {"a symbolic link to a secret",
         [&](const std::string& copy) { std::filesystem::remove(copy), std::filesystem::create_symlink(secret, copy); },
         "It is a symbolic link."},
        {"a second hard link",
         [&](const std::string& copy) { std::filesystem::create_hard_link(copy, dir.file("second")); },
         "It has more than one name (hard links)."},
        {"a hard link to a secret",
         [&](const std::string& copy) { std::filesystem::remove(copy), std::filesystem::create_hard_link(secret, copy); },
         "It has more than one name (hard links)."},
        {"a FIFO", [](const std::string& copy) { std::filesystem::remove(copy), ::mkfifo(copy.c_str(), 0600); },
         "It is not a regular file."},
        {"a folder", [](const std::string& copy) { std::filesystem::remove(copy), std::filesystem::create_directory(copy); },
         "It is not a regular file."},
        {"another file of the same user",
         [&](const std::string& copy) {
             // The newcomer is a regular file with one name and the same owner, so only the stamp
             // can tell it from the copy.
             bmtest::WriteFileBytes(dir.file("other"), "other text");
             std::filesystem::rename(dir.file("other"), copy);
         },
         "It was changed after it was made."},
        {"the same file written again", [](const std::string& copy) { bmtest::WriteFileBytes(copy, "old texT"); },
         "It was changed after it was made."},
        {"a file of another user",
         [](const std::string& copy) {
             EXPECT_EQ(::chown(copy.c_str(), bmtest::TUnprivileged::kUid, bmtest::TUnprivileged::kGid), 0);
         },
         "It belongs to another user.", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        const std::string folder = dir.file("case" + std::to_string(++n));
        std::filesystem::create_directory(folder);
        std::string copy;
        TPrivateFileStamp made;
        {
            const TClosed f{CreatePrivateFile(folder, ".page.", ".kept", copy)};
            ASSERT_GE(f.fd, 0);
            ASSERT_EQ(::write(f.fd, "old text", 8), 8);
            // Taken after the write: an earlier stamp would describe the empty file, and even the
            // untouched case would be refused.
            ASSERT_TRUE(PrivateFileStamp(f.fd, made));
        }
        // The stamp's clock must have moved on for a rewrite to show.
        ::usleep(20000);
        c.swap(copy);
        std::string why;
        // The FIFO has no writer, so an open that blocks would hang here before any check of the
        // file's type.
        const TClosed f{OpenPrivateFile(copy, &made, why)};
        if (!c.refusal) {
            ASSERT_GE(f.fd, 0) << why;
            EXPECT_EQ(why, "");
            std::string bytes;
            ASSERT_TRUE(ReadPrivateFile(f.fd, bytes));
            EXPECT_EQ(bytes, "old text");
        } else {
            EXPECT_EQ(f.fd, -1);
            EXPECT_EQ(why, c.refusal);
        }
    }
}

// The descriptor, not the name, is read: a name swapped after the check leads the read nowhere else.
TEST(PrivateFile, TheCheckedDescriptorIsWhatIsRead)
{
    bmtest::TempDir dir;
    std::string copy;
    {
        const TClosed f{CreatePrivateFile(dir.path().string(), ".a.", ".kept", copy)};
        ASSERT_GE(f.fd, 0);
        ASSERT_EQ(::write(f.fd, "mine", 4), 4);
    }
    const TPrivateFileStamp made = StampOfPath(copy);
    std::string why;
    const TClosed f{OpenPrivateFile(copy, &made, why)};
    ASSERT_GE(f.fd, 0) << why;
    // This takes away the name only; the open descriptor keeps the file itself alive, so "mine"
    // can still be read.
    std::filesystem::remove(copy);
    bmtest::WriteFileBytes(dir.file("key"), "KEY");
    std::filesystem::create_symlink(dir.file("key"), copy);
    std::string bytes;
    ASSERT_TRUE(ReadPrivateFile(f.fd, bytes));
    EXPECT_EQ(bytes, "mine");
    // The descriptor has been read once already, so the limit must be held against the whole file,
    // 4 bytes over 3, and not against what is left to read.
    EXPECT_FALSE(ReadPrivateFile(f.fd, bytes, 3)) << "larger than asked for";
    EXPECT_EQ(errno, EFBIG);
}
