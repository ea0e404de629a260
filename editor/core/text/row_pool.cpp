#include "editor/core/text/row_pool.h"
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace rowpool {
namespace {

std::atomic<size_t> held{0};
std::atomic<size_t> used{0};

} // namespace
} // namespace rowpool

#ifdef BM_ROWPOOL_MALLOC

namespace rowpool {

void* Allocate(size_t size)
{
    if (size > kMaxBlock)
        throw std::bad_alloc();
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    used += malloc_usable_size(p);
    return p;
}

void Free(void* block) noexcept
{
    if (!block)
        return;
    used -= malloc_usable_size(block);
    std::free(block);
}

size_t HeldBytes() noexcept { return used.load(); }
size_t UsedBytes() noexcept { return used.load(); }

// Under the sanitizer every block of a run is a block of its own.
TRun::TRun() = default;
TRun::~TRun() = default;
void* TRun::Allocate(size_t size) { return rowpool::Allocate(size); }
void TRun::Leave() noexcept
{
    slab_ = nullptr;
    next_ = end_ = nullptr;
    blocks_ = 0;
}

} // namespace rowpool

#else

namespace rowpool {

char* rangeBase = nullptr;

namespace {

constexpr size_t kSlabBytes = size_t(256) << 10;
constexpr size_t kGrain = 8;
constexpr size_t kClasses = kMaxBlock / kGrain + 1;

struct TFreeBlock {
    TFreeBlock* Next;
};

// The head of every slab; its blocks follow it.
struct TSlab {
    static constexpr size_t kHeadBytes = 64;
    size_t BlockBytes = 0;  // 0 for a slab of a run
    uint32_t Used = 0;      // blocks handed out
    uint32_t Carved = 0;    // blocks ever carved from the slab's free end
    uint32_t Capacity = 0;  // blocks the slab can hold
    TFreeBlock* Free = nullptr;
    TSlab* PrevOpen = nullptr; // slabs of the class with room
    TSlab* NextOpen = nullptr;
    bool Open = false;

    char* Blocks() { return reinterpret_cast<char*>(this) + kHeadBytes; }
};
static_assert(sizeof(TSlab) <= TSlab::kHeadBytes);

// Empty slabs up to 16 MB are kept back for any class, so that rows freed and made again (files closed and
// others opened) cost no mapping and no fresh pages.
constexpr int kMaxSpares = 64;

std::mutex lock;
TSlab* openSlabs[kClasses]; // per class, the slabs with a free block
TSlab* spares[kMaxSpares];
int spareCount = 0;

// Changed under the lock only: a plain store is enough, and cheaper than an atomic addition per block.
void AddUsed(size_t bytes) { used.store(used.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed); }

TSlab* SlabOf(const void* block)
{
    return reinterpret_cast<TSlab*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kSlabBytes - 1));
}

// Slabs are carved from regions of 2 MB aligned to their size, in small pages touched as blocks are carved,
// so that a small file costs the pages its rows fill. Never huge pages: one needs a free 2 MB of its own,
// on a virtual machine mostly memory the host has not backed yet, and 100 MB loaded into them took twice the
// kernel time of small pages for all their fifty faults against twenty-five thousand.
constexpr size_t kRegionBytes = size_t(2) << 20;
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;
#endif
// What a 32-bit reference in steps of 8 bytes reaches.
constexpr size_t kRangeBytes = size_t(1) << 35;
constexpr size_t kPageBytes = 4096;
char* rangeEnd = nullptr;
char* rangeFree = nullptr;  // the next region of the range not yet handed out
char* regionFree = nullptr; // the next slab of the newest region not yet handed out
char* regionEnd = nullptr;

// The range holds no memory until its regions are made writable; where the address space is limited a
// smaller one is taken.
void ReserveRange()
{
    for (size_t bytes = kRangeBytes; bytes >= kRegionBytes * 8; bytes /= 2) {
        void* p = mmap(nullptr, bytes + kRegionBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED)
            continue;
        const uintptr_t start = reinterpret_cast<uintptr_t>(p);
        const uintptr_t aligned = (start + kRegionBytes - 1) & ~uintptr_t(kRegionBytes - 1);
        if (aligned > start)
            munmap(p, aligned - start);
        const uintptr_t end = start + bytes + kRegionBytes;
        if (end > aligned + bytes)
            munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
#ifdef MADV_NOHUGEPAGE
        madvise(reinterpret_cast<void*>(aligned), bytes, MADV_NOHUGEPAGE);
#endif
        rangeBase = reinterpret_cast<char*>(aligned);
        rangeEnd = rangeBase + bytes;
        rangeFree = rangeBase;
        return;
    }
    throw std::bad_alloc();
}

void* MapRegion()
{
    if (!rangeBase)
        ReserveRange();
    if (size_t(rangeEnd - rangeFree) < kRegionBytes)
        throw std::bad_alloc();
    char* region = rangeFree;
    if (mprotect(region, kRegionBytes, PROT_READ | PROT_WRITE) != 0)
        throw std::bad_alloc();
    rangeFree += kRegionBytes;
    held += kRegionBytes;
    return region;
}

// Slabs whose memory went back to the system but for their first page, which links them: their addresses
// serve later slabs, since the range is not given back.
struct TDropped {
    TDropped* Next;
};
TDropped* dropped = nullptr;

