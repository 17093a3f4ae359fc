#include "metrics2d/SliceOverlap.h"

#include <gtest/gtest.h>

#include "SliceFixture.h"
#include "VoxData/LabelVolume.h"

using namespace zepris;
using zepris::test::TestSlice;

namespace {

const int L = 2;

struct RatioCase {
    const char* name;
    TestSlice a, b;
    int both, onlyA, onlyB;
    const char* ratio[3];  // by union, by A, by average
};

}  // namespace

TEST(SliceOverlap, CountsRatiosAndTexts)
{
    const TestSlice blob = TestSlice(20, 12).Box(3, 2, 8, 6, L).Box(12, 9, 13, 10, L);
    const RatioCase cases[] = {
        {"identical", blob, blob, 34, 0, 0, {"1.000000", "1.000000", "1.000000"}},
        {"disjoint 10 and 20",
         TestSlice(20, 12).Box(0, 0, 1, 4, L),
         TestSlice(20, 12).Box(5, 5, 9, 8, L),
         0,
         10,
         20,
         {"0.000000", "0.000000", "0.000000"}},
        // |A| + |B| = 1: the mean of 0 and 1 is 0 in integers, so no ratio.
        {"one pixel", TestSlice(20, 12).Box(4, 4, 4, 4, L), TestSlice(20, 12), 0, 1, 0, {"0.000000", "0.000000", "0"}},
        {"neither", TestSlice(20, 12, 1), TestSlice(20, 12), 0, 0, 0, {"0", "0", "0"}},
        // onlyA 2, both 3, onlyB 1: 3/6, 3/5, and 3 / ((2 + 6 + 1) / 2 = 4).
        {"partial",
         TestSlice(20, 12).Box(0, 0, 4, 0, L),
         TestSlice(20, 12).Box(2, 0, 5, 0, L),
         3,
         2,
         1,
         {"0.500000", "0.600000", "0.750000"}},
        // onlyA 1, both 1: the integer mean (1 + 2) / 2 = 1 gives 1, not 2/3.
        {"integer mean",
         TestSlice(20, 12).Box(0, 0, 1, 0, L),
         TestSlice(20, 12).Box(1, 0, 1, 0, L),
         1,
         1,
         0,
         {"0.500000", "0.500000", "1.000000"}},
    };
    for (const RatioCase& t : cases) {
        SCOPED_TRACE(t.name);
        for (int choice = OVERLAP_BY_UNION; choice <= OVERLAP_BY_AVERAGE; ++choice) {
            SliceWork work;
            const OverlapResult r = ComputeOverlap(20, 12, t.a.Data(), t.b.Data(), L, choice, work);
            ASSERT_EQ(r.status, 1);
            EXPECT_EQ(r.intersection, t.both);
            EXPECT_EQ(r.only_a, t.onlyA);
            EXPECT_EQ(r.only_b, t.onlyB);
            EXPECT_EQ(r.union_text, std::to_string(t.both + t.onlyA + t.onlyB));
            EXPECT_EQ(r.intersection_text, std::to_string(t.both));
            EXPECT_EQ(r.ratio_text, t.ratio[choice]) << "choice " << choice;
            EXPECT_EQ(r.ratio_defined, std::string(t.ratio[choice]) != "0");
        }
    }
}

TEST(SliceOverlap, MapValuesPerPixelOnNonSquareSlice)
{
    // Width 7, height 5: a transposed [column][row] layout would misplace
    // every off-diagonal pixel.
    TestSlice a(7, 5), b(7, 5);
    a.Box(0, 0, 3, 1, L).Box(6, 4, 6, 4, 3);
    b.Box(2, 0, 6, 2, L);
    SliceWork work;
    ASSERT_EQ(ComputeOverlap(7, 5, a.Data(), b.Data(), L, OVERLAP_BY_AVERAGE, work).status, 1);
    ASSERT_EQ(work.result_image.size(), 35u);
    for (int c = 0; c < 7; ++c)
        for (int r = 0; r < 5; ++r) {
            const bool inA = a.At(c, r) == L, inB = b.At(c, r) == L;
            const int expected = inA && inB ? 65535 : (inA || inB ? 15241 : 0);
            EXPECT_EQ(work.Result(c, r), expected) << c << "," << r;
        }

    // "Overlay 2D": B in white and nothing else, whatever was shown before.
    ASSERT_EQ(ShowOverlay2D(7, 5, b.Data(), L, work), 1);
    for (int c = 0; c < 7; ++c)
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(work.Result(c, r), b.At(c, r) == L ? 65535 : 0) << c << "," << r;
}

TEST(SliceOverlap, RefusesBadInput)
{
    TestSlice a(4, 4);
    SliceWork work;
    EXPECT_EQ(ComputeOverlap(4, 4, a.Data(), nullptr, L, OVERLAP_BY_UNION, work).status, -1);
    EXPECT_EQ(ComputeOverlap(4, 4, a.Data(), a.Data(), L, 3, work).status, -1);
    EXPECT_EQ(ComputeOverlap(0, 4, a.Data(), a.Data(), L, OVERLAP_BY_UNION, work).status, -1);
    EXPECT_EQ(ShowOverlay2D(4, SLICE_MAX_SIDE + 1, a.Data(), L, work), -1);
    EXPECT_TRUE(work.result_image.empty());
}

