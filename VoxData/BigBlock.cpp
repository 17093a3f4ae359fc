/*
 * Gives out zero-filled memory owned by a unique_ptr, from calloc below 4 MiB and from mmap at or
 * above it. The deleter keeps the requested byte count, which alone tells it how to release the
 * block.
 */
#include "BigBlock.h"

#include <sys/mman.h>

#include <cstdlib>

namespace zepris {

namespace {
constexpr size_t kMapThreshold = size_t(4) << 20;
constexpr size_t kHugePage = size_t(2) << 20;
}  // namespace

void BigBlockDeleter::operator()(void* p) const
{
    if (!p)
        return;
    if (bytes >= kMapThreshold)
        munmap(p, (bytes + kHugePage - 1) / kHugePage * kHugePage);
    else
        std::free(p);
}

std::unique_ptr<void, BigBlockDeleter> AllocateBigBlock(size_t bytes)
{
    if (bytes < kMapThreshold)
        return std::unique_ptr<void, BigBlockDeleter>(std::calloc(bytes > 0 ? bytes : 1, 1), BigBlockDeleter{bytes});
    // Rounded up to whole 2 MiB pages, so 5 MiB maps 6 MiB; the deleter's formula must match.
    const size_t mapped = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return std::unique_ptr<void, BigBlockDeleter>(nullptr, BigBlockDeleter{bytes});
#ifdef MADV_HUGEPAGE
    madvise(p, mapped, MADV_HUGEPAGE);
#endif
    return std::unique_ptr<void, BigBlockDeleter>(p, BigBlockDeleter{bytes});
}

}  // namespace zepris
