#include "VolumeGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zepris {

namespace {

std::string Triple(const double v[3])
{
    char text[96];
    std::snprintf(text, sizeof text, "%g x %g x %g", v[0], v[1], v[2]);
    return text;
}

}  // namespace

std::string GridDifference(const int dimsA[3], const VolumeGeometry& a, const int dimsB[3], const VolumeGeometry& b)
{
    char text[160];
    if (dimsA[0] != dimsB[0] || dimsA[1] != dimsB[1] || dimsA[2] != dimsB[2]) {
        std::snprintf(text, sizeof text, "dimensions %d x %d x %d vs %d x %d x %d", dimsA[0], dimsA[1], dimsA[2],
                      dimsB[0], dimsB[1], dimsB[2]);
        return text;
    }
    for (int i = 0; i < 3; ++i) {
        const double sa = a.spacing[i], sb = b.spacing[i];
        // Written so that a NaN spacing counts as a difference.
        if (!(std::fabs(sa - sb) <= kSpacingTolerance * std::max(std::fabs(sa), std::fabs(sb))))
            return "spacing " + Triple(a.spacing) + " vs " + Triple(b.spacing);
    }
    if (!a.oriented || !b.oriented)
        return "";
    const double voxel = std::min({a.spacing[0], a.spacing[1], a.spacing[2], b.spacing[0], b.spacing[1], b.spacing[2]});
    double shift = 0.0;
    for (int i = 0; i < 3; ++i)
        shift += (a.origin[i] - b.origin[i]) * (a.origin[i] - b.origin[i]);
    if (!(std::sqrt(shift) <= kOriginTolerance * voxel))
        return "origin " + Triple(a.origin) + " vs " + Triple(b.origin);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(a.direction[r][c] - b.direction[r][c]) <= kDirectionTolerance)) {
                const double colA[3] = {a.direction[0][c], a.direction[1][c], a.direction[2][c]};
                const double colB[3] = {b.direction[0][c], b.direction[1][c], b.direction[2][c]};
                std::snprintf(text, sizeof text, "direction of axis %d ", c);
                return text + Triple(colA) + " vs " + Triple(colB);
            }
    return "";
}

bool AxisLetters(const VolumeGeometry& g, int axis, char& low, char& high)
{
    if (!g.oriented || axis < 0 || axis > 2)
        return false;
    static const char kPositive[3] = {'R', 'A', 'S'}, kNegative[3] = {'L', 'P', 'I'};
    int row = 0;
    for (int r = 1; r < 3; ++r)
        if (std::fabs(g.direction[r][axis]) > std::fabs(g.direction[row][axis]))
            row = r;
    const bool positive = g.direction[row][axis] > 0.0;
    high = positive ? kPositive[row] : kNegative[row];
    low = positive ? kNegative[row] : kPositive[row];
    return true;
}

}  // namespace zepris
