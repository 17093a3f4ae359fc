#!/usr/bin/python3
"""The standard measures of one pair of binary masks with scipy, as a
whole-process baseline for eval_pair: the same uncompressed .mha files, the
same boundaries (mask voxels with a 6-neighbour outside the mask, the image
border outside), cropped to the pair's bounding box plus one voxel, then two
scipy.ndimage.distance_transform_edt calls with the voxel spacing.

    eval_scipy.py REF.mha TEST.mha [TOLERANCE_MM]
"""
import sys

import numpy as np
from scipy import ndimage


def read_mha(name):
    header = {}
    with open(name, "rb") as f:
        while True:
            line = f.readline().decode("ascii").strip()
            key, _, value = line.partition("=")
            header[key.strip()] = value.strip()
            if key.strip() == "ElementDataFile":
                break
        offset = f.tell()
    assert header["ElementDataFile"] == "LOCAL" and header["ElementType"] == "MET_UCHAR"
    dims = [int(v) for v in header["DimSize"].split()]
    spacing = [float(v) for v in header["ElementSpacing"].split()]
    data = np.fromfile(name, dtype=np.uint8, offset=offset, count=dims[0] * dims[1] * dims[2])
    # File order is x fastest: index the array [z, y, x].
    return data.reshape(dims[2], dims[1], dims[0]) != 0, spacing[::-1]


def boundary(mask):
    six = ndimage.generate_binary_structure(3, 1)
    return mask & ~ndimage.binary_erosion(mask, structure=six, border_value=0)


def main():
    a, spacing = read_mha(sys.argv[1])
    b, _ = read_mha(sys.argv[2])
    tolerance = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    both = a | b
    idx = [np.flatnonzero(both.any(axis=tuple(k for k in range(3) if k != axis))) for axis in range(3)]
    box = tuple(slice(max(i[0] - 1, 0), min(i[-1] + 2, n)) for i, n in zip(idx, a.shape))
    # Boundaries on the whole image (so that the image border counts), then cropped.
    ba, bb = boundary(a)[box], boundary(b)[box]
    d_ab = ndimage.distance_transform_edt(~bb, sampling=spacing)[ba]
    d_ba = ndimage.distance_transform_edt(~ba, sampling=spacing)[bb]
    tp = np.count_nonzero(a & b)
    dice = 2.0 * tp / (np.count_nonzero(a) + np.count_nonzero(b))
    p_ab, p_ba = np.percentile(d_ab, 95), np.percentile(d_ba, 95)
    pooled = np.concatenate([d_ab, d_ba])
    print("dice %.17g" % dice)
    print("hd %.17g hd95 %.17g hd95_pooled %.17g hd95_mean %.17g"
          % (max(d_ab.max(), d_ba.max()), max(p_ab, p_ba), np.percentile(pooled, 95), (p_ab + p_ba) / 2))
    print("assd %.17g masd %.17g nsd(%g) %.17g"
          % (pooled.mean(), (d_ab.mean() + d_ba.mean()) / 2, tolerance, np.count_nonzero(pooled <= tolerance) / pooled.size))
    print("boundary %d %d" % (d_ab.size, d_ba.size))


if __name__ == "__main__":
    main()
