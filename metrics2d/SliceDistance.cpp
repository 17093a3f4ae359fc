/*
 * Measures how far pixels lie from a labelled region and, from that, how far two regions lie
 * apart. ComputeDistanceMap2D leaves one offset vector per pixel in the caller's SliceWork;
 * ShowDistanceMap2D turns the vectors into grey values, and ComputeHausdorff2D reads them through
 * FarthestPixel. A SliceWork holds a single map, so each map must be used before the next is
 * computed. Labels and vectors are stored row by row, result_image column by column.
 */
#include "metrics2d/SliceDistance.h"

#include <algorithm>
#include <cmath>

#include "VoxData/Messages.h"

namespace zepris {

namespace {

// Visits the pixels of `region` (label `label` in `labels`) against the
// distance map in `work`, writing 13500 for region pixels, 65535 for the
// first one that reaches the largest distance and 0 elsewhere; returns that
// distance (0 for an empty region) and its pixel.
double FarthestPixel(const uint8_t* labels, int label, bool rowByRow, SliceWork& work, SlicePoint& farthest)
{
    const int W = work.width, H = work.height;
    double largest = 0.0;
    size_t best = 0;
    bool found = false;
    farthest = SlicePoint();
    auto visit = [&](int c, int r) {
        const size_t p = size_t(c) + size_t(r) * size_t(W);
        const size_t i = size_t(work.Index(c, r));
        const bool inRegion = labels[p] == label;
        const double distance = inRegion ? work.Distance(c, r) : 0.0;
        // The comparison is strict and starts from 0, so the first of several equally far pixels
        // is kept. A region whose pixels all lie at distance 0 leaves `farthest` invalid and gets
        // no white pixel.
        if (inRegion && distance > largest) {
            if (found)
                work.result_image[best] = RESULT_REGION;
            work.result_image[i] = RESULT_WHITE;
            best = i;
            found = true;
            largest = distance;
            farthest = {c, r};
        } else {
            work.result_image[i] = inRegion ? RESULT_REGION : 0;
        }
    };
    if (rowByRow) {
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c)
                visit(c, r);
    } else {
        for (int c = 0; c < W; ++c)
            for (int r = 0; r < H; ++r)
                visit(c, r);
    }
    return largest;
}

}  // namespace

