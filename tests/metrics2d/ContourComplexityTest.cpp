/*
 * Checks the contour tracing and the figures derived from it, by hand-worked shapes and by a slow
 * reference tracer. The reference marks the contour pixels around a label, numbers them outward
 * from the first one in repeated sweeps, then walks back from the highest number to add up the
 * length. The comparison helper runs it with the same sweep limit as the real code and compares
 * counts, length, end point and every pixel held in SliceWork. Tests that share one SliceWork
 * between calls also show that each call starts afresh.
 */
#include "metrics2d/ContourComplexity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "SliceFixture.h"

using namespace zepris;
using zepris::test::TestSlice;

namespace {

// The label under test. Its value matters, because the contour rule adds up raw pixel values; the
// slices use 1 and 5 as other labels.
const int L = 2;

// The contour chain computed the plain way: full sweeps over every interior
// pixel, as many as asked for, on [column][row] arrays.
struct Reference {
    // Both are indexed [column][row]. `image` holds 65000 on the contour and 0 elsewhere, with
    // 30000 used during the walk for pixels already left. `order` is 0 where a pixel has no
    // number.
    std::vector<std::vector<int>> image, order;
    // Kept as float on purpose of the comparison: each step is added in double and rounded back to
    // float, and the test expects exactly the same sum.
    float length = 0.0f;
    int contour = 0;
    SlicePoint end;
};

// `values` is stored row by row, so pixel (c, r) is at c + r * W. The numbering depends on the
// scan order and on the order of the neighbour tables, so changing either changes the expected
// chain.
Reference ReferenceChain(const std::vector<int>& values, int W, int H, int label, int sweeps)
{
    Reference ref;
    ref.image.assign(size_t(W), std::vector<int>(size_t(H), 0));
    ref.order.assign(size_t(W), std::vector<int>(size_t(H), 0));
    auto v = [&](int c, int r) { return values[size_t(c + r * W)]; };
    auto& image = ref.image;
    auto& order = ref.order;
    // The border is never contour. That keeps the neighbour reads here, and those around contour
    // pixels further down, inside the arrays.
    for (int c = 1; c <= W - 2; ++c)
        for (int r = 1; r <= H - 2; ++r) {
            bool near = false;
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j)
                    near = near || v(c + i, r + j) == label;
            // A background pixel beside label 2 gives 2 - 0 = 2 and is contour. A pixel inside the
            // region gives 8 - 16 = -8 and is not. A background pixel that touches the label only
            // at a corner has sum 0, so it is left out although `near` is true.
            const int sum = v(c - 1, r) + v(c + 1, r) + v(c, r - 1) + v(c, r + 1);
            if (near && sum - 8 * v(c, r) >= 1) {
                image[size_t(c)][size_t(r)] = 65000;
                ++ref.contour;
            }
        }
    int sc = -1, sr = -1;
    for (int c = 0; c < W && sc < 0; ++c)
        for (int r = 0; r < H; ++r)
            if (image[size_t(c)][size_t(r)] == 65000) {
                sc = c;
                sr = r;
                break;
            }
    // Without a contour the length stays 0 and the end point keeps its default.
    if (sc < 0)
        return ref;
    order[size_t(sc)][size_t(sr)] = 1;
    // Only one neighbour of the start gets number 2, so the chain leaves in a single direction.
    // Numbering all of them would send two chains round the outline to meet halfway.
    const int first[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto& d : first) {
        const size_t c = size_t(sc + d[0]), r = size_t(sr + d[1]);
        if (image[c][r] == 65000 && order[c][r] == 0) {
            order[c][r] = 2;
            break;
        }
    }
    // The four diagonal steps come first, so k < 4 below means a step of length sqrt(2). The order
    // also decides which neighbour the walk prefers.
    const int around[8][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    for (int s = 0; s < sweeps; ++s)
        for (int c = 1; c <= W - 2; ++c)
            for (int r = 1; r <= H - 2; ++r) {
                // The start is passed over so that it never numbers its other neighbours; the
                // chain has to reach them from the far side.
                if ((c == sc && r == sr) || image[size_t(c)][size_t(r)] == 0 || order[size_t(c)][size_t(r)] == 0)
                    continue;
                for (const auto& d : around) {
                    const size_t nc = size_t(c + d[0]), nr = size_t(r + d[1]);
                    // The first number given stays. As the sweep works in place, a number can run
                    // on through later pixels in the same sweep, but moves only one step per sweep
                    // against the scan order.
                    if (image[nc][nr] == 65000 && order[nc][nr] == 0)
                        order[nc][nr] = order[size_t(c)][size_t(r)] + 1;
                }
            }
    int ec = sc, er = sr;
    for (int c = 0; c < W; ++c)
        for (int r = 0; r < H; ++r)
            if (order[size_t(c)][size_t(r)] > order[size_t(ec)][size_t(er)]) {
                ec = c;
                er = r;
            }
    ref.end = {ec, er};
    int c = ec, r = er;
    for (;;) {
        const int d = order[size_t(c)][size_t(r)];
        int k = 0;
        for (; k < 8; ++k) {
            const size_t nc = size_t(c + around[k][0]), nr = size_t(r + around[k][1]);
            // The walk moves to a number no higher than the current one. Equal numbers are
            // allowed, so pixels already left must be excluded or it could go back and forth.
            // Number 1 is excluded too: a ring numbered 1 to 12 gives the 10 steps from 12 down to
            // 2.
            if (order[nc][nr] >= 2 && order[nc][nr] <= d && image[nc][nr] != 30000)
                break;
        }
        if (k == 8)
            break;
        image[size_t(c)][size_t(r)] = 30000;
        ref.length += k < 4 ? std::sqrt(2.0) : 1.0;
        c += around[k][0];
        r += around[k][1];
    }
    // Turns the walk's 30000 marks back into 65000, so the final image shows the contour alone.
    for (int i = 0; i < W; ++i)
        for (int j = 0; j < H; ++j)
            if (order[size_t(i)][size_t(j)] != 0)
                image[size_t(i)][size_t(j)] = 65000;
    return ref;
}

// Counts the contour pixels that the sweeps reached, including the start.
int Numbered(const Reference& ref)
{
    int n = 0;
    for (const auto& column : ref.order)
        for (int o : column)
            n += o != 0;
    return n;
}

void ExpectSameAsReference(const TestSlice& s, const ContourResult& got, const SliceWork& work)
{
    const std::vector<int> values(s.labels.begin(), s.labels.end());
    const Reference ref = ReferenceChain(values, s.width, s.height, L, CONTOUR_SWEEPS);
    EXPECT_EQ(got.contour_pixels, ref.contour);
    // Exact equality is meant: the steps must be added in the same order and with the same
    // rounding.
    EXPECT_EQ(work.chain_length, ref.length);
    EXPECT_EQ(work.chain_start.column, ref.end.column);
    EXPECT_EQ(work.chain_start.row, ref.end.row);
    // Differing pixels are counted, so a wrong chain gives one failure and not one for each pixel.
    int differences = 0;
    for (int c = 0; c < s.width; ++c)
        for (int r = 0; r < s.height; ++r)
            differences += work.ChainOrder(c, r) != ref.order[size_t(c)][size_t(r)] ||
                           work.Result(c, r) != ref.image[size_t(c)][size_t(r)];
    EXPECT_EQ(differences, 0);
}

}  // namespace

