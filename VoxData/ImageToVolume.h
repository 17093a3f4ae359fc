// From a file's own voxels (ImageFile) to the program's grids, and back.
//
// Grey: the values (slope and intercept applied) are rescaled to 0..65535
// over [min, max] as the raw reader does, stored = trunc(65535 / (max - min)
// * (value - min)) kept as its low 16 bits, with the observed range when min
// and max are both 0.  File voxel (i, j, k) goes to grid [i][j][k]: nothing
// is flipped or resampled; the geometry says where it lies.
//
// Labels: whole numbers 0..255 of any of the file types; anything else is
// refused with a message naming the largest value found.  They are placed
// with the volume's index ranges (those of the original image they share).
#pragma once

#include <string>

#include "ImageFile.h"
#include "LabelVolume.h"

namespace zepris {

// Installs the image as the grey image of `volume`.  1, or -1 with the
// reason in `error` (the volume unchanged).
int GreyFromImage(const ImageFile& image, int min, int max, LabelVolume& volume, std::string& error);

// Installs the geometry of an image (read without voxels) as an original
// whose grey voxels are not needed.
int GreyGeometryFromImage(const ImageFile& image, LabelVolume& volume, std::string& error);

// Installs the image as the labels of `volume`, whose dims it must have.
// 1, or -1 with the reason in `error` (the volume unchanged).
int LabelsFromImage(const ImageFile& image, LabelVolume& volume, std::string& error);

// The contents of a grid in file order (x fastest), taking the volume's
// index ranges into account, as an image of the volume's geometry.
ImageFile ImageFromLabels(const LabelVolume& volume, const ByteGrid& grid);
// The name a saved NIfTI file gets: the chosen one when it ends in ".nii" or
// ".nii.gz", else the chosen one with ".nii.gz" appended.
std::string NiftiFileName(const std::string& chosen);
// Float values given per voxel by `value(x, y, z)` in grid coordinates.
template <class F>
ImageFile ImageFromFunction(const LabelVolume& volume, F value);

// ---- implementation of the template ----
ImageFile NewImageOf(const LabelVolume& volume, VoxelType type);

// An image of `type` (elements T) on the volume's grid, each voxel T(value(x,
// y, z)) of the grid point it stands for, in file order.
template <class T, class F>
ImageFile ImageOfGrid(const LabelVolume& volume, VoxelType type, F value)
{
    ImageFile image = NewImageOf(volume, type);
    if (!image.voxels)
        return image;
    T* out = reinterpret_cast<T*>(image.voxels.get());
    const IndexRange r[3] = {volume.Range(0), volume.Range(1), volume.Range(2)};
    for (int k = 0; k < image.dims[2]; ++k)
        for (int j = 0; j < image.dims[1]; ++j)
            for (int i = 0; i < image.dims[0]; ++i)
                *out++ = T(value(r[0].start + i * r[0].step, r[1].start + j * r[1].step, r[2].start + k * r[2].step));
    return image;
}

template <class F>
ImageFile ImageFromFunction(const LabelVolume& volume, F value)
{
    return ImageOfGrid<float>(volume, VoxelType::kFloat32, value);
}

}  // namespace zepris
