// The user's private files, such as the copies of old text a save keeps and the copies of unsaved text
// kept for a restart. Other users may share their folder (a sticky /tmp, a site's group folder), so such a
// file is made under a name nobody can guess or take ahead (random digits, O_CREAT|O_EXCL, retried), with
// mode 0600, and is read back only through a descriptor opened with O_NOFOLLOW and checked: a regular
// file of this user with one link and, where recorded, the size and modification time it had when made.
#pragma once
#include <cstdint>
#include <string>

// Sixteen random lowercase hexadecimal digits from the kernel's generator.
std::string RandomNameDigits();

// A new file in folder named prefix + RandomNameDigits() + suffix, open for reading and writing, mode
// 0600 whatever the umask, made with O_CREAT|O_EXCL|O_NOFOLLOW and made again under new digits while a
// name is taken. The descriptor (close-on-exec), path set to the file's path; -1 with errno when the folder
// will not take one.
int CreatePrivateFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                      std::string& path);
// The same with the mode given, as far as the umask leaves it: for the twin of a file that is not private.
int CreateUnguessableFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                          unsigned mode, std::string& path);

// What a private file was when it was made, recorded by its maker and checked when it is read back.
struct TPrivateFileStamp {
    int64_t Size = 0;
    int64_t ModifiedNs = 0; // modification time, nanoseconds since the epoch
    bool operator==(const TPrivateFileStamp&) const = default;
};
// The stamp of an open file; false with errno when it cannot be had.
bool PrivateFileStamp(int fd, TPrivateFileStamp& stamp);

// Opens path for reading with O_NOFOLLOW (and O_NONBLOCK, so a FIFO in its place never waits) and checks
// the descriptor: a regular file owned by this user, with one link, and with the stamp expected when one is
// given. The descriptor (close-on-exec); -1 with why set to a sentence saying what the name leads to.
int OpenPrivateFile(const std::string& path, const TPrivateFileStamp* expected, std::string& why);

// The bytes of an open file from its start to its end, at most maxSize; false with errno on a read
// error or a larger file.
bool ReadPrivateFile(int fd, std::string& bytes, int64_t maxSize = int64_t(1) << 31);
