/*
 * Tells whether a file is still the one remembered, by its stamp and, where the stamp cannot
 * decide, by a checksum of its content. The sum is gathered either by a stream wrapper while the
 * program reads or writes the file, or by reading the file again. ChangedSince later compares the
 * remembered identity with the file on disk.
 */
#include "file_identity.h"
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

// Null buffers make zlib return its start values, 0 and 1, so empty content has the sum 1.
TContentSum::TContentSum() : crc_(crc32_z(0, nullptr, 0)), adler_(adler32_z(0, nullptr, 0)) {}

void TContentSum::Add(std::string_view bytes)
{
    crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    adler_ = adler32_z(adler_, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
}

// CRC-32 fills the upper half and Adler-32 the lower. The mask keeps a wider zlib integer out of
// the upper half.
uint64_t TContentSum::Value() const { return (uint64_t(crc_) << 32) | uint64_t(adler_ & 0xFFFFFFFFu); }

uint64_t ContentSumOf(std::string_view bytes)
{
    TContentSum sum;
    sum.Add(bytes);
    return sum.Value();
}

TSummingStream::TSummingStream(TStream& target) : target_(target)
{
    start_ = position_ = target_.GetPosition();
}

int64_t TSummingStream::Read(void* buffer, int64_t count)
{
    const int64_t got = target_.Read(buffer, count);
    Pass(buffer, got);
    return got;
}

int64_t TSummingStream::Write(const void* buffer, int64_t count)
{
    // Only the bytes the target accepted are summed, which may be fewer than count.
    const int64_t put = target_.Write(buffer, count);
    Pass(buffer, put);
    return put;
}

void TSummingStream::Pass(const void* bytes, int64_t count)
{
    if (count <= 0)
        return;
    // A negative passed_ means the bytes no longer follow on from start_. The position is still
    // tracked, so Seek can tell a real move from none.
    if (passed_ >= 0) {
        sum_.Add(std::string_view(static_cast<const char*>(bytes), size_t(count)));
        passed_ += count;
    }
    position_ += count;
}

int64_t TSummingStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t at = target_.Seek(offset, origin);
    // Asking for the current position keeps the sum. After 100 bytes from 0, a seek to 40 gives
    // the sum up, and a seek back to 0 starts a new one.
    if (at == position_)
        return at;
    position_ = at;
    if (at == start_) {
        sum_ = TContentSum();
        passed_ = 0;
    } else {
        passed_ = -1;
    }
    return at;
}

void TakePassedSum(TFileIdentity& identity, const std::string& path, const TSummingStream& passed, bool read)
{
    identity.HasSum = false;
    // The sum stands for the file only if as many bytes passed as the file holds; the -1 of a
    // broken run never matches.
    if (!identity.Exists || passed.Passed() != identity.Stamp.Size)
        return;
    if (read) {
        filecache::TFileStamp after;
        if (!filecache::StampOf(path, after) || after != identity.Stamp)
            return;
    }
    identity.Sum = passed.Sum();
    identity.HasSum = true;
}

TFileIdentity StampIdentity(const std::string& path)
{
    TFileIdentity identity;
    // The clock is read before the stamp, so the file's age at that moment is not overstated.
    identity.TakenNs = filecache::NowNs();
    identity.Exists = filecache::StampOf(path, identity.Stamp);
    return identity;
}

bool SumOfFile(const std::string& path, uint64_t& value, const std::atomic<bool>* stop)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    TContentSum sum;
    std::string buffer(size_t(1) << 20, '\0');
    bool ok = true;
    for (;;) {
        // Checked before each block of up to 1 MiB. A stop fails with EINTR, whereas an
        // interrupted read is simply repeated.
        if (stop && stop->load()) {
            ok = false;
            errno = EINTR;
            break;
        }
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        sum.Add(std::string_view(buffer.data(), size_t(got)));
    }
    // close may overwrite errno, which callers read to learn why the sum failed.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    value = sum.Value();
    return ok;
}

bool SummedIdentity(const std::string& path, TFileIdentity& identity, const std::atomic<bool>* stop)
{
    identity = StampIdentity(path);
    if (!identity.Exists) {
        errno = ENOENT;
        return false;
    }
    uint64_t value = 0;
    if (!SumOfFile(path, value, stop))
        return false;
    // A different stamp after reading means the sum may mix two states of the file, so the call
    // fails with EAGAIN.
    filecache::TFileStamp after;
    if (!filecache::StampOf(path, after) || after != identity.Stamp) {
        errno = EAGAIN;
        return false;
    }
    identity.Sum = value;
    identity.HasSum = true;
    return true;
}

bool ChangedSince(const TFileIdentity& identity, const std::string& path)
{
    const TFileIdentity now = StampIdentity(path);
    if (now.Exists != identity.Exists)
        return true;
    if (!now.Exists)
        return false;
    const filecache::TFileStamp& a = identity.Stamp;
    const filecache::TFileStamp& b = now.Stamp;
    // ChangedNs is left out: a chmod, which moves only that time, is no change of content.
    if (a.Device != b.Device || a.Inode != b.Inode || a.Size != b.Size || a.ModifiedNs != b.ModifiedNs)
        return true;
    // The same stamp: a write in the same tick as the one remembered would not show in it.
    if (!identity.HasSum || identity.TakenNs - a.ModifiedNs > filecache::kRacyNs)
        return false;
    // Modified at 10 s and remembered at 11 s, the file is read again; remembered at 13 s, the
    // stamp was enough. A file that cannot be read counts as changed.
    uint64_t value = 0;
    if (!SumOfFile(path, value))
        return true;
    return value != identity.Sum;
}