TEST(ContourComplexity, ThreeByThreeSquare)
{
    TestSlice s = TestSlice(9, 9).Box(3, 3, 5, 5, L);
    SliceWork work;
    const ContourResult r = ComputeComplexity(9, 9, s.Data(), L, work);
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.contour_pixels, 12);
    // Ten steps, 7 along the axes and 3 diagonal: 7 + 3 * 1.41421 = 11.2426.
    EXPECT_EQ(r.perimeter_text, "11.2426");
    EXPECT_EQ(r.area_text, "9");
    // The ratio is perimeter squared over 4 pi times the area, which is 1 for an ideal circle:
    // 126.397 / (12.5664 * 9) = 1.117595.
    EXPECT_EQ(r.ratio_text, "1.117595");
    EXPECT_EQ(r.axial_steps, 7);
    EXPECT_EQ(r.diagonal_steps, 3);
    // The edge ring of the square is numbered 1 to 12, the corners are not
    // contour, and the view shows exactly that ring.
    std::set<int> numbers;
    for (int c = 0; c < 9; ++c)
        for (int row = 0; row < 9; ++row) {
            const bool edge =
                (c >= 3 && c <= 5 && (row == 2 || row == 6)) || (row >= 3 && row <= 5 && (c == 2 || c == 6));
            EXPECT_EQ(work.Result(c, row), edge ? 65000 : 0) << c << "," << row;
            if (edge)
                numbers.insert(work.ChainOrder(c, row));
            else
                EXPECT_EQ(work.ChainOrder(c, row), 0);
        }
    // Twelve different numbers with lowest 1 and highest 12 leave no gap in the numbering.
    EXPECT_EQ(numbers.size(), 12u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 12);
    EXPECT_EQ(work.ChainOrder(2, 3), 1);  // first contour pixel column by column
    EXPECT_EQ(work.ChainOrder(r.end.column, r.end.row), 12);
}

