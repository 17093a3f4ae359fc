/*
 * Writes small raw grey and label files to a temporary folder, loads them through LabelVolume and
 * compares the result with values worked out here. Most tests first read the grey file, or share
 * another volume's geometry, because that fixes the dimensions and flips that ReadLabels then
 * uses. The placement tests walk the file with x fastest, turn each file index into a grid
 * position and look up the voxel there. A grey range of 0 to 65535 keeps stored values equal to
 * file values, while 0 to 0 asks for the range observed in the file. Calls answer 1 for success
 * and -1 for failure, and a ray pick can also answer 0.
 */
#include "VoxData/LabelVolume.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "TestUtil.h"

using namespace zepris;
using zepris::test::TempDir;
using zepris::test::WriteBytes;

namespace {

// Raw file of dims[0]*dims[1]*dims[2] values in file order (x fastest), each
// value = its file index + 1, as 16-bit big-endian or as bytes (mod 256).
std::vector<uint8_t> IndexedFile(const int d[3], int bytes, int header = 0)
{
    // The filler is not zero, so a read that skips too few header bytes gives wrong voxels instead
    // of harmless zeros.
    std::vector<uint8_t> out(size_t(header), 0xAB);
    const int n = d[0] * d[1] * d[2];
    for (int k = 0; k < n; ++k) {
        const int v = k + 1;
        // The high byte goes first. Volumes with more than 65535 voxels wrap: index 65535 would be
        // value 65536 and is stored as 0.
        if (bytes == 2) {
            out.push_back(uint8_t(v >> 8));
            out.push_back(uint8_t(v));
        } else {
            // Only the low 8 bits stay, so index 255 is stored as 0 and index 256 as 1.
            out.push_back(uint8_t(v));
        }
    }
    return out;
}

// The grid position that file voxel (i, j, k) must land on.
void Expected(const int d[3], const int flips[3], int i, int j, int k, int out[3])
{
    // A flipped axis counts from the far end: with size 5, file index 0 lands on 4 and index 4 on
    // 0. The same rule turned round gives the file index back.
    const int f[3] = {i, j, k};
    for (int a = 0; a < 3; ++a)
        out[a] = flips[a] ? d[a] - 1 - f[a] : f[a];
}

}  // namespace

TEST(LabelVolume, ConstructedEmptyWithDefaultLabelTable)
{
    LabelVolume v;
    int dims[3];
    v.GetDims(dims);
    EXPECT_EQ(dims[0] + dims[1] + dims[2], 0);
    // Labels 0 to 6 are defined from the start; higher values get an entry only when a label file
    // contains them.
    EXPECT_EQ(v.LabelCount(), 7);
    EXPECT_EQ(v.Labels(), nullptr);
    EXPECT_EQ(v.Grey(), nullptr);

    struct Case {
        int value;
        int r, g, b;
        const char* name;
        int defined;
    } cases[] = {
        {0, 0, 0, 0, "Clear", 1},          {1, 255, 0, 0, "Label 1", 1},      {4, 255, 255, 0, "Label 4", 1},
        {6, 255, 0, 255, "Label 6", 1},    {7, 231, 66, 0, "Label 7", 0},     {85, 0, 247, 50, "Label 85", 0},
        {170, 50, 0, 250, "Label 170", 0}, {255, 250, 0, 50, "Label 255", 0},
    };
    for (const auto& c : cases) {
        unsigned char rgb[3];
        char name[201];
        const int result = v.GetLabelEntry(c.value, rgb, name);
        // For undefined values only the result code is compared; the colours in those rows are not
        // looked at.
        if (!c.defined) {
            EXPECT_EQ(result, -1) << c.value;
            continue;
        }
        ASSERT_EQ(result, 1) << c.value;
        EXPECT_EQ(rgb[0], c.r) << c.value;
        EXPECT_EQ(rgb[1], c.g) << c.value;
        EXPECT_EQ(rgb[2], c.b) << c.value;
        EXPECT_STREQ(name, c.name);
    }
    unsigned char rgb[3];
    char name[201];
    // The table covers 0 to 255, so one step outside at either end must be refused.
    EXPECT_EQ(v.GetLabelEntry(-1, rgb, name), -1);
    EXPECT_EQ(v.GetLabelEntry(256, rgb, name), -1);
}

