#include "LabelVolume.h"
#include "Messages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "FileAccess.h"
#include "kernels/GreyValues.h"
#include "kernels/Mirror.h"
#include "kernels/Transpose.h"

namespace zepris {

int64_t VoxelCount(int dimX, int dimY, int dimZ)
{
    if (dimX < 1 || dimY < 1 || dimZ < 1)
        return -1;
    const int64_t xy = int64_t(dimX) * int64_t(dimY);  // < 2^62
    if (xy > INT64_MAX / dimZ)
        return -1;
    return xy * dimZ;
}

bool FitsInMemory(uint64_t bytes)
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return true;
    return bytes <= uint64_t(pages) * uint64_t(pageSize);
}

std::shared_ptr<ScalarArray> ScalarArray::Create(int64_t n)
{
    if (n < 0 || !FitsInMemory(uint64_t(n)))
        return nullptr;
    auto array = std::make_shared<ScalarArray>();
    array->values = AllocateZeroed<uint8_t>(size_t(n));
    if (!array->values)
        return nullptr;
    array->count = n;
    return array;
}

FILE* OpenChecked(const char* fileName, const char* mode)
{
    // Reading takes regular files only: a pipe or a device would block or
    // never end.
    std::string why;
    FILE* f = mode[0] == 'r' ? OpenRegularFile(fileName, &why) : std::fopen(fileName, mode);
    if (!f && why.rfind("not a regular file", 0) == 0)
        PrintError("ERROR: Cannot open file %s: %s\n", fileName, why.c_str());
    else if (!f)
        PrintError("ERROR: Cannot open file %s with permission \"%s\"\n", fileName, mode);
    return f;
}

int Normalize3(double& a, double& b, double& c)
{
    const double length = std::sqrt(a * a + b * b + c * c);
    if (length == 0.0)
        return -1;
    a /= length;
    b /= length;
    c /= length;
    return 1;
}

static bool EndsWith(const char* name, const char* suffix)
{
    const size_t n = std::strlen(name), s = std::strlen(suffix);
    return n > s && std::strcmp(name + n - s, suffix) == 0;
}

bool IsCompressedName(const char* fileName)
{
    return EndsWith(fileName, ".gz") || EndsWith(fileName, ".zip") || EndsWith(fileName, ".Z");
}

