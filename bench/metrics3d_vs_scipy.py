#!/usr/bin/env python3
"""Times scipy's exact Euclidean distance transform beside ZEPRIS's distance
map on the same masks, in one run.

    python3 bench/metrics3d_vs_scipy.py BUILD_DIR [SETS]

BUILD_DIR holds bench/bench_metrics3d; SETS is a comma-separated list of the
benchmark's data sets (default demo,256,512).  The script asks the benchmark
to write each set's object mask, times scipy.ndimage.distance_transform_edt
(distance to the object, with the same voxel spacing) three times per mask,
each in a fresh process, then runs the benchmark's distance-map figures and
prints medians and ratios.  Needs python3-scipy (Debian's package).
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile

SCIPY_RUN = r"""
import resource, sys, time
import numpy as np
from scipy import ndimage
raw, info = sys.argv[1], sys.argv[2]
x, y, z, sx, sy, sz = open(info).read().split()
dims = (int(z), int(y), int(x))
mask = np.fromfile(raw, dtype=np.uint8).reshape(dims)
start = time.perf_counter()
distance = ndimage.distance_transform_edt(mask == 0, sampling=(float(sz), float(sy), float(sx)))
seconds = time.perf_counter() - start
peak_kb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(seconds, peak_kb, float(distance.max()))
"""


def scipy_times(raw, info, runs=3):
    results = []
    for _ in range(runs):
        out = subprocess.run(["/usr/bin/python3", "-c", SCIPY_RUN, raw, info],
                             check=True, capture_output=True, text=True).stdout.split()
        results.append((float(out[0]), int(out[1]), float(out[2])))
    return results


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    bench = os.path.join(sys.argv[1], "bench", "bench_metrics3d")
    sets = sys.argv[2] if len(sys.argv) > 2 else "demo,256,512"
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([bench, "--metrics3d-sets=" + sets, "--metrics3d-write-masks=" + tmp], check=True)
        scipy = {}
        for name in sets.split(","):
            raw, info = os.path.join(tmp, "mask_%s.raw" % name), os.path.join(tmp, "mask_%s.txt" % name)
            scipy[name] = scipy_times(raw, info)
            voxels = 1
            for v in open(info).read().split()[:3]:
                voxels *= int(v)
            scipy[name + ":voxels"] = voxels
        out = subprocess.run([bench, "--metrics3d-sets=" + sets, "--benchmark_filter=DistanceMap",
                              "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    ours = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            ours[b["run_name"].split("/iterations")[0]] = b["real_time"] / 1000.0  # ms to s
    print("%-6s %10s %14s %14s %16s %10s %12s" % ("set", "voxels", "scipy median", "ours (warm)",
                                                  "ours (first run)", "ratio", "ratio first"))
    for name in sets.split(","):
        s = statistics.median(t for t, _, _ in scipy[name])
        warm = ours.get("DistanceMap/" + name)
        first = ours.get("DistanceMapFirstRun/" + name)
        peak = max(p for _, p, _ in scipy[name]) * 1024 / scipy[name + ":voxels"]
        print("%-6s %10d %12.3f s %12.3f s %14.3f s %9.1fx %11.1fx   (scipy peak %.1f bytes/voxel)"
              % (name, scipy[name + ":voxels"], s, warm, first, s / warm, s / first, peak))
    return 0


if __name__ == "__main__":
    sys.exit(main())
