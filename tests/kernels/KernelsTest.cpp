// Every form of each inner loop (the plain one, and in a vector build the
// SSE2 and AVX2 ones the processor runs) against the plain definition, on
// random inputs of sizes with and without whole vectors and with tails.
#include "kernels/BigBlock.h"
#include "kernels/GreyValues.h"
#include "kernels/Mirror.h"
#include "kernels/Transpose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace zepris;

namespace {

template <class F>
struct Form {
    std::string name;
    F run;
};

using MinMaxFn = uint32_t (*)(const uint8_t*, size_t);
using RescaleFn = void (*)(const uint8_t*, size_t, double, int, uint16_t*);
using MirrorFn = void (*)(const uint8_t*, int, bool, uint8_t*, int&, uint8_t*);

std::vector<Form<MinMaxFn>> MinMaxForms()
{
    std::vector<Form<MinMaxFn>> forms = {{"scalar", kernels::scalar::MinMaxBigEndian16},
                                         {"chosen", kernels::MinMaxBigEndian16}};
#if ZEPRIS_VECTOR_KERNELS
    forms.push_back({"sse2", kernels::sse2::MinMaxBigEndian16});
#endif
    return forms;
}

std::vector<Form<RescaleFn>> RescaleForms()
{
    std::vector<Form<RescaleFn>> forms = {{"scalar", kernels::scalar::RescaleBigEndian16},
                                          {"chosen", kernels::RescaleBigEndian16}};
#if ZEPRIS_VECTOR_KERNELS
    forms.push_back({"sse2", kernels::sse2::RescaleBigEndian16});
    if (kernels::HasAvx2())
        forms.push_back({"avx2", kernels::avx2::RescaleBigEndian16});
#endif
    return forms;
}

std::vector<Form<MirrorFn>> MirrorForms()
{
    std::vector<Form<MirrorFn>> forms = {{"scalar", kernels::scalar::MirrorRow}, {"chosen", kernels::MirrorRow}};
#if ZEPRIS_VECTOR_KERNELS
    forms.push_back({"sse2", kernels::sse2::MirrorRow});
#endif
    return forms;
}

// Lengths around the vector widths (8 and 16 values) and a long odd one.
const size_t kLengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 1001};

std::vector<uint8_t> BigEndian(const std::vector<uint16_t>& values)
{
    std::vector<uint8_t> bytes(2 * values.size() + 1);  // one spare byte: nothing reads past the end
    for (size_t i = 0; i < values.size(); ++i) {
        bytes[2 * i] = uint8_t(values[i] >> 8);
        bytes[2 * i + 1] = uint8_t(values[i]);
    }
    return bytes;
}

}  // namespace

TEST(Kernels, MinMaxOfBigEndianValuesIsTheRangeForEveryForm)
{
    std::mt19937 random(11);
    for (size_t n : kLengths)
        // Full 16-bit values (the vector form flips the top bit for its
        // signed compares), then values on both sides of 0x8000 only.
        for (int spread : {65536, 4}) {
            std::vector<uint16_t> values(n);
            for (auto& v : values)
                v = uint16_t(spread == 65536 ? random() : 0x7ffe + random() % spread);
            uint16_t lo = 65535, hi = 0;
            for (uint16_t v : values) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            const std::vector<uint8_t> bytes = BigEndian(values);
            for (const auto& form : MinMaxForms()) {
                const uint32_t packed = form.run(bytes.data(), n);
                EXPECT_EQ(packed & 0xffff, lo) << form.name << " n=" << n;
                EXPECT_EQ(packed >> 16, hi) << form.name << " n=" << n;
            }
        }
    const uint8_t bytes[] = {7, 200, 3, 3, 255, 0};
    EXPECT_EQ(kernels::MinMax8(bytes, 6), 0u | 255u << 16);
    EXPECT_EQ(kernels::MinMax8(bytes, 2), 7u | 200u << 16);
    EXPECT_EQ(kernels::MinMax8(bytes, 0), 255u);
}

