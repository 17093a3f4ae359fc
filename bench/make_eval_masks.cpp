// Writes pairs of binary masks (0/1, uncompressed MetaImage ".mha") for the
// standard-measure benchmarks, so that every program compared reads the same
// files and takes every non-zero voxel as the structure.
//
//   make_eval_masks demo REF.gipl TEST.gipl LABEL OUT_REF.mha OUT_TEST.mha
//       the voxels of LABEL in two 8-bit GIPL segmentations
//   make_eval_masks synthetic DIMX DIMY DIMZ OUT_REF.mha OUT_TEST.mha
//       a brain-sized pair: a lobed ellipsoid filling most of the grid, and
//       the same with other lobes, shifted by one voxel, plus a small
//       distant blob (spacing 0.45 x 0.45 x 0.6 mm)
//   make_eval_masks blobs DIMX DIMY DIMZ OUT_REF.mha OUT_TEST.mha
//       a dense pair: a smooth random field thresholded to 30 % fill and a
//       perturbed copy (Dice about 0.88), spacing 0.7 x 0.7 x 1.5 mm
//   make_eval_masks rough DIMX DIMY DIMZ OUT_REF.mha OUT_TEST.mha
//       a real-like pair: a filled smooth closed surface and the same with a
//       rough border, spacing 1 x 1 x 1 mm
//   make_eval_masks balls|checkerboard|matched|one DIMX DIMY DIMZ OUT_REF.mha OUT_TEST.mha
//       the lesion-wise cases of LesionCases.h: 200 balls (spacing 0.9 x 0.9
//       x 1 mm), the checkerboard and its complement, the checkerboard twice,
//       one huge component each (spacing 1 x 1 x 1 mm)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LesionCases.h"
#include "SyntheticMasks.h"
#include "VoxData/GiplIO.h"

namespace {

bool WriteMha(const char* name, const int dims[3], const double spacing[3], const std::vector<uint8_t>& voxels)
{
    FILE* f = std::fopen(name, "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", name);
        return false;
    }
    std::fprintf(f,
                 "NDims = 3\nDimSize = %d %d %d\nElementSpacing = %.17g %.17g %.17g\n"
                 "ElementType = MET_UCHAR\nElementByteOrderMSB = False\nElementDataFile = LOCAL\n",
                 dims[0], dims[1], dims[2], spacing[0], spacing[1], spacing[2]);
    const bool ok = std::fwrite(voxels.data(), 1, voxels.size(), f) == voxels.size();
    return std::fclose(f) == 0 && ok;
}

bool MaskOfGipl(const char* name, int label, int dims[3], double spacing[3], std::vector<uint8_t>& mask)
{
    zepris::GreyDialogFields fields;
    zepris::ReadGiplHeader(name, fields);
    if (fields.dimX <= 0 || fields.bytes != 1) {
        std::fprintf(stderr, "%s is not an 8-bit GIPL volume\n", name);
        return false;
    }
    dims[0] = fields.dimX;
    dims[1] = fields.dimY;
    dims[2] = fields.dimZ;
    spacing[0] = fields.spacingX;
    spacing[1] = fields.spacingY;
    spacing[2] = fields.spacingZ;
    mask.resize(size_t(dims[0]) * dims[1] * dims[2]);
    FILE* f = std::fopen(name, "rb");
    const bool ok = f && std::fseek(f, fields.headerSize, SEEK_SET) == 0 &&
                    std::fread(mask.data(), 1, mask.size(), f) == mask.size();
    if (f)
        std::fclose(f);
    if (!ok) {
        std::fprintf(stderr, "cannot read the voxels of %s\n", name);
        return false;
    }
    for (uint8_t& v : mask)
        v = v == label;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 7 && std::strcmp(argv[1], "demo") == 0) {
        int dims[3], dims2[3];
        double spacing[3], spacing2[3];
        std::vector<uint8_t> a, b;
        const int label = std::atoi(argv[4]);
        if (!MaskOfGipl(argv[2], label, dims, spacing, a) || !MaskOfGipl(argv[3], label, dims2, spacing2, b))
            return 1;
        return WriteMha(argv[5], dims, spacing, a) && WriteMha(argv[6], dims2, spacing2, b) ? 0 : 1;
    }
    if (argc == 7 && std::strcmp(argv[1], "synthetic") == 0) {
        const int dims[3] = {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
        if (dims[0] < 16 || dims[1] < 16 || dims[2] < 16) {
            std::fprintf(stderr, "each dimension must be at least 16\n");
            return 1;
        }
        const double spacing[3] = {0.45, 0.45, 0.6};
        std::vector<uint8_t> mask;
        SyntheticMask(dims, 0.0, 0, mask);
        if (!WriteMha(argv[5], dims, spacing, mask))
            return 1;
        SyntheticMask(dims, 0.7, 1, mask);
        return WriteMha(argv[6], dims, spacing, mask) ? 0 : 1;
    }
    if (argc == 7 && (std::strcmp(argv[1], "blobs") == 0 || std::strcmp(argv[1], "rough") == 0)) {
        const int dims[3] = {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
        if (dims[0] < 16 || dims[1] < 16 || dims[2] < 16) {
            std::fprintf(stderr, "each dimension must be at least 16\n");
            return 1;
        }
        const bool blobs = argv[1][0] == 'b';
        const double blobSpacing[3] = {0.7, 0.7, 1.5}, roughSpacing[3] = {1.0, 1.0, 1.0};
        std::vector<uint8_t> reference, test;
        if (blobs)
            BlobPair(dims, reference, test);
        else
            RoughPair(dims, reference, test);
        const double* spacing = blobs ? blobSpacing : roughSpacing;
        return WriteMha(argv[5], dims, spacing, reference) && WriteMha(argv[6], dims, spacing, test) ? 0 : 1;
    }
    const std::string kind = argc == 7 ? argv[1] : "";
    if (kind == "balls" || kind == "checkerboard" || kind == "matched" || kind == "one") {
        const int dims[3] = {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
        if (dims[0] < 48 || dims[1] < 48 || dims[2] < 48) {
            std::fprintf(stderr, "each dimension must be at least 48\n");
            return 1;
        }
        const double ballSpacing[3] = {0.9, 0.9, 1.0}, unitSpacing[3] = {1.0, 1.0, 1.0};
        std::vector<uint8_t> reference, test;
        if (kind == "balls")
            LesionBalls(dims, reference, test);
        else if (kind == "one")
            OneComponent(dims, reference, test);
        else
            Checkerboard(dims, kind == "matched", reference, test);
        const double* spacing = kind == "balls" ? ballSpacing : unitSpacing;
        return WriteMha(argv[5], dims, spacing, reference) && WriteMha(argv[6], dims, spacing, test) ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: make_eval_masks demo REF.gipl TEST.gipl LABEL OUT_REF.mha OUT_TEST.mha\n"
                 "       make_eval_masks synthetic|blobs|rough|balls|checkerboard|matched|one DIMX DIMY DIMZ OUT_REF.mha OUT_TEST.mha\n");
    return 2;
}