namespace {

void DefaultEntry(int n, LabelEntry& e)
{
    static const unsigned char kFirst[7][3] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},  {0, 0, 255},
                                               {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    if (n < 7) {
        e.r = kFirst[n][0];
        e.g = kFirst[n][1];
        e.b = kFirst[n][2];
        if (n == 0)
            std::snprintf(e.name, sizeof e.name, "Clear");
        else
            std::snprintf(e.name, sizeof e.name, "Label %d", n);
        e.defined = 1;
        return;
    }
    const double k = 200.0 / 85.0;
    int r, g, b;
    if (n < 85) {
        r = int((84 - n) * k + 50);
        g = int(n * k + 50);
        b = 0;
    } else if (n < 170) {
        r = 0;
        g = int((169 - n) * k + 50);
        b = int((n - 85) * k + 50);
    } else {
        r = int((n - 170) * k + 50);
        g = 0;
        b = int((255 - n) * k + 50);
    }
    e.r = (unsigned char)r;
    e.g = (unsigned char)g;
    e.b = (unsigned char)b;
    std::snprintf(e.name, sizeof e.name, "Label %d", n);
    e.defined = 0;
}

// Reads up to `values` values of `bytes` bytes each; returns the number of
// whole values obtained (the rest of the buffer is 0).
size_t ReadValues(FILE* f, uint8_t* buffer, size_t values, int bytes)
{
    const size_t want = values * size_t(bytes);
    const size_t got = std::fread(buffer, 1, want, f);
    if (got < want)
        std::memset(buffer + got, 0, want - got);
    return got / size_t(bytes);
}

// Places the file at its first voxel; false after a message when the system
// refuses the seek.
bool SkipHeader(FILE* f, int headerBytes, const char* fileName)
{
    if (std::fseek(f, headerBytes > 0 ? headerBytes : 0, SEEK_SET) == 0)
        return true;
    PrintError("ERROR: Cannot skip the %d header bytes of %s: %s\n", headerBytes, fileName, std::strerror(errno));
    return false;
}

// False after a message when a read of the file failed (as opposed to
// reaching its end).
bool ReadSucceeded(FILE* f, const char* fileName)
{
    if (!std::ferror(f))
        return true;
    PrintError("ERROR: Reading %s failed\n", fileName);
    return false;
}

// Swaps the bytes of `values` 16-bit values in place.
void SwapBytePairs(uint8_t* p, size_t values)
{
    for (size_t i = 0; i < values; ++i)
        std::swap(p[2 * i], p[2 * i + 1]);
}

// z values that one row receives per block of slices: one cache line.
template <class T>
constexpr int kBlockSlices = 64 / int(sizeof(T));

template <class T, int kCount>
inline void CopyRun(T* row, const T* src, size_t stride, int nb)
{
    // A full block has a compile-time count, which lets the compiler unroll.
    const int count = kCount > 0 ? kCount : nb;
    for (int b = 0; b < count; ++b)
        row[b] = src[size_t(b) * stride];
}

// Copies `nb` band buffers (rows y0 .. y0 + rows - 1 of slices, `stride`
// values apart) into the grid's z rows, buffer b going to z = z0 + b.  The
// band is walked in tiles so that the input lines of a tile stay in the
// first-level cache while its rows are written, each row receiving its whole
// run of z values at once.
template <class T, int kCount>
void ScatterTiles(const T* band, size_t stride, int nb, int z0, int y0, int rows, T** const* grid,
                  const IndexRange r[3], int dimX)
{
    constexpr int kTileX = 64 / sizeof(T), kTileY = 8;
    const int count = kCount > 0 ? kCount : nb;  // a full block's count is known at compile time
    const int whole = count & ~7;
    for (int t0 = 0; t0 < rows; t0 += kTileY) {
        const int t1 = std::min(rows, t0 + kTileY);
        for (int x0 = 0; x0 < dimX; x0 += kTileX) {
            const int x1 = std::min(dimX, x0 + kTileX);
            for (int t = t0; t < t1; ++t) {
                const int y = r[1].start + (y0 + t) * r[1].step;
                const T* line = band + size_t(t) * dimX;
                int xk = x0;
                // Whole groups of eight slices go through 8 x 8 transposes.
                if (whole > 0)
                    for (; xk + 8 <= x1; xk += 8) {
                        T* out[8];
                        for (int j = 0; j < 8; ++j)
                            out[j] = grid[r[0].start + (xk + j) * r[0].step][y] + z0;
                        for (int b0 = 0; b0 < whole; b0 += 8)
                            kernels::Transpose8(line + xk + size_t(b0) * stride, stride, out, b0);
                        for (int j = 0; j < 8; ++j)
                            for (int b = whole; b < count; ++b)
                                out[j][b] = line[xk + j + size_t(b) * stride];
                    }
                for (; xk < x1; ++xk)
                    CopyRun<T, kCount>(grid[r[0].start + xk * r[0].step][y] + z0, line + xk, stride, nb);
            }
        }
    }
}

// Places the file slices k0 .. k0 + nb - 1 (file order, the first at `src`,
// `kBytes` bytes per value) into the grid's z rows.  The slices are taken a
// band of rows at a time: `convert(p, count, out)` turns the count file
// values at p into grid values in a band buffer small enough for the second
// level cache, whose slots lie one cache line more than a slice band apart
// (the same x, y of successive slices would otherwise fall into one cache
// set when the slice size is a power of two); the buffer is then transposed
// into the grid.  The slots are in increasing z order: when z runs backwards
// the last file slice of the block takes the first slot.
// `bandDone(band, stride, y0, rows, slotOf)` runs after each band;
// slotOf(b) is the slot of file slice k0 + b.
template <int kBytes, class T, class Convert, class BandDone>
void PlaceSlices(const uint8_t* src, int k0, int nb, T** const* grid, const IndexRange r[3], int dimX, int dimY,
                 T* buffer, int bandRows, const Convert& convert, BandDone&& bandDone)
{
    const size_t slice = size_t(dimX) * size_t(dimY);
    const size_t stride = size_t(bandRows) * dimX + 64 / sizeof(T);
    const bool backwards = r[2].step < 0;
    const int z0 = r[2].start + (backwards ? k0 + nb - 1 : k0) * r[2].step;
    auto slotOf = [backwards, nb](int b) { return backwards ? nb - 1 - b : b; };
    for (int y0 = 0; y0 < dimY; y0 += bandRows) {
        const int rows = std::min(bandRows, dimY - y0);
        const size_t values = size_t(rows) * dimX;
        for (int b = 0; b < nb; ++b)
            convert(src + (size_t(b) * slice + size_t(y0) * dimX) * kBytes, values,
                    buffer + size_t(slotOf(b)) * stride);
        if (nb == kBlockSlices<T>)
            ScatterTiles<T, kBlockSlices<T>>(buffer, stride, nb, z0, y0, rows, grid, r, dimX);
        else
            ScatterTiles<T, 0>(buffer, stride, nb, z0, y0, rows, grid, r, dimX);
        bandDone(static_cast<const T*>(buffer), stride, y0, rows, slotOf);
    }
}

// Rows of a slice band: about 2048 values, so that a band of a block of
// slices stays in the second-level cache.
inline int BandRows(int dimX, int dimY)
{
    return std::max(1, std::min(dimY, 2048 / dimX));
}

// Sets to 0 the grid voxels of file values first .. n - 1 (those a short file
// lacks).
template <class T>
void ZeroFileTail(T** const* grid, const IndexRange r[3], int dimX, int dimY, int64_t first, int64_t n)
{
    const int64_t slice = int64_t(dimX) * dimY;
    for (int64_t i = first; i < n; ++i) {
        const int xk = int(i % dimX), yk = int(i / dimX % dimY), zk = int(i / slice);
        grid[r[0].start + xk * r[0].step][r[1].start + yk * r[1].step][r[2].start + zk * r[2].step] = 0;
    }
}

// Prints the short-file warning and returns it (without the line end).
std::string ReportShortFile(const char* fileName, int64_t got, int64_t expected)
{
    char counts[96];
    std::snprintf(counts, sizeof counts, " is short: %lld of %lld voxels read, the rest set to 0", (long long)got,
                  (long long)expected);
    const std::string text = std::string("Warning: ") + fileName + counts;
    PrintError("%s\n", text.c_str());
    return text;
}

}  // namespace

