// The one allocator of large working memory: voxel grids, images, the
// distance map's arrays.  Blocks of 2 MiB or more are mapped directly,
// aligned to 2 MiB and marked for transparent huge pages: a fresh volume then
// costs one page fault per 2 MiB instead of one per 4 KiB, and passes that
// stream through whole planes miss the TLB far less.  Smaller blocks come
// from calloc.  Every block starts zeroed.
#pragma once

#include <cstddef>
#include <memory>

namespace zepris {

struct BigBlockDeleter {
    size_t bytes = 0;
    void operator()(void* p) const;
};

// A zeroed block of `bytes` bytes, or null when it cannot be had.
std::unique_ptr<void, BigBlockDeleter> AllocateBigBlock(size_t bytes);

// Whether a block of this size is mapped (and aligned to 2 MiB) rather than
// taken from calloc.
bool IsMappedBlockSize(size_t bytes);

template <class T>
struct TypedBlock {
    std::unique_ptr<void, BigBlockDeleter> block;
    T* get() const { return static_cast<T*>(block.get()); }
    T& operator[](size_t i) const { return get()[i]; }
    explicit operator bool() const { return bool(block); }
    void reset() { block.reset(); }
};

template <class T>
TypedBlock<T> AllocateZeroed(size_t count)
{
    return TypedBlock<T>{AllocateBigBlock(count * sizeof(T))};
}

}  // namespace zepris
