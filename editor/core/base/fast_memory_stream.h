// A read-only stream over a NUL-terminated character buffer, without copying it.
#pragma once
#include "platform/streams.h"
#include <cstdint>

class TFastMemoryStream : public TStream {
public:
    // Exposes the characters before the first NUL; the buffer must outlive the stream.
    explicit TFastMemoryStream(const char* buffer);

    int64_t Read(void* buffer, int64_t count) override;
    // EStreamError "Cannot write to a read-only stream".
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return size_; }
    const char* Memory() const { return data_; }

private:
    const char* data_;
    int64_t size_ = 0;
    int64_t pos_ = 0;
};
