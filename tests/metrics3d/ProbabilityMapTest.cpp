// The 3D probability map: codes, mirror, "Proba. Overlap :", and the studies
// it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "StudyFixtures.h"
#include "metrics3d/ProbabilityMap.h"

using namespace zepris;
using namespace zepris::test;

namespace {

// Runs the map and returns what the console showed.
std::string RunMap(const Study& study, int users, int segs, int label, LabelVolume& result, RecordingSink& sink,
                   ProbabilityMapResult& out, int& rc)
{
    test::RecordedMessages messages;
    // Cleared after the fixtures are built, so the returned text holds only what the map itself
    // printed.
    messages.Clear();
    rc = ProbabilityMap3D(study.Slots(), users, segs, label, result, sink.sink, out);
    return messages.Console();
}

}  // namespace

TEST(ProbabilityMap, TwoUsersAgreeingOrDisjoint)
{
    struct Case {
        const char* name;
        int secondShift;  // the second user's box is the first's moved along x
        const char* overlap;
        uint8_t markedCode;
    };
    // Agreement gives sumAbs 0 and so overlap 1. Disjoint boxes mark 54 voxels that differ by 1
    // and have probability 1/2 each: 1 - 0.5 * 54 / 27 = 0.
    const Case cases[] = {{"agree", 0, "1.000000", 64}, {"disjoint", 4, "0.000000", 192}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Study study(9, 5, 6);
        auto box = [](int shift) {
            return [shift](int x, int y, int z) {
                // A shift of 4 moves the box from x = 1..3 to x = 5..7. The two do not touch, and
                // both stay within the 9 planes and clear of the label 1 plane at x = 0.
                const bool in = x >= 1 + shift && x < 4 + shift && y >= 1 && y < 4 && z >= 2 && z < 5;
                return in ? 2 : (x == 0 ? 1 : 0);  // label 1 elsewhere must not count
            };
        };
        study.Add(box(0));
        study.Add(box(c.secondShift));
        auto result = study.MakeResult();
        RecordingSink sink;
        ProbabilityMapResult out;
        int rc = 0;
        const std::string console = RunMap(study, 2, 1, 2, *result, sink, out, rc);
        ASSERT_EQ(rc, 1);
        EXPECT_EQ(console, "Probality Map\n");
        EXPECT_EQ(out.overlapText, c.overlap);
        // A voxel counts once however many users mark it: 3 * 3 * 3 = 27 for the common box, 27 +
        // 27 for the separate ones.
        EXPECT_EQ(out.markedVoxels, c.secondShift == 0 ? 27 : 54);
        // Progress advances once per x plane, and the grid has 9 of them.
        EXPECT_EQ(sink.begun, 9);
        EXPECT_EQ(sink.steps, 9);
        EXPECT_EQ(sink.statuses, (std::vector<std::string>{"Starting 3D probabilty map...", "Computing point..."}));
        ASSERT_TRUE(result->CodeScalars());
        ASSERT_EQ(result->GetImageData()->scalars, result->CodeScalars());
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 5; ++y)
                for (int z = 0; z < 6; ++z) {
                    // The expected set comes from the input volumes themselves, so the painted
                    // region is checked without repeating the box arithmetic.
                    const bool marked =
                        study.volumes[0]->Labels()[x][y][z] == 2 || study.volumes[1]->Labels()[x][y][z] == 2;
                    ASSERT_EQ(result->Codes()[x][y][z], marked ? c.markedCode : 0) << x << y << z;
                    ASSERT_EQ(MirrorAt(*result->CodeScalars(), study.dims, x, y, z), marked ? 255 : 0);
                }
    }
}

