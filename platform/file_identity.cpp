#include "file_identity.h"
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

TContentSum::TContentSum() : crc_(crc32_z(0, nullptr, 0)), adler_(adler32_z(0, nullptr, 0)) {}

void TContentSum::Add(std::string_view bytes)
{
    crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    adler_ = adler32_z(adler_, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
}

uint64_t TContentSum::Value() const { return (uint64_t(crc_) << 32) | uint64_t(adler_ & 0xFFFFFFFFu); }

uint64_t ContentSumOf(std::string_view bytes)
{
    TContentSum sum;
    sum.Add(bytes);
    return sum.Value();
}

TFileIdentity StampIdentity(const std::string& path)
{
    TFileIdentity identity;
    identity.TakenNs = filecache::NowNs();
    identity.Exists = filecache::StampOf(path, identity.Stamp);
    return identity;
}

namespace {

bool SumOfFile(const std::string& path, uint64_t& value)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    TContentSum sum;
    std::string buffer(size_t(1) << 20, '\0');
    bool ok = true;
    for (;;) {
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
    const int saved = errno;
    ::close(fd);
    errno = saved;
    value = sum.Value();
    return ok;
}

} // namespace

bool SummedIdentity(const std::string& path, TFileIdentity& identity)
{
    identity = StampIdentity(path);
    if (!identity.Exists) {
        errno = ENOENT;
        return false;
    }
    uint64_t value = 0;
    if (!SumOfFile(path, value))
        return false;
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
    if (a.Device != b.Device || a.Inode != b.Inode || a.Size != b.Size || a.ModifiedNs != b.ModifiedNs)
        return true;
    // The same stamp: a write in the same tick as the one remembered would not show in it.
    if (!identity.HasSum || identity.TakenNs - a.ModifiedNs > filecache::kRacyNs)
        return false;
    uint64_t value = 0;
    if (!SumOfFile(path, value))
        return true;
    return value != identity.Sum;
}
