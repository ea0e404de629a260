#include "platform/exceptions.h"
#include "platform/safe_file.h"
#include "platform/strutil.h"
#include "inplace_kill.h"
#include "test_support.h"
#include <gtest/gtest.h>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// A new file gets the permissions the umask leaves, as any program's new file does.
TEST(SafeFile, ANewFileGetsWhatTheUmaskLeaves)
{
    bmtest::TempDir dir;
    const mode_t mask = ::umask(027);
    WriteFileAtomically(dir.file("new.txt"), "new");
    ::umask(mask);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("new.txt").c_str(), &st), 0);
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

// ---- what a save keeps of the file: owner, group, permissions, links ----

namespace {

constexpr uid_t kUser = 64123;     // an unprivileged user the tests switch to when they run as root
constexpr gid_t kGroup = 64123;    // its own group
constexpr gid_t kWebGroup = 64124; // a second group, of the web server say

bool IsRoot() { return ::geteuid() == 0; }

struct FileId {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    ino_t ino = 0;
    nlink_t links = 0;
};

FileId IdOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), st.st_ino, st.st_nlink};
}

void Own(const std::string& path, uid_t uid, gid_t gid, mode_t mode)
{
    ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

size_t EntryCount(const std::string& folder)
{
    return size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// A folder the unprivileged user can reach, with the save peer copied in (the build tree may be closed to it).
struct SaveFixture : ::testing::Test {
    bmtest::TempDir dir;
    std::string peer = dir.file("save_peer");
    void SetUp() override
    {
        ::chmod(dir.path().c_str(), 0755);
        std::filesystem::copy_file(SAVE_PEER, peer);
        ::chmod(peer.c_str(), 0755);
    }
    // A folder of its own for one case, owned as given.
    std::string Folder(const std::string& name, uid_t uid, gid_t gid, mode_t mode)
    {
        const std::string folder = dir.file(name);
        std::filesystem::create_directory(folder);
        Own(folder, uid, gid, mode);
        return folder;
    }
    // The unprivileged user's own state folder, where its saves keep copies they cannot keep beside a file.
    std::string UserState()
    {
        const std::string state = dir.file("state");
        if (!std::filesystem::exists(state)) {
            std::filesystem::create_directory(state);
            Own(state, kUser, kGroup, 0700);
        }
        return state;
    }
    // The peer's command line for args; as the unprivileged user (with the groups given) when asUser.
    std::pair<std::string, std::vector<std::string>> PeerCommand(std::vector<std::string> args, bool asUser,
                                                                 const std::string& groups = "")
    {
        if (!asUser)
            return {peer, args};
        args.insert(args.begin(), {"--reuid=" + std::to_string(kUser), "--regid=" + std::to_string(kGroup),
                                   groups.empty() ? "--clear-groups" : "--groups=" + groups, peer});
        return {"setpriv", args};
    }
    // The peer saves text to path; as the unprivileged user (with the groups given) when asUser, else as
    // this process's user. Returns the peer's exit code; said gets what it printed.
    int Save(const std::string& path, const std::string& text, bool asUser, const std::string& groups,
             std::string& said)
    {
        const auto [program, args] = PeerCommand({path, text}, asUser, groups);
        std::map<std::string, std::string> env;
        if (asUser)
            env["XDG_STATE_HOME"] = UserState();
        const int code = bmtest::RunProgram(program, args, said, {}, env);
        while (!said.empty() && said.back() == '\n')
            said.pop_back();
        return code;
    }
};

// Who the saver is: the unprivileged user where the tests may switch to one, else this process's user.
uid_t SaverUid() { return IsRoot() ? kUser : ::geteuid(); }
gid_t SaverGid() { return IsRoot() ? kGroup : ::getegid(); }

struct IdentityCase {
    const char* what;
    bool needsRoot;      // the setup gives files to other users, or the saver is switched
    bool asUser;         // saved by the unprivileged user (else by this process's user)
    const char* groups;  // the saver's supplementary groups
    // Makes the files in folder (given the saver's ids); returns the name to save and, in also, the names
    // that must show the new text too.
    std::function<std::string(SaveFixture&, std::vector<std::string>& also)> setup;
    const char* method;  // "rename", "in place", or the error the peer must report
};

} // namespace

TEST_F(SaveFixture, ASaveKeepsWhatTheFileIs)
{
    const uid_t u = SaverUid();
    const gid_t g = SaverGid();
    const std::vector<IdentityCase> cases = {
        {"root saves a file of nobody:nogroup", true, false, "",
         [](SaveFixture& f, auto&) {
             const std::string folder = f.Folder("nobody", 0, 0, 0755);
             bmtest::WriteFileBytes(folder + "/index.php", "old");
             Own(folder + "/index.php", 65534, 65534, 0644);
             return folder + "/index.php";
         },
         "rename"},
        {"a user saves a file of the web group it belongs to", true, true, "64124",
         [](SaveFixture& f, auto&) {
             const std::string folder = f.Folder("web", kUser, kGroup, 0755);
             bmtest::WriteFileBytes(folder + "/page.html", "old");
             Own(folder + "/page.html", kUser, kWebGroup, 0640);
             return folder + "/page.html";
         },
         "rename"},
        {"a user saves its file of a group it cannot give", true, true, "",
         [](SaveFixture& f, auto&) {
             const std::string folder = f.Folder("foreign-group", kUser, kGroup, 0755);
             bmtest::WriteFileBytes(folder + "/page.html", "old");
             Own(folder + "/page.html", kUser, kWebGroup, 0640);
             return folder + "/page.html";
         },
         "in place"},
        {"a file with a second hard link", false, true, "",
         [u, g](SaveFixture& f, auto& also) {
             const std::string folder = f.Folder("linked", u, g, 0755);
             bmtest::WriteFileBytes(folder + "/one.txt", "old");
             Own(folder + "/one.txt", u, g, 0644);
             EXPECT_EQ(::link((folder + "/one.txt").c_str(), (folder + "/two.txt").c_str()), 0);
             also.push_back(folder + "/two.txt");
             return folder + "/one.txt";
         },
         "in place"},
        {"a writable file in a folder the saver may not write", true, true, "",
         [u, g](SaveFixture& f, auto&) {
             const std::string folder = f.Folder("closed", 0, 0, 0755);
             bmtest::WriteFileBytes(folder + "/conf.ini", "old");
             Own(folder + "/conf.ini", u, g, 0644);
             return folder + "/conf.ini";
         },
         "in place"},
        {"another user's writable file in a sticky folder", true, true, "",
         [](SaveFixture& f, auto&) {
             const std::string folder = f.Folder("sticky", 0, 0, 01777);
             bmtest::WriteFileBytes(folder + "/shared.txt", "old");
             Own(folder + "/shared.txt", 0, 0, 0666);
             return folder + "/shared.txt";
         },
         "in place"},
        {"another user's 0644 file in a folder all may write", true, true, "",
         [](SaveFixture& f, auto&) {
             const std::string folder = f.Folder("open", 0, 0, 0777);
             bmtest::WriteFileBytes(folder + "/root.txt", "old");
             Own(folder + "/root.txt", 0, 0, 0644);
             return folder + "/root.txt";
         },
         "Permission denied"},
        {"a loop of symbolic links", false, true, "",
         [u, g](SaveFixture& f, auto&) {
             const std::string folder = f.Folder("loop", u, g, 0755);
             EXPECT_EQ(::symlink("b", (folder + "/a").c_str()), 0);
             EXPECT_EQ(::symlink("a", (folder + "/b").c_str()), 0);
             return folder + "/a";
         },
         "Too many levels of symbolic links"},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !IsRoot())
            continue;
        std::vector<std::string> also;
        const std::string path = c.setup(*this, also);
        const std::string folder = path.substr(0, path.rfind('/'));
        const FileId before = IdOf(path);
        const size_t entries = EntryCount(folder);
        std::string said;
        const int code = Save(path, "new text", c.asUser && IsRoot(), c.groups, said);
        const FileId after = IdOf(path);
        EXPECT_EQ(after.uid, before.uid);
        EXPECT_EQ(after.gid, before.gid);
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(after.links, before.links);
        EXPECT_EQ(EntryCount(folder), entries); // no twin left, no link replaced by a file
        const bool saved = said == "rename" || said == "in place";
        EXPECT_EQ(code, saved ? 0 : 1);
        if (saved) {
            EXPECT_EQ(said, c.method);
            EXPECT_EQ(bmtest::ReadFileBytes(path), "new text");
            if (c.asUser && IsRoot()) {
                EXPECT_FALSE(std::filesystem::exists(UserState() + "/Brindlemark/kept") &&
                             EntryCount(UserState() + "/Brindlemark/kept") > 0)
                    << "the copy of the old text goes once the new one is on disk";
            }
            for (const std::string& name : also)
                EXPECT_EQ(bmtest::ReadFileBytes(name), "new text") << name;
            if (said == "in place") {
                EXPECT_EQ(after.ino, before.ino);
            }
        } else {
            EXPECT_NE(said.find(c.method), std::string::npos) << said;
            if (!std::filesystem::is_symlink(path)) {
                EXPECT_EQ(bmtest::ReadFileBytes(path), "old");
            }
        }
    }
}

