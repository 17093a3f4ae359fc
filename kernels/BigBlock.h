// The one allocator of large working memory: voxel grids, images, the
// distance map's arrays.  Blocks of 2 MiB or more are mapped directly,
// aligned to 2 MiB and marked for transparent huge pages: a fresh volume then
// costs one page fault per 2 MiB instead of one per 4 KiB, and passes that
// stream through whole planes miss the TLB far less.  Smaller blocks come
// from calloc.  Every block starts zeroed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zepris {

struct BigBlockDeleter {
    size_t bytes = 0;
    // For a block that maps part of a file (MapFileBlock): the bytes of the
    // mapping before the block, which starts at a page boundary.
    size_t fileHead = 0;
    bool fileMapped = false;
    void operator()(void* p) const;
};

// A zeroed block of `bytes` bytes, or null when it cannot be had.
std::unique_ptr<void, BigBlockDeleter> AllocateBigBlock(size_t bytes);

// The `bytes` bytes of the open file `fd` from `offset` on, mapped
// privately: writes to the block change the process's copy only, never the
// file.  Reading a file this way takes its pages from the page cache instead
// of copying them into fresh memory, as the threads that first use them
// touch them (a mapping filled at once costs more system time, on one
// thread).  Null when the file
// cannot be mapped (the caller then reads it).  The file must hold the
// bytes and must not be cut short while the block lives.
std::unique_ptr<void, BigBlockDeleter> MapFileBlock(int fd, int64_t offset, size_t bytes);

// Whether a block of this size is mapped (and aligned to 2 MiB) rather than
// taken from calloc.
bool IsMappedBlockSize(size_t bytes);

// Backs the pages that hold [p, p + bytes) with memory now, as if
// written, without changing what they hold: for storage from elsewhere (a
// large std::vector's reserved room) that one thread is about to fill,
// whose page faults, cut into parts, can then be taken by several.  Does
// nothing where the system cannot (the pages then fault in when written).
void PrefaultPages(void* p, size_t bytes);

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
