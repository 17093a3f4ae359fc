// Reads two label images (uncompressed MetaImage, 8-, 16- or 32-bit
// integers, through the MetaImage header reader) and prints the standard
// measures of one label, as one whole process for comparisons with other
// programs.
//
//   eval_pair REF.mha TEST.mha [--label L] [--threads N] [--tolerance MM] [--load-only]
//
// --load-only stops after reading, for the memory baseline of a run.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "VoxData/MetaImageIO.h"
#include "evaluation/PairEvaluation.h"

namespace {

// A file mapped read-only: its voxels are used where they lie.
struct Mapping {
    void* address = MAP_FAILED;
    size_t length = 0;
    ~Mapping()
    {
        if (address != MAP_FAILED)
            munmap(address, length);
    }
};

struct Loaded {
    Mapping file;
    zepris::evaluation::LabelView view;
};

bool Load(const char* name, Loaded& out)
{
    zepris::MetaImage meta;
    if (meta.OpenRead(name, false) != 1) {
        std::fprintf(stderr, "%s: %s\n", name, meta.ErrorText().c_str());
        return false;
    }
    if (meta.NDims() != 3 || meta.DataFileName() != "LOCAL" || meta.ByteOrderMSB()) {
        std::fprintf(stderr, "%s: only 3D images with local little-endian data are read here\n", name);
        return false;
    }
    const int dims[3] = {meta.DimSize(0), meta.DimSize(1), meta.DimSize(2)};
    double spacing[3];
    for (int a = 0; a < 3; ++a)
        spacing[a] = meta.ElementSpacing(a) > 0.0f ? meta.ElementSpacing(a) : meta.ElementSize(a);
    const size_t count = size_t(dims[0]) * dims[1] * dims[2];
    const size_t bytes = count * size_t(meta.ElementBytes());
    // Local element data end the file, as the program's loader reads them.
    const int fd = open(name, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || size_t(st.st_size) < bytes) {
        if (fd >= 0)
            close(fd);
        std::fprintf(stderr, "%s: truncated element data\n", name);
        return false;
    }
    out.file.length = size_t(st.st_size);
    out.file.address = mmap(nullptr, out.file.length, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (out.file.address == MAP_FAILED) {
        std::fprintf(stderr, "%s: cannot map the file\n", name);
        return false;
    }
    using zepris::evaluation::FileOrderView;
    const void* d = static_cast<const uint8_t*>(out.file.address) + (out.file.length - bytes);
    switch (meta.ElementType()) {
    case zepris::MET_UCHAR:
        out.view = FileOrderView(static_cast<const uint8_t*>(d), dims[0], dims[1], dims[2], spacing[0], spacing[1],
                                 spacing[2]);
        return true;
    case zepris::MET_CHAR:
        out.view =
            FileOrderView(static_cast<const int8_t*>(d), dims[0], dims[1], dims[2], spacing[0], spacing[1], spacing[2]);
        return true;
    case zepris::MET_USHORT:
        out.view = FileOrderView(static_cast<const uint16_t*>(d), dims[0], dims[1], dims[2], spacing[0], spacing[1],
                                 spacing[2]);
        return true;
    case zepris::MET_SHORT:
        out.view = FileOrderView(static_cast<const int16_t*>(d), dims[0], dims[1], dims[2], spacing[0], spacing[1],
                                 spacing[2]);
        return true;
    case zepris::MET_UINT:
        out.view = FileOrderView(static_cast<const uint32_t*>(d), dims[0], dims[1], dims[2], spacing[0], spacing[1],
                                 spacing[2]);
        return true;
    case zepris::MET_INT:
        out.view = FileOrderView(static_cast<const int32_t*>(d), dims[0], dims[1], dims[2], spacing[0], spacing[1],
                                 spacing[2]);
        return true;
    default:
        std::fprintf(stderr, "%s: element type %s is not an integer type\n", name,
                     zepris::MetElementTypeName(meta.ElementType()));
        return false;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: eval_pair REF.mha TEST.mha [--label L] [--threads N] [--tolerance MM] [--load-only]\n");
        return 2;
    }
    zepris::evaluation::EvaluationOptions options;
    options.labels = {1};
    bool loadOnly = false;
    for (int i = 3; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (std::strcmp(argv[i], "--label") == 0 && value)
            options.labels = {std::atoi(argv[++i])};
        else if (std::strcmp(argv[i], "--threads") == 0 && value)
            options.workers = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--tolerance") == 0 && value)
            options.measures.tolerances = {std::atof(argv[++i])};
        else if (std::strcmp(argv[i], "--load-only") == 0)
            loadOnly = true;
        else {
            std::fprintf(stderr, "eval_pair: unknown or incomplete option %s\n", argv[i]);
            return 2;
        }
    }
    Loaded ref, test;
    if (!Load(argv[1], ref) || !Load(argv[2], test))
        return 1;
    if (loadOnly)
        return 0;
    const auto start = std::chrono::steady_clock::now();
    std::vector<zepris::evaluation::LabelResult> results;
    std::string error;
    if (zepris::evaluation::EvaluatePair(ref.view, test.view, options, results, error) != 1) {
        std::fprintf(stderr, "eval_pair: %s\n", error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto& r : results) {
        const auto& m = r.measures;
        std::printf("label %d  box %lld voxels  measured in %.3f s\n", r.label, (long long)r.boxVoxels, seconds);
        std::printf("dice %.17g jaccard %.17g kappa %.17g vs %.17g\n", m.dice, m.jaccard, m.cohenKappa,
                    m.volumeSimilarityOverlap);
        std::printf("hd %.17g hd95 %.17g hd95_pooled %.17g hd95_mean %.17g\n", m.hausdorff, m.hausdorffPercentile,
                    m.hausdorffPercentilePooled, m.hausdorffPercentileMean);
        std::printf("assd %.17g masd %.17g nsd(%g) %.17g\n", m.assd, m.masd, m.surfaceDice[0].tolerance,
                    m.surfaceDice[0].surfaceDice);
        std::printf("boundary %lld %lld\n", (long long)m.referenceBoundaryVoxels, (long long)m.testBoundaryVoxels);
    }
    return 0;
}
