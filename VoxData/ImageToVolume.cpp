#include "ImageToVolume.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zepris {

namespace {

// Copies the file-order values at `src` into grid[x][y][z] through the index
// ranges.  A block of slices is taken at once so that each grid row receives
// a whole cache line of z values per visit.
template <class S, class T, class Convert>
void PlaceVolume(const S* src, const int dims[3], const IndexRange r[3], T** const* grid, const Convert& convert)
{
    constexpr int kBlock = 64 / int(sizeof(T));
    const int dimX = dims[0], dimY = dims[1], dimZ = dims[2];
    const size_t slice = size_t(dimX) * size_t(dimY);
    for (int k0 = 0; k0 < dimZ; k0 += kBlock) {
        const int nb = std::min(kBlock, dimZ - k0);
        const int z0 = r[2].start + k0 * r[2].step, zs = r[2].step;
        for (int j = 0; j < dimY; ++j) {
            const int y = r[1].start + j * r[1].step;
            const S* line = src + size_t(k0) * slice + size_t(j) * dimX;
            for (int i = 0; i < dimX; ++i) {
                T* row = grid[r[0].start + i * r[0].step][y] + z0;
                const S* p = line + i;
                if (nb == kBlock && zs == 1)
                    for (int b = 0; b < kBlock; ++b)
                        row[b] = convert(p[size_t(b) * slice]);
                else
                    for (int b = 0; b < nb; ++b)
                        row[b * zs] = convert(p[size_t(b) * slice]);
            }
        }
    }
}

// Calls f(pointer) with the voxels of the image's type.
template <class F>
void WithTyped(const ImageFile& image, F&& f)
{
    switch (image.type) {
    case VoxelType::kUInt8: f(image.Data<uint8_t>()); break;
    case VoxelType::kInt8: f(image.Data<int8_t>()); break;
    case VoxelType::kUInt16: f(image.Data<uint16_t>()); break;
    case VoxelType::kInt16: f(image.Data<int16_t>()); break;
    case VoxelType::kUInt32: f(image.Data<uint32_t>()); break;
    case VoxelType::kInt32: f(image.Data<int32_t>()); break;
    case VoxelType::kFloat32: f(image.Data<float>()); break;
    case VoxelType::kFloat64: f(image.Data<double>()); break;
    }
}

}  // namespace

int GreyFromImage(const ImageFile& image, int min, int max, LabelVolume& volume, std::string& error)
{
    if (!image.voxels) {
        error = "no voxels read";
        return -1;
    }
    const double slope = image.slope, inter = image.inter;
    double lo = min, hi = max;
    if (min == 0 && max == 0) {
        const ValueRange range = ScanValues(image);
        const double a = slope * range.min + inter, b = slope * range.max + inter;
        lo = std::min(a, b);
        hi = std::max(a, b);
        if (!std::isfinite(lo) || !std::isfinite(hi)) {
            error = "grey values are not finite numbers";
            return -1;
        }
    }
    // A zero range has no finite scale and stores 0 everywhere.
    const double scale = hi == lo ? 0.0 : double((1 << 16) - 1) / (hi - lo);
    auto grey = std::make_shared<GreyGrid>();
    if (!grey->Allocate(image.dims[0], image.dims[1], image.dims[2])) {
        error = "cannot allocate memory for the grey image";
        return -1;
    }
    const IndexRange ranges[3] = {{0, image.dims[0], 1}, {0, image.dims[1], 1}, {0, image.dims[2], 1}};
    WithTyped(image, [&](auto* src) {
        PlaceVolume(src, image.dims, ranges, grey->Table(), [=](auto raw) {
            const double t = scale * (slope * double(raw) + inter - lo);
            // Values out of int64 range (and NaN) store 0, like a zero range.
            return uint16_t(t > -9.0e18 && t < 9.0e18 ? int64_t(t) : 0);
        });
    });
    return volume.AdoptGrey(grey, scale, image.dims, image.geometry) == 1 ? 1 : (error = "cannot allocate memory", -1);
}