LabelVolume::LabelVolume() : labelTable_(new LabelEntry[256])
{
    ResetLabelTable();
}

void LabelVolume::ResetLabelTable()
{
    for (int n = 0; n < 256; ++n)
        DefaultEntry(n, labelTable_[n]);
    labelCount_ = 7;
}

// The placement of file values along each axis of a grid of `dims`.
static void MakeRanges(const int dims[3], int flipX, int flipY, int flipZ, IndexRange ranges[3])
{
    const int flips[3] = {flipX, flipY, flipZ};
    for (int a = 0; a < 3; ++a) {
        if (flips[a])
            ranges[a] = IndexRange{dims[a] - 1, -1, -1};
        else
            ranges[a] = IndexRange{0, dims[a], 1};
    }
}

void LabelVolume::SetRanges(int flipX, int flipY, int flipZ)
{
    MakeRanges(dims_, flipX, flipY, flipZ, range_);
}

int64_t LabelVolume::VoxelTotal() const
{
    const int64_t n = VoxelCount(dims_[0], dims_[1], dims_[2]);
    return n < 0 ? 0 : n;
}

int LabelVolume::Allocate(int kind)
{
    if (kind < kGreyGrid || kind > kCodeGrid)
        return -1;
    const int64_t n = VoxelCount(dims_[0], dims_[1], dims_[2]);
    bool ok = n >= 0;
    if (ok && kind == kGreyGrid) {
        auto grid = std::make_shared<GreyGrid>();
        ok = grid->Allocate(dims_[0], dims_[1], dims_[2]);
        if (ok)
            grey_ = grid;
    } else if (ok) {
        auto image = std::make_shared<ImageData>();
        for (int a = 0; a < 3; ++a)
            image->dims[a] = dims_[a];
        if (kind == kLabelGrid)
            ok = (image->scalars = ScalarArray::Create(n)) != nullptr;
        ByteGrid& grid = kind == kLabelGrid ? labels_ : codes_;
        ok = ok && grid.Allocate(dims_[0], dims_[1], dims_[2]);
        if (ok)
            imageData_ = image;
    }
    if (!ok) {
        PrintError("Cannot allocate memory for %d x %d x %d voxels\n", dims_[0], dims_[1], dims_[2]);
        return -1;
    }
    return 1;
}

int LabelVolume::Release(int kind)
{
    if (kind == kGreyGrid) {
        grey_.reset();
        return 1;
    }
    if (kind == kLabelGrid) {
        labels_.Free();
        imageData_.reset();
        codes_.Free();
        codeScalars_.reset();
        return 1;
    }
    return -1;
}

// The checks of a grey read that come before any allocation: a name the
// readers can open, a supported voxel size, valid dimensions.  Returns the
// open file and sets n, or null after one message.
static FILE* OpenGreyChecked(const char* fileName, int dimX, int dimY, int dimZ, int bytesPerVoxel, int64_t& n)
{
    if (IsCompressedName(fileName)) {
        PrintError("   unzipping of data not supported\n");
        return nullptr;
    }
    FILE* f = OpenChecked(fileName, "rb");
    if (!f) {
        PrintError("ALERTE\n");
        return nullptr;
    }
    if (bytesPerVoxel != 1 && bytesPerVoxel != 2) {
        PrintError("unsupported image data type\n");
        std::fclose(f);
        return nullptr;
    }
    n = VoxelCount(dimX, dimY, dimZ);
    if (n < 0) {
        PrintError("Invalid image dimensions %d x %d x %d\n", dimX, dimY, dimZ);
        std::fclose(f);
        return nullptr;
    }
    return f;
}

