/*
 * Builds small GIPL files in temporary folders, runs the header reader, the writer and the volume
 * loader on them, and compares fields, voxels and message text. Header() supplies the bytes of a
 * file; Sentinel() pre-fills the dialog fields, so that a field the reader wrote can be told from
 * one it left alone. Where error text is checked, a recorder must be alive before the call and is
 * cleared just before it. The working directory and the decompressor path are process-wide, so the
 * tests that change them put them back.
 */
#include "VoxData/GiplIO.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TestUtil.h"
#include "VoxData/LabelVolume.h"

using namespace zepris;
using zepris::test::Exists;
using zepris::test::TempDir;
using zepris::test::WriteBytes;

namespace {

// A GIPL header with the given dimensions, type and voxel sizes, followed by
// `dataBytes` zero bytes.
std::vector<uint8_t> Header(const int dims[4], int type, const float sizes[3], size_t dataBytes = 0)
{
    std::vector<uint8_t> h(256 + dataBytes, 0);
    // Numbers are stored high byte first: the dimension 256 becomes the bytes 1, 0. The four
    // dimensions fill bytes 0 to 7, the type bytes 8 and 9, the voxel sizes start at byte 10.
    for (int i = 0; i < 4; ++i) {
        h[size_t(2 * i)] = uint8_t(dims[i] >> 8);
        h[size_t(2 * i + 1)] = uint8_t(dims[i]);
    }
    h[8] = uint8_t(type >> 8);
    h[9] = uint8_t(type);
    for (int i = 0; i < 3; ++i) {
        // The shifts need the float's bits as an integer. 1.5f is 0x3FC00000, so as the third size
        // it gives 3F C0 00 00 at bytes 18 to 21.
        uint32_t u;
        std::memcpy(&u, &sizes[i], 4);
        for (int b = 0; b < 4; ++b)
            h[size_t(10 + 4 * i + b)] = uint8_t(u >> (24 - 8 * b));
    }
    return h;
}

// Field values that differ from what the tests using them expect a header to set, so an untouched
// field is recognisable.
GreyDialogFields Sentinel()
{
    GreyDialogFields f;
    f.headerSize = 11;
    f.dimX = f.dimY = f.dimZ = 7;
    f.bytes = 9;
    f.spacingX = f.spacingY = f.spacingZ = 3.0f;
    return f;
}

void Shell(const std::string& command)
{
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

TEST(GiplIO, NewHeaderIsZeroedAndMarked)
{
    auto h = ipNewGiplHeader();
    EXPECT_STREQ(h->description, "Generated header");
    EXPECT_EQ(h->magic, 0xefffe9b0u);
    EXPECT_EQ(h->dims[0] + h->dims[3] + h->imageType, 0);
    EXPECT_EQ(h->pixdim[2], 0.0f);
}

// Type codes and the dimension rules of a 3D reader.
TEST(GiplIO, HeaderFieldsByTypeAndDimensions)
{
    test::RecordedMessages messages;
    // The rows fix the rules: a fourth dimension of 0, 1 or 2 is accepted and 3 is refused, as is
    // a single slice.
    struct Case {
        int dims[4];
        int type;
        bool accepted;  // dimensions accepted
        int bytes;      // expected "# of Bytes:" (9 = unchanged)
    } cases[] = {
        {{128, 128, 60, 0}, 16, true, 2}, {{128, 128, 60, 2}, 8, true, 1}, {{10, 20, 30, 1}, 1, true, 1},
        {{10, 20, 30, 1}, 7, true, 1},    {{10, 20, 30, 1}, 15, true, 2},  {{10, 20, 30, 1}, 31, true, 4},
        {{10, 20, 30, 1}, 32, true, 4},   {{10, 20, 30, 1}, 64, true, 4},  {{10, 20, 30, 1}, 65, true, 8},
        {{10, 20, 30, 1}, 99, true, 9},   {{256, 256, 1, 1}, 8, false, 9}, {{10, 20, 30, 3}, 8, false, 9},
    };
    TempDir dir;
    const float sizes[3] = {0.9375f, 0.9375f, 1.5f};
    for (const auto& c : cases) {
        const std::string path = dir.File("h.gipl");
        WriteBytes(path, Header(c.dims, c.type, sizes));
        // Fresh fields for each case, or values left by the previous header could pass for this
        // one's.
        GreyDialogFields f = Sentinel();
        messages.Clear();
        ReadGiplHeader(path.c_str(), f);
        const std::string err = messages.Errors();
        EXPECT_EQ(f.headerSize, 256);
        EXPECT_EQ(err, c.accepted ? "" : "Not 3D data\n") << c.dims[2];
        EXPECT_EQ(f.dimX, c.accepted ? c.dims[0] : 7);
        EXPECT_EQ(f.dimZ, c.accepted ? c.dims[2] : 7);
        EXPECT_EQ(f.bytes, c.bytes) << c.type;
        // An unknown type still gets its dimensions: type 99 sets dimX to 10 but leaves bytes at 9
        // and the spacing at 3.
        const bool known = c.accepted && c.bytes != 9;
        EXPECT_EQ(f.spacingZ, known ? 1.5f : 3.0f) << c.type;
        EXPECT_EQ(f.spacingX, known ? 0.9375f : 3.0f) << c.type;
    }
}

TEST(GiplIO, MissingFileOnlySetsHeaderSize)
{
    test::RecordedMessages messages;
    GreyDialogFields f = Sentinel();
    messages.Clear();
    ReadGiplHeader("/nonexistent/brain.gipl", f);
    EXPECT_EQ(messages.Errors(), "ERROR: Cannot open file /nonexistent/brain.gipl with permission \"rb\"\n");
    // The header size is set even though the open failed.
    EXPECT_EQ(f.headerSize, 256);
    EXPECT_EQ(f.dimX, 7);

    SegDialogFields s;
    // The test creates no such file; the default is expected for the name alone.
    SetSegHeaderDefault("x.gipl", s);
    EXPECT_EQ(s.headerSize, 256);
}

// A volume written by WriteGipl reads back through the header reader and the
// raw reader, 8 and 16 bits.
TEST(GiplIO, WriteThenReadRoundTrip)
{
    TempDir dir;
    const int dims[3] = {6, 4, 3};
    const float spacing[3] = {0.5f, 0.75f, 2.5f};
    std::vector<uint16_t> grey(72);
    std::vector<uint8_t> labels(72);
    for (size_t i = 0; i < 72; ++i) {
        // The largest value is 71 * 900 + 3 = 63903, so nothing wraps at 16 bits and all 72 values
        // are distinct; swapped bytes or misplaced voxels would show.
        grey[i] = uint16_t(i * 900 + 3);
        labels[i] = uint8_t(i % 4);
    }
    const std::string g = dir.File("grey.gipl"), s = dir.File("seg.gipl");
    ASSERT_EQ(WriteGipl(g.c_str(), dims, GIPL_U_SHORT, spacing, grey.data()), 1);
    ASSERT_EQ(WriteGipl(s.c_str(), dims, GIPL_U_CHAR, spacing, labels.data()), 1);

    GreyDialogFields f;
    ReadGiplHeader(g.c_str(), f);
    EXPECT_EQ(f.dimX, 6);
    EXPECT_EQ(f.dimY, 4);
    EXPECT_EQ(f.dimZ, 3);
    EXPECT_EQ(f.bytes, 2);
    EXPECT_EQ(f.spacingY, 0.75f);
    LabelVolume v, seg;
    // The grey volume has to be read first: the labels take their geometry from it, and ReadLabels
    // fails without one.
    ASSERT_EQ(v.ReadGrey(g.c_str(), {{f.dimX, f.dimY, f.dimZ}, f.bytes, 0, 65535, {0, 0, 0}, f.headerSize}), 1);
    ASSERT_EQ(seg.ShareGeometry(v, {6, 4, 3}, {0, 0, 0}), 1);
    ASSERT_EQ(seg.ReadLabels(s.c_str(), 256), 1);
    // i follows file order, x fastest. Voxel (1, 2, 1) is i = 24 + 12 + 1 = 37, with grey 33303
    // and label 1.
    for (int z = 0, i = 0; z < 3; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x, ++i) {
                uint16_t value;
                uint8_t label;
                v.GetGrey(x, y, z, &value);
                seg.GetLabel(x, y, z, &label);
                ASSERT_EQ(value, grey[size_t(i)]);
                ASSERT_EQ(label, labels[size_t(i)]);
            }
    // A float volume cannot be written by this writer, nor loaded as grey.
    EXPECT_EQ(WriteGipl(dir.File("f.gipl").c_str(), dims, GIPL_FLOAT, spacing, grey.data()), -1);
}

TEST(GiplIO, Type64IsFourBytesAndCannotBeLoaded)
{
    test::RecordedMessages messages;
    TempDir dir;
    const int dims[4] = {4, 4, 4, 1};
    const float sizes[3] = {1, 1, 1};
    const std::string path = dir.File("float.gipl");
    // 256 data bytes are exactly 4 * 4 * 4 voxels of 4 bytes, so the refusal below cannot come
    // from a short file.
    WriteBytes(path, Header(dims, 64, sizes, 256));
    GreyDialogFields f;
    ReadGiplHeader(path.c_str(), f);
    ASSERT_EQ(f.bytes, 4);
    LabelVolume v;
    messages.Clear();
    EXPECT_EQ(v.ReadGrey(path.c_str(), {{f.dimX, f.dimY, f.dimZ}, f.bytes, 0, 0, {0, 1, 1}, 256}), -1);
    EXPECT_EQ(messages.Errors(), "unsupported image data type\n");
}

// Compressed headers go through gzip, uncompress and the zip decompressor;
// the raw reader refuses the same names.
TEST(GiplIO, CompressedHeaders)
{
    test::RecordedMessages messages;
    TempDir dir;
    const int dims[4] = {32, 16, 8, 1};
    const float sizes[3] = {0.9375f, 0.9375f, 1.5f};
    const std::string plain = dir.File("brain.gipl");
    WriteBytes(plain, Header(dims, 16, sizes, 32 * 16 * 8 * 2));
    // With -c the plain file stays in place for the commands that follow.
    Shell("gzip -c '" + plain + "' > '" + plain + ".gz'");
    Shell("compress -c '" + plain + "' > '" + plain + ".Z'");
    // Zipping from inside the folder stores the bare file name; the cd affects only the child
    // shell.
    Shell("cd '" + dir.Path() + "' && zip -q brain.gipl.zip brain.gipl");

    struct Case {
        const char* suffix;
        const char* console;
    } cases[] = {{".gz", ""}, {".Z", ""}, {".zip", "Pkzip\n"}};
    for (const auto& c : cases) {
        const std::string name = plain + c.suffix;
        GreyDialogFields f = Sentinel();
        messages.Clear();
        ReadGiplHeader(name.c_str(), f);
        const std::string err = messages.Errors();
        EXPECT_EQ(messages.Console(), c.console);
        EXPECT_EQ(err, "") << c.suffix;
        EXPECT_EQ(f.dimX, 32) << c.suffix;
        EXPECT_EQ(f.dimY, 16) << c.suffix;
        EXPECT_EQ(f.dimZ, 8) << c.suffix;
        EXPECT_EQ(f.bytes, 2) << c.suffix;
        EXPECT_EQ(f.spacingZ, 1.5f) << c.suffix;

        LabelVolume v;
        messages.Clear();
        // Both calls fail on the same volume, and the recorded text holds their messages in call
        // order. ReadLabels complains about the missing grey data, not about the compressed name.
        EXPECT_EQ(v.ReadGrey(name.c_str(), {{32, 16, 8}, 2, 0, 0, {0, 0, 0}, 256}), -1);
        EXPECT_EQ(v.ReadLabels(name.c_str(), 256), -1);  // no geometry yet
        EXPECT_EQ(messages.Errors(), "   unzipping of data not supported\ngrey data not read in yet.\n");
    }
}

// File names reach the decompressor as one argument: shell characters in a
// name run nothing, and a name starting with "-" is not taken for an option.
TEST(GiplIO, DecompressorNamesAreNotInterpreted)
{
    TempDir dir;
    const int dims[4] = {5, 6, 7, 1};
    const float sizes[3] = {1, 2, 3};
    const std::string tricky = "x; touch INJECTED; echo $(touch INJECTED2) `touch INJECTED3`.gipl";
    const std::string path = dir.File(tricky);
    // The file is compressed under a harmless name, because Shell() itself would interpret the
    // tricky one; the rename then goes through no shell. The 210 data bytes are 5 * 6 * 7 voxels.
    WriteBytes(dir.File("plain.gipl"), Header(dims, 8, sizes, 210));
    // The "./" keeps cp from reading the leading dash as an option.
    Shell("cd '" + dir.Path() + "' && gzip -k plain.gipl && cp plain.gipl.gz ./-dash.gipl.gz");
    std::filesystem::rename(dir.File("plain.gipl.gz"), path + ".gz");

    const std::string cwd = std::filesystem::current_path();
    // The dash name must be relative to begin with "-", and an injected touch would create its
    // file in the working directory, where the checks below look.
    std::filesystem::current_path(dir.Path());
    for (const std::string& name : {path + ".gz", std::string("-dash.gipl.gz")}) {
        GreyDialogFields f;
        ReadGiplHeader(name.c_str(), f);
        EXPECT_EQ(f.dimX, 5) << name;
        EXPECT_EQ(f.dimZ, 7) << name;
    }
    // Go back before TempDir removes the folder, or the process would be left in a deleted
    // directory.
    std::filesystem::current_path(cwd);
    EXPECT_FALSE(Exists(dir.File("INJECTED")));
    EXPECT_FALSE(Exists(dir.File("INJECTED2")));
    EXPECT_FALSE(Exists(dir.File("INJECTED3")));
}

TEST(GiplIO, MissingDecompressorIsReported)
{
    test::RecordedMessages messages;
    TempDir dir;
    const std::string name = dir.File("brain.gipl.zip");
    // The content does not matter here, since the decompressor cannot be started.
    WriteBytes(name, {1, 2, 3});
    const std::string saved = PkunzipPath();
    SetPkunzipPath("/nonexistent/pkunzip");
    GreyDialogFields f = Sentinel();
    messages.Clear();
    ReadGiplHeader(name.c_str(), f);
    const std::string err = messages.Errors();
    // The console line is expected even though the program fails to start.
    EXPECT_EQ(messages.Console(), "Pkzip\n");
    // Other tests in this process unpack zip files and need the real path again.
    SetPkunzipPath(saved);
    EXPECT_EQ(err, "Warning: popen of \"" + name + "\" failed:ds: No such file or directory\n");
    EXPECT_EQ(f.headerSize, 256);
    EXPECT_EQ(f.dimX, 7);
}
