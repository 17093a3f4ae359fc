#include "BigBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace zepris {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;

size_t MappedBytes(size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}
}  // namespace

bool IsMappedBlockSize(size_t bytes)
{
    return bytes >= kHugePage;
}

void BigBlockDeleter::operator()(void* p) const
{
    if (!p)
        return;
    if (fileMapped)
        munmap(static_cast<char*>(p) - fileHead, fileHead + bytes);
    else if (IsMappedBlockSize(bytes))
        munmap(p, MappedBytes(bytes));
    else
        std::free(p);
}

std::unique_ptr<void, BigBlockDeleter> AllocateBigBlock(size_t bytes)
{
    using Block = std::unique_ptr<void, BigBlockDeleter>;
    if (!IsMappedBlockSize(bytes))
        return Block(std::calloc(bytes > 0 ? bytes : 1, 1), BigBlockDeleter{bytes});
    const size_t mapped = MappedBytes(bytes);
    if (mapped > SIZE_MAX - kHugePage)
        return Block(nullptr, BigBlockDeleter{bytes});
    // One huge page more than needed, then the unaligned head and the tail
    // are given back, so that the block starts on a 2 MiB boundary.
    const size_t reserved = mapped + kHugePage;
    void* p = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return Block(nullptr, BigBlockDeleter{bytes});
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        munmap(p, aligned - start);
    const size_t tail = reserved - mapped - (aligned - start);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + mapped), tail);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, mapped, MADV_HUGEPAGE);
#endif
    return Block(block, BigBlockDeleter{bytes});
}

void PrefaultPages(void* p, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    const long page = sysconf(_SC_PAGESIZE);
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    if (!p || bytes == 0 || page <= 0 || bytes > UINTPTR_MAX - start)
        return;
    // Every page that holds a byte of the range; those are mapped, and
    // populating a page leaves its bytes as they are.
    const uintptr_t size = uintptr_t(page);
    const uintptr_t first = start / size * size;
    const uintptr_t last = (start + bytes - 1) / size * size + size;
    madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

std::unique_ptr<void, BigBlockDeleter> MapFileBlock(int fd, int64_t offset, size_t bytes)
{
    using Block = std::unique_ptr<void, BigBlockDeleter>;
    const long page = sysconf(_SC_PAGESIZE);
    if (fd < 0 || offset < 0 || bytes == 0 || page <= 0)
        return Block(nullptr, BigBlockDeleter{bytes});
    const size_t head = size_t(offset % page);
    if (bytes > SIZE_MAX - head)
        return Block(nullptr, BigBlockDeleter{bytes});
    void* p = mmap(nullptr, head + bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, offset - int64_t(head));
    if (p == MAP_FAILED)
        return Block(nullptr, BigBlockDeleter{bytes});
    return Block(static_cast<char*>(p) + head, BigBlockDeleter{bytes, head, true});
}

}  // namespace zepris
