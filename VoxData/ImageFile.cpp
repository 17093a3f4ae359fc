#include "ImageFile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "FormatTable.h"
#include "Grid3.h"
#include "ImageReaders.h"

namespace zepris {

int VoxelBytes(VoxelType type)
{
    switch (type) {
    case VoxelType::kUInt8:
    case VoxelType::kInt8: return 1;
    case VoxelType::kUInt16:
    case VoxelType::kInt16: return 2;
    case VoxelType::kUInt32:
    case VoxelType::kInt32:
    case VoxelType::kFloat32: return 4;
    case VoxelType::kFloat64: return 8;
    }
    return 1;
}

const char* VoxelTypeName(VoxelType type)
{
    static const char* const kNames[] = {"uint8", "int8", "uint16", "int16", "uint32", "int32", "float32", "float64"};
    return kNames[int(type)];
}

bool IsIntegerType(VoxelType type)
{
    return type != VoxelType::kFloat32 && type != VoxelType::kFloat64;
}

bool EndsWithNoCase(const std::string& name, const char* suffix)
{
    const size_t n = name.size(), s = std::strlen(suffix);
    if (n < s)
        return false;
    for (size_t i = 0; i < s; ++i)
        if (std::tolower((unsigned char)name[n - s + i]) != std::tolower((unsigned char)suffix[i]))
            return false;
    return true;
}

bool ReadImageFile(const std::string& path, ImageFile& image, std::string& error, bool withVoxels)
{
    Result<ImageFile> read = ReadImage(path, withVoxels);
    error = read.Error();
    image = read ? std::move(read).Value() : ImageFile();
    return read.Ok();
}

namespace {

Result<ImageFile> FromBoolReader(bool (*reader)(const std::string&, ImageFile&, std::string&, bool),
                                 const std::string& path, bool withVoxels)
{
    ImageFile image;
    std::string error;
    if (!reader(path, image, error, withVoxels))
        return Failure{error};
    return image;
}

}  // namespace

Result<ImageFile> ReadNiftiImage(const std::string& path, bool withVoxels)
{
    return FromBoolReader(ReadNifti, path, withVoxels);
}

Result<ImageFile> ReadNrrdImage(const std::string& path, bool withVoxels)
{
    return FromBoolReader(ReadNrrd, path, withVoxels);
}

bool CheckImageSize(const int64_t dims[3], VoxelType type, std::string& error)
{
    for (int a = 0; a < 3; ++a)
        if (dims[a] < 1 || dims[a] > INT32_MAX) {
            error = "invalid dimensions " + std::to_string(dims[0]) + " x " + std::to_string(dims[1]) + " x " +
                    std::to_string(dims[2]);
            return false;
        }
    const int64_t n = VoxelCount(int(dims[0]), int(dims[1]), int(dims[2]));
    if (n < 0 || n > INT64_MAX / 8 || !FitsInMemory(uint64_t(n) * uint64_t(VoxelBytes(type)))) {
        error = "dimensions " + std::to_string(dims[0]) + " x " + std::to_string(dims[1]) + " x " +
                std::to_string(dims[2]) + " exceed the memory of this machine";
        return false;
    }
    return true;
}

bool CheckSpacing(const double spacing[3], std::string& error)
{
    for (int a = 0; a < 3; ++a)
        if (!(std::isfinite(spacing[a]) && spacing[a] > 0.0)) {
            char text[128];
            std::snprintf(text, sizeof text, "invalid voxel spacing %g x %g x %g", spacing[0], spacing[1], spacing[2]);
            error = text;
            return false;
        }
    return true;
}

bool GeometryFromAffine(const double affine[3][4], VolumeGeometry& g, std::string& error)
{
    double spacing[3];
    for (int c = 0; c < 3; ++c)
        spacing[c] = std::sqrt(affine[0][c] * affine[0][c] + affine[1][c] * affine[1][c] + affine[2][c] * affine[2][c]);
    if (!CheckSpacing(spacing, error))
        return false;
    for (int r = 0; r < 3; ++r) {
        if (!std::isfinite(affine[r][3])) {
            error = "invalid origin";
            return false;
        }
        g.origin[r] = affine[r][3];
        for (int c = 0; c < 3; ++c)
            g.direction[r][c] = affine[r][c] / spacing[c];
    }
    for (int c = 0; c < 3; ++c)
        g.spacing[c] = spacing[c];
    g.oriented = true;
    return true;
}

namespace {

template <int kBytes>
void SwapBytes(uint8_t* p, size_t count)
{
    for (size_t i = 0; i < count; ++i, p += kBytes)
        std::reverse(p, p + kBytes);
}

}  // namespace

bool ReadVoxelData(ByteSource& source, ImageFile& image, bool swap, std::string& error)
{
    const size_t count = size_t(image.VoxelTotal());
    const int bytes = VoxelBytes(image.type);
    const size_t want = count * size_t(bytes);
    // Plain data in the machine's byte order are used where the page cache
    // holds them: no fresh memory to fill, no copy.
    if (!swap || bytes == 1) {
        image.voxels = TypedBlock<uint8_t>{source.MapNext(want)};
        // Typed reads need the voxels at a multiple of their size in memory:
        // data that start elsewhere in the file are read into fresh memory.
        if (image.voxels && reinterpret_cast<uintptr_t>(image.voxels.get()) % uintptr_t(bytes) == 0)
            return true;
    }
    image.voxels = AllocateZeroed<uint8_t>(want);
    if (!image.voxels) {
        error = "cannot allocate memory for " + std::to_string(want) + " bytes of voxels";
        return false;
    }
    const size_t got = source.Read(image.voxels.get(), want);
    if (!source.Error().empty()) {
        error = source.Error();
        return false;
    }
    if (got < want) {
        error = "the data end after " + std::to_string(got) + " of " + std::to_string(want) + " bytes";
        if (source.Gzipped())
            error += " (the gzip stream is cut short)";
        return false;
    }
    if (swap && bytes == 2)
        SwapBytes<2>(image.voxels.get(), count);
    else if (swap && bytes == 4)
        SwapBytes<4>(image.voxels.get(), count);
    else if (swap && bytes == 8)
        SwapBytes<8>(image.voxels.get(), count);
    return true;
}

namespace {

template <class T>
ValueRange Scan(const T* v, size_t n)
{
    ValueRange r;
    if (n == 0)
        return r;
    T lo = v[0], hi = v[0];
    for (size_t i = 1; i < n; ++i) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
    }
    r.min = double(lo);
    r.max = double(hi);
    return r;
}

template <class T>
ValueRange ScanFloat(const T* v, size_t n)
{
    ValueRange r;
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        const T x = v[i];
        if (x != std::trunc(x))  // NaN and non-integral values; infinities are whole but out of any range
            r.integral = false;
        if (std::isnan(x))
            continue;
        if (!any) {
            r.min = r.max = double(x);
            any = true;
        } else {
            r.min = std::min(r.min, double(x));
            r.max = std::max(r.max, double(x));
        }
    }
    return r;
}

}  // namespace

ValueRange ScanValues(const ImageFile& image)
{
    const size_t n = image.voxels ? size_t(image.VoxelTotal()) : 0;
    switch (image.type) {
    case VoxelType::kUInt8: return Scan(image.Data<uint8_t>(), n);
    case VoxelType::kInt8: return Scan(image.Data<int8_t>(), n);
    case VoxelType::kUInt16: return Scan(image.Data<uint16_t>(), n);
    case VoxelType::kInt16: return Scan(image.Data<int16_t>(), n);
    case VoxelType::kUInt32: return Scan(image.Data<uint32_t>(), n);
    case VoxelType::kInt32: return Scan(image.Data<int32_t>(), n);
    case VoxelType::kFloat32: return ScanFloat(image.Data<float>(), n);
    case VoxelType::kFloat64: return ScanFloat(image.Data<double>(), n);
    }
    return ValueRange();
}

}  // namespace zepris