// A full disk fails the save before a byte of the file changes, whether the twin or the file's own
// blocks take the new text.
TEST_F(SaveFixture, AFullDiskLeavesTheOldBytes)
{
    if (!IsRoot())
        GTEST_SKIP() << "mounting a small file system needs root";
    const std::string mount = Folder("small", 0, 0, 0755);
    ASSERT_EQ(::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=256k"), 0) << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mount};
    const std::string old(100 * 1024, 'o');
    const std::string bigger(400 * 1024, 'n');
    bmtest::WriteFileBytes(mount + "/alone.txt", old);
    bmtest::WriteFileBytes(mount + "/linked.txt", old);
    ASSERT_EQ(::link((mount + "/linked.txt").c_str(), (mount + "/other.txt").c_str()), 0);
    for (const char* name : {"alone.txt", "linked.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = mount + "/" + name;
        try {
            WriteFileAtomically(path, bigger);
            ADD_FAILURE() << "the save reported success";
        } catch (const EFCreateError& e) {
            EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
        }
        EXPECT_EQ(bmtest::ReadFileBytes(path), old);
    }
    EXPECT_EQ(bmtest::ReadFileBytes(mount + "/other.txt"), old);
    EXPECT_EQ(EntryCount(mount), 3u);
}

// A save killed half-way leaves the old file whole; its twin goes with the next save of the file.
TEST_F(SaveFixture, ASaveKilledHalfWayLeavesTheOldFileAndTheNextSaveCleansUp)
{
    const std::string folder = dir.file("docs");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/big.log";
    bmtest::WriteFileBytes(path, "old");
    QProcess peerProcess;
    peerProcess.start(QString::fromStdString(peer), {QString::fromStdString(path), "200", "n"});
    ASSERT_TRUE(peerProcess.waitForStarted(10000));
    ASSERT_TRUE(peerProcess.waitForReadyRead(120000));
    ASSERT_EQ(peerProcess.readLine().trimmed().toStdString(), "written");
    peerProcess.kill();
    ASSERT_TRUE(peerProcess.waitForFinished(10000));
    EXPECT_EQ(bmtest::ReadFileBytes(path), "old");
    ASSERT_EQ(EntryCount(folder), 2u); // the file and the twin of the killed save
    WriteFileAtomically(path, "next");
    EXPECT_EQ(bmtest::ReadFileBytes(path), "next");
    EXPECT_EQ(EntryCount(folder), 1u);
}

// ---- a save in place killed at any moment ----

namespace {

const std::string kOldBytes(size_t(6) << 20, 'o'); // six pieces of a save
const std::string kNewBytes(size_t(4) << 20, 'n');

} // namespace

TEST_F(SaveFixture, AnInPlaceSaveKilledAtAnyMomentLeavesTheFileOrItsCopyWhole)
{
    for (const bmtest::TKillCase& c : bmtest::InPlaceKillCases()) {
        SCOPED_TRACE(c.Step);
        const std::string folder = dir.file(std::string("kill-") + c.Step);
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/one.txt", link = folder + "/two.txt";
        bmtest::WriteFileBytes(path, kOldBytes);
        ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
        ASSERT_TRUE(bmtest::KillAt(peer, {path, "4", "n", c.Step}, c.Step));
        const std::vector<std::string> copies = FindKeptCopies(path);
        bmtest::ExpectKilledSaveLeft(c, path, copies, kOldBytes, kNewBytes);
        EXPECT_EQ(bmtest::ReadFileBytes(link), bmtest::ReadFileBytes(path)) << "still one file";
        for (const std::string& copy : copies)
            EXPECT_EQ(copy.substr(0, folder.size() + 10), folder + "/.one.txt.") << "beside the file";

        // The next save tidies what the killed one began but leaves the copy to the user, who may restore it.
        WriteFileAtomically(path, "next");
        EXPECT_EQ(EntryCount(folder), 2 + copies.size());
        EXPECT_EQ(FindKeptCopies(path), copies);
        if (!copies.empty()) {
            RestoreKeptCopy(copies[0], path);
            EXPECT_TRUE(bmtest::ReadFileBytes(link) == kOldBytes);
            EXPECT_EQ(EntryCount(folder), 2u);
        }
    }
}

// Where the file's folder may not take a copy, the user's own state folder does, and only that user
// finds it.
TEST_F(SaveFixture, AKilledSaveInAClosedFolderKeepsTheCopyInTheUsersOwnFolder)
{
    if (!IsRoot())
        GTEST_SKIP() << "a folder closed to the saver needs a second user";
    const std::string folder = Folder("closed-kill", 0, 0, 0755);
    const std::string path = folder + "/conf.ini";
    bmtest::WriteFileBytes(path, kOldBytes);
    Own(path, kUser, kGroup, 0644);
    const bmtest::TKillCase c{"part-written", "mixed", true};
    const auto [program, args] = PeerCommand({path, "4", "n", c.Step}, true);
    ASSERT_TRUE(bmtest::KillAt(program, args, c.Step, {{"XDG_STATE_HOME", UserState()}}));
    EXPECT_EQ(EntryCount(folder), 1u);
    const std::string kept = UserState() + "/Brindlemark/kept";
    EXPECT_EQ(IdOf(kept).mode, 0700u);
    EXPECT_TRUE(FindKeptCopies(path).empty()) << "another user's copy is not offered";

    const char* before = std::getenv("XDG_STATE_HOME");
    const std::string saved = before ? before : "";
    ::setenv("XDG_STATE_HOME", UserState().c_str(), 1);
    {
        const bmtest::TUnprivileged user(UserState());
        const std::vector<std::string> copies = FindKeptCopies(path);
        bmtest::ExpectKilledSaveLeft(c, path, copies, kOldBytes, kNewBytes);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].substr(0, kept.size() + 1), kept + "/");
        EXPECT_EQ(IdOf(copies[0]).mode, 0600u);
        RestoreKeptCopy(copies[0], path);
    }
    before ? ::setenv("XDG_STATE_HOME", saved.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
    EXPECT_TRUE(bmtest::ReadFileBytes(path) == kOldBytes);
    EXPECT_EQ(IdOf(path).uid, kUser);
    EXPECT_EQ(EntryCount(kept), 0u);
}

// A save killed after its new text was whole (cut to size, synced) but before its copy went has finished:
// the copy is of no more use. One killed before, or a file changed since, still needs it.
TEST_F(SaveFixture, AKeptCopyIsOutlivedByTheOldOrTheWholeNewText)
{
    const std::map<std::string, bool> outlived = {{"copy-kept", true},    {"reserved", true}, {"part-written", false},
                                                  {"new-written", false}, {"cut", true},      {"synced", true}};
    const std::string notes = KeptCopyFolder();
    const size_t notesBefore = std::filesystem::exists(notes) ? EntryCount(notes) : 0;
    for (const bmtest::TKillCase& c : bmtest::InPlaceKillCases()) {
        if (!c.Kept)
            continue;
        SCOPED_TRACE(c.Step);
        const std::string folder = dir.file(std::string("outlived-") + c.Step);
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/one.txt";
        bmtest::WriteFileBytes(path, kOldBytes);
        ASSERT_EQ(::link(path.c_str(), (folder + "/two.txt").c_str()), 0);
        ASSERT_TRUE(bmtest::KillAt(peer, {path, "4", "n", c.Step}, c.Step));
        const std::vector<std::string> copies = FindKeptCopies(path);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(KeptCopyOutlived(copies[0], path), outlived.at(c.Step));
        if (!outlived.at(c.Step))
            continue;
        if (bmtest::ReadFileBytes(path) == kNewBytes) {
            // The same size, another text: not what the save wrote.
            std::string other = kNewBytes;
            other[other.size() / 2] = 'x';
            bmtest::WriteFileBytes(folder + "/two.txt", other);
            EXPECT_FALSE(KeptCopyOutlived(copies[0], path)) << "changed after the save";
            bmtest::WriteFileBytes(folder + "/two.txt", kNewBytes);
            EXPECT_TRUE(KeptCopyOutlived(copies[0], path));
        }
        RemoveKeptCopy(copies[0]);
        EXPECT_TRUE(FindKeptCopies(path).empty());
        EXPECT_EQ(EntryCount(folder), 2u);
    }
    EXPECT_EQ(EntryCount(notes), notesBefore + 2) << "only the copies still needed keep their notes";
}

// Restoring reads the copy that was made, never what its name leads to now: another user may have swapped
// it (in a shared folder) for a link to a private file while the offer was up.
TEST_F(SaveFixture, ACopySwappedAfterItWasMadeIsNotRestored)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& copy, const std::string& secret)> swap;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {"a symbolic link to a private file",
         [](const std::string& copy, const std::string& secret) {
             std::filesystem::remove(copy);
             std::filesystem::create_symlink(secret, copy);
         },
         "It is a symbolic link."},
        {"a hard link to a private file",
         [](const std::string& copy, const std::string& secret) {
             std::filesystem::remove(copy);
             ASSERT_EQ(::link(secret.c_str(), copy.c_str()), 0);
         },
         "It has more than one name (hard links)."},
        {"another text under its name",
         [](const std::string& copy, const std::string& secret) {
             std::filesystem::remove(copy);
             std::filesystem::copy_file(secret, copy);
             ::chmod(copy.c_str(), 0600);
         },
         "It was changed after it was made."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.file("swap" + std::to_string(++n));
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/page.html", secret = dir.file("secret" + std::to_string(n));
        bmtest::WriteFileBytes(secret, "PRIVATE KEY");
        bmtest::WriteFileBytes(path, kOldBytes);
        ASSERT_EQ(::link(path.c_str(), (folder + "/linked.html").c_str()), 0);
        ASSERT_TRUE(bmtest::KillAt(peer, {path, "4", "n", "part-written"}, "part-written"));
        const std::vector<std::string> copies = FindKeptCopies(path);
        ASSERT_EQ(copies.size(), 1u);
        const std::string before = bmtest::ReadFileBytes(path);
        c.swap(copies[0], secret);
        try {
            RestoreKeptCopy(copies[0], path);
            ADD_FAILURE() << "restored";
        } catch (const EFOpenError& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + copies[0] + "\""), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        EXPECT_TRUE(bmtest::ReadFileBytes(path) == before) << "the page is as the killed save left it";
    }
}

