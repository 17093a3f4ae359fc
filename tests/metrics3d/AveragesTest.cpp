// Per-user averages: the threshold, the names over runs, and the studies
// that cannot be averaged.
#include <gtest/gtest.h>

#include "StudyFixtures.h"
#include "metrics3d/Averages.h"

using namespace zepris;
using namespace zepris::test;

TEST(Averages, KeepVoxelsMarkedByEnoughOfTheUsersSegmentations)
{
    test::RecordedMessages messages;
    struct Case {
        int segs;
        int threshold;
    };
    // 3 and 4 segmentations per user; and 300, where a count kept in a byte
    // would wrap around.
    for (const Case c : {Case{3, 1}, Case{4, 2}, Case{300, 150}}) {
        SCOPED_TRACE(c.segs);
        // Voxel (0, 0, z) is marked by z of user 0's segmentations and by
        // segs - z of user 1's; label 1 around the marks must not count.
        const int dimZ = c.segs + 1;
        Study study(2, 1, dimZ);
        for (int u = 0; u < 2; ++u)
            for (int s = 0; s < c.segs; ++s)
                study.Add([u, s, &c](int x, int, int z) {
                    const int marks = u == 0 ? z : c.segs - z;
                    return x == 0 && s < marks ? 4 : 1;
                });
        RecordingSink sink;
        int counter = 0;
        std::vector<AverageVolume> out;
        messages.Clear();
        const int rc = CreateAverages(study.Slots(), 2, c.segs, 4, counter, sink.sink, out);
        EXPECT_EQ(messages.Console(), "copy....\ncopy....\n");
        ASSERT_EQ(rc, 1);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(AverageThreshold(c.segs), c.threshold);
        for (int u = 0; u < 2; ++u) {
            const LabelVolume& average = *out[size_t(u)].volume;
            ASSERT_TRUE(average.Labels());
            ASSERT_TRUE(average.GetImageData()->scalars);
            for (int z = 0; z < dimZ; ++z) {
                const int marks = u == 0 ? z : c.segs - z;
                const bool kept = marks >= c.threshold;
                ASSERT_EQ(average.Labels()[0][0][z], kept ? 4 : 0) << "user " << u << " z " << z;
                ASSERT_EQ(average.Labels()[1][0][z], 0);
                ASSERT_EQ(MirrorAt(*average.GetImageData()->scalars, study.dims, 0, 0, z), kept ? 255 : 0);
            }
            // The copy of slot 0 keeps its geometry.
            EXPECT_EQ(average.DimZ(), dimZ);
            EXPECT_EQ(average.Range(2).end, dimZ);
        }
        // Negative control: the threshold splits each user's voxels.
        EXPECT_EQ(out[0].volume->Labels()[0][0][c.threshold - 1], 0);
        EXPECT_EQ(out[0].volume->Labels()[0][0][c.threshold], 4);
    }
}

TEST(Averages, NamesContinueOverRuns)
{
    test::RecordedMessages messages;
    Study study(3, 2, 5);
    for (int s = 0; s < 4; ++s)
        study.Add([](int x, int, int) { return x == 1 ? 2 : 0; });
    const int volumeCount = 4;
    int counter = 0;
    std::vector<std::string> names;
    for (int run = 0; run < 2; ++run) {
        RecordingSink sink;
        std::vector<AverageVolume> out;
        messages.Clear();
        ASSERT_EQ(CreateAverages(LoadedSlots(study.volumes, volumeCount), 2, 2, 2, counter, sink.sink, out), 1);
        // As the program does: the averages go into the slots after the
        // loaded segmentations, and the next run averages only the latter.
        for (AverageVolume& a : out) {
            names.push_back(a.name);
            EXPECT_EQ(a.volume->Labels()[1][1][4], 2);
            EXPECT_EQ(a.volume->Labels()[0][1][4], 0);
            study.volumes.push_back(std::move(a.volume));
        }
        EXPECT_EQ(sink.begun, 2 * 5);
        EXPECT_EQ(sink.steps, 2 * 5);
        EXPECT_EQ(sink.ended, 1);
        EXPECT_EQ(sink.statuses,
                  (std::vector<std::string>{"Create average for user 0...", "Create average for user 1..."}));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"average 0", "average 1", "average 2", "average 3"}));
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(study.volumes.size(), 8u);
}

TEST(Averages, NothingMadeForStudiesItCannotRead)
{
    test::RecordedMessages messages;
    struct Case {
        const char* name;
        int users, segs;
        int rc;
        const char* error;
    };
    const Case cases[] = {
        {"no segmentation per user", 2, 0, 0,
         "CreateAverages: the study has 2 users with 0 segmentations each: nothing to compute\n"},
        {"users beyond the loaded slots", 3, 1, -1,
         "CreateAverages: the study declares 3 users with 1 segmentations each, but 2 are loaded\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Study study(2, 2, 2);
        study.Add([](int, int, int) { return 2; });
        study.Add([](int, int, int) { return 2; });
        int counter = 5;
        std::vector<AverageVolume> out;
        RecordingSink sink;
        messages.Clear();
        EXPECT_EQ(CreateAverages(study.Slots(), c.users, c.segs, 2, counter, sink.sink, out), c.rc);
        EXPECT_EQ(messages.Errors(), c.error);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(counter, 5);
    }
}