int GreyGeometryFromImage(const ImageFile& image, LabelVolume& volume, std::string& error)
{
    if (volume.AdoptGrey(nullptr, 1.0, image.dims, image.geometry) != 1) {
        error = "cannot allocate memory";
        return -1;
    }
    return 1;
}

int LabelsFromImage(const ImageFile& image, LabelVolume& volume, std::string& error)
{
    if (!image.voxels) {
        error = "no voxels read";
        return -1;
    }
    if (image.dims[0] != volume.DimX() || image.dims[1] != volume.DimY() || image.dims[2] != volume.DimZ()) {
        error = "its size differs from the original image's";
        return -1;
    }
    const ValueRange range = ScanValues(image);
    if (!range.integral || range.min < 0.0 || range.max > 255.0) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "labels must be whole numbers from 0 to 255; %s, the largest value found is %.17g",
                      !range.integral   ? "non-integral values were found"
                      : range.min < 0.0 ? "negative values were found"
                                        : "larger values were found",
                      range.max);
        error = text;
        return -1;
    }
    ByteGrid labels;
    std::shared_ptr<ScalarArray> mirror;
    if (!labels.Allocate(image.dims[0], image.dims[1], image.dims[2]) ||
        (volume.KeepsMirror() && !(mirror = ScalarArray::Create(image.VoxelTotal())))) {
        error = "cannot allocate memory for the labels";
        return -1;
    }
    const IndexRange r[3] = {volume.Range(0), volume.Range(1), volume.Range(2)};
    uint8_t present[256] = {};
    const int dimX = image.dims[0], dimY = image.dims[1], dimZ = image.dims[2];
    WithTyped(image, [&](auto* src) {
        PlaceVolume(src, image.dims, r, labels.Table(), [](auto v) { return uint8_t(v); });
        // Presence and the 0/255 mirror (indexed by grid position) a file row at a time.
        for (int k = 0; k < dimZ; ++k)
            for (int j = 0; j < dimY; ++j) {
                const auto* row = src + (size_t(k) * dimY + size_t(j)) * dimX;
                for (int i = 0; i < dimX; ++i)
                    present[uint8_t(row[i])] = 1;
                if (!mirror)
                    continue;
                const int z = r[2].start + k * r[2].step, y = r[1].start + j * r[1].step;
                uint8_t* dst = mirror->values.get() + (size_t(z) * dimY + size_t(y)) * dimX;
                if (r[0].step > 0)
                    for (int i = 0; i < dimX; ++i)
                        dst[i] = row[i] ? 255 : 0;
                else
                    for (int i = 0; i < dimX; ++i)
                        dst[dimX - 1 - i] = row[i] ? 255 : 0;
            }
    });
    return volume.AdoptLabels(labels, mirror, present);
}

std::string NiftiFileName(const std::string& chosen)
{
    const auto ends = [&](const std::string& suffix) {
        return chosen.size() > suffix.size() &&
               chosen.compare(chosen.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return ends(".nii") || ends(".nii.gz") ? chosen : chosen + ".nii.gz";
}

ImageFile NewImageOf(const LabelVolume& volume, VoxelType type)
{
    ImageFile image;
    image.format = "NIfTI-1";
    image.dims[0] = volume.DimX();
    image.dims[1] = volume.DimY();
    image.dims[2] = volume.DimZ();
    image.type = type;
    image.geometry = volume.Geometry();
    if (image.VoxelTotal() > 0)
        image.voxels = AllocateZeroed<uint8_t>(size_t(image.VoxelTotal()) * size_t(VoxelBytes(type)));
    return image;
}

ImageFile ImageFromLabels(const LabelVolume& volume, const ByteGrid& grid)
{
    if (grid.Empty())
        return ImageFile();
    ImageFile image =
        ImageOfGrid<uint8_t>(volume, VoxelType::kUInt8, [&grid](int x, int y, int z) { return grid[size_t(x)][y][z]; });
    if (!image.voxels)
        return ImageFile();
    return image;
}

}  // namespace zepris