// Every flip combination on a non-square volume, 8 and 16 bits, with a
// header to skip: each file voxel must land exactly once on its position.
TEST(LabelVolume, ReadGreyPlacesEveryFileVoxel)
{
    TempDir dir;
    // A small volume, one deep and wide enough for whole blocks of slices,
    // and one whose slices are placed in several bands of rows.
    for (const auto& d : {std::array<int, 3>{5, 3, 4}, std::array<int, 3>{19, 5, 70}, std::array<int, 3>{300, 13, 37}})
        for (int bytes : {1, 2})
            for (int mask = 0; mask < 8; ++mask) {
                // Bit 0 of the mask flips x, bit 1 y and bit 2 z; mask 5, for example, flips x and
                // z.
                const int flips[3] = {mask & 1, (mask >> 1) & 1, (mask >> 2) & 1};
                const std::string path = dir.File("grey.raw");
                WriteBytes(path, IndexedFile(d.data(), bytes, 7));
                LabelVolume v;
                // min 0, max 65535 gives scale 1: stored values equal file values.
                ASSERT_EQ(v.ReadGrey(path.c_str(),
                                     {{d[0], d[1], d[2]}, bytes, 0, 65535, {flips[0], flips[1], flips[2]}, 7}),
                          1);
                // The scale is 65535 / (max - min), here 65535 / 65535.
                EXPECT_DOUBLE_EQ(v.Scale(), 1.0);
                // Counts voxels in file order, in step with the loops below; the value written at
                // position k is k + 1.
                int k = 0;
                for (int z = 0; z < d[2]; ++z)
                    for (int y = 0; y < d[1]; ++y)
                        for (int x = 0; x < d[0]; ++x, ++k) {
                            int p[3];
                            Expected(d.data(), flips, x, y, z, p);
                            uint16_t value = 0;
                            ASSERT_EQ(v.GetGrey(p[0], p[1], p[2], &value), 1);
                            // Repeats the wrapping of IndexedFile. The largest volume has 300 * 13
                            // * 37 = 144300 voxels, so 16-bit values wrap as well.
                            const int expected = bytes == 2 ? (k + 1) & 0xffff : (k + 1) & 0xff;
                            ASSERT_EQ(value, expected) << "bytes " << bytes << " flips " << mask << " voxel " << k;
                        }
            }
}

// Labels go through their own (8-bit) placement: a volume deep enough for
// whole blocks, every flip combination, checked voxel by voxel with the mirror.
TEST(LabelVolume, ReadLabelsPlacesEveryFileVoxel)
{
    TempDir dir;
    // The second size is placed in several bands of rows.
    for (const auto& d : {std::array<int, 3>{21, 6, 130}, std::array<int, 3>{300, 13, 70}})
        for (int mask = 0; mask < 8; ++mask) {
            const int n = d[0] * d[1] * d[2];
            std::vector<uint8_t> file(size_t(256 + n), 0);
            // A plain k * 7 repeats after 256 voxels, so data shifted by that much would look
            // right. Adding k / 97 breaks the period.
            for (int k = 0; k < n; ++k)
                file[size_t(256 + k)] = uint8_t((k * 7 + k / 97) % 256);
            const std::string grey = dir.File("g.raw"), seg = dir.File("s.raw");
            // The grey values do not matter here: this read only sets the dimensions and flips
            // that the label read depends on.
            WriteBytes(grey, std::vector<uint8_t>(size_t(n), 0));
            WriteBytes(seg, file);
            const int flips[3] = {mask & 1, (mask >> 1) & 1, (mask >> 2) & 1};
            LabelVolume v;
            ASSERT_EQ(v.ReadGrey(grey.c_str(), {{d[0], d[1], d[2]}, 1, 0, 0, {flips[0], flips[1], flips[2]}, 0}), 1);
            ASSERT_EQ(v.ReadLabels(seg.c_str(), 256), 1);
            // The mirror is one flat array with x fastest, laid out by grid position and not by
            // file position. It is fetched after ReadLabels because that call fills it.
            const ScalarArray& mirror = *v.GetImageData()->scalars;
            int k = 0;
            for (int z = 0; z < d[2]; ++z)
                for (int y = 0; y < d[1]; ++y)
                    for (int x = 0; x < d[0]; ++x, ++k) {
                        int p[3];
                        Expected(d.data(), flips, x, y, z, p);
                        uint8_t label = 0;
                        ASSERT_EQ(v.GetLabel(p[0], p[1], p[2], &label), 1);
                        const uint8_t expected = file[size_t(256 + k)];
                        ASSERT_EQ(label, expected) << "flips " << mask << " voxel " << k;
                        // A label of any value other than 0 counts as 255 in the mirror, so it
                        // shows where labels are but not which.
                        ASSERT_EQ(mirror.values[size_t(p[0] + p[1] * d[0] + p[2] * d[0] * d[1])], expected ? 255 : 0);
                    }
        }
}

