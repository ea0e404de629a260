// Buffered byte reader and writer over streams, used by the compressor's methods.
#pragma once
#include "editor/core/compress/compressor.h"
#include <memory>
#include <string>
#include <vector>

class TCompressorReader {
public:
    TCompressorReader(TStream& stream, std::string readError)
        : stream_(stream), readError_(std::move(readError)), buffer_(kKHBufferSize) {}
    // The next byte, or -1 at the end of the input.
    int Get()
    {
        if (pos_ == len_ && !Fill())
            return -1;
        return buffer_[pos_++];
    }

private:
    bool Fill();
    TStream& stream_;
    std::string readError_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    size_t len_ = 0;
    bool ended_ = false;
};

class TCompressorWriter {
public:
    TCompressorWriter(TStream& stream, std::string writeError)
        : stream_(stream), writeError_(std::move(writeError)), buffer_(kKHBufferSize) {}
    void Put(uint8_t b)
    {
        if (len_ == buffer_.size())
            Flush();
        buffer_[len_++] = b;
    }
    // Hands the buffered bytes to the stream; a short write is an error.
    void Flush();
    int64_t Written() const { return written_ + int64_t(len_); }

private:
    TStream& stream_;
    std::string writeError_;
    std::vector<uint8_t> buffer_;
    size_t len_ = 0;
    int64_t written_ = 0;
};

// LZH coding of a whole input; the tables live as long as the coder.
class TLzhCoder {
public:
    TLzhCoder();
    ~TLzhCoder();
    TLzhCoder(const TLzhCoder&) = delete;
    TLzhCoder& operator=(const TLzhCoder&) = delete;

    void Encode(TCompressorReader& in, TCompressorWriter& out);
    // Produces exactly size bytes; false when the input ends first or a copy overshoots size.
    bool Decode(TCompressorReader& in, TCompressorWriter& out, int64_t size);

private:
    struct Tables;
    std::unique_ptr<Tables> t_;
};
