/*
 * Makes files under random names, and opens and reads them back through descriptors.
 * CreatePrivateFile builds on CreateUnguessableFile, which takes its digits from RandomNameDigits.
 * On the way back OpenPrivateFile checks the descriptor rather than the path, so the file checked
 * is the very one ReadPrivateFile then reads, even if the name has come to lead elsewhere. A
 * descriptor returned belongs to the caller, who closes it.
 */
#include "private_file.h"
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool KernelRandom(void* buffer, size_t size)
{
    auto* p = static_cast<unsigned char*>(buffer);
    // getrandom may be interrupted or give fewer bytes than asked, so the loop goes on behind what
    // has arrived.
    while (size > 0) {
        const ssize_t n = ::getrandom(p, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

std::string RandomNameDigits()
{
    uint64_t value = 0;
    if (!KernelRandom(&value, sizeof value)) {
        // A kernel without getrandom: still names that differ, though not unguessable ones.
        static std::atomic<uint64_t> counter{0};
        // The counter keeps two calls within one tick of the clock apart, the process id two
        // processes.
        value = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull ^
                (uint64_t(::getpid()) << 32) ^ ++counter;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string digits(16, '0');
    // Filled from the right, four bits at a time, so small values keep their leading zeros: 0x1f
    // becomes fourteen zeros and "1f".
    for (int i = 15; i >= 0; --i, value >>= 4)
        digits[size_t(i)] = kHex[value & 15];
    return digits;
}

int CreateUnguessableFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                          unsigned mode, std::string& path)
{
    const std::string stem = (folder == "/" ? folder : folder + "/") + prefix;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = stem + RandomNameDigits() + suffix;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode_t(mode));
        if (fd >= 0)
            return fd;
        // Only a taken name is worth another try; a missing folder or a full disk would refuse the
        // next name as well. After 100 taken names the caller gets EEXIST.
        if (errno != EEXIST)
            break;
    }
    // The caller reads errno, so it is carried past the clearing of path.
    const int error = errno;
    path.clear();
    errno = error;
    return -1;
}

int CreatePrivateFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                      std::string& path)
{
    const int fd = CreateUnguessableFile(folder, prefix, suffix, 0600, path);
    // The umask may only have taken bits away; this makes sure the owner may read and write.
    if (fd >= 0)
        ::fchmod(fd, 0600);
    return fd;
}

bool PrivateFileStamp(int fd, TPrivateFileStamp& stamp)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    stamp.Size = int64_t(st.st_size);
    stamp.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    return true;
}

int OpenPrivateFile(const std::string& path, const TPrivateFileStamp* expected, std::string& why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = errno == ELOOP ? "It is a symbolic link." : std::string(std::strerror(errno)) + ".";
        return -1;
    }
    struct stat st;
    TPrivateFileStamp now;
    // The first check that fails gives the reason, and all failures meet at the close below; only
    // the last branch hands the descriptor on.
    if (::fstat(fd, &st) != 0 || !PrivateFileStamp(fd, now))
        why = std::string(std::strerror(errno)) + ".";
    else if (!S_ISREG(st.st_mode))
        why = "It is not a regular file.";
    else if (st.st_uid != ::geteuid())
        why = "It belongs to another user.";
    else if (st.st_nlink != 1)
        why = "It has more than one name (hard links).";
    else if (expected && now != *expected)
        why = "It was changed after it was made.";
    else {
        why.clear();
        return fd;
    }
    ::close(fd);
    return -1;
}

bool ReadPrivateFile(int fd, std::string& bytes, int64_t maxSize)
{
    bytes.clear();
    struct stat st;
    // The size is just a hint for reserving memory. The limit is kept by counting the bytes that
    // arrive, as the file may grow meanwhile.
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= maxSize)
        bytes.reserve(size_t(st.st_size));
    char piece[65536];
    for (off_t at = 0;;) {
        // pread takes its own offset, so the read starts at the first byte wherever the
        // descriptor's position stands.
        const ssize_t n = ::pread(fd, piece, sizeof piece, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // Exactly maxSize bytes still pass; one more fails with EFBIG, and bytes then holds the
        // part read so far.
        if (int64_t(bytes.size()) + n > maxSize) {
            errno = EFBIG;
            return false;
        }
        bytes.append(piece, size_t(n));
        at += n;
    }
}
