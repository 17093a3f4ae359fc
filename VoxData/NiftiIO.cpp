/*
 * Turns NIfTI headers of either version and byte order into an ImageFile, and writes an ImageFile
 * back as a single NIfTI-1 file. Reading runs in a fixed order: ReadHeader finds the version and
 * byte order and fills the version-neutral NiftiFields, Interpret turns those into sizes, type,
 * scaling and geometry, and ReadNifti then locates the voxel block and hands the stream to
 * ReadVoxelData. For a single file the header and the voxels share one ByteSource, so the bytes
 * already consumed count towards the voxel offset. WriteNifti fills and swaps a header, then sends
 * it and the voxels through Output to a temporary file.
 */
#include "NiftiIO.h"

#include <nifti2_io.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ImageReaders.h"

namespace zepris {

namespace {

// ReadHeader reads file bytes straight over these structs, so any padding would shift the fields;
// the two sizes are also the values that tell the versions apart.
static_assert(sizeof(nifti_1_header) == 348, "NIfTI-1 header layout");
static_assert(sizeof(nifti_2_header) == 540, "NIfTI-2 header layout");

// The fields this program uses, in the wider of the two versions' types.
struct NiftiFields {
    int version = 1;
    bool pair = false;  // "ni1" / "ni2": the voxels are in a separate ".img" file
    // dim[0] is the number of axes and dim[1] to dim[7] their sizes; entries past dim[0] may hold
    // anything and are ignored by Interpret.
    int64_t dim[8] = {};
    int datatype = 0;
    // pixdim[0] is no size: its sign is the qfac of the qform. The sizes of axes 1 to 3 are in
    // pixdim[1] to pixdim[3].
    double pixdim[8] = {};
    double voxOffset = 0.0;
    double slope = 0.0, inter = 0.0;
    int qformCode = 0, sformCode = 0;
    double quatern[3] = {}, qoffset[3] = {};
    double srow[3][4] = {};
    // Packed: the spatial unit is in the low three bits and the time unit above them, hence
    // XYZT_TO_SPACE in Interpret.
    int xyztUnits = 0;
};

// The fields that NIfTI-1 and NIfTI-2 headers share (in types of their own),
// but for the units, whose type differs.
template <class Header>
void CopyHeaderFields(const Header& h, NiftiFields& f)
{
    // The second signature character tells the layouts apart: '+' in "n+1" and "n+2", 'i' in "ni1"
    // and "ni2". ReadHeader has checked the signature before this runs.
    f.pair = h.magic[1] == 'i';
    for (int i = 0; i < 8; ++i) {
        f.dim[i] = h.dim[i];
        f.pixdim[i] = h.pixdim[i];
    }
    f.datatype = h.datatype;
    // A float in NIfTI-1 but a 64-bit integer in NIfTI-2; double takes both, and ReadNifti checks
    // the range before turning it back into an integer.
    f.voxOffset = double(h.vox_offset);
    f.slope = h.scl_slope;
    f.inter = h.scl_inter;
    f.qformCode = h.qform_code;
    f.sformCode = h.sform_code;
    const double q[6] = {h.quatern_b, h.quatern_c, h.quatern_d, h.qoffset_x, h.qoffset_y, h.qoffset_z};
    for (int i = 0; i < 3; ++i) {
        f.quatern[i] = q[i];
        f.qoffset[i] = q[3 + i];
    }
    for (int c = 0; c < 4; ++c) {
        f.srow[0][c] = h.srow_x[c];
        f.srow[1][c] = h.srow_y[c];
        f.srow[2][c] = h.srow_z[c];
    }
}

// Leaves `type` untouched for a code without a VoxelType, such as the complex and RGB ones, and
// returns false.
bool TypeOfCode(int code, VoxelType& type)
{
    switch (code) {
    case NIFTI_TYPE_UINT8: type = VoxelType::kUInt8; return true;
    case NIFTI_TYPE_INT8: type = VoxelType::kInt8; return true;
    case NIFTI_TYPE_UINT16: type = VoxelType::kUInt16; return true;
    case NIFTI_TYPE_INT16: type = VoxelType::kInt16; return true;
    case NIFTI_TYPE_UINT32: type = VoxelType::kUInt32; return true;
    case NIFTI_TYPE_INT32: type = VoxelType::kInt32; return true;
    case NIFTI_TYPE_FLOAT32: type = VoxelType::kFloat32; return true;
    case NIFTI_TYPE_FLOAT64: type = VoxelType::kFloat64; return true;
    default: return false;
    }
}

int CodeOfType(VoxelType type)
{
    // Indexed by the numeric value of VoxelType, so the order here must follow that enum; a new
    // voxel type needs an entry here and a case in TypeOfCode.
    static const int kCodes[] = {NIFTI_TYPE_UINT8,  NIFTI_TYPE_INT8,  NIFTI_TYPE_UINT16,  NIFTI_TYPE_INT16,
                                 NIFTI_TYPE_UINT32, NIFTI_TYPE_INT32, NIFTI_TYPE_FLOAT32, NIFTI_TYPE_FLOAT64};
    return kCodes[int(type)];
}

bool HostIsBigEndian()
{
    // The value 1 has its set byte first in memory on a little-endian machine, so a first byte of
    // 0 means big-endian.
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

// Reads the header at the start of `source`; sets `swap` when its byte order
// is not this machine's.
bool ReadHeader(ByteSource& source, NiftiFields& f, bool& swap, std::string& error)
{
    // One buffer seen as either header; the byte view has the size of the larger one, so the
    // version need not be known before reading.
    union {
        nifti_1_header h1;
        nifti_2_header h2;
        uint8_t bytes[540];
    } raw;
    std::memset(&raw, 0, sizeof raw);
    // The first four bytes hold the header's own size, which decides how many more to read. Asking
    // for 540 at once would fail on a short NIfTI-1 ".hdr" file of 348 bytes.
    if (source.Read(raw.bytes, 4) != 4) {
        error = source.Error().empty() ? "truncated header (the file is shorter than 4 bytes)" : source.Error();
        return false;
    }
    int32_t size;
    std::memcpy(&size, raw.bytes, 4);
    const int32_t swapped = int32_t(__builtin_bswap32(uint32_t(size)));
    // The size field doubles as the byte order mark. 348 is 0x0000015C; read in the wrong order it
    // appears as 0x5C010000 = 1543569408, which is neither size, so the swapped value is tried and
    // gives 348 again.
    swap = size != 348 && size != 540;
    const int32_t headerSize = swap ? swapped : size;
    if (headerSize != 348 && headerSize != 540) {
        error = "not a NIfTI header (its size field is neither 348 nor 540)";
        return false;
    }
    // Only the header itself is consumed, 344 or 536 more bytes. Extension bytes that follow stay
    // in the stream and are passed over by the Skip to vox_offset in ReadNifti.
    const size_t rest = size_t(headerSize) - 4;
    const size_t got = source.Read(raw.bytes + 4, rest);
    if (got != rest) {
        error = source.Error().empty()
                    ? "truncated header (" + std::to_string(got + 4) + " of " + std::to_string(headerSize) + " bytes)"
                    : source.Error();
        return false;
    }
    if (headerSize == 348) {
        nifti_1_header& h = raw.h1;
        // The fields must be in host order before CopyHeaderFields reads them. The signature is
        // made of single bytes, so it compares the same either way.
        if (swap)
            nifti_swap_as_nifti1(&h);
        if (std::memcmp(h.magic, "n+1", 4) != 0 && std::memcmp(h.magic, "ni1", 4) != 0) {
            error = "not a NIfTI-1 file (no \"n+1\" or \"ni1\" signature)";
            return false;
        }
        f.version = 1;
        CopyHeaderFields(h, f);
        // The field is a plain char here, which may be signed; the cast keeps a set top bit from
        // turning into a negative int.
        f.xyztUnits = (unsigned char)h.xyzt_units;
    } else {
        nifti_2_header& h = raw.h2;
        if (swap)
            nifti_swap_as_nifti2(&h);
        if ((std::memcmp(h.magic, "n+2", 4) != 0 && std::memcmp(h.magic, "ni2", 4) != 0)) {
            error = "not a NIfTI-2 file (no \"n+2\" or \"ni2\" signature)";
            return false;
        }
        f.version = 2;
        CopyHeaderFields(h, f);
        f.xyztUnits = h.xyzt_units;
    }
    return true;
}

// Dimensions, type, scaling and geometry of a parsed header.
bool Interpret(const NiftiFields& f, ImageFile& image, std::string& error)
{
    const int64_t rank = f.dim[0];
    if (rank < 1 || rank > 7) {
        error = "dim[0] = " + std::to_string(rank) + " is outside 1..7";
        return false;
    }
    // Axes past the rank count as size 1, so a 2D image of 256 x 256 becomes a volume of 256 x 256
    // x 1.
    int64_t d[8];
    for (int i = 1; i < 8; ++i)
        d[i] = i <= rank ? f.dim[i] : 1;
    for (int i = 1; i <= rank; ++i)
        if (d[i] < 1) {
            error = "dim[" + std::to_string(i) + "] = " + std::to_string(d[i]) + " is not a positive size";
            return false;
        }
    // A rank above 3 is accepted as long as the extra axes have one entry: dim = {4, 64, 64, 32,
    // 1} is read as 64 x 64 x 32.
    if (d[4] > 1) {
        error = "the file holds " + std::to_string(d[4]) + " volumes; only a single 3D volume can be read";
        return false;
    }
    for (int i = 5; i < 8; ++i)
        if (d[i] > 1) {
            error = "dimension " + std::to_string(i) + " has " + std::to_string(d[i]) +
                    " entries; only a single 3D volume can be read";
            return false;
        }
    if (!TypeOfCode(f.datatype, image.type)) {
        error = "unsupported data type " + std::to_string(f.datatype);
        return false;
    }
    // Sizes stay 64 bits wide, as NIfTI-2 stores them, until CheckImageSize has accepted them;
    // only then are they narrowed to int.
    const int64_t dims[3] = {d[1], d[2], d[3]};
    if (!CheckImageSize(dims, image.type, error))
        return false;
    for (int a = 0; a < 3; ++a)
        image.dims[a] = int(dims[a]);
    image.format = f.version == 1 ? "NIfTI-1" : "NIfTI-2";

    // A slope of 0 (or one that is not a number) means the values are stored
    // unscaled.
    if (std::isfinite(f.slope) && f.slope != 0.0) {
        image.slope = f.slope;
        image.inter = std::isfinite(f.inter) ? f.inter : 0.0;
    }

    // Unknown or unset units count as millimetres. A pixel size of 0.002 in metres becomes 0.002 *
    // 1000 = 2 mm, and one of 500 in micrometres becomes 0.5 mm.
    double unit = 1.0;  // to millimetres
    switch (XYZT_TO_SPACE(f.xyztUnits)) {
    case NIFTI_UNITS_METER: unit = 1000.0; break;
    case NIFTI_UNITS_MICRON: unit = 0.001; break;
    default: break;
    }
    VolumeGeometry& g = image.geometry;
    // Pixel sizes of unused axes are often 0: only those of real axes count.
    double pixdim[3];
    for (int a = 0; a < 3; ++a)
        pixdim[a] = a < rank ? std::fabs(f.pixdim[a + 1]) * unit : 1.0;
    // The sform wins over the qform and carries its own voxel sizes, so the pixdim entries are not
    // checked on this path. The unit scales the whole matrix, offsets included.
    if (f.sformCode > 0) {
        double affine[3][4];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                affine[r][c] = f.srow[r][c] * unit;
        return GeometryFromAffine(affine, g, error);
    }
    // Negative pixel sizes are not spacings; they are refused like zero ones.
    double sizes[3];
    for (int a = 0; a < 3; ++a)
        sizes[a] = a < rank ? f.pixdim[a + 1] * unit : 1.0;
    // Both remaining cases depend on the pixel sizes, so they are checked once here, before the
    // qform is built from them.
    if (!CheckSpacing(sizes, error))
        return false;
    if (f.qformCode > 0) {
        // A qfac of -1 flips the third axis, which a rotation alone cannot express. A pixdim[0] of
        // 0 counts as +1.
        const double qfac = f.pixdim[0] < 0.0 ? -1.0 : 1.0;
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(f.quatern[i]) || !std::isfinite(f.qoffset[i])) {
                error = "invalid quaternion or offset";
                return false;
            }
        // Offsets and pixel sizes are lengths and take the unit; the quaternion parts have none.
        const nifti_dmat44 m =
            nifti_quatern_to_dmat44(f.quatern[0], f.quatern[1], f.quatern[2], f.qoffset[0] * unit, f.qoffset[1] * unit,
                                    f.qoffset[2] * unit, pixdim[0], pixdim[1], pixdim[2], qfac);
        double affine[3][4];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                affine[r][c] = m.m[r][c];
        return GeometryFromAffine(affine, g, error);
    }
    // Without a form code only the spacing is set; origin, direction and the oriented flag stay as
    // they were in `image`.
    for (int a = 0; a < 3; ++a)
        g.spacing[a] = sizes[a];
    return true;
}

// The other file of a header / image pair: ".hdr" <-> ".img", trying the
// gzipped and plain names.
std::string PairPartner(const std::string& path, bool wantImage)
{
    const bool gz = EndsWithNoCase(path, ".gz");
    // Drops ".hdr.gz" (7 characters) or ".hdr" (4), so the path must end in one of the pair
    // extensions; ReadNifti calls this only after checking that.
    const std::string stem = path.substr(0, path.size() - (gz ? 7 : 4));
    const char* ext = wantImage ? ".img" : ".hdr";
    const std::string first = stem + ext + (gz ? ".gz" : ""), second = stem + ext + (gz ? "" : ".gz");
    // The name with the same compression as the given file is preferred. It is also returned when
    // neither exists, so that the caller's error names the likelier file.
    return access(first.c_str(), F_OK) == 0 || access(second.c_str(), F_OK) != 0 ? first : second;
}

}  // namespace

bool ReadNifti(const std::string& path, ImageFile& image, std::string& error, bool withVoxels)
{
    const bool namedImage = EndsWithNoCase(path, ".img") || EndsWithNoCase(path, ".img.gz");
    const bool namedHeader = EndsWithNoCase(path, ".hdr") || EndsWithNoCase(path, ".hdr.gz");
    // A user may pick either file of a pair; for an image name the header is looked up first,
    // since nothing can be read without it.
    const std::string headerPath = namedImage ? PairPartner(path, false) : path;
    ByteSource header;
    if (!header.Open(headerPath, error)) {
        if (namedImage)
            error = "header " + headerPath + " " + error;
        return false;
    }
    NiftiFields f;
    bool swap = false;
    if (!ReadHeader(header, f, swap, error) || !Interpret(f, image, error))
        return false;
    // Name and signature must agree: a ".nii" file with "ni1" is refused, and so is a ".hdr" file
    // with "n+1".
    if ((namedImage || namedHeader) != f.pair) {
        error = f.pair ? "the header says the voxels are in a separate .img file"
                       : "a single-file (n+1 / n+2) header in a .hdr file";
        return false;
    }
    const size_t headerBytes = f.version == 1 ? 348 : 540;
    // The upper bound lies below 2^63, so the conversion to an integer is well defined. In a
    // single file the voxels cannot start inside the header, which also keeps offset - consumed
    // below from wrapping round.
    if (!std::isfinite(f.voxOffset) || f.voxOffset < 0.0 || f.voxOffset > 9.0e18 ||
        (!f.pair && f.voxOffset < double(headerBytes))) {
        error = "invalid vox_offset " + std::to_string(f.voxOffset);
        return false;
    }
    const uint64_t offset = uint64_t(f.voxOffset);
    const uint64_t dataBytes = uint64_t(image.VoxelTotal()) * uint64_t(VoxelBytes(image.type));
    ByteSource pairData;
    // For a single file this is the header's own stream, already advanced past the header; for a
    // pair it is a fresh stream on the image file.
    ByteSource& data = f.pair ? pairData : header;
    const std::string dataPath = f.pair ? PairPartner(path, true) : path;
    if (f.pair && !pairData.Open(dataPath, error)) {
        error = "image file " + dataPath + " " + error;
        return false;
    }
    // Plain files tell their size: a data block past the end is refused
    // before anything is allocated.
    if (!data.Gzipped()) {
        const uint64_t size = uint64_t(data.FileSize());
        if (offset > size) {
            error = "vox_offset " + std::to_string(offset) + " is past the end of the file (" + std::to_string(size) +
                    " bytes)";
            return false;
        }
        // Compared by subtraction, so that a huge offset plus size cannot overflow; the check
        // above makes size - offset non-negative. A 64 x 64 x 32 volume of 16-bit voxels at offset
        // 352 needs 352 + 262144 = 262496 bytes.
        if (withVoxels && dataBytes > size - offset) {
            error = "truncated data: " + std::to_string(size - offset) + " of " + std::to_string(dataBytes) +
                    " bytes after vox_offset " + std::to_string(offset);
            return false;
        }
    }
    if (!withVoxels)
        return true;
    // vox_offset counts from the start of the file that holds the voxels. With the usual 352 in a
    // NIfTI-1 single file, 352 - 348 = 4 bytes are skipped.
    const uint64_t consumed = f.pair ? 0 : headerBytes;
    if (!data.Skip(offset - consumed)) {
        error = data.Error().empty() ? "vox_offset " + std::to_string(offset) + " is past the end of the data"
                                     : data.Error();
        return false;
    }
    return ReadVoxelData(data, image, swap, error);
}

namespace {

// One writing interface over a plain or a gzip file. Open must have succeeded before Write. The
// destructor closes too but drops the result, so a caller that needs to know whether the data
// arrived calls Close itself.
class Output {
public:
    explicit Output(bool gzip) : gzip_(gzip) {}
    ~Output() { Close(); }
    bool Open(const std::string& path)
    {
        if (gzip_) {
            // Level 1 favours speed over file size. The buffer size has to be set before the first
            // write, or zlib rejects it.
            gz_ = gzopen(path.c_str(), "wb1");
            if (gz_)
                gzbuffer(gz_, 1 << 18);
            return gz_ != nullptr;
        }
        file_ = std::fopen(path.c_str(), "wb");
        return file_ != nullptr;
    }
    bool Write(const void* p, size_t n)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(p);
        if (!gzip_)
            return std::fwrite(bytes, 1, n, file_) == n;
        while (n > 0) {
            // gzwrite takes an unsigned length and returns an int, so larger blocks go in parts of
            // at most 1 GiB, which fit both.
            const unsigned part = unsigned(std::min<size_t>(n, 1u << 30));
            if (gzwrite(gz_, bytes, part) != int(part))
                return false;
            bytes += part;
            n -= part;
        }
        return true;
    }
    // Buffered data may reach the disk only here, so a full disk can show up as a failed close.
    // The handles are cleared, so a second call does nothing and returns true.
    bool Close()
    {
        bool ok = true;
        if (gz_)
            ok = gzclose(gz_) == Z_OK;
        if (file_)
            ok = std::fclose(file_) == 0;
        gz_ = nullptr;
        file_ = nullptr;
        return ok;
    }

private:
    bool gzip_;
    gzFile gz_ = nullptr;
    FILE* file_ = nullptr;
};

}  // namespace

