// Binary mask pairs for the lesion-wise benchmarks (file order, x fastest,
// values 0 and 1).
//   LesionBalls:   200 reference balls of 5 to 5,000 voxels (log-uniform
//                  volume); the prediction misses every tenth, shifts and
//                  resizes the others and adds 20 small false positives
//   Checkerboard:  the reference the 3D checkerboard (x + y + z even), the
//                  prediction its complement (`matched`: the same): at
//                  connectivity 6 every mask voxel is a component of its own
//   OneComponent:  the reference every voxel but a one-voxel border, the
//                  prediction the same shifted by one voxel along x: one
//                  component each
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

// Sets the voxels of the ball (centre and radius in voxels) in the mask m of
// `dims` (x fastest); returns how many of them were not set before.
inline int64_t LesionBall(std::vector<uint8_t>& m, const int dims[3], double cx, double cy, double cz, double r)
{
    int64_t added = 0;
    const int r0 = int(std::ceil(r));
    for (int z = int(cz) - r0; z <= int(cz) + r0; ++z)
        for (int y = int(cy) - r0; y <= int(cy) + r0; ++y)
            for (int x = int(cx) - r0; x <= int(cx) + r0; ++x) {
                if (x < 0 || y < 0 || z < 0 || x >= dims[0] || y >= dims[1] || z >= dims[2])
                    continue;
                const double dx = x - cx, dy = y - cy, dz = z - cz;
                if (dx * dx + dy * dy + dz * dz > r * r)
                    continue;
                uint8_t& v = m[size_t(x) + size_t(dims[0]) * (size_t(y) + size_t(dims[1]) * size_t(z))];
                added += v == 0;
                v = 1;
            }
    return added;
}

inline void LesionBalls(const int dims[3], std::vector<uint8_t>& reference, std::vector<uint8_t>& prediction)
{
    const size_t n = size_t(dims[0]) * size_t(dims[1]) * size_t(dims[2]);
    reference.assign(n, 0);
    prediction.assign(n, 0);
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> logVolume(std::log(5.0), std::log(5000.0)), unit(0.0, 1.0);
    auto at = [&](int k) { return 20 + unit(rng) * (dims[k] - 40); };
    for (int i = 0; i < 200; ++i) {
        const double r = std::cbrt(3.0 * std::exp(logVolume(rng)) / (4.0 * 3.14159265358979));
        const double cx = at(0), cy = at(1), cz = at(2);
        LesionBall(reference, dims, cx, cy, cz, r);
        if (i % 10 != 0)
            LesionBall(prediction, dims, cx + 1.0, cy - 0.5, cz, r * (0.8 + 0.4 * unit(rng)));
    }
    for (int i = 0; i < 20; ++i) {
        const double cx = at(0), cy = at(1), cz = at(2);
        LesionBall(prediction, dims, cx, cy, cz, 1.0 + 4.0 * unit(rng));
    }
}

inline void Checkerboard(const int dims[3], bool matched, std::vector<uint8_t>& reference,
                         std::vector<uint8_t>& prediction)
{
    const size_t n = size_t(dims[0]) * size_t(dims[1]) * size_t(dims[2]);
    reference.resize(n);
    prediction.resize(n);
    size_t i = 0;
    for (int z = 0; z < dims[2]; ++z)
        for (int y = 0; y < dims[1]; ++y)
            for (int x = 0; x < dims[0]; ++x, ++i) {
                reference[i] = (x + y + z) % 2 == 0;
                prediction[i] = matched ? reference[i] : !reference[i];
            }
}

inline void OneComponent(const int dims[3], std::vector<uint8_t>& reference, std::vector<uint8_t>& prediction)
{
    const size_t n = size_t(dims[0]) * size_t(dims[1]) * size_t(dims[2]);
    reference.assign(n, 0);
    prediction.assign(n, 0);
    size_t i = 0;
    for (int z = 0; z < dims[2]; ++z)
        for (int y = 0; y < dims[1]; ++y)
            for (int x = 0; x < dims[0]; ++x, ++i) {
                const bool inner = y > 0 && z > 0 && y + 1 < dims[1] && z + 1 < dims[2];
                reference[i] = inner && x > 0 && x + 1 < dims[0];
                prediction[i] = inner && x > 1;
            }
}
