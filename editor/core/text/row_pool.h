// Where rows and their token bytes live: blocks in size classes of 8 bytes carved from large aligned slabs.
//
// A text of millions of short rows pays for every byte a general allocator adds per block, so rows come
// from here: a block costs its size rounded up to 8 and nothing more, a slab whose blocks are all free
// goes back to the system, and a block finds its slab by its address alone. Slabs come from 2 MB regions of
// small pages while the pool holds little, and backed by huge pages where the system allows once it holds a
// large text: a fresh page costs a fault, and a large text has many. Under AddressSanitizer the blocks come
// from malloc, so that the sanitizer sees every row.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rowpool {

// The largest block: a row of the longest length with its node and NUL fit.
constexpr size_t kMaxBlock = 4096;

// A block of at least `size` bytes (1..kMaxBlock), 8-byte aligned; std::bad_alloc when the system has none
// or size is beyond kMaxBlock.
void* Allocate(size_t size);
// Returns a block of Allocate (nil does nothing).
void Free(void* block) noexcept;
// Bytes the pool holds from the system, in use or not, and the bytes of the blocks handed out.
size_t HeldBytes() noexcept;
size_t UsedBytes() noexcept;

} // namespace rowpool
