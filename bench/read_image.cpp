// Reads one NIfTI or NRRD file the way the program does, for whole-process
// timing (wall time and peak memory under /usr/bin/time -v):
//
//   read_image FILE            the file's own voxels (header, geometry, buffer)
//   read_image FILE --grey     and the 16-bit grey grid made from them
//   read_image FILE --labels   and the 8-bit label grid made from them
//
// Prints the dimensions, the type and a checksum of the voxels, so that the
// work cannot be skipped.
#include <cstdio>
#include <cstring>
#include <string>

#include "VoxData/ImageFile.h"
#include "VoxData/ImageToVolume.h"

using namespace zepris;

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: read_image FILE [--grey|--labels]\n");
        return 2;
    }
    ImageFile image;
    std::string error;
    if (!ReadImageFile(argv[1], image, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const size_t bytes = size_t(image.VoxelTotal()) * size_t(VoxelBytes(image.type));
    uint64_t sum = 0;
    for (size_t i = 0; i < bytes; i += 4096)
        sum += image.voxels.get()[i];
    std::printf("%d x %d x %d %s, checksum %llu\n", image.dims[0], image.dims[1], image.dims[2],
                VoxelTypeName(image.type), (unsigned long long)sum);
    if (argc == 3) {
        LabelVolume volume;
        const bool grey = std::strcmp(argv[2], "--grey") == 0;
        int result;
        if (grey) {
            result = GreyFromImage(image, 0, 0, volume, error);
        } else {
            volume.KeepMirror(false);
            VolumeGeometry none;
            result = volume.AdoptGrey(nullptr, 1.0, image.dims, none);
            if (result == 1)
                result = LabelsFromImage(image, volume, error);
        }
        if (result != 1) {
            std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
            return 1;
        }
    }
    return 0;
}