TEST(ContourComplexity, SameChainAsFullSweeps)
{
    struct Case {
        const char* name;
        TestSlice s;
    } cases[] = {
        {"disc", TestSlice(40, 36).Disc(19.3, 17.6, 12.4, L)},
        {"two blobs and a hole", TestSlice(48, 40).Disc(14, 14, 9, L).Disc(33, 27, 8, L).Disc(14, 14, 3, 0)},
        {"touching the border", TestSlice(30, 20).Box(0, 4, 9, 12, L).Box(20, 0, 29, 19, L)},
        {"other labels take part", TestSlice(40, 30).Noise(7, 0.25, 1).Disc(20, 15, 9, L).Noise(9, 0.05, 5)},
        {"noise", TestSlice(64, 48).Noise(3, 0.3, L)},
        {"one pixel", TestSlice(8, 8).Box(4, 4, 4, 4, L)},
        {"nothing", TestSlice(8, 8, 1)},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        SliceWork work;
        const ContourResult r = ComputeComplexity(t.s.width, t.s.height, t.s.Data(), L, work);
        ASSERT_EQ(r.status, 1);
        ExpectSameAsReference(t.s, r, work);
    }
}

TEST(ContourComplexity, LongOutlineStopsAfterThreeHundredSweeps)
{
    // A bar 330 columns long: numbers travel right along its lower side in
    // one sweep but come back left along the upper side one column per
    // sweep, so 300 sweeps leave the end of the outline unnumbered.
    TestSlice s = TestSlice(340, 12).Box(4, 4, 333, 7, L);
    const std::vector<int> values(s.labels.begin(), s.labels.end());
    const Reference limited = ReferenceChain(values, 340, 12, L, CONTOUR_SWEEPS);
    const Reference unlimited = ReferenceChain(values, 340, 12, L, 1000);
    ASSERT_LT(Numbered(limited), Numbered(unlimited));  // the limit matters here
    // With 1000 sweeps every contour pixel has a number, so the pixels missing from the limited
    // run are due to the limit alone.
    ASSERT_EQ(Numbered(unlimited), limited.contour);

    SliceWork work;
    const ContourResult r = ComputeComplexity(340, 12, s.Data(), L, work);
    ExpectSameAsReference(s, r, work);
    EXPECT_EQ(r.chain_pixels, Numbered(limited));
}

TEST(ContourComplexity, StaleBorderValuesDoNotJoinTheContour)
{
    TestSlice s = TestSlice(12, 10).Box(0, 3, 4, 6, L);
    SliceWork fresh, stale;
    const ContourResult expected = ComputeComplexity(12, 10, s.Data(), L, fresh);
    // The buffers get their final size before they are filled, so the call finds 65000 everywhere,
    // border included, and has to clear it.
    stale.Resize(12, 10);
    std::fill(stale.result_image.begin(), stale.result_image.end(), 65000);
    const ContourResult got = ComputeComplexity(12, 10, s.Data(), L, stale);
    EXPECT_EQ(got.perimeter_text, expected.perimeter_text);
    EXPECT_EQ(stale.result_image, fresh.result_image);
    EXPECT_EQ(stale.chain_order, fresh.chain_order);
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(stale.Result(0, r), 0);
        EXPECT_EQ(stale.Result(11, r), 0);
    }
    // The region touches column 0: the outline is open there, 4 + 4 + 4
    // contour pixels along its three other sides.
    EXPECT_EQ(got.contour_pixels, 12);
}