// In a folder others may write (a sticky /tmp), another user who knows the process id takes the names a
// save would use ahead of it: the twin's and the copy's names are random, so the save still goes through.
TEST(SafeFile, NamesTakenAheadInASharedFolderStopNoSave)
{
    if (!IsRoot())
        GTEST_SKIP() << "files of another user need root";
    bmtest::TempDir dir;
    const std::string shared = dir.file("tmp");
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string alone = shared + "/alone.txt", linked = shared + "/linked.txt";
    bmtest::WriteFileBytes(alone, "old");
    bmtest::WriteFileBytes(linked, "old");
    ASSERT_EQ(::link(linked.c_str(), (shared + "/other.txt").c_str()), 0);
    for (const char* name : {"alone.txt", "linked.txt"})
        for (int i = 0; i <= 300; ++i)
            for (const char* tail : {".tmp", ".kept"}) {
                const std::string squat = Format("%s/.%s.%d.%d%s", shared.c_str(), name, int(::getpid()), i, tail);
                bmtest::WriteFileBytes(squat, "theirs");
                Own(squat, kUser, kGroup, 0644);
            }
    WriteFileAtomically(alone, "new");
    EXPECT_EQ(bmtest::ReadFileBytes(alone), "new");
    TSafeFileStream inPlace(linked);
    ASSERT_EQ(inPlace.Method(), TSaveMethod::smInPlace);
    inPlace.WriteBuffer("new", 3);
    inPlace.Commit();
    EXPECT_EQ(bmtest::ReadFileBytes(shared + "/other.txt"), "new");
}

