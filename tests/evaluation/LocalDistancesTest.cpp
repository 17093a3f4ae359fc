/*
 * Checks squared distances asked for at chosen voxels against a full distance map of the same
 * mask. Each test marks features with 4, runs SquaredDistanceTransform over the whole box for the
 * expected values, and then holds LocalSquaredDistances or SquaredDistancesAt to them. A voxel is
 * named by its index in a buffer where z runs fastest. Results and found flags run parallel to the
 * list of voxels, not to the mask, so entry k belongs to voxels[k].
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "evaluation/DistanceTransform.h"
#include "evaluation/LocalDistances.h"

namespace zepris::evaluation::test {
namespace {

// Feature layouts: random ones, and ones full of exact ties (points of a
// lattice, and pairs mirrored about a plane), at isotropic, in-plane
// isotropic and fully anisotropic spacings.
enum class Layout { Random, Lattice, Mirrored };

struct LocalCase {
    int dims[3];
    double spacing[3];
    Layout layout;
    double density;
};

std::vector<uint8_t> Features(const LocalCase& c, std::mt19937& rng)
{
    const int nx = c.dims[0], ny = c.dims[1], nz = c.dims[2];
    // Plain voxels hold 1 and features end up as 5, so comparing the whole byte with 4 would find
    // no feature at all; the 4 has to be read as a bit.
    std::vector<uint8_t> mask(size_t(nx) * ny * nz, 1);
    auto at = [&](int x, int y, int z) -> uint8_t& { return mask[(size_t(x) * ny + y) * nz + z]; };
    std::bernoulli_distribution on(c.density);
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z) {
                // The lattice neither draws from rng nor reads density. Its points along z are 0,
                // 6, 12 and so on, so a voxel at z 3 has two of them equally far away.
                const bool feature = c.layout == Layout::Lattice ? x % 7 == 1 && y % 5 == 2 && z % 6 == 0 : on(rng);
                if (feature) {
                    at(x, y, z) |= 4;
                    // The partner has x and y turned round and z kept: in a 31x29 box (0, 0, z)
                    // gets (30, 28, z). Setting the bit with |= does no harm when a voxel is its
                    // own partner or is drawn again later.
                    if (c.layout == Layout::Mirrored)
                        at(nx - 1 - x, ny - 1 - y, z) |= 4;
                }
            }
    return mask;
}

TEST(LocalDistances, SettledValuesEqualTheFullMapBitForBit)
{
    const LocalCase cases[] = {
        {{24, 20, 16}, {1.0, 1.0, 1.0}, Layout::Random, 0.002},
        {{24, 20, 16}, {1.0, 1.0, 1.0}, Layout::Lattice, 0.0},
        {{31, 29, 12}, {0.7, 0.7, 1.5}, Layout::Mirrored, 0.001},
        {{31, 29, 12}, {0.7, 0.7, 1.5}, Layout::Lattice, 0.0},
        {{17, 40, 22}, {0.9, 1.3, 2.1}, Layout::Random, 0.004},
        {{17, 40, 22}, {1.5, 0.7, 0.7}, Layout::Mirrored, 0.002},
        {{33, 33, 5}, {0.35, 0.35, 0.35}, Layout::Mirrored, 0.0005},
        {{12, 11, 10}, {1.0, 2.0, 1.0}, Layout::Random, 0.0},  // no feature: +inf
    };
    std::mt19937 rng(31);
    for (const LocalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dims[0] << "x" << c.dims[1] << "x" << c.dims[2] << " spacing "
                                        << c.spacing[0] << "," << c.spacing[1] << "," << c.spacing[2] << " layout "
                                        << int(c.layout));
        const std::vector<uint8_t> mask = Features(c, rng);
        std::vector<double> full(mask.size());
        SquaredDistanceTransform(mask.data(), c.dims, c.spacing, 4, nullptr, full.data(), 1);
        // A reach over the whole box settles every voxel; a short one
        // leaves the far ones, and the passes give those.  With a known
        // nearest distance (here 2 mm) the search looks no nearer.
        for (const auto& [radius, nearest] : {std::pair{100, 0.0}, {3, 0.0}, {100, 2.0}}) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << " nearest " << nearest);
            std::vector<int64_t> voxels;
            // The search is told that nothing lies nearer than nearest, so the list must keep that
            // promise. With nearest 2 a voxel whose squared distance is 4 is left out; with 0 just
            // the features themselves are.
            for (size_t i = 0; i < mask.size(); ++i)
                if (full[i] > nearest * nearest)
                    voxels.push_back(int64_t(i));
            std::shuffle(voxels.begin(), voxels.end(), rng);
            std::vector<double> local(voxels.size(), -1.0);
            std::vector<uint8_t> found(voxels.size());
            const size_t settled =
                LocalSquaredDistances(mask.data(), c.dims, c.spacing, 4, voxels.data(), voxels.size(), nearest, radius,
                                      int64_t(1) << 40, local.data(), found.data(), 3);
            // A reach of 100 exceeds every box here, so finding no feature is also an answer: the
            // featureless case must count as settled, with +inf.
            if (radius == 100) {
                EXPECT_EQ(settled, voxels.size());
            } else if (c.density > 0.0) {
                // The lattice cases and the featureless one have density 0 and are not held to
                // this.
                EXPECT_LT(settled, voxels.size());
            }
            for (size_t k = 0; k < voxels.size(); ++k) {
                if (!found[k])
                    continue;
                ASSERT_EQ(std::memcmp(&local[k], &full[size_t(voxels[k])], sizeof(double)), 0)
                    << "voxel " << voxels[k] << ": " << local[k] << " against " << full[size_t(voxels[k])];
            }
        }
    }
}

TEST(LocalDistances, VoxelsBeyondTheReachOrTheBudgetAreLeft)
{
    // One feature at one end of a long box: the far voxels lie beyond the
    // reach of the search, and SquaredDistancesAt gives them by the passes.
    const int dims[3] = {90, 6, 5};
    const double spacing[3] = {1.0, 1.0, 1.0};
    std::vector<uint8_t> mask(size_t(dims[0]) * dims[1] * dims[2], 0);
    // The feature sits at (0, 2, 1), which is index (0 * 6 + 2) * 5 + 1 = 11.
    mask[(size_t(0) * dims[1] + 2) * dims[2] + 1] = 4;
    std::vector<double> full(mask.size());
    SquaredDistanceTransform(mask.data(), dims, spacing, 4, nullptr, full.data(), 1);
    std::vector<int64_t> voxels(mask.size());
    for (size_t i = 0; i < voxels.size(); ++i)
        voxels[i] = int64_t(i);
    std::vector<double> local(voxels.size());
    std::vector<uint8_t> found(voxels.size());
    LocalSquaredDistances(mask.data(), dims, spacing, 4, voxels.data(), voxels.size(), 0.0, kLocalRadius,
                          int64_t(1) << 40, local.data(), found.data(), 2);
    // Dividing the index by 30, the voxels in one x plane, gives x, which is also the distance
    // along x to the feature. The last settled plane is kLocalRadius - 1; the plane at
    // kLocalRadius itself is already left.
    for (size_t k = 0; k < voxels.size(); ++k)
        EXPECT_EQ(found[k] != 0, voxels[k] / (dims[1] * dims[2]) <= kLocalRadius - 1) << voxels[k];
    // Without any budget nothing is settled.
    EXPECT_EQ(LocalSquaredDistances(mask.data(), dims, spacing, 4, voxels.data(), voxels.size(), 0.0, kLocalRadius, 0,
                                    local.data(), found.data(), 2),
              0u);
    std::vector<double> at(voxels.size());
    ASSERT_TRUE(SquaredDistancesAt(mask.data(), dims, spacing, 4, voxels.data(), voxels.size(), at.data(), 2));
    for (size_t k = 0; k < voxels.size(); ++k)
        ASSERT_EQ(std::memcmp(&at[k], &full[size_t(voxels[k])], sizeof(double)), 0) << voxels[k];
}

}  // namespace
}  // namespace zepris::evaluation::test
