#include "Measures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "MergedRank.h"

namespace zepris::evaluation {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// a / b, NaN when b is 0.
double Ratio(double a, double b)
{
    return b == 0.0 ? kNaN : a / b;
}

double Sum(const std::vector<double>& v)
{
    double s = 0.0;
    for (double d : v)
        s += d;
    return s;
}

// Percentile (below) of the n ascending values at(0) .. at(n - 1).
template <class At>
double PercentileOf(size_t n, double p, At&& at)
{
    if (n == 0)
        return kNaN;
    const double h = double(n - 1) * p / 100.0;
    const size_t i = std::min(size_t(h), n - 1);
    if (i + 1 >= n)
        return at(i);
    const double low = at(i), high = at(i + 1);
    return low + (h - double(i)) * (high - low);
}

// The percentile of a and b pooled, read from the two lists in place.
double PercentileOfMerged(const std::vector<double>& a, const std::vector<double>& b, double p)
{
    return PercentileOf(a.size() + b.size(), p, [&](size_t k) { return KthOfMerged(a, b, k); });
}

double FractionWithin(const std::vector<double>& ascending, double tolerance, int64_t& count)
{
    count = std::upper_bound(ascending.begin(), ascending.end(), tolerance) - ascending.begin();
    return double(count) / double(ascending.size());
}

// Cohen's kappa from the exact counts: 2(TP TN - FN FP) over
// (TP + FP)(FP + TN) + (TP + FN)(FN + TN), which is (po - pe) / (1 - pe)
// multiplied out.  The products are exact in 128 bits (each count is below
// 2^63, so every product is below 2^126 and the sum of two below 2^127), and
// the quotient is rounded from 64-bit mantissas, so a tiny mask in a large
// grid loses nothing to the cancellation of po - pe.
double CohenKappa(int64_t tp, int64_t fp, int64_t fn, int64_t tn)
{
    using Wide = unsigned __int128;
    const Wide agree = Wide(uint64_t(tp)) * Wide(uint64_t(tn));
    const Wide disagree = Wide(uint64_t(fn)) * Wide(uint64_t(fp));
    const Wide divisor =
        Wide(uint64_t(tp + fp)) * Wide(uint64_t(fp + tn)) + Wide(uint64_t(tp + fn)) * Wide(uint64_t(fn + tn));
    if (divisor == 0)
        return kNaN;
    const long double difference =
        agree >= disagree ? (long double)(agree - disagree) : -(long double)(disagree - agree);
    return double(2.0L * difference / (long double)divisor);
}

void FillOverlap(const OverlapCounts& c, PairMeasures& m)
{
    const int64_t tp = c.bothVoxels;
    m.truePositives = tp;
    m.falsePositives = c.testVoxels - tp;
    m.falseNegatives = c.referenceVoxels - tp;
    m.trueNegatives = c.voxels - c.referenceVoxels - c.testVoxels + tp;
    m.referenceVoxels = c.referenceVoxels;
    m.testVoxels = c.testVoxels;

    const double TP = double(tp), FP = double(m.falsePositives), FN = double(m.falseNegatives);
    const double TN = double(m.trueNegatives), A = double(c.referenceVoxels), B = double(c.testVoxels);
    m.dice = Ratio(2.0 * TP, 2.0 * TP + FP + FN);
    m.jaccard = Ratio(TP, TP + FP + FN);
    m.sensitivity = Ratio(TP, TP + FN);
    m.specificity = Ratio(TN, TN + FP);
    m.precision = Ratio(TP, TP + FP);
    m.cohenKappa = CohenKappa(tp, m.falsePositives, m.falseNegatives, m.trueNegatives);
    m.relativeVolumeDifference = Ratio(B - A, A);
    m.volumeSimilaritySigned = Ratio(2.0 * (B - A), B + A);
    m.volumeSimilarityOverlap = 1.0 - Ratio(std::fabs(FN - FP), 2.0 * TP + FP + FN);
}

void FillDistances(const SurfaceDistances& d, const MeasureOptions& o, PairMeasures& m)
{
    const std::vector<double>& ab = d.referenceToTest;
    const std::vector<double>& ba = d.testToReference;
    m.maxReferenceToTest = ab.back();
    m.maxTestToReference = ba.back();
    m.hausdorff = std::max(m.maxReferenceToTest, m.maxTestToReference);
    m.percentileReferenceToTest = Percentile(ab, o.percentile);
    m.percentileTestToReference = Percentile(ba, o.percentile);
    m.hausdorffPercentile = std::max(m.percentileReferenceToTest, m.percentileTestToReference);
    m.hausdorffPercentilePooled = PercentileOfMerged(ab, ba, o.percentile);
    m.hausdorffPercentileMean = (m.percentileReferenceToTest + m.percentileTestToReference) / 2.0;
    const double sumAB = Sum(ab), sumBA = Sum(ba);
    m.meanReferenceToTest = sumAB / double(ab.size());
    m.meanTestToReference = sumBA / double(ba.size());
    m.assd = (sumAB + sumBA) / double(ab.size() + ba.size());
    m.masd = (m.meanReferenceToTest + m.meanTestToReference) / 2.0;
    for (double t : o.tolerances) {
        SurfaceDiceAt s;
        s.tolerance = t;
        int64_t inAB = 0, inBA = 0;
        s.referenceWithin = FractionWithin(ab, t, inAB);
        s.testWithin = FractionWithin(ba, t, inBA);
        s.surfaceDice = double(inAB + inBA) / double(ab.size() + ba.size());
        m.surfaceDice.push_back(s);
    }
}

double WeightedSum(const std::vector<double>& v, const std::vector<double>& w)
{
    double s = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
        s += w[i] * v[i];
    return s;
}

double AreaWithin(const std::vector<double>& ascending, const std::vector<double>& w, double tolerance)
{
    const size_t n = size_t(std::upper_bound(ascending.begin(), ascending.end(), tolerance) - ascending.begin());
    double s = 0.0;
    for (size_t i = 0; i < n; ++i)
        s += w[i];
    return s;
}

// The distances weighted by their surfels' areas.
void FillWeightedDistances(const SurfaceDistances& d, const MeasureOptions& o, PairMeasures& m)
{
    const std::vector<double>& ab = d.referenceToTest;
    const std::vector<double>& ba = d.testToReference;
    const std::vector<double>& wa = d.referenceAreas;
    const std::vector<double>& wb = d.testAreas;
    m.maxReferenceToTest = ab.back();
    m.maxTestToReference = ba.back();
    m.hausdorff = std::max(m.maxReferenceToTest, m.maxTestToReference);
    m.percentileReferenceToTest = WeightedPercentile(ab, wa, o.percentile);
    m.percentileTestToReference = WeightedPercentile(ba, wb, o.percentile);
    m.hausdorffPercentile = std::max(m.percentileReferenceToTest, m.percentileTestToReference);
    std::vector<std::pair<double, double>> pooled;
    for (size_t i = 0; i < ab.size(); ++i)
        pooled.emplace_back(ab[i], wa[i]);
    for (size_t i = 0; i < ba.size(); ++i)
        pooled.emplace_back(ba[i], wb[i]);
    std::sort(pooled.begin(), pooled.end());
    std::vector<double> pd, pw;
    for (const auto& [v, w] : pooled) {
        pd.push_back(v);
        pw.push_back(w);
    }
    m.hausdorffPercentilePooled = WeightedPercentile(pd, pw, o.percentile);
    m.hausdorffPercentileMean = (m.percentileReferenceToTest + m.percentileTestToReference) / 2.0;
    const double areaA = Sum(wa), areaB = Sum(wb);
    const double sumAB = WeightedSum(ab, wa), sumBA = WeightedSum(ba, wb);
    m.meanReferenceToTest = sumAB / areaA;
    m.meanTestToReference = sumBA / areaB;
    m.assd = (sumAB + sumBA) / (areaA + areaB);
    m.masd = (m.meanReferenceToTest + m.meanTestToReference) / 2.0;
    for (double t : o.tolerances) {
        SurfaceDiceAt s;
        s.tolerance = t;
        const double inA = AreaWithin(ab, wa, t), inB = AreaWithin(ba, wb, t);
        s.referenceWithin = inA / areaA;
        s.testWithin = inB / areaB;
        s.surfaceDice = (inA + inB) / (areaA + areaB);
        m.surfaceDice.push_back(s);
    }
}

void FillEmptyDistances(EmptyCase c, const MeasureOptions& o, PairMeasures& m)
{
    const double d = EmptyDistance(c);
    m.hausdorff = m.maxReferenceToTest = m.maxTestToReference = d;
    m.percentileReferenceToTest = m.percentileTestToReference = d;
    m.hausdorffPercentile = m.hausdorffPercentilePooled = m.hausdorffPercentileMean = d;
    m.assd = m.masd = m.meanReferenceToTest = m.meanTestToReference = d;
    const double score = EmptyScore(c);
    for (double t : o.tolerances)
        m.surfaceDice.push_back(SurfaceDiceAt{t, score, score, score});
}

}  // namespace

