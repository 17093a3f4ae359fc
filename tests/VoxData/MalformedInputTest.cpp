// Bad input never crashes or corrupts: each case gives its message and the
// volume keeps the image it held.  Run in the sanitizer build as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "TestUtil.h"
#include "VoxData/GiplIO.h"
#include "VoxData/LabelVolume.h"
#include "VoxData/MetaImageIO.h"

using namespace zepris;
using zepris::test::TempDir;
using zepris::test::WriteBytes;
using zepris::test::WriteText;

namespace {

struct Loaded {
    LabelVolume volume;
    explicit Loaded(const TempDir& dir)
    {
        const std::string grey = dir.File("good.raw"), seg = dir.File("good_seg.raw");
        WriteBytes(grey, {10, 20, 30, 40, 50, 60, 70, 80});
        WriteBytes(seg, {0, 1, 2, 3, 0, 1, 2, 3});
        EXPECT_EQ(volume.ReadGrey(grey.c_str(), {{2, 2, 2}, 1, 0, 0, {0, 1, 1}, 0}), 1);
        EXPECT_EQ(volume.ReadLabels(seg.c_str(), 0), 1);
    }
    void ExpectIntact() const
    {
        int dims[3];
        volume.GetDims(dims);
        EXPECT_EQ(dims[0], 2);
        EXPECT_EQ(dims[1], 2);
        EXPECT_EQ(dims[2], 2);
        uint16_t g;
        uint8_t l;
        ASSERT_EQ(volume.GetGrey(1, 1, 1, &g), 1);
        EXPECT_EQ(g, uint16_t(int64_t(65535.0 / 70.0 * 10)));  // file voxel 1 (x 1, y 0, z 0)
        ASSERT_EQ(volume.GetLabel(1, 1, 1, &l), 1);
        EXPECT_EQ(l, 1);
        EXPECT_EQ(volume.GetImageData()->scalars->count, 8);
        EXPECT_EQ(volume.LabelCount(), 7);
    }
};

}  // namespace

TEST(MalformedInput, ReadGreyRefusesAndKeepsTheVolume)
{
    test::RecordedMessages messages;
    TempDir dir;
    const std::string good = dir.File("good.raw");
    struct Case {
        const char* name;
        std::string file;
        int dims[3];
        int bytes;
        const char* message;
    } cases[] = {
        {"missing file", dir.File("none.raw"), {2, 2, 2}, 1, "ALERTE"},
        {"compressed name", dir.File("x.raw.gz"), {2, 2, 2}, 1, "   unzipping of data not supported"},
        {"zip name", dir.File("x.zip"), {2, 2, 2}, 1, "   unzipping of data not supported"},
        {"4-byte voxels", good, {2, 2, 2}, 4, "unsupported image data type"},
        {"0-byte voxels", good, {2, 2, 2}, 0, "unsupported image data type"},
        {"overflowing dimensions", good, {60000, 60000, 60000}, 2, "Cannot allocate memory"},
        {"product past 63 bits", good, {2000000000, 2000000000, 2000000000}, 1, "Invalid image dimensions"},
        {"negative dimension", good, {-5, 2, 2}, 1, "Invalid image dimensions -5 x 2 x 2"},
        {"zero dimension", good, {2, 0, 2}, 1, "Invalid image dimensions"},
    };
    for (const auto& c : cases) {
        Loaded loaded(dir);
        messages.Clear();
        EXPECT_EQ(loaded.volume.ReadGrey(c.file.c_str(), {{c.dims[0], c.dims[1], c.dims[2]}, c.bytes, 0, 0, {}, 0}), -1)
            << c.name;
        const std::string err = messages.Errors();
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
        loaded.ExpectIntact();
    }
}

TEST(MalformedInput, ReadLabelsRefusesAndKeepsTheVolume)
{
    test::RecordedMessages messages;
    TempDir dir;
    for (const std::string& file : {dir.File("none.raw"), dir.File("seg.gipl.Z")}) {
        Loaded loaded(dir);
        messages.Clear();
        EXPECT_EQ(loaded.volume.ReadLabels(file.c_str(), 256), -1);
        EXPECT_NE(messages.Errors(), "");
        // The failed read leaves labels, table and mirror; only the presence map is cleared.
        uint8_t l;
        loaded.volume.GetLabel(1, 1, 1, &l);
        EXPECT_EQ(l, 1);
        EXPECT_EQ(loaded.volume.GetImageData()->scalars->count, 8);
    }
    LabelVolume empty;
    messages.Clear();
    EXPECT_EQ(empty.ReadLabels(dir.File("good_seg.raw").c_str(), 0), -1);
    EXPECT_EQ(messages.Errors(), "grey data not read in yet.\n");

    LabelVolume share;
    messages.Clear();
    EXPECT_EQ(share.ShareGeometry(empty, {60000, 60000, 60000}, {0, 0, 0}), -1);
    EXPECT_EQ(share.ResizeAsResult(-1, 3, 3, 0, 0, 0), -1);
    EXPECT_EQ(share.DimX(), 0);
}

// Truncated and garbage headers: the readers report what the formats allow
// and never read outside their buffers.
TEST(MalformedInput, TruncatedAndGarbageHeaders)
{
    test::RecordedMessages messages;
    TempDir dir;
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> bytes(size_t(random() % 300));
        for (auto& b : bytes)
            b = uint8_t(random());
        // Half of the rounds start like a MetaImage header and then go wrong.
        std::string text;
        if (round % 2) {
            text = "NDims = 3\nDimSize = 3 3 3\nElementType = MET_UCHAR\n";
            text.resize(size_t(random() % text.size()));
        }
        const std::string gipl = dir.File("g.gipl"), mha = dir.File("m.mha");
        WriteBytes(gipl, bytes);
        WriteText(mha, text + std::string(bytes.begin(), bytes.end()));
        GreyDialogFields fields;
        messages.Clear();
        ReadGiplHeader(gipl.c_str(), fields);
        // What a reader of the format must see, missing bytes reading as 0.
        bytes.resize(std::max<size_t>(bytes.size(), 8), 0);
        const int d1 = bytes[0] << 8 | bytes[1], d3 = bytes[4] << 8 | bytes[5], d4 = bytes[6] << 8 | bytes[7];
        EXPECT_EQ(fields.headerSize, 256);
        EXPECT_EQ(fields.dimX, d3 >= 2 && d4 <= 2 ? d1 : 0) << round;
        const GreyDialogFields before = fields;
        ReadMetaHeader(mha.c_str(), fields);
        // No required-complete header can come out of these bytes.
        EXPECT_EQ(fields.headerSize, before.headerSize) << round;
        EXPECT_EQ(fields.dimX, before.dimX) << round;
    }
    // An empty GIPL file reads as all-zero dimensions: not 3D.
    WriteBytes(dir.File("empty.gipl"), {});
    GreyDialogFields fields;
    messages.Clear();
    ReadGiplHeader(dir.File("empty.gipl").c_str(), fields);
    EXPECT_EQ(messages.Errors(), "Not 3D data\n");
    EXPECT_EQ(fields.dimX, 0);
}