TEST(ContourComplexity, EmptyCasesHaveDefinedFields)
{
    SliceWork work;
    const TestSlice none(10, 10);
    const ContourResult r = ComputeComplexity(10, 10, none.Data(), L, work);
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.perimeter_text, "0.0000");
    EXPECT_EQ(r.area_text, "0");
    EXPECT_EQ(r.ratio_text, "0");
    EXPECT_FALSE(r.ratio_defined);
    EXPECT_FALSE(work.chain_start.Valid());

    // A region covering the slice: area counted, no contour, ratio 0.
    const TestSlice full(10, 10, L);
    const ContourResult f = ComputeComplexity(10, 10, full.Data(), L, work);
    // Only interior pixels count towards the area: 8 x 8 = 64 of the 100.
    EXPECT_EQ(f.area_text, "64");
    EXPECT_EQ(f.perimeter_text, "0.0000");
    // Six decimals mark a ratio that was computed, here from a perimeter of 0 and an area of 64.
    // The plain "0" above stands for a ratio with no area to divide by.
    EXPECT_EQ(f.ratio_text, "0.000000");

    EXPECT_EQ(ComputeComplexity(10, 10, nullptr, L, work).status, -1);
}

TEST(AreaPerimeter, NonCommonAreaOverImageOnePerimeter)
{
    // Image 1: the 3 x 3 square, with another label beside it that the mask
    // leaves out.  Image 2: the square moved one column to the right.
    TestSlice a = TestSlice(12, 12).Box(4, 4, 6, 6, L).Box(7, 3, 9, 8, 5);
    TestSlice b = TestSlice(12, 12).Box(5, 4, 7, 6, L);
    SliceWork work;
    const ContourResult r = ComputeAreaPerimeter(12, 12, a.Data(), b.Data(), L, work);
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.perimeter_text, "11.2426");
    // Column 4 belongs to image 1 only and column 7 to image 2 only, 3 pixels each.
    EXPECT_EQ(r.area_text, "6");
    EXPECT_EQ(r.ratio_text, "0.533682");  // 6 / (7 + 3 sqrt 2)

    // Equal images: no non-common pixel.
    const ContourResult same = ComputeAreaPerimeter(12, 12, b.Data(), b.Data(), L, work);
    EXPECT_EQ(same.area_text, "0");
    EXPECT_EQ(same.ratio_text, "0.000000");
    EXPECT_TRUE(same.ratio_defined);

    // Image 1 without the label: no perimeter, so no ratio.
    const TestSlice empty(12, 12);
    const ContourResult open = ComputeAreaPerimeter(12, 12, empty.Data(), b.Data(), L, work);
    // All 9 pixels of the square in image 2 are non-common. The zero perimeter also shows that the
    // chain left in `work` by the calls before is not reused.
    EXPECT_EQ(open.area_text, "9");
    EXPECT_EQ(open.perimeter_text, "0.0000");
    EXPECT_EQ(open.ratio_text, "0");
}

TEST(ContourComplexity, LargeSliceTraced)
{
    // A 512 x 512 slice with a disc of radius 100 (diameter below 300
    // columns, so the sweeps number the whole outline).
    TestSlice s = TestSlice(512, 512).Disc(300.5, 200.5, 100, L);
    SliceWork work;
    const ContourResult r = ComputeComplexity(512, 512, s.Data(), L, work);
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.chain_pixels, r.contour_pixels);
    // The outline just outside a disc of radius 100: longer than the circle,
    // by less than the 8-connected chain's overestimate of about 8 %.
    EXPECT_GT(r.perimeter, 2 * M_PI * 100);
    // The bound is about 698. With an area near 31416 that perimeter gives a ratio of about 1.23,
    // which is why the limit on the ratio below is 1.25.
    EXPECT_LT(r.perimeter, 2 * M_PI * 101 * 1.1);
    EXPECT_GT(r.ratio, 1.0);
    EXPECT_LT(r.ratio, 1.25);
}