int ComputeDistanceMap2D(int width, int height, const uint8_t* labels, int label, SliceWork& work,
                         const ProgressSink& progress)
{
    if (!ValidSlice(width, height, labels))
        return -1;
    work.Resize(width, height);
    const int W = width, H = height;
    const size_t n = size_t(W) * size_t(H);
    const int M = std::max(W, H);

    // Mask and table of squares sq[i] = i * i, -16 M <= i <= 16 M.
    work.mask.resize(n);
    bool empty = true;
    for (size_t p = 0; p < n; ++p) {
        work.mask[p] = labels[p] == label ? 1 : 0;
        empty = empty && !work.mask[p];
    }
    const int reach = 16 * M;
    // The contents depend on the length alone, so a table of the right length is reused; M = 256
    // needs 8193 entries.
    if (work.squares.size() != size_t(2 * reach + 1)) {
        work.squares.resize(size_t(2 * reach + 1));
        for (int i = -reach; i <= reach; ++i)
            work.squares[size_t(i + reach)] = int64_t(i) * i;
    }
    // Points at the entry for 0, so that negative offsets can index the table directly.
    const int64_t* sq = work.squares.data() + reach;

    work.vector_col.resize(n);
    work.vector_row.resize(n);
    int16_t* vc = work.vector_col.data();
    int16_t* vr = work.vector_row.data();
    // Longer than any real offset within the slice, so a real one replaces it when offered; M =
    // 256 starts at 2048.
    const int16_t none = int16_t(8 * M);
    for (size_t p = 0; p < n; ++p) {
        vc[p] = work.mask[p] ? 0 : none;
        vr[p] = vc[p];
    }

    // Offering (a, b) to p: p takes it when it is strictly shorter.
    auto offer = [&](size_t p, int a, int b) {
        // A tie keeps the vector already there, so the order of the offers decides between equally
        // near region pixels.
        if (sq[a] + sq[b] < sq[vc[p]] + sq[vr[p]]) {
            vc[p] = int16_t(a);
            vr[p] = int16_t(b);
        }
    };
    // Within a row: from the left neighbour, then from the right one.
    auto rowPasses = [&](size_t rowStart) {
        for (int c = 1; c < W; ++c) {
            const size_t p = rowStart + size_t(c);
            // Seen from here, the neighbour's region pixel is one column further left: right
            // beside a region pixel this offers -1, one pixel further on -2.
            offer(p, vc[p - 1] - 1, vr[p - 1]);
        }
        for (int c = W - 2; c >= 0; --c) {
            const size_t p = rowStart + size_t(c);
            offer(p, vc[p + 1] + 1, vr[p + 1]);
        }
    };

    progress.Begin(2 * H);
    progress.Status("Starting forward scan");
    // An empty region keeps the start vectors: the scans would only shorten
    // them towards region pixels that do not exist.
    for (int r = 1; r < H && !empty; ++r) {
        const size_t row = size_t(r) * size_t(W);
        for (int c = 0; c < W; ++c) {
            const size_t p = row + size_t(c), q = p - size_t(W);
            offer(p, vc[q], vr[q] - 1);
            if (c > 0)
                offer(p, vc[q - 1] - 1, vr[q - 1] - 1);
            if (c < W - 1)
                offer(p, vc[q + 1] + 1, vr[q + 1] - 1);
        }
        // Must follow the offers from the row above, because it spreads their results sideways
        // along the row.
        rowPasses(row);
        progress.Step();
    }
    progress.Status("Starting backward scan");
    for (int r = H - 2; r >= 0 && !empty; --r) {
        const size_t row = size_t(r) * size_t(W);
        for (int c = 0; c < W; ++c) {
            const size_t p = row + size_t(c), q = p + size_t(W);
            offer(p, vc[q], vr[q] + 1);
            if (c > 0)
                offer(p, vc[q - 1] - 1, vr[q - 1] + 1);
            if (c < W - 1)
                offer(p, vc[q + 1] + 1, vr[q + 1] + 1);
        }
        rowPasses(row);
        progress.Step();
    }
    progress.End();
    return 1;
}

int ShowDistanceMap2D(int width, int height, const uint8_t* labels, int label, SliceWork& work,
                      const ProgressSink& progress)
{
    if (ComputeDistanceMap2D(width, height, labels, label, work, progress) != 1)
        return -1;
    // The cast drops the fraction: offset (1, 1) has distance 1.41421 and gives 1272.
    for (int c = 0; c < width; ++c)
        for (int r = 0; r < height; ++r)
            work.result_image[size_t(work.Index(c, r))] = int32_t(work.Distance(c, r) * 900.0);
    return 1;
}

HausdorffResult ComputeHausdorff2D(int width, int height, const uint8_t* image1, const uint8_t* image2, int label,
                                   int orientation, SliceWork& work, const ProgressSink& progress)
{
    HausdorffResult out;
    // Everything is checked before the first write, so the two map calls below cannot be refused.
    if (!ValidSlice(width, height, image1) || !ValidSlice(width, height, image2) || orientation < 0 || orientation > 2)
        return out;

    ComputeDistanceMap2D(width, height, image1, label, work, progress);
    // Must run before the second map replaces A's. If A is empty, every pixel of B has the start
    // distance 8 M sqrt 2 and the first one visited is kept.
    out.fromBtoA = FarthestPixel(image2, label, false, work, out.farthestOfB);
    out.aToBField = Format("%f", out.fromBtoA);

    ComputeDistanceMap2D(width, height, image2, label, work, progress);
    // The visiting order only settles ties: of (2, 5) and (4, 1), column by column keeps (2, 5),
    // row by row (4, 1).
    out.fromAtoB = FarthestPixel(image1, label, orientation == 1, work, out.farthestOfA);
    out.bToAField = Format("%f", out.fromAtoB);

    out.hausdorff = std::max(float(out.fromBtoA), float(out.fromAtoB));
    out.hausdorffField = Format("%f", double(out.hausdorff));
    out.status = 1;
    return out;
}

}  // namespace zepris
