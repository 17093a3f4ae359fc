// Label images built in code for the standard-measure tests, and a
// brute-force reference: boundaries by the definition, every pair of
// boundary voxels, numpy's linear percentile.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "evaluation/LabelView.h"

namespace zepris::evaluation::test {

// A label image in file order (x fastest) of element type T.
template <class T = uint8_t>
struct Image {
    int dims[3];
    double spacing[3];
    std::vector<T> values;

    Image(int dx, int dy, int dz, double sx = 1.0, double sy = 1.0, double sz = 1.0)
        : dims{dx, dy, dz}, spacing{sx, sy, sz}, values(size_t(dx) * dy * dz, T(0))
    {
    }
    T& at(int x, int y, int z) { return values[size_t(x) + size_t(dims[0]) * (size_t(y) + size_t(dims[1]) * z)]; }
    T at(int x, int y, int z) const { return values[size_t(x) + size_t(dims[0]) * (size_t(y) + size_t(dims[1]) * z)]; }
    void Fill(const std::function<T(int, int, int)>& f)
    {
        for (int z = 0; z < dims[2]; ++z)
            for (int y = 0; y < dims[1]; ++y)
                for (int x = 0; x < dims[0]; ++x)
                    at(x, y, z) = f(x, y, z);
    }
    void Box(int x0, int y0, int z0, int x1, int y1, int z1, T label)
    {
        for (int z = z0; z < z1; ++z)
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    at(x, y, z) = label;
    }
    LabelView View() const
    {
        return FileOrderView(values.data(), dims[0], dims[1], dims[2], spacing[0], spacing[1], spacing[2]);
    }
};

// A few random balls and boxes of label `label` (and some of label+1).
template <class T>
void RandomBlobs(Image<T>& img, std::mt19937& rng, T label)
{
    std::uniform_int_distribution<int> count(1, 4);
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
        const int cx = std::uniform_int_distribution<int>(0, img.dims[0] - 1)(rng);
        const int cy = std::uniform_int_distribution<int>(0, img.dims[1] - 1)(rng);
        const int cz = std::uniform_int_distribution<int>(0, img.dims[2] - 1)(rng);
        const double r = std::uniform_real_distribution<double>(0.8, 4.0)(rng);
        const bool ball = rng() % 2 == 0;
        const T value = rng() % 4 == 0 ? T(label + 1) : label;
        for (int z = 0; z < img.dims[2]; ++z)
            for (int y = 0; y < img.dims[1]; ++y)
                for (int x = 0; x < img.dims[0]; ++x) {
                    const double dx = x - cx, dy = y - cy, dz = z - cz;
                    const bool inside =
                        ball ? dx * dx + dy * dy + dz * dz <= r * r
                             : std::fabs(dx) <= r && std::fabs(dy) <= r * 0.7 && std::fabs(dz) <= r * 0.5;
                    if (inside)
                        img.at(x, y, z) = value;
                }
    }
}

// `img` copied into `store` in the program's grid order ([x][y][z], z
// fastest) and viewed there through strides: the same voxels as img.View().
template <class T>
LabelView GridView(const Image<T>& img, std::vector<T>& store)
{
    store.resize(img.values.size());
    for (int x = 0; x < img.dims[0]; ++x)
        for (int y = 0; y < img.dims[1]; ++y)
            for (int z = 0; z < img.dims[2]; ++z)
                store[(size_t(x) * img.dims[1] + y) * img.dims[2] + z] = img.at(x, y, z);
    LabelView v = img.View();
    v.data = store.data();
    v.strides[0] = int64_t(img.dims[1]) * img.dims[2];
    v.strides[1] = img.dims[2];
    v.strides[2] = 1;
    return v;
}

// Boundary rules: the one the measures use, and wrong ones for negative
// controls.
enum class Rule { kFace6, kBorderInside, kFull26 };

struct Voxel {
    int x, y, z;
};

template <class T>
std::vector<Voxel> BruteBoundary(const Image<T>& img, const std::function<bool(T)>& in, Rule rule = Rule::kFace6)
{
    std::vector<Voxel> out;
    auto inside = [&](int x, int y, int z) {
        if (x < 0 || y < 0 || z < 0 || x >= img.dims[0] || y >= img.dims[1] || z >= img.dims[2])
            return rule == Rule::kBorderInside;
        return in(img.at(x, y, z));
    };
    for (int z = 0; z < img.dims[2]; ++z)
        for (int y = 0; y < img.dims[1]; ++y)
            for (int x = 0; x < img.dims[0]; ++x) {
                if (!inside(x, y, z))
                    continue;
                bool edge = false;
                for (int dz = -1; dz <= 1; ++dz)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int manhattan = std::abs(dx) + std::abs(dy) + std::abs(dz);
                            if (manhattan == 0 || (rule != Rule::kFull26 && manhattan != 1))
                                continue;
                            edge = edge || !inside(x + dx, y + dy, z + dz);
                        }
                if (edge)
                    out.push_back({x, y, z});
            }
    return out;
}

// For each voxel of `from`, the distance (mm) to the nearest voxel of `to`
// (+inf when `to` is empty), ascending.
inline std::vector<double> BruteDistances(const std::vector<Voxel>& from, const std::vector<Voxel>& to,
                                          const double s[3])
{
    std::vector<double> d;
    for (const Voxel& a : from) {
        double best = std::numeric_limits<double>::infinity();
        for (const Voxel& b : to) {
            const double dx = (a.x - b.x) * s[0], dy = (a.y - b.y) * s[1], dz = (a.z - b.z) * s[2];
            best = std::min(best, dx * dx + dy * dy + dz * dz);
        }
        d.push_back(std::sqrt(best));
    }
    std::sort(d.begin(), d.end());
    return d;
}

// numpy.percentile(v, p) with the default method.
inline double NumpyPercentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const double h = (double(v.size()) - 1.0) * p / 100.0;
    const double lo = std::floor(h);
    const size_t i = size_t(lo);
    const size_t j = std::min(i + 1, v.size() - 1);
    return v[i] + (h - lo) * (v[j] - v[i]);
}

inline double Mean(const std::vector<double>& v)
{
    double s = 0.0;
    for (double d : v)
        s += d;
    return s / double(v.size());
}

// Relative difference check for values that may be 0.
#define EXPECT_REL(actual, expected)                                        \
    EXPECT_LE(std::fabs((actual) - (expected)), 1e-9 * std::fabs(expected)) \
        << #actual << " = " << (actual) << ", expected " << (expected)

}  // namespace zepris::evaluation::test