TEST(ProbabilityMap, CodesForFourSegmentations)
{
    // Voxel x is marked by the first x segmentations in slot order: two users
    // with two segmentations each.
    Study study(5, 1, 1);
    // Slots run user by user: s = 0 and 1 belong to the first user, 2 and 3 to the second. At x =
    // 3 the first user has marked twice and the second once.
    for (int s = 0; s < 4; ++s)
        study.Add([s](int x, int, int) { return x > s ? 3 : 0; });
    auto result = study.MakeResult();
    RecordingSink sink;
    ProbabilityMapResult out;
    int rc = 0;
    RunMap(study, 2, 2, 3, *result, sink, out, rc);
    ASSERT_EQ(rc, 1);
    // The code falls from 192 for one mark to 64 for full agreement, by whole-number division: two
    // marks give 192 - 128 / 3 = 150, three give 192 - 256 / 3 = 107.
    const uint8_t expected[5] = {0, 192, 150, 107, 64};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(result->Codes()[x][0][0], expected[x]) << x;
    // |n0 - n1| = 1, 2, 1, 0 over S = 2 gives sumAbs 2; agree 1..4 over U*S = 4
    // gives sumProb 2.5; 1 - 0.5 * 2 / 2.5 = 0.6.
    EXPECT_EQ(out.overlapText, "0.600000");
}

// Every voxel as the map defines it, with floating-point sums.
TEST(ProbabilityMap, MatchesPerVoxelDefinition)
{
    struct Case {
        int users, segs;
    };
    // Three users; seventeen, more than any fixed table of users holds, with
    // users past the eleventh marking voxels of their own; and more
    // segmentations than a byte counts.
    for (const Case c : {Case{3, 2}, Case{17, 1}, Case{2, 130}}) {
        SCOPED_TRACE(c.users);
        Study study(7, 6, 9);
        // The seed is fixed per case, so a failure can be repeated, and differs between cases
        // because their user counts differ.
        std::mt19937 random(11u + unsigned(c.users));
        for (int s = 0; s < c.users * c.segs; ++s) {
            std::vector<int> labels(7 * 6 * 9);
            // About four voxels in ten get the measured label 2. The others get 0 or 1, so a
            // foreign label is mixed in as well.
            for (int& v : labels)
                v = std::uniform_int_distribution<int>(0, 9)(random) < 4 ? 2 : int(random() % 2);
            // The lambda refers to labels, which lives for one pass of the loop, so the volume has
            // to be filled before the pass ends. The index runs z fastest, then y, then x.
            study.Add([&labels](int x, int y, int z) { return labels[size_t((x * 6 + y) * 9 + z)]; });
        }
        auto result = study.MakeResult();
        RecordingSink sink;
        ProbabilityMapResult out;
        int rc = 0;
        RunMap(study, c.users, c.segs, 2, *result, sink, out, rc);
        ASSERT_EQ(rc, 1);

        const int total = c.users * c.segs;
        double sumAbs = 0.0, sumProb = 0.0;
        int codesSeen[256] = {};
        for (int x = 0; x < 7; ++x)
            for (int y = 0; y < 6; ++y)
                for (int z = 0; z < 9; ++z) {
                    std::vector<int> n(size_t(c.users), 0);
                    // Counts are kept per user because the disagreement compares users, while the
                    // code needs only their sum.
                    for (int u = 0; u < c.users; ++u)
                        for (int s = 0; s < c.segs; ++s)
                            n[size_t(u)] += study.volumes[size_t(u * c.segs + s)]->Labels()[x][y][z] == 2;
                    int agree = 0;
                    for (int k : n)
                        agree += k;
                    // Integer division is part of the definition. With 6 segmentations and 3 marks
                    // the code is 192 - 256 / 5 = 141. The divisor cannot be 0 here, as the
                    // smallest total is 6.
                    const int expected = agree > 0 ? 192 - (128 * agree - 128) / (total - 1) : 0;
                    ASSERT_EQ(result->Codes()[x][y][z], expected) << x << " " << y << " " << z;
                    ++codesSeen[expected];
                    // Only the first two users enter the overlap: their difference here, and the
                    // condition below. The probability added there still counts the marks of all
                    // users, so a voxel marked only by a third user changes its code but not the
                    // overlap.
                    sumAbs += std::fabs(double(n[0]) / c.segs - double(n[1]) / c.segs);
                    if (n[0] > 0 || n[1] > 0)
                        sumProb += double(agree) / total;
                }
        EXPECT_NEAR(out.overlap, 1.0 - sumAbs / sumProb * 0.5, 1e-12);
        // Negative control: the fixture really spreads the agreement.
        int distinct = 0;
        for (int k = 0; k < 256; ++k)
            distinct += codesSeen[k] > 0;
        // If nearly all voxels shared one code, a wrong scale could pass unnoticed. Four different
        // codes are the least accepted.
        EXPECT_GE(distinct, 4);
    }
}