TEST(LabelVolume, AllFlipsPutFirstVoxelInFarCorner)
{
    TempDir dir;
    const int d[3] = {4, 6, 3};
    const std::string path = dir.File("g.raw");
    WriteBytes(path, IndexedFile(d, 2));
    LabelVolume v;
    ASSERT_EQ(v.ReadGrey(path.c_str(), {{4, 6, 3}, 2, 0, 65535, {1, 1, 1}, 0}), 1);
    uint16_t value;
    // With all three axes flipped, file voxel (0, 0, 0) goes to (4 - 1, 6 - 1, 3 - 1) and holds
    // the value 1.
    v.GetGrey(3, 5, 2, &value);
    EXPECT_EQ(value, 1);
    // A range is walked from start until end is reached, and end itself is not visited: 3, 2, 1, 0
    // and stop at -1. A loop over it must therefore compare with != or follow the sign of step, as
    // < would end at once.
    EXPECT_EQ(v.Range(0).start, 3);
    EXPECT_EQ(v.Range(0).end, -1);
    EXPECT_EQ(v.Range(0).step, -1);
    EXPECT_EQ(v.Range(1).end, -1);
}

TEST(LabelVolume, ReadGreyRescales)
{
    TempDir dir;
    const std::string path = dir.File("g.raw");
    // Auto range over an 8-bit file spanning 10..60.
    WriteBytes(path, {10, 35, 60, 20});
    LabelVolume v;
    // Minimum and maximum both 0 select the observed range, 10..60, so one grey step becomes 65535
    // / 50 = 1310.7.
    ASSERT_EQ(v.ReadGrey(path.c_str(), {{2, 2, 1}, 1, 0, 0, {0, 0, 0}, 0}), 1);
    EXPECT_DOUBLE_EQ(v.Scale(), 65535.0 / 50.0);
    uint16_t a, b, c;
    v.GetGrey(0, 0, 0, &a);
    v.GetGrey(1, 0, 0, &b);
    v.GetGrey(0, 1, 0, &c);
    EXPECT_EQ(a, 0);
    // (35 - 10) * 1310.7 = 32767.5, and the fraction is cut off, not rounded.
    EXPECT_EQ(b, 32767);
    EXPECT_EQ(c, 65535);

    // A big-endian 16-bit value 0x0102 is 258.
    WriteBytes(path, {0x01, 0x02});
    ASSERT_EQ(v.ReadGrey(path.c_str(), {{1, 1, 1}, 2, 0, 65535, {0, 0, 0}, 0}), 1);
    v.GetGrey(0, 0, 0, &a);
    EXPECT_EQ(a, 258);

    // Values outside a given range wrap to their low 16 bits, as stored.
    WriteBytes(path, {5, 200});
    ASSERT_EQ(v.ReadGrey(path.c_str(), {{2, 1, 1}, 1, 10, 110, {0, 0, 0}, 0}), 1);
    v.GetGrey(0, 0, 0, &a);
    v.GetGrey(1, 0, 0, &b);
    // The scale is 65535 / 100 = 655.35. For 5 it gives -3276.75, cut to -3276 and wrapped to
    // 62260; for 200 it gives 124516.5, cut to 124516 and wrapped to 58980. The step through
    // int64_t matters, since converting a negative or too large double straight to uint16_t is
    // undefined.
    EXPECT_EQ(a, uint16_t(int64_t(655.35 * -5)));
    EXPECT_EQ(b, uint16_t(int64_t(655.35 * 190)));

    // A uniform image has no range: every value is stored as 0.
    WriteBytes(path, {42, 42, 42, 42});
    ASSERT_EQ(v.ReadGrey(path.c_str(), {{2, 2, 1}, 1, 0, 0, {0, 0, 0}, 0}), 1);
    // With maximum equal to minimum the scale would be a division by zero, so it has to be set to
    // 0 instead.
    EXPECT_EQ(v.Scale(), 0.0);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) {
            v.GetGrey(x, y, 0, &a);
            EXPECT_EQ(a, 0);
        }
}