int LabelVolume::ReadGrey(const char* fileName, const RawGeometry& geometry)
{
    const int dimX = geometry.dims.x, dimY = geometry.dims.y, dimZ = geometry.dims.z;
    const int bytesPerVoxel = geometry.bytesPerVoxel, headerBytes = geometry.headerBytes;
    const int flipX = geometry.flips.x, flipY = geometry.flips.y, flipZ = geometry.flips.z;
    int min = geometry.min, max = geometry.max;
    // Everything is checked and allocated before the volume changes, so a
    // failed read leaves the previous image intact.
    int64_t n = 0;
    FILE* f = OpenGreyChecked(fileName, dimX, dimY, dimZ, bytesPerVoxel, n);
    if (!f)
        return -1;
    auto grey = std::make_shared<GreyGrid>();
    ByteGrid labels;
    std::shared_ptr<ScalarArray> scalars;
    // The grey and label grids with their tables, and the 0/255 mirror.
    const uint64_t greyBytes = GridBytes<uint16_t>(dimX, dimY, dimZ), labelBytes = GridBytes<uint8_t>(dimX, dimY, dimZ);
    const uint64_t need = greyBytes == UINT64_MAX ? UINT64_MAX : greyBytes + labelBytes + uint64_t(n);
    if (!FitsInMemory(need) || !grey->Allocate(dimX, dimY, dimZ) || !labels.Allocate(dimX, dimY, dimZ) ||
        !(scalars = ScalarArray::Create(n))) {
        PrintError("Cannot allocate memory for %d x %d x %d voxels\n", dimX, dimY, dimZ);
        std::fclose(f);
        return -1;
    }

    // The file is read a block of slices at a time, each block placed by
    // bands of rows (see PlaceSlices).
    const size_t slice = size_t(dimX) * size_t(dimY);
    const int blockSlices = kBlockSlices<uint16_t>;
    const size_t blockValues = slice * size_t(std::min(dimZ, blockSlices));
    const int bandRows = BandRows(dimX, dimY);
    // Plain heap blocks: the allocator hands the same memory to the next
    // read of a study instead of fresh pages to clear.
    const std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[blockValues * size_t(bytesPerVoxel)]);
    const std::unique_ptr<uint16_t[]> band(new (std::nothrow) uint16_t[(size_t(bandRows) * dimX + 32) * blockSlices]);
    if (!raw || !band) {
        PrintError("Cannot allocate memory for %d x %d x %d voxels\n", dimX, dimY, dimZ);
        std::fclose(f);
        return -1;
    }

    // With no range given, a first pass over the file finds the observed one,
    // so that the second can rescale the values as it places them.
    bool observedRange = false;  // every value then lies in [min, max]
    // 16-bit values are placed most significant byte first: least
    // significant first data are swapped as they come in.
    const bool swap = littleEndian_ && bytesPerVoxel == 2;
    auto readBlock = [&](size_t values) {
        const size_t read = ReadValues(f, raw.get(), values, bytesPerVoxel);
        if (swap)
            SwapBytePairs(raw.get(), values);
        return read;
    };
    if (min == 0 && max == 0) {
        if (!SkipHeader(f, headerBytes, fileName)) {
            std::fclose(f);
            return -1;
        }
        int seenMin = 100000, seenMax = 0;
        // Only the volume's values count, not what may follow them in the file.
        for (int k0 = 0; k0 < dimZ; k0 += blockSlices) {
            const size_t want = slice * size_t(std::min(blockSlices, dimZ - k0));
            const size_t read = readBlock(want);
            if (read == 0)
                break;
            const uint32_t packed =
                bytesPerVoxel == 1 ? kernels::MinMax8(raw.get(), read) : kernels::MinMaxBigEndian16(raw.get(), read);
            seenMin = std::min(seenMin, int(packed & 0xffff));
            seenMax = std::max(seenMax, int(packed >> 16));
            if (read < want)
                break;
        }
        if (!ReadSucceeded(f, fileName)) {
            std::fclose(f);
            return -1;
        }
        if (seenMin <= seenMax) {
            min = seenMin;
            max = seenMax;
            observedRange = true;
        }
    }
    // stored = trunc(scale * (v - min)), kept as its low 16 bits; a zero
    // range has no finite scale and stores 0 everywhere.
    const double range = double(max) - double(min);
    const double scale = range == 0.0 ? 0.0 : double((1 << 16) - 1) / range;
    auto rescale = [scale, min](int v) { return uint16_t(int64_t(scale * (double(v) - double(min)))); };
    // A table of every 16-bit value pays off only on volumes larger than it.
    const int tableSize = bytesPerVoxel == 1 ? 256 : (n > 65536 && !observedRange) ? 65536 : 0;
    std::unique_ptr<uint16_t[]> lut(new uint16_t[size_t(std::max(tableSize, 1))]);
    for (int v = 0; v < tableSize; ++v)
        lut[size_t(v)] = rescale(v);
    const uint16_t* table = lut.get();

    if (!SkipHeader(f, headerBytes, fileName)) {
        std::fclose(f);
        return -1;
    }
    // The new grid is placed through ranges of its own until the read is
    // known to have succeeded.
    IndexRange ranges[3];
    const int dims[3] = {dimX, dimY, dimZ};
    MakeRanges(dims, flipX, flipY, flipZ, ranges);
    int64_t got = 0;
    auto placeAll = [&](auto bytes, const auto& convert) {
        for (int k0 = 0; k0 < dimZ; k0 += blockSlices) {
            const int nb = std::min(blockSlices, dimZ - k0);
            got += int64_t(readBlock(slice * size_t(nb)));
            PlaceSlices<decltype(bytes)::value>(raw.get(), k0, nb, grey->Table(), ranges, dimX, dimY, band.get(),
                                                bandRows, convert, [](const uint16_t*, size_t, int, int, auto) {});
        }
    };
    using One = std::integral_constant<int, 1>;
    using Two = std::integral_constant<int, 2>;
    if (bytesPerVoxel == 1)
        placeAll(One(), [table](const uint8_t* p, size_t count, uint16_t* out) {
            for (size_t i = 0; i < count; ++i)
                out[i] = table[p[i]];
        });
    else
        placeAll(Two(), [&](const uint8_t* p, size_t count, uint16_t* out) {
            if (observedRange) {
                kernels::RescaleBigEndian16(p, count, scale, min, out);
                return;
            }
            for (size_t i = 0; i < count; ++i) {
                const int word = int(p[2 * i]) << 8 | int(p[2 * i + 1]);  // files are big-endian
                out[i] = tableSize ? table[word] : rescale(word);
            }
        });
    const bool readOk = ReadSucceeded(f, fileName);
    std::fclose(f);
    if (!readOk)
        return -1;
    // Values past the end of a short file are stored as 0.
    if (got < n) {
        ZeroFileTail(grey->Table(), ranges, dimX, dimY, got, n);
        ReportShortFile(fileName, got, n);
    }

    dims_[0] = dimX;
    dims_[1] = dimY;
    dims_[2] = dimZ;
    for (int a = 0; a < 3; ++a)
        range_[a] = ranges[a];
    scale_ = scale;
    grey_ = grey;
    labels_.Swap(labels);
    imageData_ = std::make_shared<ImageData>();
    for (int a = 0; a < 3; ++a)
        imageData_->dims[a] = dims_[a];
    imageData_->scalars = scalars;
    return 1;
}

