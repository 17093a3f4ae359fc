// A brain-sized binary mask for the standard-measure benchmarks: a lobed
// ellipsoid filling most of the grid (file order, x fastest).  The test mask
// of a pair uses another phase of the lobes, a shift of one voxel along x
// and a small blob near a corner.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

inline void SyntheticMask(const int dims[3], double phase, int shift, std::vector<uint8_t>& mask)
{
    mask.assign(size_t(dims[0]) * dims[1] * dims[2], 0);
    const double c[3] = {dims[0] / 2.0 + shift, dims[1] / 2.0, dims[2] / 2.0};
    const double r[3] = {dims[0] * 0.40, dims[1] * 0.45, dims[2] * 0.42};
    size_t i = 0;
    for (int z = 0; z < dims[2]; ++z)
        for (int y = 0; y < dims[1]; ++y)
            for (int x = 0; x < dims[0]; ++x, ++i) {
                const double u = (x - c[0]) / r[0], v = (y - c[1]) / r[1], w = (z - c[2]) / r[2];
                const double rho = std::sqrt(u * u + v * v + w * w);
                const double theta = std::atan2(v, u), phi = std::atan2(w, std::sqrt(u * u + v * v));
                const double surface = 1.0 + 0.05 * std::sin(5 * theta + phase) * std::cos(3 * phi + phase);
                mask[i] = rho <= surface;
            }
    if (phase != 0.0)
        for (int z = 4; z < 10; ++z)
            for (int y = 4; y < 10; ++y)
                for (int x = 4; x < 10; ++x)
                    mask[size_t(x) + size_t(dims[0]) * (size_t(y) + size_t(dims[1]) * z)] = 1;
}
