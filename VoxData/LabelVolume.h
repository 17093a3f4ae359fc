// LabelVolume: one loaded image of a study.  It holds up to three grids of
// the same size (16-bit grey levels, 8-bit labels, 8-bit result codes), the
// index ranges that place file voxels into the grids, a 256-entry label
// colour table, and a 0/255 mirror of the labels (or codes) in file order
// that the surface extraction reads.
//
// Files store x fastest, then y, then z; grids are indexed [x][y][z] with z
// rows contiguous.  Operations return 1 on success and -1 on failure (after
// one line on the error stream); 0 where "nothing found" has a meaning.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "kernels/BigBlock.h"
#include "Grid3.h"
#include "RawGeometry.h"
#include "VolumeGeometry.h"

namespace zepris {

// Placement of the k-th file value along one axis: grid index start + k*step.
struct IndexRange {
    int start = 0;
    int end = 0;  // exclusive
    int step = 1;
};

struct LabelEntry {
    unsigned char r = 0, g = 0, b = 0;
    char name[201] = {};
    int defined = 0;
};

// One value per voxel, 0 or 255, at index x + y*dimX + z*dimX*dimY.
struct ScalarArray {
    TypedBlock<uint8_t> values;
    int64_t count = 0;
    // A new array of n values (zeroed), or null when it cannot be allocated.
    static std::shared_ptr<ScalarArray> Create(int64_t n);
};

// The image object handed to surface extraction: dimensions, unit spacing and
// (once attached) the point scalars.  Shared by reference.
struct ImageData {
    int dims[3] = {0, 0, 0};
    double spacing[3] = {1.0, 1.0, 1.0};
    std::shared_ptr<ScalarArray> scalars;
};

using GreyGrid = Grid3<uint16_t>;
using ByteGrid = Grid3<uint8_t>;

enum GridKind { kGreyGrid = 0, kLabelGrid = 1, kCodeGrid = 2 };

class LabelVolume {
public:
    LabelVolume();
    LabelVolume(const LabelVolume&) = delete;
    LabelVolume& operator=(const LabelVolume&) = delete;

    int Allocate(int kind);
    int Release(int kind);
    void ResetLabelTable();

    // Reads a raw grey image (8-bit, or 16-bit most significant byte first)
    // and rescales it to 0..65535 over [min, max] (the observed range when
    // both are 0).
    int ReadGrey(const char* fileName, const RawGeometry& geometry);
    // The geometry of a grey read without its voxels, for programs that
    // measure labels only: the same checks and messages, an empty grey grid
    // (the range and the header size are not used).
    int ReadGreyGeometry(const char* fileName, const RawGeometry& geometry);
    int ShareGeometry(const LabelVolume& owner, GridSize dims, AxisFlips flips);
    // For readers that place the voxels themselves (file voxel (i, j, k) at
    // grid [i][j][k], no flips): installs their grey grid (none for programs
    // that measure labels only) with an empty label grid (and its mirror
    // unless KeepMirror(false)), as ReadGrey leaves a volume.
    int AdoptGrey(std::shared_ptr<GreyGrid> grey, double scale, const int dims[3], const VolumeGeometry& geometry);
    // Installs a label grid of this volume's size placed with its ranges,
    // with its mirror (may be null) and the values it holds, as ReadLabels
    // leaves a volume.
    int AdoptLabels(ByteGrid& labels, std::shared_ptr<ScalarArray> mirror, const uint8_t present[256]);
    int ReadLabels(const char* fileName, int headerBytes);
    // Whether ReadLabels makes the 0/255 mirror (default yes); programs that
    // draw no surface need none.
    void KeepMirror(bool keep) { keepMirror_ = keep; }
    bool KeepsMirror() const { return keepMirror_; }
    // Whether a label file shorter than the grid is an error (-1 after
    // "ERROR: <file> is short: <read> of <expected> voxels") rather than a
    // warning with the missing voxels set to 0 (the default).
    void RequireWholeFile(bool require) { requireWholeFile_ = require; }
    // The warning of the last ReadLabels (a short file), empty when none.
    const std::string& ReadWarning() const { return readWarning_; }
    // Whether ReadGrey takes 16-bit values least significant byte first
    // (default no: most significant first).
    void ReadLittleEndian(bool little) { littleEndian_ = little; }
    int ResizeAsResult(int dimX, int dimY, int dimZ, int flipX, int flipY, int flipZ);
    void SetCode(int x, int y, int z, uint8_t code);
    int CopyFrom(const LabelVolume& source);
    // The same, calling `tick` after each block of 4 MiB of labels copied
    // (the copy fills fresh pages: about a millisecond a block).
    int CopyFrom(const LabelVolume& source, const std::function<void()>& tick);