// Twins of a live process, of other names and of other users are no business of a save.
TEST(SafeFile, OnlyStaleTwinsOfTheSameFileGo)
{
    bmtest::TempDir dir;
    const std::string live = Format(".a.txt.%d.1.tmp", int(::getppid()));
    for (const std::string& name : {std::string(".a.txt.999999999.1.tmp"), live, std::string(".b.txt.999999999.1.tmp"),
                                    std::string(".a.txt.x.1.tmp"), std::string("a.txt")})
        bmtest::WriteFileBytes(dir.file(name), "x");
    RemoveStaleTwins(dir.path().string(), "a.txt");
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{live, ".b.txt.999999999.1.tmp", ".a.txt.x.1.tmp", "a.txt"}));
}

// An access list (say, read and write for the web server's user) stays on the file through a save.
TEST(SafeFile, AnAccessListStaysOnTheFile)
{
    bmtest::TempDir dir;
    const std::string path = dir.file("acl.html");
    bmtest::WriteFileBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
    // The kernel's form: version 2, then tag, permissions, id of each entry.
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const uint32_t version = 2;
    const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 6, kUser}, {0x04, 6, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
    std::string list(reinterpret_cast<const char*>(&version), 4);
    for (const Entry& e : entries) {
        list.append(reinterpret_cast<const char*>(&e.tag), 2);
        list.append(reinterpret_cast<const char*>(&e.perm), 2);
        list.append(reinterpret_cast<const char*>(&e.id), 4);
    }
    if (::setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
    WriteFileAtomically(path, "new");
    EXPECT_EQ(bmtest::ReadFileBytes(path), "new");
    std::string after(list.size() + 16, '\0');
    const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", after.data(), after.size());
    ASSERT_GE(size, 0) << std::strerror(errno);
    after.resize(size_t(size));
    EXPECT_EQ(after, list);
}

namespace {

std::set<std::string> NamesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

} // namespace

// More files than one group of twins, beside a file of two links (written in place): every file gets its
// bytes, each told once, and of the stale twins only those of names written go.
TEST(SafeFileBatch, WritesEveryFileAndLeavesNoTwin)
{
    bmtest::TempDir dir;
    constexpr int kFiles = 600;
    std::set<std::string> expected;
    for (int i = 0; i < kFiles; ++i) {
        bmtest::WriteFileBytes(dir.file(Format("f%d.txt", i)), "old");
        expected.insert(Format("f%d.txt", i));
    }
    bmtest::WriteFileBytes(dir.file("a.1.2"), "old");
    ASSERT_EQ(::link(dir.file("a.1.2").c_str(), dir.file("hard").c_str()), 0);
    const std::vector<std::string> stale = {".f7.txt.999999999.3.tmp", ".a.1.2.999999999.1.tmp"};
    const std::string kept = ".other.txt.999999999.1.tmp";
    for (const std::string& name : stale)
        bmtest::WriteFileBytes(dir.file(name), "x");
    bmtest::WriteFileBytes(dir.file(kept), "x");
    expected.insert({"a.1.2", "hard", kept});

    std::map<std::string, std::vector<std::string>> told;
    size_t made = 0;
    {
        TSafeFileBatch batch([&](const struct stat&) { ++made; });
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = dir.file(Format("f%d.txt", i));
            batch.Write(path, Format("new %d", i), [&told, path](const std::string& error) { told[path].push_back(error); });
        }
        const std::string hard = dir.file("a.1.2");
        batch.Write(hard, "in place", [&told, hard](const std::string& error) { told[hard].push_back(error); });
        batch.Finish();
    }
    EXPECT_EQ(made, size_t(kFiles + 1));
    ASSERT_EQ(told.size(), size_t(kFiles + 1));
    for (const auto& [path, errors] : told)
        EXPECT_EQ(errors, std::vector<std::string>{""}) << path;
    for (int i = 0; i < kFiles; ++i)
        ASSERT_EQ(bmtest::ReadFileBytes(dir.file(Format("f%d.txt", i))), Format("new %d", i));
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("hard")), "in place") << "both links keep the one file";
    EXPECT_EQ(NamesIn(dir.path()), expected);
}

// A file that cannot be written raises at once; a batch ended before Finish leaves its files as they were.
TEST(SafeFileBatch, AFailureRaisesAndAnUnfinishedBatchChangesNothing)
{
    bmtest::TempDir dir;
    bmtest::WriteFileBytes(dir.file("f.txt"), "old");
    {
        TSafeFileBatch batch;
        EXPECT_THROW(batch.Write(dir.file("missing/f.txt"), "new", [](const std::string&) { FAIL(); }), EFCreateError);
        batch.Write(dir.file("f.txt"), "new", [](const std::string&) { FAIL() << "told without Finish"; });
    }
    EXPECT_EQ(bmtest::ReadFileBytes(dir.file("f.txt")), "old");
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"f.txt"}));
}
