// What a file on disk was when a document read it or wrote it: enough to tell later whether another
// program changed it since (a pull, a formatter, a colleague's commit brought in by an update). Times tick
// coarsely and a size can stay the same, so where the stamp agrees by chance the content decides.
#pragma once
#include "platform/file_cache.h"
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
// With the sum of its bytes, read whole; false (with errno) when it cannot be read or changed while it was
// read (the stamps before and after differ).
bool SummedIdentity(const std::string& path, TFileIdentity& identity);

// Whether the file at path is no longer the one identity describes: another file, another size or time,
// or, where the stamp agrees but was taken within the racy window of the file's time, other bytes.
// A file that is gone counts as changed when identity had one (and the other way round).
bool ChangedSince(const TFileIdentity& identity, const std::string& path);
