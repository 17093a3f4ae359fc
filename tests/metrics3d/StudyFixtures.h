// Small studies built in code for the study-wide measures: segmentations of
// one grid in slot order, a result volume, and a progress sink that records
// what it is told.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VoxData/LabelVolume.h"
#include "TestUtil.h"
#include "VoxData/Progress.h"
#include "metrics3d/StudySlots.h"

namespace zepris::test {

using LabelFunction = std::function<int(int x, int y, int z)>;

struct Study {
    int dims[3] = {0, 0, 0};
    std::vector<std::unique_ptr<LabelVolume>> volumes;

    Study(int dimX, int dimY, int dimZ) : dims{dimX, dimY, dimZ} {}

    // Appends a segmentation whose label at (x, y, z) is label(x, y, z).
    LabelVolume& Add(const LabelFunction& label)
    {
        static LabelVolume noGrey;  // segmentations made here share no grey grid
        auto v = std::make_unique<LabelVolume>();
        EXPECT_EQ(v->ShareGeometry(noGrey, {dims[0], dims[1], dims[2]}, {0, 0, 0}), 1);
        for (int x = 0; x < dims[0]; ++x)
            for (int y = 0; y < dims[1]; ++y)
                for (int z = 0; z < dims[2]; ++z)
                    v->Labels()[x][y][z] = uint8_t(label(x, y, z));
        volumes.push_back(std::move(v));
        return *volumes.back();
    }

    SlotList Slots() const { return LoadedSlots(volumes, int(volumes.size())); }

    std::unique_ptr<LabelVolume> MakeResult() const
    {
        auto v = std::make_unique<LabelVolume>();
        EXPECT_EQ(v->ResizeAsResult(dims[0], dims[1], dims[2], 0, 0, 0), 1);
        return v;
    }
};

// Mirror value of voxel (x, y, z) in an x-fastest 0/255 array.
inline uint8_t MirrorAt(const ScalarArray& mirror, const int dims[3], int x, int y, int z)
{
    return mirror.values[size_t(x) + (size_t(y) + size_t(z) * dims[1]) * size_t(dims[0])];
}

struct RecordingSink {
    int begun = -1;
    int steps = 0;
    int ended = 0;
    std::vector<std::string> statuses;
    ProgressSink sink;

    RecordingSink()
    {
        sink.begin = [this](int n) { begun = n; };
        sink.status = [this](const std::string& s) { statuses.push_back(s); };
        sink.step = [this] { ++steps; };
        sink.end = [this] { ++ended; };
    }
};

}  // namespace zepris::test
