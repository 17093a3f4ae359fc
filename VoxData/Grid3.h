// A voxel grid indexed grid[x][y][z]: one contiguous block in which z runs
// fastest, plus the pointer tables that make grid[x] a table of rows and
// grid[x][y] a contiguous row of dimZ values.  Three allocations per grid,
// whatever its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "kernels/BigBlock.h"

namespace zepris {

// Voxel count of a grid, or -1 when a dimension is below 1 or the product
// does not fit in 63 bits.
int64_t VoxelCount(int dimX, int dimY, int dimZ);

// True when `bytes` more bytes can reasonably be allocated on this machine
// (they do not exceed the physical memory).
bool FitsInMemory(uint64_t bytes);

// Bytes a grid takes with its row and plane tables (which alone can exceed
// the memory for a flat header such as 65535 x 65535 x 2); UINT64_MAX when
// the sizes are invalid.
template <class T>
uint64_t GridBytes(int dimX, int dimY, int dimZ)
{
    const int64_t n = VoxelCount(dimX, dimY, dimZ);
    if (n < 0 || uint64_t(n) > UINT64_MAX / 16)
        return UINT64_MAX;
    return uint64_t(n) * sizeof(T) + uint64_t(dimX) * uint64_t(dimY) * sizeof(T*) + uint64_t(dimX) * sizeof(T**);
}

template <class T>
class Grid3 {
public:
    Grid3() = default;
    Grid3(const Grid3&) = delete;
    Grid3& operator=(const Grid3&) = delete;

    // Allocates a zeroed grid; false (and an empty grid) when the sizes are
    // invalid or the memory cannot be had.
    bool Allocate(int dimX, int dimY, int dimZ)
    {
        Free();
        const int64_t n = VoxelCount(dimX, dimY, dimZ);
        if (n < 0 || !FitsInMemory(GridBytes<T>(dimX, dimY, dimZ)))
            return false;
        // Fresh blocks are zero pages, untouched until written: a grid that is
        // about to be overwritten costs no extra pass.
        data_ = AllocateZeroed<T>(size_t(n));
        rows_.reset(new (std::nothrow) T*[size_t(dimX) * size_t(dimY)]);
        planes_.reset(new (std::nothrow) T**[size_t(dimX)]);
        if (!data_ || !rows_ || !planes_) {
            Free();
            return false;
        }
        for (size_t r = 0; r < size_t(dimX) * size_t(dimY); ++r)
            rows_[r] = data_.get() + r * size_t(dimZ);
        for (size_t x = 0; x < size_t(dimX); ++x)
            planes_[x] = rows_.get() + x * size_t(dimY);
        dims_[0] = dimX;
        dims_[1] = dimY;
        dims_[2] = dimZ;
        count_ = n;
        return true;
    }

    void Free()
    {
        planes_.reset();
        rows_.reset();
        data_.reset();
        dims_[0] = dims_[1] = dims_[2] = 0;
        count_ = 0;
    }

    void Swap(Grid3& other)
    {
        data_.block.swap(other.data_.block);
        rows_.swap(other.rows_);
        planes_.swap(other.planes_);
        for (int i = 0; i < 3; ++i)
            std::swap(dims_[i], other.dims_[i]);
        std::swap(count_, other.count_);
    }

    T** operator[](size_t x) const { return planes_[x]; }
    T** const* Table() const { return planes_.get(); }
    T* Data() const { return data_.get(); }
    int64_t Count() const { return count_; }
    int Dim(int axis) const { return dims_[axis]; }
    bool Empty() const { return !data_; }

private:
    TypedBlock<T> data_;
    std::unique_ptr<T*[]> rows_;
    std::unique_ptr<T**[]> planes_;
    int dims_[3] = {0, 0, 0};
    int64_t count_ = 0;
};

}  // namespace zepris