// 16-bit values over the observed range, on a volume large enough for the
// fast paths: each stored value is trunc(scale * (v - min)) as written out
// here in plain double arithmetic.
TEST(LabelVolume, RescaleOfObservedSixteenBitRange)
{
    TempDir dir;
    const int d[3] = {37, 29, 71};
    const int n = d[0] * d[1] * d[2];
    std::vector<uint8_t> bytes;
    std::vector<int> values;
    // A fixed seed gives the same voxels in each run, so a failure can be repeated. The
    // multiplication wraps in 32 bits, which unsigned arithmetic allows.
    uint32_t seed = 12345;
    for (int k = 0; k < n; ++k) {
        seed = seed * 1664525u + 1013904223u;
        const int v = 300 + int(seed >> 16) % 3001;  // 300..3300
        values.push_back(v);
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
    }
    // Starting from the opposite ends lets the first value set both. The range is measured and not
    // assumed to be 300..3300, as the generated values need not reach the limits.
    int lo = 65535, hi = 0;
    for (int v : values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const std::string path = dir.File("g.raw");
    WriteBytes(path, bytes);
    LabelVolume v;
    ASSERT_EQ(v.ReadGrey(path.c_str(), {{d[0], d[1], d[2]}, 2, 0, 0, {0, 0, 0}, 0}), 1);
    const double scale = 65535.0 / double(hi - lo);
    EXPECT_DOUBLE_EQ(v.Scale(), scale);
    int k = 0;
    for (int z = 0; z < d[2]; ++z)
        for (int y = 0; y < d[1]; ++y)
            for (int x = 0; x < d[0]; ++x, ++k) {
                uint16_t stored;
                v.GetGrey(x, y, z, &stored);
                // The subtraction comes before the multiplication. In double arithmetic scale * v
                // - scale * min can fall on the other side of a whole number, and truncation would
                // then change the result by 1.
                ASSERT_EQ(stored, uint16_t(int64_t(scale * (double(values[size_t(k)]) - double(lo))))) << k;
            }
}

TEST(LabelVolume, ShortFileReadsZerosAndWarns)
{
    test::RecordedMessages messages;
    TempDir dir;
    const std::string path = dir.File("short.raw");
    WriteBytes(path, {9, 8, 7});
    LabelVolume v;
    // Drops messages from earlier calls, so the text found below must come from this read.
    messages.Clear();
    // Eight voxels are due but the file has three bytes; the read still succeeds, with a warning.
    ASSERT_EQ(v.ReadGrey(path.c_str(), {{2, 2, 2}, 1, 0, 65535, {0, 0, 0}, 0}), 1);
    const std::string err = messages.Errors();
    EXPECT_NE(err.find("is short: 3 of 8 voxels read"), std::string::npos) << err;
    uint16_t a;
    v.GetGrey(0, 0, 0, &a);
    EXPECT_EQ(a, 9);
    v.GetGrey(1, 1, 1, &a);
    EXPECT_EQ(a, 0);
    // With a range whose rescaling of 0 is not 0, the missing voxels still
    // hold 0 (and in a volume with whole blocks of slices).
    ASSERT_EQ(v.ReadGrey(path.c_str(), {{2, 2, 2}, 1, 5, 10, {0, 0, 0}, 0}), 1);
    v.GetGrey(0, 0, 0, &a);
    // The scale is 65535 / 5 = 13107, and 13107 * (9 - 5) = 52428.
    EXPECT_EQ(a, uint16_t(int64_t(65535.0 / 5.0 * 4.0)));
    v.GetGrey(1, 1, 1, &a);
    // A missing voxel put through the rescaling would give 13107 * -5 = -65535, which wraps to 1.
    // Expecting 0 shows that it is filled in after the rescaling, or left out of it.
    EXPECT_EQ(a, 0);
    std::vector<uint8_t> part;
    // Fills 500 of the 16 * 8 * 40 = 5120 voxels, so the file ends inside the fourth slice of 128.
    for (int k = 0; k < 500; ++k) {
        part.push_back(0);
        part.push_back(uint8_t(10 + k % 41));  // observed range 10..50
    }
    WriteBytes(path, part);
    messages.Clear();
    ASSERT_EQ(v.ReadGrey(path.c_str(), {{16, 8, 40}, 2, 0, 0, {0, 0, 1}, 0}), 1);
    for (int z = 0; z < 40; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                v.GetGrey(x, y, 39 - z, &a);  // z flipped
                const int k = x + 16 * y + 128 * z;
                // The scale rests on the range 10..50 of the values present. If the missing voxels
                // counted as 0, the minimum would drop to 0 and each stored value would change.
                ASSERT_EQ(a, k < 500 ? uint16_t(int64_t(65535.0 / 40.0 * double(k % 41))) : 0) << k;
            }
}

// The observed range is that of the volume's voxels: bytes that follow them
// in the file (a footer, a longer file) do not widen it.
TEST(LabelVolume, ObservedRangeIgnoresBytesPastTheVolume)
{
    TempDir dir;
    const std::string path = dir.File("long.raw");
    // The volume takes the first two bytes. The 255 and 0 behind them would stretch the range to
    // 0..255 if they were counted.
    WriteBytes(path, {10, 20, 255, 0, 7});
    LabelVolume v;
    ASSERT_EQ(v.ReadGrey(path.c_str(), {{2, 1, 1}, 1, 0, 0, {0, 0, 0}, 0}), 1);
    EXPECT_DOUBLE_EQ(v.Scale(), 65535.0 / 10.0);
    // Each variable starts with a value that differs from the expected one, so a call that writes
    // nothing would be noticed.
    uint16_t a = 1, b = 0;
    v.GetGrey(0, 0, 0, &a);
    v.GetGrey(1, 0, 0, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 65535);
}

// The grey geometry without its voxels (the batch comparison's loading):
// the grey read's failures and messages, then labels read as usual, with or
// without their 0/255 mirror.
TEST(LabelVolume, GreyGeometryAndLabelsWithoutMirror)
{
    test::RecordedMessages messages;
    TempDir dir;
    const std::string grey = dir.File("g.raw"), seg = dir.File("s.raw");
    WriteBytes(grey, std::vector<uint8_t>(60, 9));
    std::vector<uint8_t> labels(60, 0);
    // Index 7 in a 3 x 4 x 5 file is voxel (1, 2, 0), and index 59 is the last one, (2, 3, 4).
    labels[7] = 3;
    labels[59] = 5;
    WriteBytes(seg, labels);
    struct Failure {
        std::string file;
        int dims[3];
        int bytes;
        const char* message;
    } failures[] = {
        {dir.File("none.raw"), {3, 4, 5}, 1, "ALERTE"},
        {dir.File("x.raw.gz"), {3, 4, 5}, 1, "   unzipping of data not supported"},
        {grey, {3, 4, 5}, 3, "unsupported image data type"},
        {grey, {-3, 4, 5}, 1, "Invalid image dimensions -3 x 4 x 5"},
    };
    LabelVolume v;
    for (const Failure& f : failures) {
        messages.Clear();
        // No read has succeeded on this volume yet, so the check on DimX shows that a failed call
        // leaves it empty.
        EXPECT_EQ(v.ReadGreyGeometry(f.file.c_str(), {{f.dims[0], f.dims[1], f.dims[2]}, f.bytes, 0, 0, {}, 0}), -1);
        EXPECT_NE(messages.Errors().find(f.message), std::string::npos) << f.message;
        EXPECT_EQ(v.DimX(), 0);
    }
    ASSERT_EQ(v.ReadGreyGeometry(grey.c_str(), {{3, 4, 5}, 1, 0, 0, {1, 0, 0}, 0}), 1);
    EXPECT_EQ(v.DimX() * v.DimY() * v.DimZ(), 60);
    EXPECT_EQ(v.Grey(), nullptr);
    for (bool mirror : {true, false}) {
        LabelVolume s;
        // Must be set before ReadLabels, as that is the call which builds the mirror or leaves it
        // out.
        s.KeepMirror(mirror);
        // The other volume has dimensions but no grey voxels, and sharing works all the same. The
        // dimensions and flips are passed again for this volume.
        ASSERT_EQ(s.ShareGeometry(v, {3, 4, 5}, {1, 0, 0}), 1);
        ASSERT_EQ(s.ReadLabels(seg.c_str(), 0), 1);
        uint8_t a = 0, b = 0;
        s.GetLabel(2 - 7 % 3, 7 / 3 % 4, 0, &a);  // x flipped
        // The last file voxel (2, 3, 4) moves to x = 2 - 2 = 0 because x is flipped.
        s.GetLabel(0, 3, 4, &b);
        EXPECT_EQ(a, 3);
        EXPECT_EQ(b, 5);
        // Background counts as present too, and label 1 stays absent although the default table
        // defines it.
        EXPECT_TRUE(s.Present()[0] && s.Present()[3] && s.Present()[5] && !s.Present()[1]);
        EXPECT_EQ(s.GetImageData()->scalars != nullptr, mirror);
    }
}

TEST(LabelVolume, ReadLabelsFillsTablePresenceAndMirror)
{
    TempDir dir;
    const std::string grey = dir.File("g.raw"), seg = dir.File("s.raw");
    WriteBytes(grey, std::vector<uint8_t>(12, 1));
    // Values 0, 2 and 9 in file order; 256 header bytes to skip.
    const uint8_t values[12] = {0, 2, 0, 9, 0, 0, 2, 2, 0, 0, 9, 0};
    // The header filler 0x55 is 85, so a header read as voxels would mark label 85 as present and
    // fail the check over all 256 values.
    std::vector<uint8_t> labels(256 + 12, 0x55);
    std::copy(values, values + 12, labels.begin() + 256);
    WriteBytes(seg, labels);

    LabelVolume owner, v;
    ASSERT_EQ(owner.ReadGrey(grey.c_str(), {{3, 2, 2}, 1, 0, 0, {0, 1, 1}, 0}), 1);
    ASSERT_EQ(v.ShareGeometry(owner, {3, 2, 2}, {0, 1, 1}), 1);
    // The pointers are equal: the grey voxels are shared and not copied.
    EXPECT_EQ(v.Grey(), owner.Grey());
    float rgb[3];
    v.GetLabelColour(9, rgb);
    // Label 9 has no entry before the read, and its colour is then black.
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0.0f);

    ASSERT_EQ(v.ReadLabels(seg.c_str(), 256), 1);
    // Seven default entries plus one for label 9; label 2 was already defined and adds nothing.
    EXPECT_EQ(v.LabelCount(), 8);
    for (int value = 0; value < 256; ++value)
        EXPECT_EQ(v.Present()[value], value == 0 || value == 2 || value == 9) << value;
    v.GetLabelColour(9, rgb);
    EXPECT_NE(rgb[0] + rgb[1] + rgb[2], 0.0f);

    const ScalarArray& mirror = *v.GetImageData()->scalars;
    ASSERT_EQ(mirror.count, 12);
    int k = 0;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x, ++k) {
                // y and z are flipped: file voxel (x, y, z) is grid (x, 1 - y, 1 - z).
                const int gy = 1 - y, gz = 1 - z;
                uint8_t label;
                ASSERT_EQ(v.GetLabel(x, gy, gz, &label), 1);
                EXPECT_EQ(label, values[k]);
                // The index is x + 3 * y + 6 * z, with 6 = 3 * 2 voxels in a slice, and uses the
                // flipped grid coordinates.
                EXPECT_EQ(mirror.values[size_t(x + gy * 3 + gz * 6)], values[k] ? 255 : 0);
            }
}