    int GetGreySlice(int axis, int index, uint16_t* out) const;
    int GetLabelSlice(int axis, int index, uint8_t* out) const;
    int GetGrey(int x, int y, int z, uint16_t* out) const;
    int GetLabel(int x, int y, int z, uint8_t* out) const;
    void GetLabelColour(int value, float rgb[3]) const;
    int GetLabelEntry(int value, unsigned char rgb[3], char* name) const;
    // Gives label `value` (0..255) this colour and name (cut to 200
    // characters) and marks it defined: what the slice views and the label
    // menus then show for it.  -1 for a value out of range.
    int SetLabelEntry(int value, const unsigned char rgb[3], const char* name);
    // Walks a ray (voxel centres at integer + 0.5) to the first voxel with a
    // non-zero label: 1 and the voxel; 0 when the ray leaves the grid first;
    // -1 for a zero direction or a ray that never enters the grid.
    int PickAlongRay(double px, double py, double pz, double dx, double dy, double dz, int voxel[3]) const;

    // Accessors.
    void GetDims(int dims[3]) const;
    int DimX() const { return dims_[0]; }
    int DimY() const { return dims_[1]; }
    int DimZ() const { return dims_[2]; }
    int64_t VoxelTotal() const;
    double Scale() const { return scale_; }
    void GetSpacing(float spacing[3]) const;
    void SetSpacing(float sx, float sy, float sz);
    // Where the grid lies in patient space.  The spacing is kept in both
    // forms: SetSpacing sets the geometry's, SetGeometry the float triple.
    const VolumeGeometry& Geometry() const { return geometry_; }
    void SetGeometry(const VolumeGeometry& geometry);
    const std::shared_ptr<ImageData>& GetImageData() const { return imageData_; }
    int LabelCount() const { return labelCount_; }
    const IndexRange& Range(int axis) const { return range_[axis]; }
    const uint8_t* Present() const { return present_; }

    // Grids, null when absent.  grid[x][y][z].
    uint16_t** const* Grey() const { return grey_ ? grey_->Table() : nullptr; }
    uint8_t** const* Labels() const { return labels_.Empty() ? nullptr : labels_.Table(); }
    uint8_t** const* Codes() const { return codes_.Empty() ? nullptr : codes_.Table(); }
    const std::shared_ptr<GreyGrid>& GreyShared() const { return grey_; }
    ByteGrid& LabelGrid() { return labels_; }
    const ByteGrid& LabelGrid() const { return labels_; }
    const ByteGrid& CodeGrid() const { return codes_; }

    // The codes mirror: a metric creates one with NewCodeScalars, paints with
    // SetCode and then attaches it with AttachCodeScalars.
    const std::shared_ptr<ScalarArray>& CodeScalars() const { return codeScalars_; }
    int NewCodeScalars();
    void AttachCodeScalars();

private:
    void SetRanges(int flipX, int flipY, int flipZ);

    IndexRange range_[3];
    double scale_ = 1.0;
    int labelCount_ = 0;
    std::unique_ptr<LabelEntry[]> labelTable_;
    ByteGrid codes_;
    std::shared_ptr<ImageData> imageData_;
    uint8_t present_[256] = {};
    ByteGrid labels_;
    float spacing_[3] = {1.0f, 1.0f, 1.0f};
    std::shared_ptr<GreyGrid> grey_;
    std::shared_ptr<ScalarArray> codeScalars_;
    int dims_[3] = {0, 0, 0};
    bool keepMirror_ = true;
    VolumeGeometry geometry_;
    bool requireWholeFile_ = false;
    bool littleEndian_ = false;
    std::string readWarning_;
};

// Opens a file; on failure prints
// "ERROR: Cannot open file <name> with permission "<mode>"" and returns null.
// For reading ("r" modes) only a regular file is opened, without blocking;
// anything else gives "ERROR: Cannot open file <name>: not a regular file
// (a named pipe)" and the like.
FILE* OpenChecked(const char* fileName, const char* mode);

// Scales (a, b, c) to unit length: 1, or -1 (unchanged) for a zero vector.
int Normalize3(double& a, double& b, double& c);

// True when the name is one the raw readers refuse (".gz", ".zip", ".Z").
bool IsCompressedName(const char* fileName);

}  // namespace zepris
