// The table compressor: a fast block method and a sliding-dictionary method in one container.
#pragma once
#include "platform/exceptions.h"
#include "platform/streams.h"
#include <cstddef>
#include <cstdint>
#include <string>

class ECompressorException : public Exception { using Exception::Exception; };
class ElzhException : public ECompressorException { using ECompressorException::ECompressorException; };
class ECompressorKHCompressor : public ECompressorException { using ECompressorException::ECompressorException; };

// Compression methods; any value other than cmKH and cmAdvise selects LZH.
constexpr uint8_t cmLZH = 0;
constexpr uint8_t cmKH = 1;
constexpr uint8_t cmAdvise = 2;

// One KH block covers this many input bytes; an I/O buffer holds a block and its worst-case growth.
constexpr size_t kKHBlockSize = 32768;
constexpr size_t kKHBufferSize = 32784;
// Containers that declare more than this are refused before anything is expanded.
constexpr int64_t kMaxUncompressedSize = int64_t(1) << 28;

// Compresses n (at most kKHBlockSize) bytes into out (kKHBufferSize bytes) as one block, type byte
// first; returns the block's length.
size_t KHCompressBlock(const uint8_t* in, size_t n, uint8_t* out);
// Expands one block into out (kKHBlockSize bytes) and returns the bytes produced. A damaged block
// raises ECompressorException.
size_t KHExpandBlock(const uint8_t* block, size_t length, uint8_t* out);

class TCompressor {
public:
    // File mode: the files named here; stream mode: the streams (not owned).
    std::string InputFileName;
    std::string OutputFileName;
    TStream* InputStream = nullptr;
    TStream* OutputStream = nullptr;
    bool StreamMode = false;
    uint8_t Method = cmKH;
    int Threshold = 40; // percent, for Advise

    // Writes the container for the whole input and returns the bytes written.
    int64_t Compress();
    // Expands a container read from the input (in stream mode from its current position) and
    // returns the bytes produced.
    int64_t Decompress();
    // 1 when samples of the input compress well with KH, 0 for LZH.
    int Advise();
};

// Stream-mode shorthands: the whole of in compressed into out, or a container expanded from in's position.
int64_t CompressStream(TStream& in, TStream& out, uint8_t method);
int64_t DecompressStream(TStream& in, TStream& out);