TEST(LabelVolume, LabelColourFollowsReads)
{
    TempDir dir;
    const std::string grey = dir.File("g.raw"), seg = dir.File("s.raw");
    WriteBytes(grey, {0, 0});
    WriteBytes(seg, {7, 1});
    LabelVolume v;
    ASSERT_EQ(v.ReadGrey(grey.c_str(), {{2, 1, 1}, 1, 0, 0, {0, 0, 0}, 0}), 1);
    float rgb[3];
    v.GetLabelColour(1, rgb);
    EXPECT_EQ(rgb[0], 1.0f);
    EXPECT_EQ(rgb[1], 0.0f);
    v.GetLabelColour(7, rgb);
    EXPECT_EQ(rgb[0], 0.0f);
    ASSERT_EQ(v.ReadLabels(seg.c_str(), 0), 1);
    v.GetLabelColour(7, rgb);
    // Colours come out as fractions from 0 to 1, so the table's byte 231 is divided by 255.
    EXPECT_FLOAT_EQ(rgb[0], 231 / 255.0f);
    EXPECT_FLOAT_EQ(rgb[1], 66 / 255.0f);
    EXPECT_FLOAT_EQ(rgb[2], 0.0f);
    v.GetLabelColour(300, rgb);
    // The array still held the colour of label 7, so a 0 here means that a value outside the table
    // is answered with black and does not leave the output untouched.
    EXPECT_EQ(rgb[0], 0.0f);
    // Each read starts from the default table again.
    WriteBytes(seg, {1, 1});
    // The file no longer contains 7, so the entry made by the previous read must be gone and the
    // count back at 7.
    ASSERT_EQ(v.ReadLabels(seg.c_str(), 0), 1);
    EXPECT_EQ(v.LabelCount(), 7);
    v.GetLabelColour(7, rgb);
    EXPECT_EQ(rgb[0], 0.0f);
}