TEST(Kernels, RescaleGivesTheSameBitsInEveryForm)
{
    struct Range {
        int min, max;
    };
    // Whole 16 bits, a narrow range (large scale), a range across 0x8000, a
    // single value (scale 0).
    const Range ranges[] = {{0, 65535}, {1000, 1003}, {30000, 40000}, {0, 1}, {512, 512}};
    std::mt19937 random(5);
    for (const Range& r : ranges) {
        const double range = double(r.max) - double(r.min);
        const double scale = range == 0.0 ? 0.0 : double((1 << 16) - 1) / range;
        for (size_t n : kLengths) {
            std::vector<uint16_t> values(n);
            for (size_t i = 0; i < n; ++i)
                values[i] = uint16_t(i == 0   ? r.max
                                     : i == 1 ? r.min
                                              : r.min + int(random() % unsigned(r.max - r.min + 1)));
            const std::vector<uint8_t> bytes = BigEndian(values);
            std::vector<uint16_t> expected(n);
            for (size_t i = 0; i < n; ++i)
                expected[i] = uint16_t(int64_t(scale * (double(values[i]) - double(r.min))));
            for (const auto& form : RescaleForms()) {
                std::vector<uint16_t> out(n + 1, 0xabcd);
                form.run(bytes.data(), n, scale, r.min, out.data());
                EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + long(n)), expected)
                    << form.name << " range " << r.min << ".." << r.max << " n=" << n;
                EXPECT_EQ(out[n], 0xabcd) << form.name << " wrote past the end, n=" << n;
            }
        }
    }
}

TEST(Kernels, MirrorRowWritesTheMirrorAndMarksEveryValueInEveryForm)
{
    std::mt19937 random(7);
    const int lengths[] = {0, 1, 15, 16, 17, 40, 257};
    for (int n : lengths)
        for (bool runs : {true, false})
            for (int mode = 0; mode < 3; ++mode) {  // forward, reversed, no mirror
                // Long runs of a few labels (most blocks of sixteen need no
                // marking), or every value random.
                std::vector<uint8_t> row(size_t(n) + 1);
                uint8_t value = 0;
                for (int x = 0; x < n; ++x) {
                    if (!runs || random() % 23 == 0)
                        value = uint8_t(runs ? random() % 4 : random());
                    row[size_t(x)] = value;
                }
                const bool reversed = mode == 1;
                // The previous row ended on label 2, already marked.
                for (int startLast : {-1, 2}) {
                    std::vector<uint8_t> expectedMirror(size_t(n) + 1, 77), expectedPresent(256, 0);
                    for (int x = 0; x < n; ++x) {
                        expectedMirror[size_t(reversed ? n - 1 - x : x)] = row[size_t(x)] ? 255 : 0;
                        expectedPresent[row[size_t(x)]] = 1;
                    }
                    if (startLast >= 0)
                        expectedPresent[size_t(startLast)] = 1;
                    if (mode == 2)
                        std::fill(expectedMirror.begin(), expectedMirror.end(), 77);
                    const int expectedLast = n > 0 ? row[size_t(n) - 1] : startLast;
                    for (const auto& form : MirrorForms()) {
                        std::vector<uint8_t> mirror(size_t(n) + 1, 77), present(256, 0);
                        if (startLast >= 0)
                            present[size_t(startLast)] = 1;
                        int last = startLast;
                        form.run(row.data(), n, reversed, mode == 2 ? nullptr : mirror.data(), last, present.data());
                        const std::string what =
                            form.name + " n=" + std::to_string(n) + " mode " + std::to_string(mode);
                        EXPECT_EQ(mirror, expectedMirror) << what;
                        EXPECT_EQ(present, expectedPresent) << what;
                        EXPECT_EQ(last, expectedLast) << what;
                    }
                }
            }
}

