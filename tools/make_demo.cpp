// Writes the demo study: a 16-bit grey phantom of a head, four 8-bit
// segmentations of it by two raters (two each) and the study list that names
// them with absolute paths; then the same study as gzipped NIfTI files in
// nifti/ with its own study list, stored the way scanners' converters
// commonly do (x towards the patient's left, y posterior, z superior).  Everything is computed from fixed formulas and a
// fixed pseudo-random sequence, so every build writes the same bytes.
//
//   make_demo OUTPUT_DIR [small|medium|large|clinical]
//
// small: 96 x 112 x 80 voxels of 1.5 x 1.5 x 2.0 mm; medium: 208 x 208 x 160
// voxels (6.9 M) of 1.15 x 1.15 x 1.25 mm; large: 256 x 256 x 200 voxels of
// 0.9375 x 0.9375 x 1.0 mm; clinical: 512 x 512 x 400 voxels of 0.45 x 0.45
// x 0.5 mm by four raters with two segmentations each, GIPL only (for
// measuring the program at a clinical size).
//
// Labels: 1 brain tissue, 2 the structure of interest (an ellipsoidal
// lesion), 3 a second small structure.  The raters differ on label 2:
//   user1_seg1  the structure with a rough (half-voxel) boundary
//   user1_seg2  the same shifted by 2 voxels along x and 1 along y
//   user2_seg1  eroded by 1.5 voxels
//   user2_seg2  dilated by 1.5 voxels, missing the top cap (a missed part)
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VoxData/GiplIO.h"
#include "VoxData/NiftiIO.h"
#include "VoxData/ScriptFile.h"

using namespace zepris;

namespace {

struct Geometry {
    int dims[3];
    float spacing[3];
};

uint32_t Hash(uint32_t x, uint32_t y, uint32_t z, uint32_t seed)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ z * 0xcb1ab31fu ^ seed * 0x9e3779b9u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Uniform in [-1, 1).
double Noise(int x, int y, int z, uint32_t seed)
{
    return Hash(uint32_t(x), uint32_t(y), uint32_t(z), seed) / 2147483648.0 - 1.0;
}

// Smooth boundary roughness: a sum of low-frequency waves, in voxels.
double Roughness(double x, double y, double z, double amplitude)
{
    return amplitude * (0.5 * std::sin(0.45 * x + 0.3 * y) + 0.3 * std::sin(0.37 * z - 0.5 * y + 1.0) +
                        0.2 * std::cos(0.61 * x - 0.23 * z));
}

// Signed distance in voxels (approximate: scaled radial) to an ellipsoid.
double EllipsoidDistance(double x, double y, double z, const double c[3], const double r[3])
{
    const double u = (x - c[0]) / r[0], v = (y - c[1]) / r[1], w = (z - c[2]) / r[2];
    const double q = std::sqrt(u * u + v * v + w * w);
    const double rmin = std::fmin(r[0], std::fmin(r[1], r[2]));
    return (q - 1.0) * rmin;
}

struct Phantom {
    double head[3], headR[3];
    double brain[3], brainR[3];
    double lesion[3], lesionR[3];
    double blob[3], blobR[3];

