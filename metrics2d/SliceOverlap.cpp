/*
 * Compares label regions on one slice pixel by pixel, either between two images or among several
 * users' repeated segmentations. Each public function refuses bad input before it touches the
 * SliceWork, then sizes it and overwrites result_image. The two probability functions first let
 * CountUsers fill user_counts, then read the counts back: one user against its own repeats, or
 * user 0 against user 1. Labels are read with row-by-row indices and results written with
 * column-by-column ones.
 */
#include "metrics2d/SliceOverlap.h"

#include <algorithm>
#include <cmath>

#include "VoxData/Messages.h"

namespace zepris {

namespace {

// Checks the first userCount * segsPerUser entries, the ones CountUsers reads; further entries are
// ignored.
bool ValidSlices(int width, int height, const std::vector<const uint8_t*>& slices, int userCount, int segsPerUser)
{
    if (userCount < 1 || segsPerUser < 1 || width < 1 || height < 1)
        return false;
    const size_t needed = size_t(userCount) * size_t(segsPerUser);
    if (slices.size() < needed)
        return false;
    for (size_t i = 0; i < needed; ++i)
        if (!ValidSlice(width, height, slices[i]))
            return false;
    return true;
}

// user_counts[pixel][u] = number of user u's segmentations with the label at
// the pixel, for every user.
void CountUsers(int width, int height, const std::vector<const uint8_t*>& slices, int userCount, int segsPerUser,
                int label, SliceWork& work)
{
    work.Resize(width, height);
    // Needs the width and height that Resize has just set.
    work.ResizeUsers(userCount);
    // Resizing to the same size keeps the old counts, and the loops below only add to them.
    std::fill(work.user_counts.begin(), work.user_counts.end(), 0);
    for (int u = 0; u < userCount; ++u)
        for (int k = 0; k < segsPerUser; ++k) {
            // With 3 segmentations per user, segmentation 2 of user 1 is slices[5].
            const uint8_t* s = slices[size_t(u) * size_t(segsPerUser) + size_t(k)];
            for (int c = 0; c < width; ++c)
                for (int r = 0; r < height; ++r)
                    if (s[size_t(c) + size_t(r) * size_t(width)] == label)
                        ++work.user_counts[size_t(work.Index(c, r)) * size_t(work.users) + size_t(u)];
        }
}

}  // namespace

OverlapResult ComputeOverlap(int width, int height, const uint8_t* image1, const uint8_t* image2, int label, int choice,
                             SliceWork& work)
{
    OverlapResult out;
    if (!ValidSlice(width, height, image1) || !ValidSlice(width, height, image2) || choice < OVERLAP_BY_UNION ||
        choice > OVERLAP_BY_AVERAGE)
        return out;
    work.Resize(width, height);
    int both = 0, onlyA = 0, onlyB = 0;
    for (int c = 0; c < width; ++c)
        for (int r = 0; r < height; ++r) {
            const size_t p = size_t(c) + size_t(r) * size_t(width);
            const bool a = image1[p] == label, b = image2[p] == label;
            int32_t value = 0;
            if (a && b) {
                value = RESULT_WHITE;
                ++both;
            } else if (a) {
                value = RESULT_ONE_REGION;
                ++onlyA;
            } else if (b) {
                value = RESULT_ONE_REGION;
                ++onlyB;
            }
            work.result_image[size_t(work.Index(c, r))] = value;
        }
    out.status = 1;
    out.intersection = both;
    out.only_a = onlyA;
    out.only_b = onlyB;
    out.union_count = both + onlyA + onlyB;
    out.union_text = Format("%d", out.union_count);
    out.intersection_text = Format("%d", both);

    int denominator = 0;
    // With 3 shared pixels, 2 only in A and 4 only in B, the choices give 3 / 9, 3 / 5 and 3 / 6;
    // the last sum is |A| + |B| = 12 before halving.
    switch (choice) {
    case OVERLAP_BY_UNION: denominator = out.union_count; break;
    case OVERLAP_BY_A: denominator = both + onlyA; break;
    default: denominator = (onlyB + 2 * both + onlyA) / 2; break;
    }
    // No denominator is smaller than the intersection, so the ratio is at most 1. The average can
    // be 0 although a region exists: a single pixel in A alone gives 1 / 2 = 0.
    if (denominator > 0) {
        out.ratio_defined = true;
        out.ratio = double(static_cast<long double>(both) / static_cast<long double>(denominator));
        out.ratio_text = Format("%.6f", out.ratio);
    } else {
        out.ratio_text = out.intersection_text;
    }
    return out;
}

int ShowOverlay2D(int width, int height, const uint8_t* image2, int label, SliceWork& work)
{
    if (!ValidSlice(width, height, image2))
        return -1;
    work.Resize(width, height);
    for (int c = 0; c < width; ++c)
        for (int r = 0; r < height; ++r)
            work.result_image[size_t(work.Index(c, r))] =
                image2[size_t(c) + size_t(r) * size_t(width)] == label ? RESULT_WHITE : 0;
    return 1;
}

ProbabilityResult ComputeProbabilityIntra(int width, int height, const std::vector<const uint8_t*>& slices,
                                          int userCount, int segsPerUser, int user, int label, SliceWork& work)
{
    ProbabilityResult out;
    if (!ValidSlices(width, height, slices, userCount, segsPerUser) || user < 0 || user >= userCount)
        return out;
    CountUsers(width, height, slices, userCount, segsPerUser, label, work);

    // Integer division keeps the map at or below 65000: 3 segmentations give 21666 per count and
    // 64998 when all agree.
    const int32_t unit = 65000 / segsPerUser;
    long double sum = 0;
    int64_t labelled = 0;
    for (int c = 0; c < width; ++c)
        for (int r = 0; r < height; ++r) {
            const int32_t count = work.UserCount(c, r, user);
            work.result_image[size_t(work.Index(c, r))] = unit * count;
            // Pixels this user never labels stay out of the mean: counts 4, 2 and 0 out of 4 give
            // (1 + 0.5) / 2 = 0.75.
            if (count > 0) {
                ++labelled;
                sum += static_cast<long double>(count) / segsPerUser;
            }
        }
    out.status = 1;
    out.defined = labelled > 0;
    out.value = out.defined ? double(sum / static_cast<long double>(labelled)) : 1.0;
    out.text = Format("%.6f", out.value);
    return out;
}

ProbabilityResult ComputeProbabilityInter(int width, int height, const std::vector<const uint8_t*>& slices,
                                          int userCount, int segsPerUser, int label, SliceWork& work)
{
    ProbabilityResult out;
    if (!ValidSlices(width, height, slices, userCount, segsPerUser))
        return out;
    CountUsers(width, height, slices, userCount, segsPerUser, label, work);

    // Divided among all users, though only two are added up: 2 users with 4 segmentations each
    // give 8125 per count, so counts 3 and 1 show 32500.
    const int32_t unit = 65000 / (userCount * segsPerUser);
    const long double perUser = segsPerUser;
    long double difference = 0, total = 0;
    for (int c = 0; c < width; ++c)
        for (int r = 0; r < height; ++r) {
            const int32_t count0 = work.UserCount(c, r, 0);
            // With a single user, asking for user 1 would read the next pixel's count.
            const int32_t count1 = userCount > 1 ? work.UserCount(c, r, 1) : 0;
            work.result_image[size_t(work.Index(c, r))] = unit * (count0 + count1);
            difference += std::fabs(count0 / perUser - count1 / perUser);
            total += (count0 + count1) / (2 * perUser);
        }
    out.status = 1;
    out.defined = total > 0;
    // The difference is at most twice the total, so the value stays between 0 and 1. A lone pixel
    // with counts 3 and 1 out of 4 has difference 0.5 and total 0.5, which gives 0.5; counts 4 and
    // 0 give 0.
    out.value = out.defined ? double(1 - (difference / total) * 0.5L) : 1.0;
    out.text = Format("%.6f", out.value);
    return out;
}

}  // namespace zepris
