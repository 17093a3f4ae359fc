// NIfTI and NRRD reading and writing: round trips through the writer for
// every type and byte order, geometry from hand-made headers against values
// worked out by hand, and the bad inputs each refused with one clear line.
#include <gtest/gtest.h>
#include <nifti1.h>
#include <nifti2.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "TestUtil.h"
#include "VoxData/ByteSource.h"
#include "VoxData/ImageFile.h"
#include "VoxData/NiftiIO.h"

using namespace zepris;
using zepris::test::ReadText;
using zepris::test::TempDir;
using zepris::test::WriteText;

namespace {

std::string Bytes(const void* p, size_t n)
{
    return std::string(static_cast<const char*>(p), n);
}

void WriteGz(const std::string& path, const std::string& bytes)
{
    gzFile gz = gzopen(path.c_str(), "wb");
    gzwrite(gz, bytes.data(), unsigned(bytes.size()));
    gzclose(gz);
}

// A little-endian NIfTI-1 header of a 3 x 2 x 2 int16 image with unit pixel
// sizes; the tests change what they need.
nifti_1_header Header1()
{
    nifti_1_header h;
    std::memset(&h, 0, sizeof h);
    h.sizeof_hdr = 348;
    h.dim[0] = 3;
    h.dim[1] = 3;
    h.dim[2] = 2;
    h.dim[3] = 2;
    for (int i = 4; i < 8; ++i)
        h.dim[i] = 1;
    h.datatype = NIFTI_TYPE_INT16;
    h.bitpix = 16;
    for (int i = 0; i < 8; ++i)
        h.pixdim[i] = 1.0f;
    h.vox_offset = 352.0f;
    h.xyzt_units = NIFTI_UNITS_MM;
    std::memcpy(h.magic, "n+1", 4);
    return h;
}

// The header, four zero bytes and the 12 int16 voxels 0..11.
std::string Nii1(const nifti_1_header& h, int voxels = 12)
{
    std::string s = Bytes(&h, sizeof h) + std::string(4, '\0');
    for (int16_t v = 0; v < voxels; ++v)
        s += Bytes(&v, 2);
    return s;
}

void ExpectGeometry(const VolumeGeometry& g, const double spacing[3], const double origin[3], const double dir[3][3],
                    bool oriented, double tol = 1e-6)
{
    EXPECT_EQ(g.oriented, oriented);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(g.spacing[a], spacing[a], tol) << "spacing " << a;
        EXPECT_NEAR(g.origin[a], origin[a], tol) << "origin " << a;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(g.direction[a][c], dir[a][c], tol) << "direction " << a << "," << c;
    }
}

const double kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const double kZero[3] = {0, 0, 0};

template <class T>
ImageFile Ramp(VoxelType type, const VolumeGeometry& g)
{
    ImageFile image;
    image.dims[0] = 5;
    image.dims[1] = 4;
    image.dims[2] = 3;
    image.type = type;
    image.geometry = g;
    image.voxels = AllocateZeroed<uint8_t>(60 * sizeof(T));
    T* v = reinterpret_cast<T*>(image.voxels.get());
    for (int i = 0; i < 60; ++i)  // distinct bytes in every position, negatives for signed types
        v[i] = T(std::is_signed<T>::value ? (i * 37 - 900) * (sizeof(T) > 1 ? 31 : 0) / 7 + (i - 30) : i * 4 + 3);
    return image;
}