int LabelVolume::ReadGreyGeometry(const char* fileName, const RawGeometry& geometry)
{
    const int dimX = geometry.dims.x, dimY = geometry.dims.y, dimZ = geometry.dims.z;
    const int bytesPerVoxel = geometry.bytesPerVoxel;
    const int flipX = geometry.flips.x, flipY = geometry.flips.y, flipZ = geometry.flips.z;
    int64_t n = 0;
    FILE* f = OpenGreyChecked(fileName, dimX, dimY, dimZ, bytesPerVoxel, n);
    if (!f)
        return -1;
    std::fclose(f);
    ByteGrid labels;
    if (!labels.Allocate(dimX, dimY, dimZ)) {
        PrintError("Cannot allocate memory for %d x %d x %d voxels\n", dimX, dimY, dimZ);
        return -1;
    }
    dims_[0] = dimX;
    dims_[1] = dimY;
    dims_[2] = dimZ;
    SetRanges(flipX, flipY, flipZ);
    scale_ = 1.0;
    grey_.reset();
    labels_.Swap(labels);
    imageData_ = std::make_shared<ImageData>();
    for (int a = 0; a < 3; ++a)
        imageData_->dims[a] = dims_[a];
    return 1;
}

int LabelVolume::ShareGeometry(const LabelVolume& owner, GridSize dims, AxisFlips flips)
{
    const int dimX = dims.x, dimY = dims.y, dimZ = dims.z;
    const int flipX = flips.x, flipY = flips.y, flipZ = flips.z;
    if (VoxelCount(dimX, dimY, dimZ) < 0) {
        PrintError("Invalid image dimensions %d x %d x %d\n", dimX, dimY, dimZ);
        return -1;
    }
    // A grid of another size than the grey grid it shares would read past it.
    if (owner.grey_ && (dimX != owner.dims_[0] || dimY != owner.dims_[1] || dimZ != owner.dims_[2])) {
        PrintError("Segmentation size %d x %d x %d differs from the original image's %d x %d x %d\n", dimX, dimY, dimZ,
                   owner.dims_[0], owner.dims_[1], owner.dims_[2]);
        return -1;
    }
    const int old[3] = {dims_[0], dims_[1], dims_[2]};
    dims_[0] = dimX;
    dims_[1] = dimY;
    dims_[2] = dimZ;
    if (Allocate(kLabelGrid) != 1) {
        for (int a = 0; a < 3; ++a)
            dims_[a] = old[a];
        return -1;
    }
    SetRanges(flipX, flipY, flipZ);
    grey_ = owner.grey_;
    scale_ = owner.scale_;
    geometry_ = owner.geometry_;
    return 1;
}

