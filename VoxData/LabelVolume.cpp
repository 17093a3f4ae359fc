#include "LabelVolume.h"

#include <emmintrin.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Transpose8.h"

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
    FILE* f = std::fopen(fileName, mode);
    if (!f)
        std::fprintf(stderr, "ERROR: Cannot open file %s with permission \"%s\"\n", fileName, mode);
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
    static const unsigned char kFirst[7][3] = {{0, 0, 0},   {255, 0, 0},   {0, 255, 0},  {0, 0, 255},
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

// File slices are read a block at a time and transposed into z rows: each
// (x, y) row then receives a run of consecutive z values at once instead of
// one value per slice.
constexpr int kBlockBytes = 64;  // z values written per row and block, in bytes

// Reads up to `count` slices of `sliceValues` values of `bytes` bytes each;
// returns the number of whole values obtained (the rest of the buffer is 0).
size_t ReadValues(FILE* f, uint8_t* buffer, size_t values, int bytes)
{
    const size_t want = values * size_t(bytes);
    const size_t got = std::fread(buffer, 1, want, f);
    if (got < want)
        std::memset(buffer + got, 0, want - got);
    return got / size_t(bytes);
}

// Slices in a block buffer lie `SliceStride` values apart: one cache line
// more than the slice, so that the same (x, y) of successive slices does not
// fall into one cache set when the slice size is a power of two.
template <class T>
size_t SliceStride(size_t slice)
{
    return slice + 64 / sizeof(T);
}

template <class T, int kCount>
inline void CopyRun(T* row, const T* src, size_t stride, int zstep, int nb)
{
    // A full block has a compile-time count, which lets the compiler unroll.
    const int count = kCount > 0 ? kCount : nb;
    if (zstep > 0)
        for (int b = 0; b < count; ++b)
            row[b] = src[size_t(b) * stride];
    else
        for (int b = 0; b < count; ++b)
            row[-b] = src[size_t(b) * stride];
}

template <class T, int kCount>
void ScatterTiles(const T* block, int nb, int k0, T** const* grid, const IndexRange r[3], int dimX, int dimY)
{
    constexpr int kTileX = 64 / sizeof(T), kTileY = 8;
    const size_t stride = SliceStride<T>(size_t(dimX) * size_t(dimY));
    const int z0 = r[2].start + k0 * r[2].step;
    for (int y0 = 0; y0 < dimY; y0 += kTileY) {
        const int y1 = std::min(dimY, y0 + kTileY);
        for (int x0 = 0; x0 < dimX; x0 += kTileX) {
            const int x1 = std::min(dimX, x0 + kTileX);
            for (int yk = y0; yk < y1; ++yk) {
                const int y = r[1].start + yk * r[1].step;
                const T* line = block + size_t(yk) * dimX;
                int xk = x0;
                if constexpr (kCount > 0 && kCount % 8 == 0) {
                    // Full blocks go through 8 x 8 transposes.
                    for (; xk + 8 <= x1; xk += 8) {
                        T* rows[8];
                        for (int j = 0; j < 8; ++j)
                            rows[j] = grid[r[0].start + (xk + j) * r[0].step][y] + z0;
                        for (int b0 = 0; b0 < kCount; b0 += 8)
                            Transpose8(line + xk + size_t(b0) * stride, stride, rows, r[2].step, b0);
                    }
                }
                for (; xk < x1; ++xk)
                    CopyRun<T, kCount>(grid[r[0].start + xk * r[0].step][y] + z0, line + xk, stride, r[2].step, nb);
            }
        }
    }
}

// Copies a block of `nb` file slices (each dimX*dimY values in file order,
// `SliceStride` apart) into grid rows, placing file slice k0 + b at
// z = start + (k0 + b) * step.  The slice plane is walked in tiles so that
// the input lines of a tile stay in the first-level cache while its rows are
// written.
template <class T>
void ScatterBlock(const T* block, int nb, int k0, T** const* grid, const IndexRange r[3], int dimX, int dimY)
{
    constexpr int kFull = kBlockBytes / sizeof(T);
    if (nb == kFull)
        ScatterTiles<T, kFull>(block, nb, k0, grid, r, dimX, dimY);
    else
        ScatterTiles<T, 0>(block, nb, k0, grid, r, dimX, dimY);
}

void SkipHeader(FILE* f, int headerBytes)
{
    std::fseek(f, headerBytes > 0 ? headerBytes : 0, SEEK_SET);
}

// Smallest and largest of n values, packed as min | max << 16.
uint32_t MinMax8(const uint8_t* v, size_t n)
{
    uint8_t lo = 255, hi = 0;
    for (size_t i = 0; i < n; ++i) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
    }
    return uint32_t(lo) | uint32_t(hi) << 16;
}