TEST(ProbabilityMap, DefinedValuesAtTheLimits)
{
    struct Case {
        const char* name;
        int users, segs, label;
        bool mark;
        const char* overlap;
        uint8_t code;  // of the marked voxel
    };
    // In the single segmentation case sumAbs and sumProb are both 1, giving 1 - 0.5. The usual
    // code formula would divide by total - 1 = 0 there, so 64 is a value set apart. The label 258
    // equals 2 modulo 256, the very value in the marked voxel, so cutting the label to a byte
    // would wrongly find it.
    const Case cases[] = {
        // A single segmentation: every marked voxel has probability 1 (red);
        // the absent second user never marks anything.
        {"one segmentation", 1, 1, 2, true, "0.500000", 64},
        // Nothing marked: nothing disagrees, the overlap is 1.
        {"no marked voxel", 2, 1, 2, false, "1.000000", 0},
        // A label value no voxel can hold marks nothing.
        {"label outside the bytes", 2, 1, 258, true, "1.000000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Study study(3, 3, 3);
        for (int s = 0; s < c.users * c.segs; ++s)
            study.Add([&c](int x, int y, int z) { return c.mark && x == 1 && y == 1 && z == 1 ? 2 : 0; });
        auto result = study.MakeResult();
        RecordingSink sink;
        ProbabilityMapResult out;
        int rc = 0;
        RunMap(study, c.users, c.segs, c.label, *result, sink, out, rc);
        ASSERT_EQ(rc, 1);
        EXPECT_EQ(out.overlapText, c.overlap);
        EXPECT_EQ(result->Codes()[1][1][1], c.code);
        EXPECT_EQ(result->Codes()[0][1][1], 0);
    }
}

TEST(ProbabilityMap, RefusesStudiesItCannotRead)
{
    test::RecordedMessages messages;
    struct Case {
        const char* name;
        int users, segs;
        bool resultOfOtherSize;
        int rc;
        const char* error;
    };
    // An empty study returns 0 and the two mismatches return -1, so a caller can tell nothing to
    // do from an error. Three segmentations are loaded in each case, and 1 user with 3 fits them,
    // which leaves the result's size as the sole cause in the last case.
    const Case cases[] = {
        {"no users", 0, 2, false, 0,
         "ProbabilityMap3D: the study has 0 users with 2 segmentations each: nothing to compute\n"},
        {"more segmentations declared than loaded", 2, 2, false, -1,
         "ProbabilityMap3D: the study declares 2 users with 2 segmentations each, but 3 are loaded\n"},
        {"result of another size", 1, 3, true, -1,
         "ProbabilityMap3D: the result volume does not match the image grid\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Study study(4, 3, 2);
        for (int s = 0; s < 3; ++s)
            study.Add([](int, int, int) { return 2; });
        auto result = std::make_unique<LabelVolume>();
        ASSERT_EQ(result->ResizeAsResult(c.resultOfOtherSize ? 3 : 4, 3, 2, 0, 0, 0), 1);
        // A mark that the map would not leave by itself: voxel (0, 0, 0) must still hold 7 after
        // the refusal.
        result->SetCode(0, 0, 0, 7);
        RecordingSink sink;
        ProbabilityMapResult out;
        messages.Clear();
        // Called directly and not through RunMap, since this test needs the error text as well as
        // the console text.
        const int rc = ProbabilityMap3D(study.Slots(), c.users, c.segs, 2, *result, sink.sink, out);
        EXPECT_EQ(messages.Errors(), c.error);
        EXPECT_EQ(messages.Console(), "Probality Map\n");
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(result->Codes()[0][0][0], 7);  // nothing painted
        // Refusal has to come before progress is begun, so no total is ever announced.
        EXPECT_EQ(sink.begun, -1);
    }
}