TEST(LabelVolume, SlicesMatchVoxelAccess)
{
    TempDir dir;
    const int d[3] = {4, 3, 5};
    const std::string path = dir.File("g.raw");
    WriteBytes(path, IndexedFile(d, 2));
    LabelVolume v;
    ASSERT_EQ(v.ReadGrey(path.c_str(), {{4, 3, 5}, 2, 0, 65535, {1, 0, 1}, 0}), 1);
    // Room for the largest slice, 4 * 5 = 20 values across y.
    std::vector<uint16_t> out(64);
    for (int axis = 0; axis < 3; ++axis)
        for (int index = 0; index < d[axis]; ++index) {
            ASSERT_EQ(v.GetGreySlice(axis, index, out.data()), 1);
            for (int a = 0; a < d[0]; ++a)
                for (int b = 0; b < d[1]; ++b)
                    for (int c = 0; c < d[2]; ++c) {
                        const int p[3] = {a, b, c};
                        // The loops visit the whole grid and keep only the voxels in the wanted
                        // slice, so each of its positions is checked once.
                        if (p[axis] != index)
                            continue;
                        uint16_t expected;
                        v.GetGrey(a, b, c, &expected);
                        // Across x or y, z runs fastest; across z, x does. For axis 1 the voxel a
                        // = 2, c = 3 is at 2 * 5 + 3 = 13.
                        const size_t at = axis == 0   ? size_t(b * d[2] + c)
                                          : axis == 1 ? size_t(a * d[2] + c)
                                                      : size_t(b * d[0] + a);
                        ASSERT_EQ(out[at], expected) << axis << " " << index;
                    }
        }
    std::vector<uint8_t> labels(64);
    // No label file has been read at this point; the label slice can be fetched after the grey
    // read alone.
    EXPECT_EQ(v.GetLabelSlice(2, 0, labels.data()), 1);
    // Refused are an axis beyond 2, an index equal to the size 5 and a negative index.
    EXPECT_EQ(v.GetGreySlice(3, 0, out.data()), -1);
    EXPECT_EQ(v.GetGreySlice(2, 5, out.data()), -1);
    EXPECT_EQ(v.GetGreySlice(0, -1, out.data()), -1);
    uint16_t g;
    uint8_t l;
    EXPECT_EQ(v.GetGrey(4, 0, 0, &g), -1);
    EXPECT_EQ(v.GetGrey(0, -1, 0, &g), -1);
    EXPECT_EQ(v.GetLabel(0, 0, 5, &l), -1);
}