// Big-endian 16-bit values of the file, eight at a time in host order.
inline __m128i LoadBigEndian8(const uint8_t* p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

uint32_t MinMax16(const uint8_t* bigEndian, size_t n)
{
    uint16_t lo = 65535, hi = 0;
    size_t i = 0;
    if (n >= 8) {
        // Unsigned 16-bit order through the signed compare: flip the top bit.
        const __m128i flip = _mm_set1_epi16(short(0x8000));
        __m128i vlo = _mm_set1_epi16(0x7fff), vhi = _mm_set1_epi16(short(0x8000));
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_xor_si128(LoadBigEndian8(bigEndian + 2 * i), flip);
            vlo = _mm_min_epi16(vlo, v);
            vhi = _mm_max_epi16(vhi, v);
        }
        alignas(16) uint16_t l[8], h[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(l), _mm_xor_si128(vlo, flip));
        _mm_store_si128(reinterpret_cast<__m128i*>(h), _mm_xor_si128(vhi, flip));
        for (int k = 0; k < 8; ++k) {
            lo = std::min(lo, l[k]);
            hi = std::max(hi, h[k]);
        }
    }
    for (; i < n; ++i) {
        const uint16_t v = uint16_t(bigEndian[2 * i] << 8 | bigEndian[2 * i + 1]);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return uint32_t(lo) | uint32_t(hi) << 16;
}

// trunc(scale * (v - min)) for eight big-endian values that lie in
// [min, max], so that every result is in 0..65535: the same double
// arithmetic as the scalar form, two values per operation.
inline void Rescale8(const uint8_t* bigEndian, double scale, int min, uint16_t* out)
{
    const __m128i v = LoadBigEndian8(bigEndian);
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_sub_epi32(_mm_unpacklo_epi16(v, zero), _mm_set1_epi32(min));
    const __m128i high = _mm_sub_epi32(_mm_unpackhi_epi16(v, zero), _mm_set1_epi32(min));
    const __m128d s = _mm_set1_pd(scale);
    auto convert = [&](__m128i four) {
        const __m128i a = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(four), s));
        const __m128i b = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(four, 8)), s));
        return _mm_unpacklo_epi64(a, b);
    };
    // Pack 0..65535 into 16 bits with the signed pack: shift down by 32768 and back.
    const __m128i bias32 = _mm_set1_epi32(32768);
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(convert(low), bias32), _mm_sub_epi32(convert(high), bias32));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_xor_si128(packed, _mm_set1_epi16(short(0x8000))));
}

// Marks the values of a row in `present`.  Labels come in long runs: a chunk
// equal throughout to the last value met is skipped with one vector compare.
void MarkPresent(const uint8_t* row, int n, int& last, uint8_t* present)
{
    constexpr int kChunk = 32;
    int x = 0;
    while (x < n) {
        if (last >= 0 && x + kChunk <= n) {
            uint8_t differs = 0;
            for (int j = 0; j < kChunk; ++j)
                differs |= uint8_t(row[x + j] ^ last);
            if (!differs) {
                x += kChunk;
                continue;
            }
        }
        const int end = std::min(n, x + kChunk);
        for (; x < end; ++x)
            if (row[x] != last) {
                last = row[x];
                present[last] = 1;
            }
    }
}

