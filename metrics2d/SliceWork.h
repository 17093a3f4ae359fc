// Working storage of the slice metrics and the slice they read.
//
// The result view owns one SliceWork for the life of the program and hands it
// to every slice metric; the metrics size it to the slice they are given (and
// to the number of users), so any slice size works and nothing is allocated
// again while the size stays the same.  Pixels are addressed by column and
// row as the slice views show them: orientation 0 ("YZ", fixed x) has columns
// z and rows y, 1 ("XZ", fixed y) columns z and rows x, 2 ("XY", fixed z)
// columns x and rows y.  A label slice is one byte per pixel at
// column + row * width, the layout of LabelVolume::GetLabelSlice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zepris {

class LabelVolume;

struct SlicePoint {
    int column = -1;
    int row = -1;
    bool Valid() const { return column >= 0 && row >= 0; }
};

// The labels of one slice of a volume.
struct LabelSlice {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> labels;  // column + row * width
    const uint8_t* Data() const { return labels.data(); }
};

// Width and height of the slices of `volume` in `orientation` (0, 1, 2):
// 1, or -1 for another orientation or a volume without dims.
int SliceSize(const LabelVolume& volume, int orientation, int& width, int& height);

// Copies slice `index` of `volume` in `orientation` into `out`: 1, or -1 when
// the orientation, the index or the label grid is missing (out unchanged).
int GetSliceLabels(const LabelVolume& volume, int orientation, int index, LabelSlice& out);

// Largest slice side the slice metrics accept.  The distance vectors are
// 16-bit and start at 8 * max(width, height), which must fit.
constexpr int SLICE_MAX_SIDE = 4095;

// Values the metrics write into result_image (the view shows the low 16 bits
// as grey).
constexpr int32_t RESULT_WHITE = 65535;
constexpr int32_t RESULT_ONE_REGION = 15241;  // overlap: only one image has the label
constexpr int32_t RESULT_CONTOUR = 65000;
constexpr int32_t RESULT_TRACED = 30000;  // contour trace: pixel already left
constexpr int32_t RESULT_REGION = 13500;  // Hausdorff: region pixel

struct SliceWork {
    int width = 0;
    int height = 0;
    int users = 0;

    // [column][row], stored column by column: index column * height + row.
    std::vector<int32_t> result_image;
    std::vector<int32_t> chain_order;
    // [column][row][user]: index (column * height + row) * users + user.
    std::vector<int32_t> user_counts;
    // Distance vectors, column + row * width: offset to the nearest region pixel.
    std::vector<int16_t> vector_col;
    std::vector<int16_t> vector_row;

    SlicePoint chain_start;     // start pixel of the chain, then its end pixel
    float chain_length = 0.0f;  // length of the traced chain

    // Scratch of the metrics, kept to avoid allocating per run.
    std::vector<int32_t> mask;     // column + row * width
    std::vector<int64_t> squares;  // squares[i + 16 * M] = i * i
    std::vector<int64_t> queue;    // contour propagation schedule

    int Index(int column, int row) const { return column * height + row; }
    int32_t Result(int column, int row) const { return result_image[size_t(Index(column, row))]; }
    // The grey level the result view shows: the low 16 bits of the result.
    uint16_t Grey(int column, int row) const { return uint16_t(uint32_t(Result(column, row)) & 0xFFFFu); }
    int32_t ChainOrder(int column, int row) const { return chain_order[size_t(Index(column, row))]; }
    int32_t UserCount(int column, int row, int user) const
    {
        return user_counts[size_t(Index(column, row)) * size_t(users) + size_t(user)];
    }
    // Length of the distance vector of a pixel, in pixels.
    double Distance(int column, int row) const;

    // Sizes result_image and chain_order for a width x height slice.
    void Resize(int sliceWidth, int sliceHeight);
    // Sizes user_counts for the slice and `userCount` users (at least 1).
    void ResizeUsers(int userCount);
};

// True when a slice of this size with these labels can be measured.
bool ValidSlice(int width, int height, const uint8_t* labels);

}  // namespace zepris
