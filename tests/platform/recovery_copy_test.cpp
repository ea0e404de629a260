// Recovery copies on disk: what they hold comes back whole, damage is refused, and only a private file of
// the user's own is read.
#include "platform/recovery_copy.h"
#include "test_support.h"
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const TRecoveryCopy kAwkward{"/site/we\nird name", "text 3\nabc", "PHP", std::string("line\n\0nul\ntext 9\n", 17)};

} // namespace

TEST(RecoveryCopy, EveryFieldComesBackAndEveryCutOrChangedLengthIsRefused)
{
    const std::string bytes = FormatRecoveryCopy(kAwkward);
    TRecoveryCopy back;
    ASSERT_TRUE(ParseRecoveryCopy(bytes, back));
    EXPECT_EQ(back, kAwkward);
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(ParseRecoveryCopy(std::string_view(bytes).substr(0, size), back)) << size;
    EXPECT_FALSE(ParseRecoveryCopy(bytes + "x", back));
    std::string longer = bytes;
    longer.replace(longer.find("text 17"), 7, "text 18");
    EXPECT_FALSE(ParseRecoveryCopy(longer, back));
    std::string huge = bytes;
    huge.replace(huge.find("text 17"), 7, "text 99999999999999999999999");
    EXPECT_FALSE(ParseRecoveryCopy(huge, back));
    // A copy has one form: a size written with a leading zero is none that was written.
    std::string padded = bytes;
    padded.replace(padded.find("text 17"), 7, "text 017");
    EXPECT_FALSE(ParseRecoveryCopy(padded, back));
}

TEST(RecoveryCopy, AWrittenCopyIsPrivateFoundAndReadBack)
{
    bmtest::TempDir dir;
    const std::string folder = dir.file("state/Brindlemark/recovery");
    std::string why;
    const std::string first = WriteRecoveryCopy(kAwkward, why, folder);
    ASSERT_FALSE(first.empty()) << why;
    const std::string second = WriteRecoveryCopy({"", "New Document", "", "x"}, why, folder);
    ASSERT_FALSE(second.empty()) << why;
    EXPECT_NE(first, second);
    struct stat st {};
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(FindRecoveryCopies(folder), (std::vector<std::string>{first, second}));
    TRecoveryCopy back;
    ASSERT_TRUE(ReadRecoveryCopy(first, back, why)) << why;
    EXPECT_EQ(back, kAwkward);
}

// A name in the folder that leads elsewhere (a link put in a copy's place, a second link to another file)
// is never read: the reader says what it found.
TEST(RecoveryCopy, ACopyThatIsALinkIsRefused)
{
    bmtest::TempDir dir;
    const std::string folder = dir.file("recovery");
    std::string why;
    const std::string copy = WriteRecoveryCopy(kAwkward, why, folder);
    ASSERT_FALSE(copy.empty()) << why;
    const std::string secret = dir.file("secret");
    bmtest::WriteFileBytes(secret, FormatRecoveryCopy({"/x", "x", "", "the key"}));
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a symbolic link", [&] { std::filesystem::create_symlink(secret, copy); }},
        {"a hard link", [&] { std::filesystem::create_hard_link(secret, copy); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(copy);
        c.make();
        TRecoveryCopy back;
        why.clear();
        EXPECT_FALSE(ReadRecoveryCopy(copy, back, why));
        EXPECT_NE(why.find(copy), std::string::npos) << why;
        EXPECT_NE(back.Text, "the key");
    }
}
