// Where rows and their token bytes live: blocks in size classes of 8 bytes carved from large aligned slabs.
//
// A text of millions of short rows pays for every byte a general allocator adds per block, so rows come
// from here: a block costs its size rounded up to 8 and nothing more, a slab whose blocks are all free
// goes back to the system (but for one page; its addresses serve later slabs), and a block finds its slab by
// its address alone. Slabs come from 2 MB regions of small pages, made writable one by one in a range
// reserved once. Under AddressSanitizer the blocks come from malloc, so that the sanitizer sees every row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define BM_ROWPOOL_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BM_ROWPOOL_MALLOC 1
#endif
#endif

namespace rowpool {

// Every block lies in one reserved range of the address space, so that a block's place in it, counted in
// 8 bytes, names it in 32 bits (0 is no block): a row's links to its neighbours take half a pointer each.
// Under the sanitizer blocks lie anywhere and a link is a pointer.
#ifdef BM_ROWPOOL_MALLOC
using TBlockRef = const void*;
inline TBlockRef RefOf(const void* block) { return block; }
inline void* BlockOf(TBlockRef ref) { return const_cast<void*>(ref); }
#else
using TBlockRef = uint32_t;
extern char* rangeBase; // set before the first block is handed out, never changed after
inline TBlockRef RefOf(const void* block)
{
    return block ? TBlockRef(size_t(static_cast<const char*>(block) - rangeBase) >> 3) : 0;
}
inline void* BlockOf(TBlockRef ref) { return ref ? rangeBase + (size_t(ref) << 3) : nullptr; }
#endif

// The largest block: a row of the longest length with its node and NUL fit.
constexpr size_t kMaxBlock = 4096;

// A block of at least `size` bytes (1..kMaxBlock), 8-byte aligned; std::bad_alloc when the system has none
// or size is beyond kMaxBlock.
void* Allocate(size_t size);
// Returns a block of Allocate (nil does nothing).
void Free(void* block) noexcept;
// Bytes the pool holds from the system, in use or not, and the bytes of the blocks handed out (a slab
// of a run counts whole).
size_t HeldBytes() noexcept;
size_t UsedBytes() noexcept;

// Blocks for many rows made one after another (a text being loaded): carved back to back from slabs of
// their own, with no lock and no size class per block, so that rows lie in the order of the text. Each
// block is given back with Free like any other; a run's slab goes back once the run has left it and all
// its blocks are freed (until then the room of freed blocks is not used again). One thread only.
class TRun {
public:
    TRun();
    ~TRun();
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;
    // Like Allocate.
    void* Allocate(size_t size);

private:
    void Leave() noexcept;
    void* slab_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
    uint32_t blocks_ = 0;
};

// For the small arrays kept beside the rows (the row index's blocks): from the pool up to kMaxBlock bytes,
// so that they cost their size rounded up to 8, from the heap beyond.
template <class T>
struct TAllocator {
    using value_type = T;
    TAllocator() = default;
    template <class U>
    TAllocator(const TAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        return static_cast<T*>(bytes <= kMaxBlock ? Allocate(bytes) : ::operator new(bytes));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (n * sizeof(T) <= kMaxBlock)
            Free(p);
        else
            ::operator delete(p);
    }
    template <class U>
    bool operator==(const TAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace rowpool
