// GIPL volumes: the 256-byte big-endian header (read, possibly through a
// decompressor, to fill the grey load dialog) and a writer used by the demo
// study generator and the tests.  The voxels themselves are read by the raw
// readers of LabelVolume with a header size of 256.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "DialogFields.h"

namespace zepris {

constexpr int GIPL_HEADER_BYTES = 256;
constexpr uint32_t GIPL_MAGIC = 0xefffe9b0u;

// GIPL image type codes.
enum GiplType {
    GIPL_BINARY = 1,
    GIPL_CHAR = 7,
    GIPL_U_CHAR = 8,
    GIPL_SHORT = 15,
    GIPL_U_SHORT = 16,
    GIPL_U_INT = 31,
    GIPL_INT = 32,
    GIPL_FLOAT = 64,
    GIPL_DOUBLE = 65,
};

struct GiplHeader {
    uint16_t dims[4];
    uint16_t imageType;
    float pixdim[4];
    char description[80];
    float matrix[20];
    uint8_t flag1, flag2;
    double min, max;
    double origin[4];
    float pixvalOffset, pixvalCal;
    float userDef1, userDef2;
    uint32_t magic;
};

// A zeroed header with the description "Generated header" and the GIPL
// magic number.  Ends the process when memory cannot be had.
std::unique_ptr<GiplHeader> ipNewGiplHeader();

// Bytes per voxel of a GIPL type code, 0 for an unknown code.
int GiplTypeBytes(int typeCode);

// Location of the zip decompressor used for ".zip" names (found on the
// search path when it holds no "/").
const std::string& PkunzipPath();
void SetPkunzipPath(const std::string& path);

// Opens the named file for reading: through gzip, uncompress or the zip
// decompressor for ".gz", ".Z" and ".zip" names (started with an argument
// vector, never through a shell), else directly.  Null after one message on
// the error stream.  Close with CloseInput.
struct GiplInput {
    FILE* file = nullptr;
    int pid = -1;  // decompressor process, -1 for a plain file
};
GiplInput OpenGiplInput(const char* fileName);
void CloseInput(GiplInput& input);

// Reads a GIPL header and copies its geometry into the grey dialog record:
// "Size of header" 256, dimensions, bytes per voxel and voxel sizes.
void ReadGiplHeader(const char* fileName, GreyDialogFields& fields);

// Reads the dimensions, type and voxel sizes of a GIPL file's header from
// the file itself (no decompressor).  Returns 1, or -1 after one line on the
// error stream when the file cannot be opened or holds fewer than 256 bytes.
int ReadGiplGeometry(const char* fileName, GiplHeader& header);

// Checks that the GIPL segmentation `fileName` matches the grid it is read
// into: the same dimensions and 8-bit labels.  Returns 1, or -1 after one
// line naming the file and both sizes (or its label type).
int CheckGiplSegmentation(const char* fileName, const int dims[3]);

// "Size of header" of the segmentation dialog for a GIPL file.
void SetSegHeaderDefault(const char* fileName, SegDialogFields& fields);

// Writes a GIPL file: header (dims, type, voxel sizes, magic) and the voxels
// in file order (x fastest), 16-bit values most significant byte first.
// Returns 1, or -1 after a message when the file cannot be written.
int WriteGipl(const char* fileName, const int dims[3], int typeCode, const float spacing[3], const void* voxels);

}  // namespace zepris
