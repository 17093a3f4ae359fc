#include "views/SliceDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VoxData/LabelVolume.h"
#include "kernels/Transpose.h"

namespace zepris {

void SliceAxes(int orientation, int& width_axis, int& height_axis)
{
    switch (orientation) {
    case 0:
        width_axis = 2;
        height_axis = 1;
        break;
    case 1:
        width_axis = 2;
        height_axis = 0;
        break;
    default:
        width_axis = 0;
        height_axis = 1;
        break;
    }
}

bool SliceEdgeLetters(const LabelVolume& volume, int orientation, char letters[4])
{
    int axes[2];
    SliceAxes(orientation, axes[0], axes[1]);
    for (int i = 0; i < 2; ++i) {
        char low, high;
        if (!AxisLetters(volume.Geometry(), axes[i], low, high))
            return false;
        // A flipped axis places the file's last index at grid index 0.
        const bool reversed = volume.Range(axes[i]).step < 0;
        letters[2 * i] = reversed ? high : low;
        letters[2 * i + 1] = reversed ? low : high;
    }
    return true;
}

int TexturePadding(int n)
{
    if (n < 64)
        return 64 - n;
    int64_t side = 64;
    while (side < n)
        side *= 2;
    return int(side - n);
}

// ---- Grey window ---------------------------------------------------------------

GreyWindow MakeGreyWindow(uint8_t brightness, uint8_t contrast)
{
    GreyWindow window;
    window.centre = float((255 - int(brightness)) * (1.0 / 255.0) * 65535.0);
    window.half = float((255 - int(contrast)) * (1.0 / 255.0) * 65535.0);
    return window;
}

namespace {

// The window as the per-pixel loop uses it, in float and in the order the
// display has always computed it: (v - low) * 65535 / (2 * half).
struct WindowMap {
    float low, high, width;
    explicit WindowMap(const GreyWindow& w) : low(w.centre - w.half), high(w.centre + w.half), width(2.0f * w.half) {}
    uint16_t operator()(uint16_t value) const
    {
        const float v = float(value);
        if (v < low)
            return 0;
        if (v >= high)
            return 65535;
        return uint16_t((v - low) * 65535.0f / width);
    }
};

}  // namespace

uint16_t WindowGrey(const GreyWindow& window, uint16_t value)
{
    return WindowMap(window)(value);
}

void WindowGreySlice(const GreyWindow& window, const uint16_t* slice, int width, int height, uint16_t* image,
                     int imageWidth)
{
    const WindowMap map(window);
    // Only 65536 input values exist: a table pays off once a slice has more
    // pixels than that, and gives the same values as the direct formula.
    if (int64_t(width) * height > 65536) {
        // Kept for the window it was made for: slice after slice with one
        // window costs no rebuild.
        static thread_local std::vector<uint16_t> table;
        static thread_local GreyWindow tableWindow;
        if (table.empty() || tableWindow.centre != window.centre || tableWindow.half != window.half) {
            table.resize(65536);
            for (int v = 0; v < 65536; ++v)
                table[size_t(v)] = map(uint16_t(v));
            tableWindow = window;
        }
        const uint16_t* t = table.data();
        for (int row = 0; row < height; ++row) {
            const uint16_t* in = slice + size_t(row) * width;
            uint16_t* out = image + size_t(row) * imageWidth;
            for (int c = 0; c < width; ++c)
                out[c] = t[in[c]];
        }
        return;
    }
    for (int row = 0; row < height; ++row) {
        const uint16_t* in = slice + size_t(row) * width;
        uint16_t* out = image + size_t(row) * imageWidth;
        for (int c = 0; c < width; ++c)
            out[c] = map(in[c]);
    }
}

// ---- Label overlay ---------------------------------------------------------------

namespace {

void SetEntry(LabelPalette& palette, const LabelVolume& volume, int v, uint8_t opacity)
{
    unsigned char rgb[3] = {255, 255, 255};
    char name[201];
    volume.GetLabelEntry(v, rgb, name);  // leaves white when v has no entry
    palette.rgba[v][0] = rgb[0];
    palette.rgba[v][1] = rgb[1];
    palette.rgba[v][2] = rgb[2];
    palette.rgba[v][3] = opacity;
}

}  // namespace

LabelPalette MakeLabelPalette(const LabelVolume& volume, uint8_t opacity)
{
    LabelPalette palette;
    for (int v = 1; v < 256; ++v)
        SetEntry(palette, volume, v, opacity);
    return palette;
}

LabelPalette MakeSingleLabelPalette(const LabelVolume& volume, uint8_t opacity, int label)
{
    LabelPalette palette;
    if (label >= 1 && label <= 255)
        SetEntry(palette, volume, label, opacity);
    return palette;
}

PixelBox VisibleLabelBox(const LabelPalette& palette, const uint8_t* labels, int width, int height)
{
    bool visible[256];
    for (int v = 0; v < 256; ++v)
        visible[v] = palette.rgba[v][3] != 0;
    PixelBox box{width, height, 0, 0};
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = labels + size_t(row) * width;
        int first = 0;
        while (first < width && !visible[in[first]])
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (!visible[in[last]])
            --last;
        box.x0 = std::min(box.x0, first);
        box.x1 = std::max(box.x1, last + 1);
        box.y0 = std::min(box.y0, row);
        box.y1 = row + 1;
    }
    return box.Empty() ? PixelBox() : box;
}