TEST(NiftiRoundTrip, EveryTypeBothByteOrdersPlainAndGzipped)
{
    TempDir dir;
    VolumeGeometry g;
    g.oriented = true;
    const double s = std::sqrt(0.5);
    const double oblique[3][3] = {{s, -s, 0}, {s, s, 0}, {0, 0, 1}};
    std::memcpy(g.direction, oblique, sizeof oblique);
    const double spacing[3] = {0.5, 1.25, 3.0}, origin[3] = {-90.5, 12.25, 40.0};
    std::memcpy(g.spacing, spacing, sizeof spacing);
    std::memcpy(g.origin, origin, sizeof origin);
    const ImageFile images[] = {
        Ramp<uint8_t>(VoxelType::kUInt8, g),   Ramp<int8_t>(VoxelType::kInt8, g),
        Ramp<uint16_t>(VoxelType::kUInt16, g), Ramp<int16_t>(VoxelType::kInt16, g),
        Ramp<uint32_t>(VoxelType::kUInt32, g), Ramp<int32_t>(VoxelType::kInt32, g),
        Ramp<float>(VoxelType::kFloat32, g),   Ramp<double>(VoxelType::kFloat64, g),
    };
    for (const ImageFile& image : images)
        for (bool big : {false, true})
            for (const char* ext : {".nii", ".nii.gz"}) {
                const std::string what = std::string(VoxelTypeName(image.type)) + (big ? " big " : " little ") + ext;
                const std::string path =
                    dir.File(std::string("r_") + VoxelTypeName(image.type) + (big ? "_be" : "_le") + ext);
                std::string error;
                ASSERT_TRUE(WriteNifti(path, image, error, big)) << what << ": " << error;
                // The stored byte order is the one asked for: sizeof_hdr 348 = 0x15c.
                if (!std::strcmp(ext, ".nii")) {
                    const std::string bytes = ReadText(path);
                    EXPECT_EQ(uint8_t(bytes[big ? 3 : 0]), 0x5c) << what;
                }
                ImageFile back;
                ASSERT_TRUE(ReadImageFile(path, back, error)) << what << ": " << error;
                EXPECT_EQ(back.format, "NIfTI-1");
                EXPECT_EQ(back.type, image.type) << what;
                EXPECT_EQ(back.dims[0], 5);
                EXPECT_EQ(back.dims[2], 3);
                EXPECT_EQ(std::memcmp(back.voxels.get(), image.voxels.get(), 60 * size_t(VoxelBytes(image.type))), 0)
                    << what;
                ExpectGeometry(back.geometry, spacing, origin, oblique, true, 1e-5);
            }
}

TEST(NiftiGeometry, SformThenQformThenPixelSizes)
{
    TempDir dir;
    // qform: quaternion (0, 0, 1) is a half turn about z; qfac -1 turns the
    // third axis round: columns (-1,0,0), (0,-1,0), (0,0,-1).
    auto withQform = [](nifti_1_header& h) {
        h.qform_code = NIFTI_XFORM_SCANNER_ANAT;
        h.quatern_d = 1.0f;
        h.qoffset_x = 10.0f;
        h.qoffset_y = 20.0f;
        h.qoffset_z = 30.0f;
        h.pixdim[0] = -1.0f;
        h.pixdim[1] = 2.0f;
        h.pixdim[2] = 3.0f;
        h.pixdim[3] = 4.0f;
    };
    // sform: axis 0 along -y (1 mm), axis 1 along +z (1.5 mm), axis 2 along +x (2.5 mm).
    auto withSform = [](nifti_1_header& h) {
        h.sform_code = NIFTI_XFORM_ALIGNED_ANAT;
        const float x[4] = {0, 0, 2.5f, -5}, y[4] = {-1, 0, 0, 7}, z[4] = {0, 1.5f, 0, 1};
        std::memcpy(h.srow_x, x, sizeof x);
        std::memcpy(h.srow_y, y, sizeof y);
        std::memcpy(h.srow_z, z, sizeof z);
    };
    const double qSpacing[3] = {2, 3, 4}, qOrigin[3] = {10, 20, 30};
    const double qDir[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    const double sSpacing[3] = {1, 1.5, 2.5}, sOrigin[3] = {-5, 7, 1};
    const double sDir[3][3] = {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}};
    const double pixdims[3] = {0.75, 0.75, 2};
    struct Case {
        const char* name;
        bool q, s;
    } cases[] = {
        {"qform only", true, false}, {"sform only", false, true}, {"both", true, true}, {"neither", false, false}};
    for (const Case& c : cases) {
        nifti_1_header h = Header1();
        h.pixdim[1] = h.pixdim[2] = 0.75f;
        h.pixdim[3] = 2.0f;
        if (c.q)
            withQform(h);
        if (c.s)
            withSform(h);
        const std::string path = dir.File("g.nii");
        WriteText(path, Nii1(h));
        ImageFile image;
        std::string error;
        ASSERT_TRUE(ReadImageFile(path, image, error)) << c.name << ": " << error;
        SCOPED_TRACE(c.name);
        if (c.s)
            ExpectGeometry(image.geometry, sSpacing, sOrigin, sDir, true);
        else if (c.q)
            ExpectGeometry(image.geometry, qSpacing, qOrigin, qDir, true);
        else
            ExpectGeometry(image.geometry, pixdims, kZero, kIdentity, false);
    }
    // Pixel sizes in metres are millimetres times 1000.
    nifti_1_header h = Header1();
    h.xyzt_units = NIFTI_UNITS_METER;
    h.pixdim[1] = h.pixdim[2] = h.pixdim[3] = 0.002f;
    WriteText(dir.File("m.nii"), Nii1(h));
    ImageFile image;
    std::string error;
    ASSERT_TRUE(ReadImageFile(dir.File("m.nii"), image, error)) << error;
    EXPECT_NEAR(image.geometry.spacing[0], 2.0, 1e-6);
}