int LabelVolume::AdoptGrey(std::shared_ptr<GreyGrid> grey, double scale, const int dims[3],
                           const VolumeGeometry& geometry)
{
    const int64_t n = VoxelCount(dims[0], dims[1], dims[2]);
    ByteGrid labels;
    std::shared_ptr<ScalarArray> scalars;
    if (n < 0 || !labels.Allocate(dims[0], dims[1], dims[2]) || (keepMirror_ && !(scalars = ScalarArray::Create(n)))) {
        PrintError("Cannot allocate memory for %d x %d x %d voxels\n", dims[0], dims[1], dims[2]);
        return -1;
    }
    for (int a = 0; a < 3; ++a)
        dims_[a] = dims[a];
    SetRanges(0, 0, 0);
    scale_ = scale;
    grey_ = std::move(grey);
    labels_.Swap(labels);
    imageData_ = std::make_shared<ImageData>();
    for (int a = 0; a < 3; ++a)
        imageData_->dims[a] = dims_[a];
    imageData_->scalars = scalars;
    SetGeometry(geometry);
    return 1;
}

int LabelVolume::AdoptLabels(ByteGrid& labels, std::shared_ptr<ScalarArray> mirror, const uint8_t present[256])
{
    if (labels.Dim(0) != dims_[0] || labels.Dim(1) != dims_[1] || labels.Dim(2) != dims_[2])
        return -1;
    labels_.Swap(labels);
    ResetLabelTable();
    std::memcpy(present_, present, sizeof present_);
    for (int v = 0; v < 256; ++v)
        if (present_[v] && !labelTable_[v].defined) {
            labelTable_[v].defined = 1;
            ++labelCount_;
        }
    if (!imageData_) {
        imageData_ = std::make_shared<ImageData>();
        for (int a = 0; a < 3; ++a)
            imageData_->dims[a] = dims_[a];
    }
    imageData_->scalars = std::move(mirror);
    return 1;
}

int LabelVolume::ReadLabels(const char* fileName, int headerBytes)
{
    std::memset(present_, 0, sizeof present_);
    readWarning_.clear();
    if (dims_[0] < 1 || dims_[1] < 1 || dims_[2] < 1) {
        PrintError("grey data not read in yet.\n");
        return -1;
    }
    if (IsCompressedName(fileName)) {
        PrintError("   unzipping of data not supported\n");
        return -1;
    }
    FILE* f = OpenChecked(fileName, "rb");
    if (!f)
        return -1;
    const int64_t n = VoxelCount(dims_[0], dims_[1], dims_[2]);
    const int dimX = dims_[0], dimY = dims_[1], dimZ = dims_[2];
    const size_t slice = size_t(dimX) * size_t(dimY);
    std::shared_ptr<ScalarArray> scalars = keepMirror_ ? ScalarArray::Create(n) : nullptr;
    const int blockSlices = kBlockSlices<uint8_t>;
    const int bandRows = BandRows(dimX, dimY);
    const std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[slice * size_t(std::min(dimZ, blockSlices))]);
    const std::unique_ptr<uint8_t[]> band(new (std::nothrow) uint8_t[(size_t(bandRows) * dimX + 64) * blockSlices]);
    if ((keepMirror_ && !scalars) || !raw || !band || (labels_.Empty() && !labels_.Allocate(dimX, dimY, dimZ))) {
        PrintError("Cannot allocate memory for %d x %d x %d voxels\n", dims_[0], dims_[1], dims_[2]);
        std::fclose(f);
        return -1;
    }
    if (!SkipHeader(f, headerBytes, fileName)) {
        std::fclose(f);
        return -1;
    }
    ResetLabelTable();

    // The mirror is indexed by grid position: it is filled one file row at a
    // time, right after the row is placed, noting the values met on the way
    // (labels come in runs).
    uint8_t* mirror = scalars ? scalars->values.get() : nullptr;
    int last = -1;
    int64_t got = 0;  // missing voxels read as 0
    for (int k0 = 0; k0 < dimZ; k0 += blockSlices) {
        const int nb = std::min(blockSlices, dimZ - k0);
        got += int64_t(ReadValues(f, raw.get(), slice * size_t(nb), 1));
        PlaceSlices<1>(
            raw.get(), k0, nb, labels_.Table(), range_, dimX, dimY, band.get(), bandRows,
            [](const uint8_t* p, size_t count, uint8_t* out) { std::memcpy(out, p, count); },
            [&](const uint8_t* buffer, size_t stride, int y0, int rows, auto slotOf) {
                for (int b = 0; b < nb; ++b) {
                    const int z = range_[2].start + (k0 + b) * range_[2].step;
                    for (int t = 0; t < rows; ++t) {
                        const int y = range_[1].start + (y0 + t) * range_[1].step;
                        const uint8_t* row = buffer + size_t(slotOf(b)) * stride + size_t(t) * dimX;
                        uint8_t* dst = mirror ? mirror + (size_t(z) * dimY + size_t(y)) * dimX : nullptr;
                        kernels::MirrorRow(row, dimX, range_[0].step < 0, dst, last, present_);
                    }
                }
            });
    }
    const bool readOk = ReadSucceeded(f, fileName);
    std::fclose(f);
    if (!readOk)
        return -1;
    if (got < n) {
        if (requireWholeFile_) {
            PrintError("ERROR: %s is short: %lld of %lld voxels\n", fileName, (long long)got, (long long)n);
            return -1;
        }
        present_[0] = 1;
        readWarning_ = ReportShortFile(fileName, got, n);
    }
    for (int v = 0; v < 256; ++v)
        if (present_[v] && !labelTable_[v].defined) {
            labelTable_[v].defined = 1;
            ++labelCount_;
        }
    if (!imageData_) {
        imageData_ = std::make_shared<ImageData>();
        for (int a = 0; a < 3; ++a)
            imageData_->dims[a] = dims_[a];
    }
    imageData_->scalars = scalars;
    return 1;
}