// A slab aligned to its size, so that a block finds its head by masking its address.
void* MapAligned()
{
    if (dropped) {
        void* slab = dropped;
        dropped = dropped->Next;
        held += kSlabBytes - kPageBytes;
        return slab;
    }
    if (regionFree == regionEnd) {
        regionFree = static_cast<char*>(MapRegion());
        regionEnd = regionFree + kRegionBytes;
    }
    void* slab = regionFree;
    regionFree += kSlabBytes;
    return slab;
}

void LinkOpen(size_t c, TSlab* slab)
{
    slab->Open = true;
    slab->PrevOpen = nullptr;
    slab->NextOpen = openSlabs[c];
    if (openSlabs[c])
        openSlabs[c]->PrevOpen = slab;
    openSlabs[c] = slab;
}

void UnlinkOpen(size_t c, TSlab* slab)
{
    if (slab->PrevOpen)
        slab->PrevOpen->NextOpen = slab->NextOpen;
    else
        openSlabs[c] = slab->NextOpen;
    if (slab->NextOpen)
        slab->NextOpen->PrevOpen = slab->PrevOpen;
    slab->PrevOpen = slab->NextOpen = nullptr;
    slab->Open = false;
}

// A run's slab counts this many blocks more while the run carves it, so that no Free empties it meanwhile.
constexpr uint32_t kRunBias = uint32_t(1) << 31;

void ReleaseSlab(TSlab* slab) noexcept
{
    if (spareCount < kMaxSpares) {
        spares[spareCount++] = slab;
    } else {
        madvise(reinterpret_cast<char*>(slab) + kPageBytes, kSlabBytes - kPageBytes, MADV_DONTNEED);
        held -= kSlabBytes - kPageBytes;
        auto* d = reinterpret_cast<TDropped*>(slab);
        d->Next = dropped;
        dropped = d;
    }
}

TSlab* NewSlab(size_t c)
{
    void* memory = spareCount > 0 ? spares[--spareCount] : MapAligned();
    TSlab* slab = new (memory) TSlab;
    slab->BlockBytes = c * kGrain;
    slab->Capacity = uint32_t((kSlabBytes - TSlab::kHeadBytes) / slab->BlockBytes);
    LinkOpen(c, slab);
    return slab;
}

} // namespace

void* Allocate(size_t size)
{
    if (size > kMaxBlock)
        throw std::bad_alloc();
    const size_t c = size ? (size + kGrain - 1) / kGrain : 1;
    std::lock_guard<std::mutex> guard(lock);
    TSlab* slab = openSlabs[c] ? openSlabs[c] : NewSlab(c);
    void* block;
    if (slab->Free) {
        block = slab->Free;
        slab->Free = slab->Free->Next;
    } else {
        block = slab->Blocks() + size_t(slab->Carved) * slab->BlockBytes;
        ++slab->Carved;
    }
    if (++slab->Used == slab->Capacity)
        UnlinkOpen(c, slab);
    AddUsed(slab->BlockBytes);
    return block;
}

void Free(void* block) noexcept
{
    if (!block)
        return;
    TSlab* slab = SlabOf(block);
    const size_t c = slab->BlockBytes / kGrain;
    std::lock_guard<std::mutex> guard(lock);
    if (c == 0) {
        if (--slab->Used == 0) {
            AddUsed(0 - kSlabBytes);
            ReleaseSlab(slab);
        }
        return;
    }
    AddUsed(0 - slab->BlockBytes);
    auto* f = static_cast<TFreeBlock*>(block);
    f->Next = slab->Free;
    slab->Free = f;
    if (!slab->Open)
        LinkOpen(c, slab);
    if (--slab->Used > 0)
        return;
    UnlinkOpen(c, slab);
    ReleaseSlab(slab);
}

size_t HeldBytes() noexcept { return held.load(); }
size_t UsedBytes() noexcept { return used.load(); }

TRun::TRun() = default;

TRun::~TRun() { Leave(); }

void* TRun::Allocate(size_t size)
{
    if (size > kMaxBlock)
        throw std::bad_alloc();
    const size_t bytes = size ? (size + kGrain - 1) & ~(kGrain - 1) : kGrain;
    if (size_t(end_ - next_) < bytes) {
        const bool filledOne = slab_ != nullptr;
        Leave();
        std::lock_guard<std::mutex> guard(lock);
        const bool fresh = spareCount == 0;
        void* memory = fresh ? MapAligned() : spares[--spareCount];
        // A run that filled a slab fills the next ones too: their pages are made in one call each, which on a
        // virtual machine costs a third of the time of a fault per page as the rows first touch them (older
        // kernels refuse; the faults then come). A small text keeps to the pages its rows touch.
        if (fresh && filledOne)
            madvise(memory, kSlabBytes, kPopulateWrite);
        TSlab* slab = new (memory) TSlab;
        slab->Used = kRunBias;
        AddUsed(kSlabBytes);
        slab_ = slab;
        next_ = slab->Blocks();
        end_ = static_cast<char*>(memory) + kSlabBytes;
    }
    void* block = next_;
    next_ += bytes;
    ++blocks_;
    return block;
}

void TRun::Leave() noexcept
{
    if (!slab_)
        return;
    auto* slab = static_cast<TSlab*>(slab_);
    std::lock_guard<std::mutex> guard(lock);
    slab->Used = slab->Used - kRunBias + blocks_;
    if (slab->Used == 0) {
        AddUsed(0 - kSlabBytes);
        ReleaseSlab(slab);
    }
    slab_ = nullptr;
    next_ = end_ = nullptr;
    blocks_ = 0;
}

} // namespace rowpool

#endif