TEST(NiftiFiles, PairsVersion2FourDimensionsAndScaling)
{
    TempDir dir;
    std::string error;
    // A header / image pair, gzipped, big-endian: the header says "ni1".
    nifti_1_header h = Header1();
    std::memcpy(h.magic, "ni1", 4);
    h.vox_offset = 0.0f;
    h.scl_slope = 2.0f;
    h.scl_inter = -1.0f;
    nifti_1_header swapped = h;
    for (int16_t* p : {&swapped.dim[0], &swapped.dim[1], &swapped.dim[2], &swapped.dim[3], &swapped.dim[4],
                       &swapped.dim[5], &swapped.dim[6], &swapped.dim[7], &swapped.datatype, &swapped.bitpix})
        *p = int16_t(__builtin_bswap16(uint16_t(*p)));
    auto swap4 = [](auto* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        v = __builtin_bswap32(v);
        std::memcpy(p, &v, 4);
    };
    swap4(&swapped.sizeof_hdr);
    for (float& f : swapped.pixdim)
        swap4(&f);
    swap4(&swapped.scl_slope);
    swap4(&swapped.scl_inter);
    std::string data;
    for (int16_t v = 0; v < 12; ++v) {
        const uint16_t be = __builtin_bswap16(uint16_t(v * 100));
        data += Bytes(&be, 2);
    }
    WriteGz(dir.File("pair.hdr.gz"), Bytes(&swapped, sizeof swapped));
    WriteGz(dir.File("pair.img.gz"), data);
    for (const char* name : {"pair.hdr.gz", "pair.img.gz"}) {
        ImageFile image;
        ASSERT_TRUE(ReadImageFile(dir.File(name), image, error)) << name << ": " << error;
        EXPECT_EQ(image.Data<int16_t>()[11], 1100);
        EXPECT_EQ(image.slope, 2.0);
        EXPECT_EQ(image.inter, -1.0);
    }

    // NIfTI-2, 4D with a single volume, float64.
    nifti_2_header h2;
    std::memset(&h2, 0, sizeof h2);
    h2.sizeof_hdr = 540;
    std::memcpy(h2.magic, "n+2\0\r\n\032\n", 8);
    h2.datatype = NIFTI_TYPE_FLOAT64;
    h2.bitpix = 64;
    const int64_t dims[8] = {4, 2, 2, 1, 1, 1, 1, 1};
    std::memcpy(h2.dim, dims, sizeof dims);
    for (double& p : h2.pixdim)
        p = 1.5;
    h2.vox_offset = 544;
    h2.sform_code = 2;
    const double x[4] = {-1.5, 0, 0, 3}, y[4] = {0, -1.5, 0, 4}, z[4] = {0, 0, 1.5, 5};
    std::memcpy(h2.srow_x, x, sizeof x);
    std::memcpy(h2.srow_y, y, sizeof y);
    std::memcpy(h2.srow_z, z, sizeof z);
    const double values[4] = {0.5, 1, 2, 4};
    WriteText(dir.File("v2.nii"), Bytes(&h2, sizeof h2) + std::string(4, '\0') + Bytes(values, sizeof values));
    ImageFile image;
    ASSERT_TRUE(ReadImageFile(dir.File("v2.nii"), image, error)) << error;
    EXPECT_EQ(image.format, "NIfTI-2");
    EXPECT_EQ(image.Data<double>()[3], 4.0);
    const double spacing[3] = {1.5, 1.5, 1.5}, origin[3] = {3, 4, 5};
    const double dir2[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    ExpectGeometry(image.geometry, spacing, origin, dir2, true);
}

TEST(NrrdFiles, AttachedAndDetachedWithSpaceFields)
{
    TempDir dir;
    std::string error;
    // Attached raw little-endian, spacings only.
    std::string raw;
    for (uint16_t v = 0; v < 12; ++v)
        raw += Bytes(&v, 2);
    WriteText(dir.File("a.nrrd"),
              "NRRD0004\n# comment\ntype: unsigned short\ndimension: 3\nsizes: 3 2 2\n"
              "spacings: 0.5 0.5 2\nencoding: raw\nendian: little\n\n" +
                  raw);
    ImageFile image;
    ASSERT_TRUE(ReadImageFile(dir.File("a.nrrd"), image, error)) << error;
    EXPECT_EQ(image.type, VoxelType::kUInt16);
    EXPECT_EQ(image.Data<uint16_t>()[11], 11);
    const double halves[3] = {0.5, 0.5, 2};
    ExpectGeometry(image.geometry, halves, kZero, kIdentity, false);

    // Detached gzip big-endian int32 in LPS with an oblique direction: LPS
    // (x, y, z) is RAS (-x, -y, z).  Axis 0 runs along LPS (0.6, 0.8, 0) * 2,
    // axis 1 along LPS (-0.8, 0.6, 0) * 2, axis 2 along z * 3.
    std::string be;
    for (int32_t v = 0; v < 12; ++v) {
        const uint32_t b = __builtin_bswap32(uint32_t(v - 5));
        be += Bytes(&b, 4);
    }
    WriteGz(dir.File("d.raw.gz"), be);
    WriteText(dir.File("d.nhdr"),
              "NRRD0005\ntype: int\ndimension: 3\nspace: left-posterior-superior\nsizes: 3 2 2\n"
              "space directions: (1.2,1.6,0) (-1.6,1.2,0) (0,0,3)\nkinds: domain domain domain\n"
              "encoding: gzip\nendian: big\nspace origin: (10,-20,30)\ndata file: d.raw.gz\n");
    ASSERT_TRUE(ReadImageFile(dir.File("d.nhdr"), image, error)) << error;
    EXPECT_EQ(image.Data<int32_t>()[0], -5);
    EXPECT_EQ(image.Data<int32_t>()[11], 6);
    const double spacing[3] = {2, 2, 3}, origin[3] = {-10, 20, 30};
    const double dirs[3][3] = {{-0.6, 0.8, 0}, {-0.8, -0.6, 0}, {0, 0, 1}};
    ExpectGeometry(image.geometry, spacing, origin, dirs, true);

    // Attached gzip data right after the header's empty line.
    WriteGz(dir.File("tmp.gz"), be);
    WriteText(dir.File("g.nrrd"), "NRRD0004\ntype: int32\ndimension: 3\nsizes: 3 2 2\nencoding: gzip\nendian: big\n\n" +
                                      ReadText(dir.File("tmp.gz")));
    ASSERT_TRUE(ReadImageFile(dir.File("g.nrrd"), image, error)) << error;
    EXPECT_EQ(image.Data<int32_t>()[11], 6);
}

TEST(NrrdFiles, SegmentKeysNameLabels)
{
    TempDir dir;
    std::string error;
    // As segmentation editors write them: the name and the label value per
    // segment; a segment without a value (Segment2) and other keys give no name.
    WriteText(dir.File("s.nrrd"), "NRRD0004\ntype: uchar\ndimension: 3\nsizes: 2 1 1\nencoding: raw\n"
                                  "Segment0_Name:=Liver\nSegment0_LabelValue:=1\nSegment1_LabelValue:=3\n"
                                  "Segment1_Name:=Tumour core\nSegment2_Name:=Orphan\nSegmentation_x:=y\n\n" +
                                      std::string("\x01\x03", 2));
    ImageFile image;
    ASSERT_TRUE(ReadImageFile(dir.File("s.nrrd"), image, error)) << error;
    const std::vector<std::pair<int64_t, std::string>> names = {{1, "Liver"}, {3, "Tumour core"}};
    EXPECT_EQ(image.labelNames, names);
}

TEST(ImageFileErrors, EachBadInputGivesItsLineAndNoImage)
{
    TempDir dir;
    mkdir(dir.File("folder.nii").c_str(), 0700);
    mkdir(dir.File("dirdata").c_str(), 0700);
    mkfifo(dir.File("fifo.nii").c_str(), 0600);
    const nifti_1_header good = Header1();
    auto changed = [&](auto change) {
        nifti_1_header h = good;
        change(h);
        return Nii1(h);
    };
    const std::string valid = Nii1(good);
    std::string gz;
    {
        WriteGz(dir.File("tmp.gz"), valid);
        gz = ReadText(dir.File("tmp.gz"));
    }
    const std::string nrrd = "NRRD0004\ntype: uchar\ndimension: 3\nsizes: 2 2 1\n";
    struct Case {
        const char* name;
        std::string content;  // empty: the file is made above
        const char* message;
    } cases[] = {
        {"short.nii", valid.substr(0, 100), "truncated header (100 of 348 bytes)"},
        {"cut.nii", valid.substr(0, valid.size() - 3), "truncated data: 21 of 24 bytes after vox_offset 352"},
        {"offset.nii", changed([](nifti_1_header& h) { h.vox_offset = 5000.0f; }), "vox_offset 5000 is past the end"},
        {"rank0.nii", changed([](nifti_1_header& h) { h.dim[0] = 0; }), "dim[0] = 0 is outside 1..7"},
        {"rank8.nii", changed([](nifti_1_header& h) { h.dim[0] = 8; }), "dim[0] = 8 is outside 1..7"},
        {"huge.nii", changed([](nifti_1_header& h) { h.dim[1] = h.dim[2] = h.dim[3] = 32767; }),
         "dimensions 32767 x 32767 x 32767 exceed the memory"},
        {"negdim.nii", changed([](nifti_1_header& h) { h.dim[2] = -4; }), "dim[2] = -4 is not a positive size"},
        {"zero.nii", changed([](nifti_1_header& h) { h.pixdim[2] = 0.0f; }), "invalid voxel spacing 1 x 0 x 1"},
        {"neg.nii", changed([](nifti_1_header& h) { h.pixdim[3] = -2.0f; }), "invalid voxel spacing 1 x 1 x -2"},
        {"nan.nii", changed([](nifti_1_header& h) { h.pixdim[1] = std::nanf(""); }), "invalid voxel spacing nan"},
        {"sform0.nii", changed([](nifti_1_header& h) { h.sform_code = 1; }), "invalid voxel spacing 0 x 0 x 0"},
        {"type.nii", changed([](nifti_1_header& h) { h.datatype = NIFTI_TYPE_RGB24; }), "unsupported data type 128"},
        {"vols.nii", changed([](nifti_1_header& h) { h.dim[0] = 4, h.dim[4] = 3; }), "the file holds 3 volumes"},
        {"magic.nii", changed([](nifti_1_header& h) { h.magic[0] = 'x'; }), "not a NIfTI-1 file"},
        {"analyze.nii", std::string(400, '\x01'), "not a NIfTI header"},
        {"pair.nii", changed([](nifti_1_header& h) { std::memcpy(h.magic, "ni1", 4); }), "in a separate .img file"},
        {"plain.nii.gz", valid, "is named .gz but is not a gzip file"},
        {"cut.nii.gz", gz.substr(0, gz.size() / 2), "the gzip stream is cut short"},
        {"bad.nii.gz", gz.substr(0, 10) + std::string(gz.size() - 10, '\x55'), "corrupt gzip data"},
        {"folder.nii", "", "is a directory, not a file"},
        {"fifo.nii", "", "is not a regular file"},
        {"missing.nii", "", "cannot open: No such file or directory"},
        {"alone.img", valid, "header " /* the .hdr of the pair is missing */},
        {"enc.nrrd", nrrd + "encoding: bzip2\n\n\x01\x02\x03\x04", "unsupported encoding \"bzip2\""},
        {"notgz.nrrd", nrrd + "encoding: gzip\n\n\x01\x02\x03\x04", "corrupt gzip data"},
        {"nodata.nhdr", nrrd + "encoding: raw\ndata file: gone.raw\n", "gone.raw cannot open"},
        {"dirdata.nhdr", nrrd + "encoding: raw\ndata file: dirdata\n", "dirdata is a directory"},
        {"dev.nhdr", nrrd + "encoding: raw\ndata file: /dev/zero\n", "/dev/zero is not a regular file"},
        {"short.nrrd", nrrd + "encoding: raw\n\n\x01\x02", "the data end after 2 of 4 bytes"},
        {"zerosp.nrrd", nrrd + "spacings: 1 0 1\nencoding: raw\n\n\x01\x02\x03\x04", "invalid voxel spacing 1 x 0 x 1"},
        {"2d.nrrd", "NRRD0004\ntype: uchar\ndimension: 2\nsizes: 2 2\nencoding: raw\n\n\x01\x02\x03\x04",
         "a 3D image is needed"},
        {"over.nrrd",
         "NRRD0004\ntype: float\ndimension: 3\nsizes: 4294967296 4294967296 2\nencoding: raw\nendian: little\n\n",
         "invalid dimensions 4294967296 x 4294967296 x 2"},
        {"noend.nrrd", "NRRD0004\ntype: short\ndimension: 3\nsizes: 1 1 1\nencoding: raw\n\n\x01\x02",
         "no valid \"endian\""},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        if (!c.content.empty())
            WriteText(path, c.content);
        ImageFile image;
        std::string error;
        EXPECT_FALSE(ReadImageFile(path, image, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
        EXPECT_FALSE(image.voxels) << c.name;
    }
}

}  // namespace

// Voxel data large enough to be mapped from the file rather than copied,
// where a program turns mapping on: the same bytes as written, in every
// format that maps them and in the byte order that needs a swap (read, not
// mapped); writes to the image stay in the process; a file cut short is
// still refused with its line.  With mapping off (the default) the same
// file is read into memory of the image's own.
TEST(ImageFileMapped, LargeDataReadInPlaceAsWritten)
{
    struct MappingOn {
        MappingOn() { SetMappedReading(true); }
        ~MappingOn() { SetMappedReading(false); }
    } mappingOn;
    TempDir dir;
    ImageFile image;
    image.format = "NIfTI-1";
    image.dims[0] = 256, image.dims[1] = 256, image.dims[2] = 80;  // 10 MiB of int16
    image.type = VoxelType::kInt16;
    const size_t count = size_t(256) * 256 * 80;
    image.voxels = AllocateZeroed<uint8_t>(count * 2);
    int16_t* v = reinterpret_cast<int16_t*>(image.voxels.get());
    for (size_t i = 0; i < count; ++i)
        v[i] = int16_t((i * 2654435761u) >> 20);
    for (bool big : {false, true}) {
        const std::string path = dir.File(big ? "big.nii" : "little.nii");
        std::string error;
        ASSERT_TRUE(WriteNifti(path, image, error, big)) << error;
        ImageFile back;
        ASSERT_TRUE(ReadImageFile(path, back, error)) << error;
        ASSERT_EQ(std::memcmp(back.voxels.get(), image.voxels.get(), count * 2), 0) << big;
        EXPECT_EQ(back.voxels.block.get_deleter().fileMapped, !big);
        const std::string before = ReadText(path);
        back.voxels[0] ^= 0xff;
        back.voxels[count * 2 - 1] ^= 0xff;
        back = ImageFile();
        EXPECT_EQ(ReadText(path), before) << big;

        SetMappedReading(false);
        ASSERT_TRUE(ReadImageFile(path, back, error)) << error;
        EXPECT_FALSE(back.voxels.block.get_deleter().fileMapped) << big;
        EXPECT_EQ(std::memcmp(back.voxels.get(), image.voxels.get(), count * 2), 0) << big;
        back = ImageFile();
        SetMappedReading(true);

        WriteText(dir.File("cut.nii"), before.substr(0, before.size() - 1));
        EXPECT_FALSE(ReadImageFile(dir.File("cut.nii"), back, error));
        EXPECT_NE(error.find("truncated data"), std::string::npos) << error;
        EXPECT_FALSE(back.voxels);
    }
}

// Large data that start in the file at an offset that is not a multiple of
// their voxel size (an attached NRRD header of any length), with mapping
// on, are read into memory aligned for their type, not mapped at an address
// that is not: every typed read of them would be misaligned.
TEST(ImageFileMapped, DataOffTheirAlignmentAreReadAligned)
{
    struct MappingOn {
        MappingOn() { SetMappedReading(true); }
        ~MappingOn() { SetMappedReading(false); }
    } mapping;
    TempDir dir;
    const size_t count = size_t(256) * 256 * 80;  // 10, 20 or 40 MiB: enough to be mapped
    struct Case {
        const char* type;
        int bytes;
    };
    for (const Case& c : {Case{"short", 2}, Case{"float", 4}, Case{"double", 8}}) {
        std::string header = std::string("NRRD0004\ntype: ") + c.type +
                             "\ndimension: 3\nsizes: 256 256 80\nencoding: raw\nendian: little\n";
        if (header.size() % 2 == 1)
            header += "#x\n";  // an odd length with the blank line that ends the header
        header += "\n";
        ASSERT_EQ(header.size() % 2, 1u);
        std::string data(count * size_t(c.bytes), '\0');
        for (size_t i = 0; i < count; ++i) {
            const double v = double(i % 1000);
            if (c.bytes == 2) {
                const int16_t s = int16_t(v);
                std::memcpy(&data[i * 2], &s, 2);
            } else if (c.bytes == 4) {
                const float f = float(v);
                std::memcpy(&data[i * 4], &f, 4);
            } else {
                std::memcpy(&data[i * 8], &v, 8);
            }
        }
        const std::string path = dir.File(std::string(c.type) + ".nrrd");
        WriteText(path, header + data);
        ImageFile image;
        std::string error;
        ASSERT_TRUE(ReadImageFile(path, image, error)) << error;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image.voxels.get()) % uintptr_t(c.bytes), 0u) << c.type;
        EXPECT_EQ(std::memcmp(image.voxels.get(), data.data(), data.size()), 0) << c.type;
        const ValueRange range = ScanValues(image);
        EXPECT_EQ(range.min, 0.0) << c.type;
        EXPECT_EQ(range.max, 999.0) << c.type;
    }
}