int LabelVolume::ResizeAsResult(int dimX, int dimY, int dimZ, int flipX, int flipY, int flipZ)
{
    if (VoxelCount(dimX, dimY, dimZ) < 0) {
        PrintError("Invalid image dimensions %d x %d x %d\n", dimX, dimY, dimZ);
        return -1;
    }
    Release(kGreyGrid);
    Release(kLabelGrid);
    dims_[0] = dimX;
    dims_[1] = dimY;
    dims_[2] = dimZ;
    SetRanges(flipX, flipY, flipZ);
    return Allocate(kCodeGrid);
}

void LabelVolume::SetCode(int x, int y, int z, uint8_t code)
{
    codes_[size_t(x)][y][z] = code;
    if (codeScalars_)
        codeScalars_->values[size_t(x) + (size_t(y) + size_t(z) * dims_[1]) * size_t(dims_[0])] = code ? 255 : 0;
}

int LabelVolume::NewCodeScalars()
{
    codeScalars_ = ScalarArray::Create(VoxelTotal());
    return codeScalars_ ? 1 : -1;
}

void LabelVolume::AttachCodeScalars()
{
    if (!imageData_) {
        imageData_ = std::make_shared<ImageData>();
        for (int a = 0; a < 3; ++a)
            imageData_->dims[a] = dims_[a];
    }
    imageData_->scalars = codeScalars_;
}

int LabelVolume::CopyFrom(const LabelVolume& source)
{
    return CopyFrom(source, std::function<void()>());
}

int LabelVolume::CopyFrom(const LabelVolume& source, const std::function<void()>& tick)
{
    Print("copy....\n");
    ByteGrid labels;
    if (!source.labels_.Empty()) {
        if (!labels.Allocate(source.dims_[0], source.dims_[1], source.dims_[2])) {
            PrintError("Cannot allocate memory for %d x %d x %d voxels\n", source.dims_[0], source.dims_[1],
                       source.dims_[2]);
            return -1;
        }
        constexpr size_t kBlock = size_t(4) << 20;
        const size_t total = size_t(source.labels_.Count());
        for (size_t done = 0; done < total; done += kBlock) {
            std::memcpy(labels.Data() + done, source.labels_.Data() + done, std::min(kBlock, total - done));
            if (tick)
                tick();
        }
    }
    for (int a = 0; a < 3; ++a) {
        dims_[a] = source.dims_[a];
        range_[a] = source.range_[a];
        spacing_[a] = source.spacing_[a];
    }
    scale_ = source.scale_;
    geometry_ = source.geometry_;
    labelCount_ = source.labelCount_;
    grey_ = source.grey_;
    labels_.Swap(labels);
    std::copy(source.labelTable_.get(), source.labelTable_.get() + 256, labelTable_.get());
    imageData_ = std::make_shared<ImageData>();
    for (int a = 0; a < 3; ++a)
        imageData_->dims[a] = dims_[a];
    return 1;
}

template <class T>
static int ExtractSlice(T** const* grid, const int dims[3], int axis, int index, T* out)
{
    if (!grid || axis < 0 || axis > 2 || index < 0 || index >= dims[axis])
        return -1;
    const int dimX = dims[0], dimY = dims[1], dimZ = dims[2];
    if (axis == 0) {
        // Plane x is one contiguous run of dimY rows.
        std::memcpy(out, grid[index][0], sizeof(T) * size_t(dimY) * size_t(dimZ));
    } else if (axis == 1) {
        for (int x = 0; x < dimX; ++x)
            std::memcpy(out + size_t(x) * dimZ, grid[x][index], sizeof(T) * size_t(dimZ));
    } else {
        for (int x = 0; x < dimX; ++x) {
            T* const* rows = grid[x];
            for (int y = 0; y < dimY; ++y)
                out[size_t(y) * dimX + x] = rows[y][index];
        }
    }
    return 1;
}

int LabelVolume::GetGreySlice(int axis, int index, uint16_t* out) const
{
    return ExtractSlice(Grey(), dims_, axis, index, out);
}

