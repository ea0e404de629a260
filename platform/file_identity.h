// What a file on disk was when a document read it or wrote it: enough to tell later whether another
// program changed it since (a pull, a formatter, a colleague's commit brought in by an update). Times tick
// coarsely and a size can stay the same, so where the stamp agrees by chance the content decides.
#pragma once
#include "platform/file_cache.h"
#include "platform/streams.h"
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// A running sum of bytes: CRC-32 and Adler-32 together, quick on hundreds of megabytes.
class TContentSum {
public:
    TContentSum();
    void Add(std::string_view bytes);
    uint64_t Value() const;

private:
    unsigned long crc_;
    unsigned long adler_;
};

uint64_t ContentSumOf(std::string_view bytes);

// Passes reads and writes on to another stream and sums the bytes that go through, so that a load or a save
// learns the sum of a file without a second pass over it. A seek back to where the stream began starts the
// sum again (a save tried once more); any other seek leaves it no sum of the whole.
class TSummingStream : public TStream {
public:
    explicit TSummingStream(TStream& target);
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return target_.GetSize(); }
    void SetSize(int64_t size) override { target_.SetSize(size); }

    uint64_t Sum() const { return sum_.Value(); }
    // How many bytes passed since the start, in order; -1 once they no longer follow one another.
    int64_t Passed() const { return passed_; }

private:
    // The bytes that went through, in order.
    void Pass(const void* bytes, int64_t count);
    TStream& target_;
    int64_t start_ = 0;
    int64_t position_ = 0;
    TContentSum sum_;
    int64_t passed_ = 0;
};

struct TFileIdentity {
    bool Exists = false;        // a regular file stood at the name
    filecache::TFileStamp Stamp; // device, inode, size and times
    uint64_t Sum = 0;           // of the file's bytes, when HasSum
    bool HasSum = false;
    int64_t TakenNs = 0; // when the stamp was taken (to know whether it may still tick on)
    bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file at path now, stamp only (no file: Exists false).
TFileIdentity StampIdentity(const std::string& path);
// The sum of the bytes of the file at path, read whole; false when it cannot be read, or when stop (where
// given) was raised before the read reached the end.
bool SumOfFile(const std::string& path, uint64_t& value, const std::atomic<bool>* stop = nullptr);
// With the sum of its bytes, read whole; false (with errno) when it cannot be read or changed while it was
// read (the stamps before and after differ), or stop was raised.
bool SummedIdentity(const std::string& path, TFileIdentity& identity, const std::atomic<bool>* stop = nullptr);

// identity (stamped before the bytes passed, for a read; after them, for a write) takes the sum of what
// passed when that was the whole file: as many bytes as it holds, and for a read a file still as stamped.
void TakePassedSum(TFileIdentity& identity, const std::string& path, const TSummingStream& passed, bool read);

// Whether the file at path is no longer the one identity describes: another file, another size or time,
// or, where the stamp agrees but was taken within the racy window of the file's time, other bytes.
// A file that is gone counts as changed when identity had one (and the other way round).
bool ChangedSince(const TFileIdentity& identity, const std::string& path);