void ReportShortFile(const char* fileName, int64_t got, int64_t expected)
{
    std::fprintf(stderr, "Warning: %s is short: %lld of %lld voxels read, the rest set to 0\n", fileName,
                 (long long)got, (long long)expected);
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

void LabelVolume::SetRanges(int flipX, int flipY, int flipZ)
{
    const int flips[3] = {flipX, flipY, flipZ};
    for (int a = 0; a < 3; ++a) {
        if (flips[a])
            range_[a] = IndexRange{dims_[a] - 1, -1, -1};
        else
            range_[a] = IndexRange{0, dims_[a], 1};
    }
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
        std::fprintf(stderr, "Cannot allocate memory for %d x %d x %d voxels\n", dims_[0], dims_[1], dims_[2]);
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

int LabelVolume::ReadGrey(const char* fileName, int dimX, int dimY, int dimZ, int bytesPerVoxel, int min,
                          int max, int flipX, int flipY, int flipZ, int headerBytes)
{
    if (IsCompressedName(fileName)) {
        std::fprintf(stderr, "   unzipping of data not supported\n");
        return -1;
    }
    FILE* f = OpenChecked(fileName, "rb");
    if (!f) {
        std::fprintf(stderr, "ALERTE\n");
        return -1;
    }
    // Everything is checked and allocated before the volume changes, so a
    // failed read leaves the previous image intact.
    if (bytesPerVoxel != 1 && bytesPerVoxel != 2) {
        std::fprintf(stderr, "unsupported image data type\n");
        std::fclose(f);
        return -1;
    }
    const int64_t n = VoxelCount(dimX, dimY, dimZ);
    if (n < 0) {
        std::fprintf(stderr, "Invalid image dimensions %d x %d x %d\n", dimX, dimY, dimZ);
        std::fclose(f);
        return -1;
    }
    auto grey = std::make_shared<GreyGrid>();
    ByteGrid labels;
    std::shared_ptr<ScalarArray> scalars;
    if (!FitsInMemory(uint64_t(n) * 4) || !grey->Allocate(dimX, dimY, dimZ) ||
        !labels.Allocate(dimX, dimY, dimZ) || !(scalars = ScalarArray::Create(n))) {
        std::fprintf(stderr, "Cannot allocate memory for %d x %d x %d voxels\n", dimX, dimY, dimZ);
        std::fclose(f);
        return -1;
    }

    // With no range given, a first pass over the file finds the observed one,
    // so that the second pass can rescale each block before placing it.
    const size_t slice = size_t(dimX) * size_t(dimY);
    const int blockSlices = std::max(1, std::min(dimZ, kBlockBytes / 2));
    const size_t blockValues = slice * size_t(blockSlices);
    const TypedBlock<uint8_t> raw = AllocateZeroed<uint8_t>(blockValues * size_t(bytesPerVoxel));
    const TypedBlock<uint16_t> block = AllocateZeroed<uint16_t>(SliceStride<uint16_t>(slice) * size_t(blockSlices));
    if (!raw || !block) {
        std::fprintf(stderr, "Cannot allocate memory for %d x %d x %d voxels\n", dimX, dimY, dimZ);
        std::fclose(f);
        return -1;
    }
    bool observedRange = false;  // every value then lies in [min, max]
    if (min == 0 && max == 0) {
        SkipHeader(f, headerBytes);
        int seenMin = 100000, seenMax = 0;
        for (size_t read; (read = ReadValues(f, raw.get(), blockValues, bytesPerVoxel)) > 0;) {
            const uint32_t packed = bytesPerVoxel == 1 ? MinMax8(raw.get(), read) : MinMax16(raw.get(), read);
            seenMin = std::min(seenMin, int(packed & 0xffff));
            seenMax = std::max(seenMax, int(packed >> 16));
            if (read < blockValues)
                break;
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

    SkipHeader(f, headerBytes);
    dims_[0] = dimX;
    dims_[1] = dimY;
    dims_[2] = dimZ;
    SetRanges(flipX, flipY, flipZ);
    scale_ = scale;
    int64_t got = 0;
    for (int k0 = 0; k0 < dimZ; k0 += blockSlices) {
        const int nb = std::min(blockSlices, dimZ - k0);
        const size_t read = ReadValues(f, raw.get(), slice * size_t(nb), bytesPerVoxel);
        got += int64_t(read);
        for (int b = 0; b < nb; ++b) {
            // Values past the end of a short file are stored as 0.
            const size_t first = size_t(b) * slice;
            const size_t valid = read > first ? std::min(slice, read - first) : 0;
            const uint8_t* r = raw.get() + first * size_t(bytesPerVoxel);
            uint16_t* out = block.get() + size_t(b) * SliceStride<uint16_t>(slice);
            if (bytesPerVoxel == 1)
                for (size_t i = 0; i < valid; ++i)
                    out[i] = lut[r[i]];
            else {
                size_t i = 0;
                if (observedRange)
                    for (; i + 8 <= valid; i += 8)
                        Rescale8(r + 2 * i, scale, min, out + i);
                for (; i < valid; ++i) {
                    uint16_t word;
                    std::memcpy(&word, r + 2 * i, 2);
                    word = __builtin_bswap16(word);
                    out[i] = tableSize ? lut[word] : rescale(word);
                }
            }
            std::fill(out + valid, out + slice, uint16_t(0));
        }
        ScatterBlock(block.get(), nb, k0, grey->Table(), range_, dimX, dimY);
    }
    std::fclose(f);
    if (got < n)
        ReportShortFile(fileName, got, n);

    grey_ = grey;
    labels_.Swap(labels);
    imageData_ = std::make_shared<ImageData>();
    for (int a = 0; a < 3; ++a)
        imageData_->dims[a] = dims_[a];
    imageData_->scalars = scalars;
    return 1;
}

int LabelVolume::ShareGeometry(const LabelVolume& owner, int dimX, int dimY, int dimZ, int flipX, int flipY,
                               int flipZ)
{
    if (VoxelCount(dimX, dimY, dimZ) < 0) {
        std::fprintf(stderr, "Invalid image dimensions %d x %d x %d\n", dimX, dimY, dimZ);
        return -1;
    }
    // A grid of another size than the grey grid it shares would read past it.
    if (owner.grey_ && (dimX != owner.dims_[0] || dimY != owner.dims_[1] || dimZ != owner.dims_[2])) {
        std::fprintf(stderr, "Segmentation size %d x %d x %d differs from the original image's %d x %d x %d\n", dimX,
                     dimY, dimZ, owner.dims_[0], owner.dims_[1], owner.dims_[2]);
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
    return 1;
}

int LabelVolume::ReadLabels(const char* fileName, int headerBytes)
{
    std::memset(present_, 0, sizeof present_);
    if (dims_[0] < 1 || dims_[1] < 1 || dims_[2] < 1) {
        std::fprintf(stderr, "grey data not read in yet.\n");
        return -1;
    }
    if (IsCompressedName(fileName)) {
        std::fprintf(stderr, "   unzipping of data not supported\n");
        return -1;
    }
    FILE* f = OpenChecked(fileName, "rb");
    if (!f)
        return -1;
    const int64_t n = VoxelCount(dims_[0], dims_[1], dims_[2]);
    const int dimX = dims_[0], dimY = dims_[1], dimZ = dims_[2];
    const size_t slice = size_t(dimX) * size_t(dimY);
    const int blockSlices = std::max(1, std::min(dimZ, kBlockBytes));
    const size_t stride = SliceStride<uint8_t>(slice);
    const TypedBlock<uint8_t> block = AllocateZeroed<uint8_t>(stride * size_t(blockSlices));
    std::shared_ptr<ScalarArray> scalars = ScalarArray::Create(n);
    if (!block || !scalars || (labels_.Empty() && !labels_.Allocate(dimX, dimY, dimZ))) {
        std::fprintf(stderr, "Cannot allocate memory for %d x %d x %d voxels\n", dims_[0], dims_[1], dims_[2]);
        std::fclose(f);
        return -1;
    }
    if (headerBytes > 0)
        std::fseek(f, headerBytes, SEEK_SET);
    ResetLabelTable();

    uint8_t* mirror = scalars->values.get();
    int64_t got = 0;
    for (int k0 = 0; k0 < dimZ; k0 += blockSlices) {
        const int nb = std::min(blockSlices, dimZ - k0);
        const size_t values = slice * size_t(nb);
        size_t read = 0;
        for (int b = 0; b < nb; ++b)
            read += ReadValues(f, block.get() + size_t(b) * stride, slice, 1);  // missing voxels read as 0
        got += int64_t(read);
        if (read < values)
            present_[0] = 1;
        ScatterBlock(block.get(), nb, k0, labels_.Table(), range_, dimX, dimY);
        // The mirror is indexed by grid position: fill it one file row at a
        // time, noting the values met on the way (labels come in runs).
        int last = -1;
        for (int b = 0; b < nb; ++b) {
            const int z = range_[2].start + (k0 + b) * range_[2].step;
            const uint8_t* src = block.get() + size_t(b) * stride;
            for (int yk = 0; yk < dimY; ++yk) {
                const int y = range_[1].start + yk * range_[1].step;
                uint8_t* dst = mirror + (size_t(z) * dimY + size_t(y)) * dimX;
                const uint8_t* row = src + size_t(yk) * dimX;
                if (range_[0].step > 0)
                    for (int x = 0; x < dimX; ++x)
                        dst[x] = row[x] ? 255 : 0;
                else
                    for (int xk = 0; xk < dimX; ++xk)
                        dst[dimX - 1 - xk] = row[xk] ? 255 : 0;
                MarkPresent(row, dimX, last, present_);
            }
        }
    }
    std::fclose(f);
    if (got < n)
        ReportShortFile(fileName, got, n);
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
        std::fprintf(stderr, "Invalid image dimensions %d x %d x %d\n", dimX, dimY, dimZ);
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
    std::printf("copy....\n");
    ByteGrid labels;
    if (!source.labels_.Empty()) {
        if (!labels.Allocate(source.dims_[0], source.dims_[1], source.dims_[2])) {
            std::fprintf(stderr, "Cannot allocate memory for %d x %d x %d voxels\n", source.dims_[0],
                         source.dims_[1], source.dims_[2]);
            return -1;
        }
        std::memcpy(labels.Data(), source.labels_.Data(), size_t(source.labels_.Count()));
    }
    for (int a = 0; a < 3; ++a) {
        dims_[a] = source.dims_[a];
        range_[a] = source.range_[a];
        spacing_[a] = source.spacing_[a];
    }
    scale_ = source.scale_;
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

int LabelVolume::PickAlongRay(double px, double py, double pz, double dx, double dy, double dz,
                              int voxel[3]) const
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
}

}  // namespace zepris