int LabelVolume::GetLabelSlice(int axis, int index, uint8_t* out) const
{
    return ExtractSlice(Labels(), dims_, axis, index, out);
}

int LabelVolume::GetGrey(int x, int y, int z, uint16_t* out) const
{
    if (!grey_ || x < 0 || y < 0 || z < 0 || x >= dims_[0] || y >= dims_[1] || z >= dims_[2])
        return -1;
    *out = (*grey_)[size_t(x)][y][z];
    return 1;
}

int LabelVolume::GetLabel(int x, int y, int z, uint8_t* out) const
{
    if (labels_.Empty() || x < 0 || y < 0 || z < 0 || x >= dims_[0] || y >= dims_[1] || z >= dims_[2])
        return -1;
    *out = labels_[size_t(x)][y][z];
    return 1;
}

void LabelVolume::GetLabelColour(int value, float rgb[3]) const
{
    if (value >= 0 && value < 256 && labelTable_[value].defined) {
        rgb[0] = labelTable_[value].r / 255.0f;
        rgb[1] = labelTable_[value].g / 255.0f;
        rgb[2] = labelTable_[value].b / 255.0f;
    } else {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
    }
}

int LabelVolume::GetLabelEntry(int value, unsigned char rgb[3], char* name) const
{
    if (value < 0 || value > 255 || !labelTable_[value].defined)
        return -1;
    rgb[0] = labelTable_[value].r;
    rgb[1] = labelTable_[value].g;
    rgb[2] = labelTable_[value].b;
    std::strcpy(name, labelTable_[value].name);
    return 1;
}

int LabelVolume::SetLabelEntry(int value, const unsigned char rgb[3], const char* name)
{
    if (value < 0 || value > 255)
        return -1;
    LabelEntry& e = labelTable_[value];
    e.r = rgb[0];
    e.g = rgb[1];
    e.b = rgb[2];
    std::snprintf(e.name, sizeof e.name, "%s", name ? name : "");
    if (!e.defined) {
        e.defined = 1;
        ++labelCount_;
    }
    return 1;
}

int LabelVolume::PickAlongRay(double px, double py, double pz, double dx, double dy, double dz, int voxel[3]) const
{
    if (Normalize3(dx, dy, dz) != 1)
        return -1;
    double p[3] = {px + 0.5, py + 0.5, pz + 0.5};
    const double d[3] = {dx, dy, dz};
    auto inside = [&]() {
        for (int a = 0; a < 3; ++a)
            if (!(p[a] >= 0.0 && p[a] < double(dims_[a])))
                return false;
        return true;
    };
    int steps = 0;
    while (!inside()) {
        if (++steps > 9998)
            return -1;
        for (int a = 0; a < 3; ++a)
            p[a] += d[a];
    }
    if (labels_.Empty())
        return 0;
    // Each step crosses at least one voxel boundary; the bound only guards
    // against rounding keeping the point on a boundary.
    const int64_t maxSteps = 4 * (int64_t(dims_[0]) + dims_[1] + dims_[2]) + 16;
    for (int64_t i = 0; i < maxSteps && inside(); ++i) {
        const int v[3] = {int(p[0]), int(p[1]), int(p[2])};
        if (labels_[size_t(v[0])][v[1]][v[2]] != 0) {
            voxel[0] = v[0];
            voxel[1] = v[1];
            voxel[2] = v[2];
            return 1;
        }
        double best = 0.0;
        bool found = false;
        for (int a = 0; a < 3; ++a) {
            if (d[a] == 0.0)
                continue;
            const double s = d[a] > 0 ? 1.0 : -1.0;
            const double t = (std::trunc(p[a] + s) - p[a]) / d[a];
            if (!found || std::fabs(t) < std::fabs(best)) {
                best = t;
                found = true;
            }
        }
        for (int a = 0; a < 3; ++a)
            p[a] += best * d[a];
    }
    return 0;
}

void LabelVolume::GetDims(int dims[3]) const
{
    for (int a = 0; a < 3; ++a)
        dims[a] = dims_[a];
}

void LabelVolume::GetSpacing(float spacing[3]) const
{
    for (int a = 0; a < 3; ++a)
        spacing[a] = spacing_[a];
}

void LabelVolume::SetSpacing(float sx, float sy, float sz)
{
    spacing_[0] = sx;
    spacing_[1] = sy;
    spacing_[2] = sz;
    // The geometry keeps its double value when it rounds to the same float.
    for (int a = 0; a < 3; ++a)
        if (float(geometry_.spacing[a]) != spacing_[a])
            geometry_.spacing[a] = spacing_[a];
}

void LabelVolume::SetGeometry(const VolumeGeometry& geometry)
{
    geometry_ = geometry;
    for (int a = 0; a < 3; ++a)
        spacing_[a] = float(geometry.spacing[a]);
}

}  // namespace zepris
