#include "metrics2d/ContourComplexity.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "VoxData/Messages.h"

namespace zepris {

namespace {

const double FOUR_PI = 12.56637061432;

// Writes the contour image of the values in work.mask (column + row * width)
// into result_image, border rows and columns cleared; returns the number of
// contour pixels.
int ContourImage(SliceWork& work, int label)
{
    const int W = work.width, H = work.height;
    const int32_t* v = work.mask.data();
    std::fill(work.result_image.begin(), work.result_image.end(), 0);
    int count = 0;
    for (int c = 1; c < W - 1; ++c)
        for (int r = 1; r < H - 1; ++r) {
            const size_t p = size_t(c) + size_t(r) * size_t(W);
            bool touches = false;
            for (int dr = -1; dr <= 1 && !touches; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    if (v[size_t(int64_t(p) + dc + int64_t(dr) * W)] == label) {
                        touches = true;
                        break;
                    }
            if (!touches)
                continue;
            const int64_t edges = int64_t(v[p - 1]) + v[p + 1] + v[p - size_t(W)] + v[p + size_t(W)];
            if (edges - 8 * int64_t(v[p]) >= 1) {
                work.result_image[size_t(work.Index(c, r))] = RESULT_CONTOUR;
                ++count;
            }
        }
    return count;
}

// Numbers the contour in chain_order, traces it back from the highest number
// and fills the chain part of `out`.
void TraceChain(SliceWork& work, ContourResult& out)
{
    const int H = work.height;
    const int n = work.width * work.height;
    int32_t* image = work.result_image.data();
    int32_t* order = work.chain_order.data();
    std::fill(work.chain_order.begin(), work.chain_order.end(), 0);
    work.chain_start = SlicePoint();
    work.chain_length = 0.0f;

    // Pixels are indexed column * H + row, so increasing index is the
    // column-by-column visiting order.  Contour pixels are interior, so all
    // their neighbours exist.
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (image[i] == RESULT_CONTOUR) {
            start = i;
            break;
        }
    if (start < 0)
        return;
    order[start] = 1;
    out.start = {start / H, start % H};

    // First step: one neighbour only, which fixes the direction of the chain.
    const int firstStep[8] = {-H - 1, -1, H - 1, -H, H, -H + 1, 1, H + 1};
    int second = -1;
    for (int offset : firstStep)
        if (image[start + offset] == RESULT_CONTOUR && order[start + offset] == 0) {
            second = start + offset;
            order[second] = 2;
            break;
        }

    // Propagation.  A sweep visits every interior pixel column by column, and
    // a numbered contour pixel (other than the start) numbers its unnumbered
    // contour neighbours.  After that first visit all its contour neighbours
    // carry numbers, so its later visits change nothing: only the first visit
    // after a pixel got its number matters.  That visit comes later in the
    // same sweep when the pixel lies after the one that numbered it, else in
    // the next sweep.  The queue replays exactly those visits in
    // (sweep, position) order and drops those after the last sweep: the same
    // numbers as the 300 full sweeps, at a cost that grows with the outline.
    const int around[8] = {-H - 1, -H + 1, H + 1, H - 1, -H, 1, H, -1};
    std::vector<int64_t>& queue = work.queue;
    queue.clear();
    const auto later = std::greater<int64_t>();
    auto schedule = [&](int64_t sweep, int pixel) {
        if (sweep > CONTOUR_SWEEPS)
            return;
        queue.push_back(sweep * n + pixel);
        std::push_heap(queue.begin(), queue.end(), later);
    };
    if (second >= 0)
        schedule(1, second);
    while (!queue.empty()) {
        std::pop_heap(queue.begin(), queue.end(), later);
        const int64_t key = queue.back();
        queue.pop_back();
        const int64_t sweep = key / n;
        const int p = int(key % n);
        const int32_t k = order[p];
        for (int offset : around) {
            const int q = p + offset;
            if (image[q] == RESULT_CONTOUR && order[q] == 0) {
                order[q] = k + 1;
                schedule(q > p ? sweep : sweep + 1, q);
            }
        }
    }

    // End pixel: the highest number, the first one column by column.
    int end = start;
    for (int i = 0; i < n; ++i)
        if (order[i] > order[end])
            end = i;
    work.chain_start = {end / H, end % H};
    out.end = work.chain_start;
    out.chain_pixels = order[end];

    // Trace back: diagonal neighbours first, then axial ones, to any pixel
    // numbered 2 .. d that the trace has not left yet.
    const double diagonal = std::sqrt(2.0);
    float length = 0.0f;
    int current = end;
    for (;;) {
        const int32_t d = order[current];
        int next = -1, direction = 0;
        for (direction = 0; direction < 8; ++direction) {
            const int q = current + around[direction];
            if (order[q] >= 2 && order[q] <= d && image[q] != RESULT_TRACED) {
                next = q;
                break;
            }
        }
        if (next < 0)
            break;
        image[current] = RESULT_TRACED;
        if (direction < 4) {
            length = float(length + diagonal);
            ++out.diagonal_steps;
        } else {
            length = float(length + 1.0);
            ++out.axial_steps;
        }
        current = next;
    }
    work.chain_length = length;

    for (int i = 0; i < n; ++i)
        if (order[i] != 0)
            image[i] = RESULT_CONTOUR;
}

void FinishContour(SliceWork& work, ContourResult& out, int label)
{
    out.contour_pixels = ContourImage(work, label);
    TraceChain(work, out);
    out.perimeter = work.chain_length;
    out.status = 1;
    out.perimeter_text = Format("%.4f", double(out.perimeter));
    out.area_text = Format("%d", out.area);
}

}  // namespace

ContourResult ComputeComplexity(int width, int height, const uint8_t* labels, int label, SliceWork& work)
{
    ContourResult out;
    if (!ValidSlice(width, height, labels))
        return out;
    work.Resize(width, height);
    const size_t n = size_t(width) * size_t(height);
    work.mask.assign(labels, labels + n);
    for (int c = 1; c < width - 1; ++c)
        for (int r = 1; r < height - 1; ++r)
            if (labels[size_t(c) + size_t(r) * size_t(width)] == label)
                ++out.area;
    FinishContour(work, out, label);
    if (out.area > 0) {
        const double p = out.perimeter;
        out.ratio_defined = true;
        out.ratio = p * p / (out.area * FOUR_PI);
        out.ratio_text = Format("%.6f", out.ratio);
    } else {
        out.ratio_text = "0";
    }
    return out;
}

ContourResult ComputeAreaPerimeter(int width, int height, const uint8_t* image1, const uint8_t* image2, int label,
                                   SliceWork& work)
{
    ContourResult out;
    if (!ValidSlice(width, height, image1) || !ValidSlice(width, height, image2))
        return out;
    work.Resize(width, height);
    const size_t n = size_t(width) * size_t(height);
    work.mask.resize(n);
    for (size_t i = 0; i < n; ++i)
        work.mask[i] = image1[i] == label ? label : 0;
    for (int c = 1; c < width - 1; ++c)
        for (int r = 1; r < height - 1; ++r) {
            const size_t p = size_t(c) + size_t(r) * size_t(width);
            if ((image1[p] == label) != (image2[p] == label))
                ++out.area;
        }
    FinishContour(work, out, label);
    if (out.perimeter > 0.0f) {
        out.ratio_defined = true;
        out.ratio = out.area / double(out.perimeter);
        out.ratio_text = Format("%.6f", out.ratio);
    } else {
        out.ratio_text = "0";
    }
    return out;
}

}  // namespace zepris
