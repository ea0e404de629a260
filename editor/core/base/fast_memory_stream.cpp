/*
 * Serves reads from borrowed characters through one cursor, which Read advances and Seek moves; a
 * null buffer gives an empty stream.
 */
#include "editor/core/base/fast_memory_stream.h"
#include "platform/exceptions.h"
#include <algorithm>
#include <cstring>

TFastMemoryStream::TFastMemoryStream(const char* buffer) : data_(buffer ? buffer : "")
{
    size_ = int64_t(std::strlen(data_));
}

int64_t TFastMemoryStream::Read(void* buffer, int64_t count)
{
    // Seek can leave the cursor past the end; the remainder is then negative and clamps to 0, so
    // nothing is copied.
    const int64_t n = std::clamp<int64_t>(size_ - pos_, 0, std::max<int64_t>(count, 0));
    if (n > 0)
        std::memcpy(buffer, data_ + pos_, size_t(n));
    pos_ += n;
    return n;
}

int64_t TFastMemoryStream::Write(const void*, int64_t)
{
    throw EStreamError("Cannot write to a read-only stream");
}

int64_t TFastMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent)
        base = pos_;
    else if (origin == TSeekOrigin::soEnd)
        base = size_;
    pos_ = std::max<int64_t>(0, base + offset);
    return pos_;
}