TEST(LabelVolume, PickAlongRay)
{
    TempDir dir;
    const std::string grey = dir.File("g.raw"), seg = dir.File("s.raw");
    // 10 x 10 x 10, label 2 in the box x 6..7, y 3..5, z 4..5.
    std::vector<uint8_t> labels(1000, 0);
    for (int z = 4; z <= 5; ++z)
        for (int y = 3; y <= 5; ++y)
            for (int x = 6; x <= 7; ++x)
                labels[size_t(x + 10 * y + 100 * z)] = 2;
    WriteBytes(grey, std::vector<uint8_t>(1000, 0));
    WriteBytes(seg, labels);
    LabelVolume v;
    ASSERT_EQ(v.ReadGrey(grey.c_str(), {{10, 10, 10}, 1, 0, 0, {0, 0, 0}, 0}), 1);
    ASSERT_EQ(v.ReadLabels(seg.c_str(), 0), 1);

    // A result of 1 means a labelled voxel was met, 0 that the ray crossed the grid without
    // meeting one, and -1 that it missed the grid or has no direction. The voxel column counts
    // only for 1.
    struct Case {
        double p[3], d[3];
        int result;
        int voxel[3];
    } cases[] = {
        {{-5, 4, 4}, {1, 0, 0}, 1, {6, 4, 4}},    // enters from outside along +x
        {{20, 3, 5}, {-2, 0, 0}, 1, {7, 3, 5}},   // along -x, unnormalised direction
        {{6, 4, -30}, {0, 0, 1}, 1, {6, 4, 4}},   // along +z
        {{0, 0, 0}, {1, 1, 1}, 0, {0, 0, 0}},     // diagonal through background only
        {{-5, 1, 1}, {1, 0, 0}, 0, {0, 0, 0}},    // a row without label
        {{-5, 20, 4}, {1, 0, 0}, -1, {0, 0, 0}},  // misses the grid
        {{3, 3, 3}, {0, 0, 0}, -1, {0, 0, 0}},    // zero direction
    };
    for (const auto& c : cases) {
        int voxel[3] = {-1, -1, -1};
        EXPECT_EQ(v.PickAlongRay(c.p[0], c.p[1], c.p[2], c.d[0], c.d[1], c.d[2], voxel), c.result)
            << c.p[0] << "," << c.p[1] << "," << c.p[2];
        if (c.result == 1) {
            for (int a = 0; a < 3; ++a)
                EXPECT_EQ(voxel[a], c.voxel[a]) << a;
        }
    }
    // An oblique ray from far away hits the box too and reports a labelled voxel.
    int voxel[3];
    // At t = 13 the ray is at x = 6, y = 4.95, z = 4.5, inside the labelled box. Only the label of
    // the reported voxel is checked, not its exact position.
    ASSERT_EQ(v.PickAlongRay(-20.0, -10.0, 4.5, 2.0, 1.15, 0.0, voxel), 1);
    uint8_t label;
    v.GetLabel(voxel[0], voxel[1], voxel[2], &label);
    EXPECT_EQ(label, 2);
}