TEST(SliceProbability, IntraMapAndMeanAgreement)
{
    // Two users with 3 segmentations each; user 1 is the one measured.
    std::vector<TestSlice> s(6, TestSlice(9, 6));
    s[3].Box(1, 1, 4, 4, L);  // 16 pixels
    s[4].Box(1, 1, 2, 4, L);  // 8 of them
    s[5].Box(8, 5, 8, 5, L);  // 1 pixel alone
    s[0].Box(0, 0, 8, 5, L);  // user 0 must not enter
    std::vector<const uint8_t*> slices;
    for (const auto& t : s)
        slices.push_back(t.Data());

    SliceWork work;
    const ProbabilityResult p = ComputeProbabilityIntra(9, 6, slices, 2, 3, 1, L, work);
    ASSERT_EQ(p.status, 1);
    EXPECT_EQ(work.Result(1, 1), 43332);  // 2 of 3: 21666 * 2
    EXPECT_EQ(work.Result(3, 1), 21666);
    EXPECT_EQ(work.Result(8, 5), 21666);
    EXPECT_EQ(work.Result(0, 0), 0);
    EXPECT_EQ(work.UserCount(1, 1, 0), 1);
    EXPECT_EQ(work.UserCount(1, 1, 1), 2);
    // 17 pixels: 8 at 2/3 and 9 at 1/3.
    EXPECT_EQ(p.text, "0.490196");
    EXPECT_TRUE(p.defined);

    // User 0 labels every pixel once.
    const ProbabilityResult p0 = ComputeProbabilityIntra(9, 6, slices, 2, 3, 0, L, work);
    EXPECT_EQ(p0.text, "0.333333");
    EXPECT_EQ(work.Result(4, 4), 21666);

    // No pixel labelled by the user: full agreement on nothing, not a
    // division by zero.
    const ProbabilityResult none = ComputeProbabilityIntra(9, 6, slices, 2, 3, 1, 7, work);
    EXPECT_EQ(none.status, 1);
    EXPECT_FALSE(none.defined);
    EXPECT_EQ(none.text, "1.000000");
    EXPECT_EQ(work.Result(1, 1), 0);

    EXPECT_EQ(ComputeProbabilityIntra(9, 6, slices, 2, 3, 2, L, work).status, -1);  // no user 2
    EXPECT_EQ(ComputeProbabilityIntra(9, 6, slices, 3, 3, 0, L, work).status, -1);  // 9 slices needed
}

TEST(SliceProbability, InterValueAndMap)
{
    const TestSlice empty(10, 8), box = TestSlice(10, 8).Box(2, 2, 6, 5, L);
    const TestSlice shifted = TestSlice(10, 8).Box(3, 2, 7, 5, L);
    struct Case {
        const char* name;
        std::vector<const TestSlice*> s;  // user 0 then user 1, two each
        const char* text;
        bool defined;
    } cases[] = {
        {"identical", {&box, &box, &box, &box}, "1.000000", true},
        // Per pixel: user 0 has 2/2 on the box, user 1 has 1/2 on it.
        // s = 20 * 0.5, t = 20 * 3/4: 1 - (10 / 15) / 2.
        {"half", {&box, &box, &box, &empty}, "0.666667", true},
        // Disjoint except for the overlap of box and shifted (16 pixels).
        {"shifted", {&box, &box, &shifted, &shifted}, "0.800000", true},
        // No pixel labelled: nothing to disagree on, no division by zero.
        {"nothing labelled", {&empty, &empty, &empty, &empty}, "1.000000", false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        std::vector<const uint8_t*> slices;
        for (const TestSlice* s : t.s)
            slices.push_back(s->Data());
        SliceWork work;
        const ProbabilityResult p = ComputeProbabilityInter(10, 8, slices, 2, 2, L, work);
        ASSERT_EQ(p.status, 1);
        EXPECT_EQ(p.text, t.text);
        EXPECT_EQ(p.defined, t.defined);
        for (int c = 0; c < 10; ++c)
            for (int r = 0; r < 8; ++r) {
                int votes = 0;
                for (const TestSlice* s : t.s)
                    votes += s->At(c, r) == L;
                EXPECT_EQ(work.Result(c, r), 16250 * votes) << c << "," << r;
            }
    }
}

TEST(SliceProbability, SixRatersOnA512Slice)
{
    // Six users of one segmentation each: only users 0 and 1 enter the inter
    // map, the divisor counts all six; user 5 is reachable by the intra map.
    std::vector<TestSlice> s(6, TestSlice(512, 512));
    for (int u = 0; u < 6; ++u)
        s[size_t(u)].Box(100 + 40 * u, 300, 140 + 40 * u, 500, L);
    std::vector<const uint8_t*> slices;
    for (const auto& t : s)
        slices.push_back(t.Data());
    SliceWork work;
    ASSERT_EQ(ComputeProbabilityInter(512, 512, slices, 6, 1, L, work).status, 1);
    EXPECT_EQ(work.Result(120, 400), 10833);      // user 0 only
    EXPECT_EQ(work.Result(140, 400), 2 * 10833);  // users 0 and 1
    EXPECT_EQ(work.Result(320, 400), 0);          // user 5 only: not in the map
    EXPECT_EQ(work.UserCount(320, 400, 5), 1);

    const ProbabilityResult intra = ComputeProbabilityIntra(512, 512, slices, 6, 1, 5, L, work);
    EXPECT_EQ(intra.text, "1.000000");
    EXPECT_EQ(work.Result(320, 400), 65000);
    EXPECT_EQ(work.Result(511, 511), 0);
}

TEST(SliceProbability, SingleUserInterCountsUserOneAsEmpty)
{
    TestSlice a = TestSlice(6, 6).Box(1, 1, 3, 3, L);
    std::vector<const uint8_t*> slices = {a.Data(), a.Data()};
    SliceWork work;
    const ProbabilityResult p = ComputeProbabilityInter(6, 6, slices, 1, 2, L, work);
    ASSERT_EQ(p.status, 1);
    EXPECT_EQ(p.text, "0.000000");  // s = 9, t = 4.5
    EXPECT_EQ(work.Result(2, 2), 65000);
}