double Percentile(const std::vector<double>& v, double p)
{
    return PercentileOf(v.size(), p, [&](size_t k) { return v[k]; });
}

double WeightedPercentile(const std::vector<double>& v, const std::vector<double>& w, double p)
{
    if (v.empty())
        return kNaN;
    const double total = Sum(w), goal = total * p / 100.0;
    double running = 0.0;
    for (size_t i = 0; i < v.size(); ++i) {
        running += w[i];
        if (running >= goal)
            return v[i];
    }
    return v.back();
}

PairMeasures ComputeMeasures(const OverlapCounts& counts, const double spacing[3], const SurfaceDistances& distances,
                             const MeasureOptions& options)
{
    PairMeasures m;
    m.referenceEmpty = counts.referenceVoxels == 0;
    m.testEmpty = counts.testVoxels == 0;
    m.percentile = options.percentile;
    FillOverlap(counts, m);
    const double voxelVolume = spacing[0] * spacing[1] * spacing[2];
    m.referenceVolume = double(counts.referenceVoxels) * voxelVolume;
    m.testVolume = double(counts.testVoxels) * voxelVolume;
    m.referenceBoundaryVoxels = int64_t(distances.referenceToTest.size());
    m.testBoundaryVoxels = int64_t(distances.testToReference.size());

    const EmptyCase c = EmptyCaseOf(m.referenceEmpty, m.testEmpty);
    if (c == kNoneEmpty) {
        // A mask that holds a voxel has a boundary: lists that are empty
        // then mean that no distance was asked for (EvaluationOptions::
        // distances), and the distance measures keep their initial values.
        if (!distances.referenceToTest.empty() && !distances.testToReference.empty()) {
            if (distances.referenceAreas.empty())
                FillDistances(distances, options, m);
            else
                FillWeightedDistances(distances, options, m);
        }
    } else {
        m.dice = m.jaccard = EmptyScore(c);
        FillEmptyDistances(c, options, m);
    }
    return m;
}

}  // namespace zepris::evaluation
