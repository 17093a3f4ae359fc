/*
 * Compares two label volumes voxel by voxel, either to count the overlap or to paint it as codes.
 * OverlayResult3D and CountOverlap3D share one counting routine and differ in progress and in the
 * name used for errors; FormatOverlapFields turns the counts into panel texts. The two painting
 * functions first have PrepareResults check the grids and renew the scalar mirrors, then write the
 * codes of one y slab, derive that slab's mirror from them, and attach the mirrors once all slabs
 * are done.
 */
#include "Overlap3D.h"
#include "VoxData/Messages.h"

#include <cstdio>
#include <memory>

#include "VolumeWalk.h"

namespace zepris {

namespace {

// Checks the grids and gives every result volume a fresh scalar mirror.
bool PrepareResults(const LabelVolume& a, const LabelVolume& b, LabelVolume* const* results, int count,
                    const char* name)
{
    // A's dimensions are the reference for all other volumes. With count 0 the loop never touches
    // `results`, which is why the counting routine may pass a null pointer. The loop stops at the
    // first result that is null, has another grid or gets no mirror; results before it have
    // already received their fresh mirrors by then.
    const int dims[3] = {a.DimX(), a.DimY(), a.DimZ()};
    bool ok = walk::HasGrid(a, kLabelGrid, dims) && walk::HasGrid(b, kLabelGrid, dims);
    for (int r = 0; ok && r < count; ++r)
        ok = results[r] && walk::HasGrid(*results[r], kCodeGrid, dims) && results[r]->NewCodeScalars() == 1;
    if (!ok)
        PrintError("%s: the volumes do not share one grid\n", name);
    return ok;
}

// Fills the scalar mirror of slab y from the codes: 255 where the code is
// not 0.  `slab` is a dimX * dimZ buffer.
void MirrorSlab(const LabelVolume& result, int y, uint8_t* slab)
{
    const int dimX = result.DimX(), dimY = result.DimY(), dimZ = result.DimZ();
    // Reads the codes back from the volume, so slab y must be completely painted before this call.
    // Gathering is needed because codes are indexed [x][y][z] while the mirror runs along x first.
    walk::GatherSlab(result.CodeGrid().Data(), dimX, dimY, dimZ, y, slab);
    uint8_t* scalars = result.CodeScalars()->values.get();
    const size_t plane = size_t(dimX) * dimY;
    for (int z = 0; z < dimZ; ++z) {
        const uint8_t* code = slab + size_t(z) * dimX;
        uint8_t* out = scalars + size_t(z) * plane + size_t(y) * dimX;
        for (int x = 0; x < dimX; ++x)
            out[x] = code[x] ? 255 : 0;
    }
}

}  // namespace

OverlapFieldTexts FormatOverlapFields(const OverlapCounts& c, const OverlapRatioOptions& options)
{
    OverlapFieldTexts t;
    t.nbPixelA = Format("%lld", (long long)(c.onlyA));
    t.nbPixelB = Format("%lld", (long long)(c.onlyB));
    t.intersect = Format("%lld", (long long)(c.both));
    t.unionIntersect = Format("%lld", (long long)(c.onlyA + c.onlyB));
    // The ratio is formatted into the buffer that last held the
    // "Union-Intersect" text; an option whose denominator is 0 leaves it.
    std::string buffer = t.unionIntersect;
    if (options.dice) {
        // The integer division drops a half: 3 + 10 + 4 = 17 gives 8. It can also reach 0 for
        // objects that are not both empty: a single voxel in A and none in B gives 1 / 2 = 0, and
        // the option is skipped.
        const int64_t mean = (c.onlyA + 2 * c.both + c.onlyB) / 2;
        if (mean != 0)
            buffer = Format("%.6f", double(c.both) / double(mean));
    }
    if (options.jaccard) {
        const int64_t all = c.onlyA + c.onlyB + c.both;
        if (all != 0)
            buffer = Format("%.6f", double(c.both) / double(all));
    }
    if (options.overA) {
        // When A is empty, a ratio from an earlier option stays. With onlyB = 8 and the rest 0,
        // dice has already written 0 / 4 as 0.000000, and that text remains.
        const int64_t sizeA = c.onlyA + c.both;
        if (sizeA != 0)
            buffer = Format("%.6f", double(c.both) / double(sizeA));
    }
    t.overlapRatio = buffer;
    return t;
}

namespace {

// Counts the voxels of A only, B only and both, one y slab at a time (dimZ
// progress steps spread over the slabs).  false after a line naming `who`
// when the grids differ.
bool Count(const LabelVolume& a, const LabelVolume& b, int label, const ProgressSink& progress, const char* who,
           OverlapCounts& counts)
{
    // Cleared before the grid check, so the caller finds zeros after a failure, not the counts of
    // an earlier run.
    counts = OverlapCounts();
    if (!PrepareResults(a, b, nullptr, 0, who))
        return false;
    const int dimX = a.DimX(), dimY = a.DimY(), dimZ = a.DimZ();
    const bool inRange = label >= 0 && label <= 255;
    const uint8_t value = uint8_t(inRange ? label : 0);
    walk::StepPacer pacer(progress, dimZ, dimY);
    for (int y = 0; y < dimY; ++y) {
        int64_t onlyA = 0, onlyB = 0, both = 0;
        // For a label outside 0..255 nothing is counted, yet the slabs are still walked so that
        // the progress advances as usual.
        for (int x = 0; x < dimX && inRange; ++x) {
            const uint8_t* la = a.Labels()[x][y];
            const uint8_t* lb = b.Labels()[x][y];
            for (int z = 0; z < dimZ; ++z) {
                // Both flags are exactly 0 or 1, so the bitwise operators work as logical ones and
                // each voxel adds to at most one of the three sums.
                const int inA = la[z] == value;
                const int inB = lb[z] == value;
                onlyA += inA & !inB;
                onlyB += inB & !inA;
                both += inA & inB;
            }
        }
        counts.onlyA += onlyA;
        counts.onlyB += onlyB;
        counts.both += both;
        pacer.Reach(y + 1);
    }
    return true;
}

}  // namespace

int OverlayResult3D(const LabelVolume& a, const LabelVolume& b, int label, const ProgressSink& progress,
                    OverlapCounts& counts)
{
    // Begin precedes the grid check, so a caller that gets -1 has a progress already begun.
    progress.Begin(a.DimZ());
    progress.Status("Starting Overlay Result 3D");
    return Count(a, b, label, progress, "OverlayResult3D", counts) ? 1 : -1;
}

int PaintOverlayResult(const LabelVolume& a, const LabelVolume& b, int label, LabelVolume& result,
                       const ProgressSink& progress)
{
    LabelVolume* const results[1] = {&result};
    if (!PrepareResults(a, b, results, 1, "OverlayResult3D"))
        return -1;
    const int dimX = a.DimX(), dimY = a.DimY(), dimZ = a.DimZ();
    const bool inRange = label >= 0 && label <= 255;
    const uint8_t value = uint8_t(inRange ? label : 0);
    std::unique_ptr<uint8_t[]> slab(new uint8_t[size_t(dimX) * dimZ]);
    for (int y = 0; y < dimY; ++y) {
        for (int x = 0; x < dimX; ++x) {
            const uint8_t* la = a.Labels()[x][y];
            const uint8_t* lb = b.Labels()[x][y];
            uint8_t* code = result.Codes()[x][y];
            for (int z = 0; z < dimZ; ++z) {
                // The inRange test is needed because value falls back to 0 for an impossible
                // label; without it, voxels of label 0 would be painted.
                const int inA = inRange && la[z] == value;
                const int inB = inRange && lb[z] == value;
                // Relies on the codes adding up: a voxel in both volumes gets 64 + 128 = 192,
                // which is kCodeBoth. Changing one of the three constants alone would break this.
                code[z] = uint8_t(inA * kCodeOnlyA + inB * kCodeOnlyB);
            }
        }
        MirrorSlab(result, y, slab.get());
    }
    // Done last, when the mirror has been filled for all slabs.
    result.AttachCodeScalars();
    progress.Status("Computing point...");
    return 1;
}

int Overlay3D(const LabelVolume& a, const LabelVolume& b, int label, LabelVolume* const results[3],
              const ProgressSink& progress)
{
    progress.Begin(a.DimZ());
    progress.Status("Starting Overlay Result 3D");
    if (!PrepareResults(a, b, results, 3, "Overlay3D"))
        return -1;
    const int dimX = a.DimX(), dimY = a.DimY(), dimZ = a.DimZ();
    const bool inRange = label >= 0 && label <= 255;
    const uint8_t value = uint8_t(inRange ? label : 0);
    std::unique_ptr<uint8_t[]> slab(new uint8_t[size_t(dimX) * dimZ]);
    walk::StepPacer pacer(progress, dimZ, dimY);
    // Unlike the single-volume display, the three results overlap: a voxel in both objects gets 64
    // in the first, 128 in the second and 192 in the third. They must be three different volumes,
    // or a later assignment would overwrite the code of an earlier one.
    for (int y = 0; y < dimY; ++y) {
        for (int x = 0; x < dimX; ++x) {
            const uint8_t* la = a.Labels()[x][y];
            const uint8_t* lb = b.Labels()[x][y];
            uint8_t* codeA = results[0]->Codes()[x][y];
            uint8_t* codeB = results[1]->Codes()[x][y];
            uint8_t* codeBoth = results[2]->Codes()[x][y];
            for (int z = 0; z < dimZ; ++z) {
                const bool inA = inRange && la[z] == value;
                const bool inB = inRange && lb[z] == value;
                codeA[z] = inA ? kCodeOnlyA : 0;
                codeB[z] = inB ? kCodeOnlyB : 0;
                codeBoth[z] = inA && inB ? kCodeBoth : 0;
            }
        }
        // One scratch slab serves all three volumes in turn, as MirrorSlab refills it on each
        // call.
        for (int r = 0; r < 3; ++r)
            MirrorSlab(*results[r], y, slab.get());
        pacer.Reach(y + 1);
    }
    for (int r = 0; r < 3; ++r)
        results[r]->AttachCodeScalars();
    progress.Status("Computing point...");
    return 1;
}

int CountOverlap3D(const LabelVolume& a, const LabelVolume& b, int label, OverlapCounts& counts)
{
    // A default ProgressSink stands in for the caller's, and no Begin or status is issued.
    return Count(a, b, label, ProgressSink(), "CountOverlap3D", counts) ? 1 : -1;
}

}  // namespace zepris