TEST(Kernels, TransposesMatchTheirDefinition)
{
    std::mt19937 random(9);
    // 8 x 8 blocks of bytes and of 16-bit values, rows `stride` apart, into
    // rows at an offset: both forms against the definition.
    auto check8 = [&](auto zero) {
        using T = decltype(zero);
        for (size_t stride : {8, 13, 40})
            for (int b0 : {0, 8, 3}) {
                std::vector<T> src(7 * stride + 8 + 1);
                for (auto& v : src)
                    v = T(random());
                std::vector<std::vector<T>> scalarRows(8, std::vector<T>(b0 + 9, 0)), chosenRows = scalarRows;
                T* scalarOut[8];
                T* chosenOut[8];
                for (int j = 0; j < 8; ++j) {
                    scalarOut[j] = scalarRows[size_t(j)].data();
                    chosenOut[j] = chosenRows[size_t(j)].data();
                }
                kernels::scalar::Transpose8(src.data(), stride, scalarOut, b0);
                kernels::Transpose8(src.data(), stride, chosenOut, b0);
                for (int j = 0; j < 8; ++j)
                    for (int b = 0; b < 8; ++b)
                        ASSERT_EQ(scalarRows[size_t(j)][size_t(b0 + b)], src[size_t(b) * stride + size_t(j)])
                            << sizeof(T) << " " << j << " " << b;
                EXPECT_EQ(chosenRows, scalarRows) << sizeof(T) << "-byte values, stride " << stride;
            }
    };
    check8(uint8_t());
    check8(uint16_t());

    for (size_t srcStride : {16, 21})
        for (size_t dstStride : {16, 35}) {
            std::vector<uint8_t> src(15 * srcStride + 16);
            for (auto& v : src)
                v = uint8_t(random());
            std::vector<uint8_t> plain(15 * dstStride + 16, 0), chosen = plain;
            kernels::scalar::Transpose16(src.data(), srcStride, plain.data(), dstStride);
            kernels::Transpose16(src.data(), srcStride, chosen.data(), dstStride);
            for (size_t r = 0; r < 16; ++r)
                for (size_t c = 0; c < 16; ++c)
                    ASSERT_EQ(plain[c * dstStride + r], src[r * srcStride + c]);
            EXPECT_EQ(chosen, plain) << srcStride << " " << dstStride;
        }
}

TEST(Kernels, BigBlocksAreZeroedAndLargeOnesStartOnAHugePage)
{
    const size_t sizes[] = {0, 1, 4096, (size_t(2) << 20) - 1, size_t(2) << 20, (size_t(5) << 20) + 3};
    for (size_t bytes : sizes) {
        TypedBlock<uint8_t> block = AllocateZeroed<uint8_t>(bytes);
        ASSERT_TRUE(block) << bytes;
        const size_t n = std::max<size_t>(bytes, 1);
        EXPECT_EQ(std::count(block.get(), block.get() + n, 0), long(n)) << bytes;
        block[n - 1] = 1;  // the whole block is writable
        if (IsMappedBlockSize(bytes)) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block.get()) % (size_t(2) << 20), 0u) << bytes;
        }
    }
    EXPECT_FALSE(IsMappedBlockSize((size_t(2) << 20) - 1));
}

TEST(Kernels, PrefaultedPagesKeepTheirBytes)
{
    // Ranges that start and end inside pages, with written bytes on both
    // sides of each end, and the untouched room of a large vector.
    std::vector<uint8_t> list(size_t(3) << 20);
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = uint8_t(i * 7 + 1);
    const std::vector<uint8_t> before = list;
    PrefaultPages(list.data() + 5, 10);
    PrefaultPages(list.data() + 4097, (size_t(2) << 20) + 11);
    PrefaultPages(list.data(), list.size());
    PrefaultPages(list.data(), 0);
    EXPECT_EQ(list, before);
    std::vector<double> room;
    room.reserve(size_t(1) << 20);
    PrefaultPages(room.data(), room.capacity() * sizeof(double));
    room.assign(room.capacity(), 0.5);
    EXPECT_EQ(std::count(room.begin(), room.end(), 0.5), long(room.size()));
}