void FillLabelImage(const LabelPalette& palette, const uint8_t* labels, int width, int height, uint8_t* image,
                    int imageWidth)
{
    uint32_t words[256];
    std::memcpy(words, palette.rgba, sizeof words);
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = labels + size_t(row) * width;
        uint8_t* out = image + size_t(row) * imageWidth * 4;
        for (int c = 0; c < width; ++c)
            std::memcpy(out + size_t(c) * 4, &words[in[c]], 4);
    }
}

// ---- Label outlines -----------------------------------------------------------------

namespace {

uint64_t Load8(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

void OutlineSegments(const uint8_t* labels, int width, int height, std::vector<OutlineSegment>& segments)
{
    segments.clear();
    if (!labels || width <= 0 || height <= 0)
        return;
    // The owner of the edge between values a (lower or left) and b.
    const auto owner = [](uint8_t a, uint8_t b) -> uint8_t { return a == b ? 0 : b ? b : a; };
    // The rows outside the slice read as 0.
    const std::vector<uint8_t> zeros(size_t(width), 0);
    // Horizontal edges: the line y = r between rows r - 1 and r.  Where no
    // run is open, eight columns whose two sides agree hold no edge.
    for (int r = 0; r <= height; ++r) {
        const uint8_t* below = r > 0 ? labels + size_t(r - 1) * size_t(width) : zeros.data();
        const uint8_t* above = r < height ? labels + size_t(r) * size_t(width) : zeros.data();
        int from = 0;
        uint8_t open = 0;
        for (int c = 0; c <= width; ++c) {
            while (!open && c + 8 <= width && Load8(below + c) == Load8(above + c))
                c += 8;
            const uint8_t o = c < width ? owner(below[c], above[c]) : 0;
            if (o == open)
                continue;
            if (open)
                segments.push_back({uint16_t(from), uint16_t(r), uint16_t(c), uint16_t(r), open});
            open = o;
            from = c;
        }
    }
    // Vertical edges: the line x = c between columns c - 1 and c, found row
    // by row (memory order) with one open run per line.  Eight lines with no
    // open run, inside a stretch of one value, change nothing.
    std::vector<uint8_t> run(size_t(width) + 1, 0);
    std::vector<int> start(size_t(width) + 1, 0);
    for (int r = 0; r <= height; ++r) {
        const uint8_t* row = r < height ? labels + size_t(r) * size_t(width) : zeros.data();
        for (int c = 0; c <= width; ++c) {
            while (c >= 1 && c + 8 <= width && Load8(run.data() + c) == 0 && Load8(row + c) == Load8(row + c - 1))
                c += 8;
            const uint8_t o = owner(c > 0 ? row[c - 1] : 0, c < width ? row[c] : 0);
            if (o == run[size_t(c)])
                continue;
            if (run[size_t(c)])
                segments.push_back({uint16_t(c), uint16_t(start[size_t(c)]), uint16_t(c), uint16_t(r), run[size_t(c)]});
            run[size_t(c)] = o;
            start[size_t(c)] = r;
        }
    }
}

// ---- Slice extraction --------------------------------------------------------------

namespace {

// Slices of fixed x or y are read straight from the z rows.  A slice of
// fixed z takes one value from every z row, that is one cache line per
// pixel; `GatherZPlane` does that in tiles when no plane copy is at hand.
template <class T>
void CopyRowSlice(const Grid3<T>& grid, int orientation, int index, T* out)
{
    const int dimX = grid.Dim(0), dimY = grid.Dim(1), dimZ = grid.Dim(2);
    const T* data = grid.Data();
    if (orientation == 0) {
        // Plane x is one contiguous run of dimY rows of dimZ values.
        std::memcpy(out, data + size_t(index) * dimY * dimZ, sizeof(T) * size_t(dimY) * dimZ);
        return;
    }
    for (int x = 0; x < dimX; ++x)
        std::memcpy(out + size_t(x) * dimZ, data + (size_t(x) * dimY + index) * dimZ, sizeof(T) * size_t(dimZ));
}

template <class T>
void GatherZPlane(const Grid3<T>& grid, int index, T* out)
{
    // Walk the rows in memory order (a single constant-stride stream), a
    // tile of x columns at a time, and transpose through a small buffer that
    // stays in the first-level cache.
    constexpr int kTileX = 16;
    constexpr int kTileY = 64;
    const int dimX = grid.Dim(0), dimY = grid.Dim(1);
    T tile[kTileX][kTileY];
    const size_t stride = size_t(grid.Dim(2));
    const T* base = grid.Data() + index;
    for (int y0 = 0; y0 < dimY; y0 += kTileY) {
        const int ny = std::min(kTileY, dimY - y0);
        for (int x0 = 0; x0 < dimX; x0 += kTileX) {
            const int nx = std::min(kTileX, dimX - x0);
            for (int i = 0; i < nx; ++i) {
                const T* p = base + (size_t(x0 + i) * dimY + y0) * stride;
                for (int j = 0; j < ny; ++j) {
                    __builtin_prefetch(p + (j + 16) * stride);
                    tile[i][j] = p[size_t(j) * stride];
                }
            }
            for (int j = 0; j < ny; ++j) {
                T* o = out + size_t(y0 + j) * dimX + x0;
                for (int i = 0; i < nx; ++i)
                    o[i] = tile[i][j];
            }
        }
    }
}

}  // namespace

// A copy of one grid with every plane of fixed z contiguous (x fastest, then
// y), so that the "XY" slices cost one contiguous copy like the others.  It
// is taken the first time a plane of that grid is asked for and kept until
// another grid's plane is asked for or its owner drops it.
template <class T>
struct PlaneCopy {
    const T* source = nullptr;  // the block the copy was taken from
    int dims[3] = {0, 0, 0};
    TypedBlock<T> planes;

    bool Holds(const Grid3<T>& grid) const
    {
        return planes && source == grid.Data() && dims[0] == grid.Dim(0) && dims[1] == grid.Dim(1) &&
               dims[2] == grid.Dim(2);
    }

    void Drop()
    {
        planes.reset();
        source = nullptr;
        dims[0] = dims[1] = dims[2] = 0;
    }

    // Transposes every (x, z) matrix of the grid into the planes, 8 x 8
    // blocks at a time, walking x in runs of L values (one cache line of an
    // output plane row) so that each output line is written whole before
    // the next one; the L z rows being read stay in the first-level cache.
    bool Take(const Grid3<T>& grid)
    {
        Drop();
        const int dimX = grid.Dim(0), dimY = grid.Dim(1), dimZ = grid.Dim(2);
        if (!FitsInMemory(uint64_t(grid.Count()) * sizeof(T)))
            return false;
        planes = AllocateZeroed<T>(size_t(grid.Count()));
        if (!planes)
            return false;
        constexpr int L = 64 / sizeof(T);
        const size_t plane = size_t(dimX) * size_t(dimY);
        const size_t rowStride = size_t(dimY) * size_t(dimZ);  // from row (x, y) to row (x + 1, y)
        T** const* table = grid.Table();
        T* const dst = planes.get();
        for (int y = 0; y < dimY; ++y)
            for (int x0 = 0; x0 < dimX; x0 += L) {
                const int x1 = std::min(dimX, x0 + L);
                for (int z0 = 0; z0 < dimZ; z0 += 8) {
                    const int nz = std::min(8, dimZ - z0);
                    T* const out = dst + size_t(z0) * plane + size_t(y) * dimX;
                    int x = x0;
                    if (nz == 8)
                        for (; x + 8 <= x1; x += 8) {
                            T* rows[8];
                            for (int j = 0; j < 8; ++j)
                                rows[j] = out + size_t(j) * plane + size_t(x);
                            kernels::Transpose8(table[x][y] + z0, rowStride, rows, 0);
                        }
                    for (; x < x1; ++x)
                        for (int k = 0; k < nz; ++k)
                            out[size_t(k) * plane + size_t(x)] = table[x][y][z0 + k];
                }
            }
        source = grid.Data();
        dims[0] = dimX;
        dims[1] = dimY;
        dims[2] = dimZ;
        return true;
    }
};

namespace {

template <class T>
int CopySlice(const Grid3<T>* grid, int orientation, int index, T* out, PlaneCopy<T>* planes)
{
    if (!grid || grid->Empty() || orientation < 0 || orientation > 2)
        return -1;
    const int dims[3] = {grid->Dim(0), grid->Dim(1), grid->Dim(2)};
    if (index < 0 || index >= dims[orientation])
        return -1;
    if (orientation < 2) {
        CopyRowSlice(*grid, orientation, index, out);
        return 1;
    }
    if (planes && (planes->Holds(*grid) || planes->Take(*grid))) {
        const size_t plane = size_t(dims[0]) * size_t(dims[1]);
        std::memcpy(out, planes->planes.get() + size_t(index) * plane, sizeof(T) * plane);
        return 1;
    }
    GatherZPlane(*grid, index, out);  // no memory for a copy
    return 1;
}

}  // namespace

PlaneCopies::PlaneCopies() : grey_(new PlaneCopy<uint16_t>), labels_(new PlaneCopy<uint8_t>) {}

PlaneCopies::~PlaneCopies() = default;

void PlaneCopies::Drop()
{
    grey_->Drop();
    labels_->Drop();
}

bool PlaneCopies::Holds(const LabelVolume& volume) const
{
    const GreyGrid* grey = volume.GreyShared().get();
    return grey && grey_->Holds(*grey) && labels_->Holds(volume.LabelGrid());
}

int CopyGreySlice(const LabelVolume& volume, int orientation, int index, uint16_t* out, PlaneCopies* planes)
{
    return CopySlice(volume.GreyShared().get(), orientation, index, out, planes ? &planes->Grey() : nullptr);
}

int CopyLabelSlice(const LabelVolume& volume, int orientation, int index, uint8_t* out, PlaneCopies* planes)
{
    return CopySlice(&volume.LabelGrid(), orientation, index, out, planes ? &planes->Labels() : nullptr);
}

// ---- View geometry -----------------------------------------------------------------

bool SliceViewData::Size(const LabelVolume& volume)
{
    int dims[3];
    volume.GetDims(dims);
    float spacing[3];
    volume.GetSpacing(spacing);
    current_slice = -1;
    grey_slice.clear();
    label_slice.clear();
    grey_image.clear();
    label_image.clear();
    label_box = PixelBox();
    if (dims[0] < 1 || dims[1] < 1 || dims[2] < 1) {
        slice_width = slice_height = padding_x = padding_y = 0;
        return false;
    }
    slice_width = dims[width_axis];
    slice_height = dims[height_axis];
    spacing_x = spacing[width_axis];
    spacing_y = spacing[height_axis];
    padding_x = TexturePadding(slice_width);
    padding_y = TexturePadding(slice_height);
    const size_t pixels = size_t(slice_width) * size_t(slice_height);
    const size_t texels = size_t(TextureWidth()) * size_t(TextureHeight());
    grey_slice.assign(pixels, 0);
    label_slice.assign(pixels, 0);
    grey_image.assign(texels, 0);
    label_image.assign(texels * 4, 0);
    return true;
}

bool SliceViewData::SameSize(const LabelVolume& volume) const
{
    int dims[3];
    volume.GetDims(dims);
    return dims[width_axis] == slice_width && dims[height_axis] == slice_height;
}

void SliceViewData::Reset(int windowWidth, int windowHeight)
{
    center_x = float(slice_width) * spacing_x * 0.5f;
    center_y = float(slice_height) * spacing_y * 0.5f;
    const float W = float(windowWidth), H = float(windowHeight);
    if (slice_width < 1 || slice_height < 1 || W <= 0.0f || H <= 0.0f)
        return;
    if (H / W * spacing_x * float(slice_width) > float(slice_height) * spacing_y)
        zoom = W / (float(slice_width) * spacing_x);
    else
        zoom = H / (float(slice_height) * spacing_y);
}

void SliceViewData::Project(int windowWidth, int windowHeight)
{
    half_width = float(windowWidth) / (2.0f * zoom);
    half_height = float(windowHeight) / (2.0f * zoom);
}

void SliceViewData::MouseToSlice(int ex, int ey, float& fx, float& fy) const
{
    fx = (center_x - half_width + float(ex) / zoom) / spacing_x;
    fy = (center_y + half_height - float(ey) / zoom) / spacing_y;
}

void SliceViewData::PixelAt(int ex, int ey, int& column, int& row) const
{
    float fx, fy;
    MouseToSlice(ex, ey, fx, fy);
    column = ClampedPixel(fx, slice_width);
    row = ClampedPixel(fy, slice_height);
}

void SliceViewData::Pan(int ex, int ey)
{
    center_x -= float(ex - last_x) / zoom;
    center_y += float(ey - last_y) / zoom;
    last_x = ex;
    last_y = ey;
}

void SliceViewData::ZoomDrag(int ey, int windowWidth)
{
    zoom = DragZoom(zoom, ey - last_y, windowWidth, spacing_x, slice_width);
    last_y = ey;
}

float DragZoom(float zoom, int dy, int windowWidth, float spacing_x, int slice_width)
{
    zoom = float(zoom * std::pow(1.05, -double(dy)));
    const float W = float(windowWidth);
    if (W / zoom < spacing_x)
        zoom = W / spacing_x;
    else if (zoom * float(slice_width) * spacing_x < 1.0f)
        zoom = 1.0f / (float(slice_width) * spacing_x);
    return zoom;
}

int ClampedPixel(float f, int n)
{
    if (n < 1)
        return 0;
    if (!(f >= 0.0f))  // also NaN
        return 0;
    if (f >= float(n))
        return n - 1;
    return std::min(int(std::floor(f)), n - 1);
}

}  // namespace zepris