TEST(LabelVolume, ResultCodesAndCopies)
{
    test::RecordedMessages messages;
    LabelVolume r;
    ASSERT_EQ(r.ResizeAsResult(3, 4, 5, 0, 0, 0), 1);
    ASSERT_NE(r.Codes(), nullptr);
    EXPECT_EQ(r.Labels(), nullptr);
    // The order matters: the scalar array is made first, SetCode then fills it together with the
    // grid, and AttachCodeScalars hands it to the image data, where it is read below.
    ASSERT_EQ(r.NewCodeScalars(), 1);
    r.SetCode(2, 1, 3, 192);
    r.SetCode(1, 0, 0, 0);
    r.AttachCodeScalars();
    EXPECT_EQ(r.Codes()[2][1][3], 192);
    const ScalarArray& s = *r.GetImageData()->scalars;
    // Position (2, 1, 3) is 2 + (1 + 3 * 4) * 3 = 41 in the flat array. The scalar is 255 for code
    // 192, while the grid keeps the code itself.
    EXPECT_EQ(s.values[size_t(2 + (1 + 3 * 4) * 3)], 255);
    EXPECT_EQ(s.values[1], 0);
    // Unknown grid selectors are refused and must leave the existing grid alone, which the next
    // checks confirm.
    EXPECT_EQ(r.Allocate(3), -1);
    EXPECT_EQ(r.Release(2), -1);
    EXPECT_NE(r.Codes(), nullptr);
    EXPECT_EQ(r.Release(kLabelGrid), 1);
    EXPECT_EQ(r.Codes(), nullptr);

    TempDir dir;
    const std::string grey = dir.File("g.raw"), seg = dir.File("s.raw");
    WriteBytes(grey, {1, 2, 3, 4});
    WriteBytes(seg, {0, 5, 0, 12});
    LabelVolume a;
    ASSERT_EQ(a.ReadGrey(grey.c_str(), {{2, 2, 1}, 1, 0, 0, {0, 1, 0}, 0}), 1);
    ASSERT_EQ(a.ReadLabels(seg.c_str(), 0), 1);
    a.SetSpacing(0.5f, 0.75f, 2.0f);
    LabelVolume copy;
    messages.Clear();
    ASSERT_EQ(copy.CopyFrom(a), 1);
    EXPECT_EQ(messages.Console(), "copy....\n");
    // The copy shares the grey voxels with its source but gets label storage of its own.
    EXPECT_EQ(copy.Grey(), a.Grey());
    EXPECT_NE(copy.Labels(), a.Labels());
    // Seven defaults plus label 12; label 5 is one of the defaults.
    EXPECT_EQ(copy.LabelCount(), 8);
    float spacing[3];
    copy.GetSpacing(spacing);
    EXPECT_EQ(spacing[1], 0.75f);
    EXPECT_EQ(copy.Range(1).step, -1);
    uint8_t l;
    copy.GetLabel(1, 0, 0, &l);
    EXPECT_EQ(l, 12);  // file voxel 3 is (1, 0) with y flipped
    // The 0/255 mirror is not carried over, so code that needs it on a copy cannot count on
    // finding it.
    EXPECT_EQ(copy.GetImageData()->scalars, nullptr);
    // Writing to the source after the copy shows that the two label grids really are separate
    // memory.
    a.LabelGrid()[0][0][0] = 77;
    copy.GetLabel(0, 0, 0, &l);
    EXPECT_NE(l, 77);
}

TEST(LabelVolume, Normalize3)
{
    double a = 3, b = 0, c = 4;
    // The three arguments are changed in place: the length is sqrt(9 + 16) = 5, so 3 becomes 0.6
    // and 4 becomes 0.8.
    EXPECT_EQ(Normalize3(a, b, c), 1);
    EXPECT_DOUBLE_EQ(a, 0.6);
    EXPECT_DOUBLE_EQ(c, 0.8);
    double x = 0, y = 0, z = 0;
    // A zero vector has no direction; it is reported with -1 and left as it was, so no division by
    // zero takes place.
    EXPECT_EQ(Normalize3(x, y, z), -1);
    EXPECT_EQ(x, 0.0);
}
