// The lower envelope of parabolas f[i] + (s * (q - position[i]))^2 that the
// distance transform (DistanceTransform.h) runs along each axis, in one form
// for a whole row (position i = index i) and one for a few parabolas at
// chosen positions.  Both make the same floating-point operations in the same
// order, so the same parabolas give the same choice bit for bit.
//
// The parabolas at p < q meet at p + (g[q] - g[p] + (q-p)^2) / (2(q-p)),
// g = f / s^2; that point is kept as a fraction measured from p and compared
// by cross-multiplying, so that every decision depends on differences of
// positions only and needs no division.  Parabolas with f = +inf are left out.
#pragma once

#include <limits>

namespace zepris::evaluation {

// A row of n values: parabola i sits at position i.
struct DenseRow {
    const double* f;
    int Position(int i) const { return i; }
    double Value(int i) const { return f[i]; }
};

// `count` parabolas at ascending positions.
struct SparseRow {
    const int* positions;
    const double* f;
    int Position(int i) const { return positions[i]; }
    double Value(int i) const { return f[i]; }
};

// Builds the lower envelope of the `count` parabolas of `row`: apex[0..k]
// (indices into the row) and the fractions num/den at which each takes over
// from the one before; returns k, the index of the last parabola of the
// envelope (-1 when the row holds no finite value).  apex, num and den hold
// `count` entries.
template <class Row>
inline int BuildEnvelope(const Row& row, int count, double s, int* apex, double* num, double* den)
{
    const double invS2 = 1.0 / (s * s);
    int k = -1;
    double gTop = 0.0;  // g at apex[k]
    for (int i = 0; i < count; ++i) {
        const double fq = row.Value(i);
        if (fq == std::numeric_limits<double>::infinity())
            continue;
        const double gq = fq * invS2;
        const int q = row.Position(i);
        double rNum = 0.0, rDen = 1.0;
        while (k >= 0) {
            const int p = row.Position(apex[k]);
            const double delta = double(q - p);
            rNum = gq - gTop + delta * delta;
            rDen = 2.0 * delta;
            // Pop parabola k when q overtakes it before it took over.
            if (k > 0 && (double(p - row.Position(apex[k - 1])) * rDen + rNum) * den[k] <= num[k] * rDen) {
                --k;
                gTop = row.Value(apex[k]) * invS2;
                continue;
            }
            break;
        }
        ++k;
        apex[k] = i;
        num[k] = rNum;
        den[k] = rDen;
        gTop = gq;
    }
    return k;
}

// The step of the envelope walk at position q: whether parabola k + 1 of the
// envelope has taken over from parabola k there.  Once true at some q it is
// true at every later one, so walking k up along ascending q finds, at each,
// the parabola the envelope takes there.
template <class Row>
inline bool TakesOver(const Row& row, const int* apex, const double* num, const double* den, int k, int q)
{
    return num[k + 1] < double(q - row.Position(apex[k])) * den[k + 1];
}

}  // namespace zepris::evaluation
