/*
 * Implements the stream base and its memory and file forms. Read, Write and Seek are the
 * primitives a stream supplies; ReadBuffer, WriteBuffer, CopyFrom and the default GetSize are
 * built on them. The primitives report trouble by a short count, which the Buffer calls turn into
 * exceptions. Memory streams load and save whole files through safe_file.h, while file streams
 * work directly on a descriptor they own.
 */
#include "streams.h"
#include "exceptions.h"
#include "safe_file.h"
#include "strutil.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int64_t TStream::GetSize()
{
    // Size is found by seeking to the end, so the position is saved first and put back after.
    int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t)
{
    throw EStreamError("Stream size cannot be changed");
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // A count of 0 means the whole source from its start, whatever its position; any other count
    // copies from where the source stands.
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    char buf[65536];
    int64_t left = count;
    while (left > 0) {
        int64_t n = std::min<int64_t>(left, sizeof buf);
        // Raises if the source ends early; the pieces copied before that stay written. A count of
        // 100000 goes as 65536 and then 34464.
        source.ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        left -= n;
    }
    return count;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || pos_ >= int64_t(data_.size()))
        return 0;
    int64_t n = std::min<int64_t>(count, int64_t(data_.size()) - pos_);
    std::memcpy(buffer, data_.data() + pos_, size_t(n));
    pos_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    if (pos_ == int64_t(data_.size())) {
        // Appending: no zero fill before the copy.
        data_.append(static_cast<const char*>(buffer), size_t(count));
        pos_ += count;
        return count;
    }
    // Overwriting may run past the end, or start beyond it after a Seek. With 3 bytes held and the
    // position at 5, writing 2 grows the data to 7 and leaves bytes 3 and 4 zero.
    if (pos_ + count > int64_t(data_.size()))
        data_.resize(size_t(pos_ + count));
    std::memcpy(data_.data() + pos_, buffer, size_t(count));
    pos_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case TSeekOrigin::soBeginning: pos_ = offset; break;
    case TSeekOrigin::soCurrent: pos_ += offset; break;
    case TSeekOrigin::soEnd: pos_ = int64_t(data_.size()) + offset; break;
    }
    // A position before the start is clamped to 0, but one past the end is kept: Read then returns
    // 0 and Write fills the gap.
    if (pos_ < 0)
        pos_ = 0;
    return pos_;
}

void TMemoryStream::SetSize(int64_t size)
{
    data_.resize(size_t(std::max<int64_t>(0, size)));
    if (pos_ > size)
        pos_ = size;
}

void TMemoryStream::LoadFromFile(const std::string& path)
{
    // If reading raises, the old contents and position are still in place.
    data_ = ReadWholeFile(path);
    pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const
{
    // Saves all the data, whatever the position.
    WriteFileAtomically(path, data_);
}

TFileStream::TFileStream(const std::string& path, unsigned mode) : path_(path)
{
    // Creating empties an existing file at once, unlike SaveToFile, which replaces it only when
    // the new bytes are ready.
    if (mode == fmCreate) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw EFCreateError(Format("Cannot create file \"%s\". %s", path.c_str(), std::strerror(errno)));
        return;
    }
    // The low two bits choose the access; anything but write or read-write opens read-only.
    int flags = (mode & 3) == fmOpenWrite ? O_WRONLY : (mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd_ < 0)
        throw EFOpenError(Format("Cannot open file \"%s\". %s", path.c_str(), std::strerror(errno)));
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    int64_t total = 0;
    char* p = static_cast<char*>(buffer);
    while (total < count) {
        ssize_t n = ::read(fd_, p + total, size_t(count - total));
        // A signal may interrupt the call before any byte moves, so it is tried again. End of file
        // and a real error both end the loop, and the caller gets the count so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    int64_t total = 0;
    const char* p = static_cast<const char*>(buffer);
    while (total < count) {
        ssize_t n = ::write(fd_, p + total, size_t(count - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fd_, off_t(offset), whence);
    return r < 0 ? -1 : int64_t(r);
}

int64_t TFileStream::GetSize()
{
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        return 0;
    return int64_t(st.st_size);
}

void TFileStream::SetSize(int64_t size)
{
    if (size < 0 || ::ftruncate(fd_, off_t(size)) != 0)
        throw EStreamError("Stream size cannot be changed");
    // ftruncate leaves the offset alone; without this step the next write after a cut would leave
    // a hole of zeros.
    if (GetPosition() > size)
        Seek(size, TSeekOrigin::soBeginning);
}
