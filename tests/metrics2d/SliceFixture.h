// Label slices built in code for the slice-metric tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace zepris::test {

// One byte per pixel at column + row * width, as LabelVolume::GetLabelSlice
// writes them.
struct TestSlice {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> labels;

    TestSlice(int w, int h, uint8_t fill = 0) : width(w), height(h), labels(size_t(w) * size_t(h), fill) {}
    uint8_t& At(int c, int r) { return labels[size_t(c) + size_t(r) * size_t(width)]; }
    uint8_t At(int c, int r) const { return labels[size_t(c) + size_t(r) * size_t(width)]; }
    const uint8_t* Data() const { return labels.data(); }
    // Columns c0..c1 and rows r0..r1, inclusive.
    TestSlice& Box(int c0, int r0, int c1, int r1, uint8_t value)
    {
        for (int c = c0; c <= c1; ++c)
            for (int r = r0; r <= r1; ++r)
                At(c, r) = value;
        return *this;
    }
    // Pixels whose centre lies within `radius` of (cc, cr).
    TestSlice& Disc(double cc, double cr, double radius, uint8_t value)
    {
        for (int c = 0; c < width; ++c)
            for (int r = 0; r < height; ++r)
                if ((c - cc) * (c - cc) + (r - cr) * (r - cr) <= radius * radius)
                    At(c, r) = value;
        return *this;
    }
    // Each pixel takes `value` with probability p.
    TestSlice& Noise(unsigned seed, double p, uint8_t value)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (auto& v : labels)
            if (u(random) < p)
                v = value;
        return *this;
    }
};

}  // namespace zepris::test