    explicit Phantom(const int d[3])
    {
        for (int a = 0; a < 3; ++a) {
            head[a] = brain[a] = 0.5 * (d[a] - 1);
            headR[a] = 0.46 * d[a];
            brainR[a] = 0.38 * d[a];
            lesionR[a] = 0.12 * d[a];
            blobR[a] = 0.06 * d[a];
        }
        lesion[0] = 0.38 * d[0];
        lesion[1] = 0.55 * d[1];
        lesion[2] = 0.5 * d[2];
        blob[0] = 0.68 * d[0];
        blob[1] = 0.4 * d[1];
        blob[2] = 0.45 * d[2];
    }
};

uint8_t Label(const Phantom& p, int x, int y, int z, int slot)
{
    // Slots past the fourth repeat the four ways, each round shifted one
    // voxel further along x.
    const int rater = slot % 4;
    double lx = x - slot / 4, ly = y;
    double grow = 0.0;
    if (rater == 1) {
        lx -= 2.0;
        ly -= 1.0;
    } else if (rater == 2) {
        grow = -1.5;
    } else if (rater == 3) {
        grow = 1.5;
    }
    const double dl = EllipsoidDistance(lx, ly, z, p.lesion, p.lesionR) - Roughness(x, y, z, 0.5) - grow;
    const bool missed = rater == 3 && z > p.lesion[2] + 0.5 * p.lesionR[2];
    if (dl <= 0.0 && !missed)
        return 2;
    if (EllipsoidDistance(x, y, z, p.blob, p.blobR) - Roughness(y, z, x, 0.4) <= 0.0)
        return 3;
    if (EllipsoidDistance(x, y, z, p.brain, p.brainR) - Roughness(z, x, y, 0.8) <= 0.0)
        return 1;
    return 0;
}

uint16_t Grey(const Phantom& p, int x, int y, int z, const int d[3])
{
    double value = 20.0;
    if (EllipsoidDistance(x, y, z, p.head, p.headR) <= 0.0)
        value = 300.0;
    if (EllipsoidDistance(x, y, z, p.brain, p.brainR) <= 0.0)
        value = 700.0;
    if (EllipsoidDistance(x, y, z, p.blob, p.blobR) <= 0.0)
        value = 900.0;
    if (EllipsoidDistance(x, y, z, p.lesion, p.lesionR) <= 0.0)
        value = 1100.0;
    const double bias = 1.0 + 0.08 * std::sin(3.0 * x / d[0]) * std::cos(2.0 * y / d[1]);
    value = value * bias + 25.0 * Noise(x, y, z, 1);
    return uint16_t(std::lround(std::fmax(0.0, value)));
}

// Writes file-order voxels as a gzipped NIfTI file of the demo's geometry.
template <class T>
bool WriteDemoNifti(const std::string& path, const Geometry& g, VoxelType type, const std::vector<T>& values)
{
    ImageFile image;
    for (int a = 0; a < 3; ++a) {
        image.dims[a] = g.dims[a];
        image.geometry.spacing[a] = g.spacing[a];
        // Centred on the world origin.
        image.geometry.origin[a] = (a < 2 ? 1.0 : -1.0) * 0.5 * (g.dims[a] - 1) * g.spacing[a];
    }
    image.geometry.direction[0][0] = -1.0;
    image.geometry.direction[1][1] = -1.0;
    image.geometry.oriented = true;
    image.type = type;
    image.voxels = AllocateZeroed<uint8_t>(values.size() * sizeof(T));
    if (!image.voxels)
        return false;
    std::memcpy(image.voxels.get(), values.data(), values.size() * sizeof(T));
    std::string error;
    if (!WriteNifti(path, image, error)) {
        std::fprintf(stderr, "make_demo: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool MakeDirectory(const std::string& path)
{
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_demo OUTPUT_DIR [small|medium|large|clinical]\n");
        return 2;
    }
    const std::string variant = argc == 3 ? argv[2] : "small";
    Geometry g;
    int users = 2, segsPerUser = 2;
    if (variant == "small") {
        g = Geometry{{96, 112, 80}, {1.5f, 1.5f, 2.0f}};
    } else if (variant == "medium") {
        g = Geometry{{208, 208, 160}, {1.15f, 1.15f, 1.25f}};
    } else if (variant == "large") {
        g = Geometry{{256, 256, 200}, {0.9375f, 0.9375f, 1.0f}};
    } else if (variant == "clinical") {
        g = Geometry{{512, 512, 400}, {0.45f, 0.45f, 0.5f}};
        users = 4;
    } else {
        std::fprintf(stderr, "make_demo: unknown variant \"%s\" (small, medium, large or clinical)\n", variant.c_str());
        return 2;
    }
    char resolved[PATH_MAX];
    if (!MakeDirectory(argv[1]) || !realpath(argv[1], resolved)) {
        std::fprintf(stderr, "make_demo: cannot create %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    const std::string dir = std::string(resolved) + "/";
    const int* d = g.dims;
    const size_t n = size_t(d[0]) * d[1] * d[2];
    const Phantom phantom(d);

    std::vector<uint16_t> grey(n);
    size_t i = 0;
    for (int z = 0; z < d[2]; ++z)
        for (int y = 0; y < d[1]; ++y)
            for (int x = 0; x < d[0]; ++x)
                grey[i++] = Grey(phantom, x, y, z, d);
    const std::string greyPath = dir + "grey.gipl";
    if (WriteGipl(greyPath.c_str(), d, GIPL_U_SHORT, g.spacing, grey.data()) != 1)
        return 1;
    const bool withNifti = variant != "clinical";
    const std::string niftiDir = dir + "nifti/";
    if (withNifti &&
        (!MakeDirectory(niftiDir) || !WriteDemoNifti(niftiDir + "grey.nii.gz", g, VoxelType::kUInt16, grey))) {
        std::fprintf(stderr, "make_demo: cannot write %s\n", niftiDir.c_str());
        return 1;
    }

    std::vector<std::string> segs, niftiSegs;
    std::vector<uint8_t> labels(n);
    for (int rater = 0; rater < users * segsPerUser; ++rater) {
        i = 0;
        for (int z = 0; z < d[2]; ++z)
            for (int y = 0; y < d[1]; ++y)
                for (int x = 0; x < d[0]; ++x)
                    labels[i++] = Label(phantom, x, y, z, rater);
        const std::string name =
            "user" + std::to_string(rater / segsPerUser + 1) + "_seg" + std::to_string(rater % segsPerUser + 1);
        segs.push_back(dir + name + ".gipl");
        if (WriteGipl(segs.back().c_str(), d, GIPL_U_CHAR, g.spacing, labels.data()) != 1)
            return 1;
        if (!withNifti)
            continue;
        niftiSegs.push_back(niftiDir + name + ".nii.gz");
        if (!WriteDemoNifti(niftiSegs.back(), g, VoxelType::kUInt8, labels))
            return 1;
    }
    const std::string study = dir + "study.zpr";
    if (WriteScriptFile(study.c_str(), users, segsPerUser, greyPath, ScriptListText(segs)) != 1) {
        std::fprintf(stderr, "make_demo: cannot write %s\n", study.c_str());
        return 1;
    }
    const std::string niftiStudy = niftiDir + "study.zpr";
    if (withNifti && WriteScriptFile(niftiStudy.c_str(), users, segsPerUser, niftiDir + "grey.nii.gz",
                                     ScriptListText(niftiSegs)) != 1) {
        std::fprintf(stderr, "make_demo: cannot write %s\n", niftiStudy.c_str());
        return 1;
    }
    std::printf("demo study (%s, %d x %d x %d) written to %s\n", variant.c_str(), d[0], d[1], d[2], study.c_str());
    return 0;
}