bool WriteNifti(const std::string& path, const ImageFile& image, std::string& error, bool bigEndian)
{
    const int64_t count = image.VoxelTotal();
    if (count < 1 || !image.voxels) {
        error = "no voxels to write";
        return false;
    }
    nifti_1_header h;
    std::memset(&h, 0, sizeof h);
    h.sizeof_hdr = 348;
    h.dim[0] = 3;
    for (int a = 0; a < 3; ++a) {
        // The dimension fields are 16-bit signed integers; a larger size would wrap in the cast
        // below.
        if (image.dims[a] > 32767) {
            error = "a NIfTI-1 file holds at most 32767 voxels per axis";
            return false;
        }
        h.dim[a + 1] = short(image.dims[a]);
    }
    for (int i = 4; i < 8; ++i)
        h.dim[i] = 1;
    h.datatype = short(CodeOfType(image.type));
    h.bitpix = short(8 * VoxelBytes(image.type));
    h.vox_offset = 352.0f;  // the header and four zero bytes: no extension
    // No scaling is stored as slope 0, which Interpret reads as unscaled. An intercept alone still
    // needs its slope: 1 and 5 are written as 1 and 5.
    h.scl_slope = image.slope == 1.0 && image.inter == 0.0 ? 0.0f : float(image.slope);
    h.scl_inter = h.scl_slope == 0.0f ? 0.0f : float(image.inter);
    h.xyzt_units = NIFTI_UNITS_MM;
    h.pixdim[0] = 1.0f;
    const VolumeGeometry& g = image.geometry;
    for (int a = 0; a < 3; ++a)
        h.pixdim[a + 1] = float(g.spacing[a]);
    for (int i = 4; i < 8; ++i)
        h.pixdim[i] = 1.0f;
    if (g.oriented) {
        nifti_dmat44 m;
        std::memset(&m, 0, sizeof m);
        for (int r = 0; r < 3; ++r) {
            // Each matrix column is the world step for one voxel along that axis: its unit
            // direction times its spacing.
            for (int c = 0; c < 3; ++c)
                m.m[r][c] = g.direction[r][c] * g.spacing[c];
            m.m[r][3] = g.origin[r];
        }
        m.m[3][3] = 1.0;
        h.sform_code = NIFTI_XFORM_SCANNER_ANAT;
        for (int c = 0; c < 4; ++c) {
            h.srow_x[c] = float(m.m[0][c]);
            h.srow_y[c] = float(m.m[1][c]);
            h.srow_z[c] = float(m.m[2][c]);
        }
        double qb, qc, qd, qx, qy, qz, dx, dy, dz, qfac;
        // A quaternion holds only a rotation, so a sheared matrix is kept exactly by the sform
        // alone. pixdim[1] to pixdim[3] keep the image's spacing; dx, dy and dz are not used.
        nifti_dmat44_to_quatern(m, &qb, &qc, &qd, &qx, &qy, &qz, &dx, &dy, &dz, &qfac);
        h.qform_code = NIFTI_XFORM_SCANNER_ANAT;
        h.quatern_b = float(qb);
        h.quatern_c = float(qc);
        h.quatern_d = float(qd);
        h.qoffset_x = float(qx);
        h.qoffset_y = float(qy);
        h.qoffset_z = float(qz);
        h.pixdim[0] = float(qfac);
    }
    std::memcpy(h.magic, "n+1", 4);
    const bool swap = bigEndian != HostIsBigEndian();
    // This comes after the last field is set: from here on the numbers in `h` may be in foreign
    // byte order and are only fit for writing.
    if (swap)
        nifti_swap_as_nifti1(&h);

    const std::string temporary = path + ".part";
    // The compression follows the final name, since the temporary one ends in ".part".
    Output out(EndsWithNoCase(path, ".gz"));
    if (!out.Open(temporary)) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const uint8_t extension[4] = {0, 0, 0, 0};
    bool ok = out.Write(&h, sizeof h) && out.Write(extension, 4);
    const int bytes = VoxelBytes(image.type);
    if (ok && swap && bytes > 1) {
        // Swapped a block at a time, so the image itself stays untouched.
        std::vector<uint8_t> block(size_t(1) << 20);
        // With 8-byte voxels a 1 MiB block holds 131072 of them. Voxel sizes are powers of two, so
        // none is split between blocks.
        const size_t perBlock = block.size() / size_t(bytes);
        for (int64_t i = 0; ok && i < count; i += int64_t(perBlock)) {
            const size_t n = size_t(std::min<int64_t>(int64_t(perBlock), count - i));
            std::memcpy(block.data(), image.voxels.get() + size_t(i) * bytes, n * size_t(bytes));
            for (size_t k = 0; k < n; ++k)
                std::reverse(block.data() + k * bytes, block.data() + (k + 1) * bytes);
            ok = out.Write(block.data(), n * size_t(bytes));
        }
    } else if (ok) {
        ok = out.Write(image.voxels.get(), size_t(count) * size_t(bytes));
    }
    // Close comes first in the expression so that it runs even after a failed write; the file must
    // be closed before it is renamed or removed.
    ok = out.Close() && ok;
    // The rename is tried only when the writing succeeded, so an existing file of that name
    // survives a failure.
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace zepris
