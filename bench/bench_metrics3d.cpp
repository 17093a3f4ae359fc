// The volume metrics on real sizes: the distance map, the overlap count,
// the Hausdorff distance and the surface distance (with and without the
// medians), on the large demo study (256 x 256 x 200) and on synthetic
// volumes of 256 x 256 x 200 and 512 x 512 x 400 voxels built from the same
// shapes, so that the two synthetic sizes compare x8 voxels.
//
// The 3D view holds the working arrays for the life of a study, so the
// figures of a command are those of a run after the first ("warm"); the
// first run of the distance map, which also touches its fresh arrays, is
// measured on its own ("first run", a new map each time).  Each benchmark
// reports, as the counter bytes_per_voxel, the peak memory of one run from a
// fresh map and buffer beyond the loaded volumes (the two segmentations and
// the result volume).
//
// Extra options (before the Google Benchmark ones):
//   --metrics3d-sets=demo,256,512     data sets to run (default: all three)
//   --metrics3d-write-masks=DIR       write each set's object mask (A, label
//                                     2) as DIR/mask_<set>.raw (bytes, x
//                                     fastest) with DIR/mask_<set>.txt
//                                     ("dimX dimY dimZ sx sy sz"), and exit;
//                                     bench/metrics3d_vs_scipy.py times scipy
//                                     on them
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VoxData/GiplIO.h"
#include "VoxData/LabelVolume.h"
#include "VoxData/Messages.h"
#include "metrics3d/DistanceMap3D.h"
#include "metrics3d/Hausdorff3D.h"
#include "metrics3d/Overlap3D.h"
#include "metrics3d/SurfaceDistance.h"

using namespace zepris;

namespace {

constexpr int kLabel = 2;

// One data set: Image 1 (A), Image 2 (B), the result volume, and the
// working storage that the 3D view would hold.
struct DataSet {
    std::string name;
    LabelVolume grey;
    LabelVolume a, b, result;
    float spacing[3] = {1.0f, 1.0f, 1.0f};
    int surfaceLabel = kLabel;  // the label whose surfaces are compared
    DistanceMap3D map;
    ByteGrid surfaceBuffer;
    int64_t Voxels() const { return a.VoxelTotal(); }
};

int64_t ReadStatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0)
            return std::stoll(line.substr(n + 1));
    return -1;
}

// Peak resident memory added while `run` executes, in bytes.
template <class Run>
int64_t PeakGrowth(Run run)
{
    const int64_t before = ReadStatusKb("VmRSS");
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";  // the peak becomes the current size
    }
    run();
    return (ReadStatusKb("VmHWM") - before) * 1024;
}

bool LoadDemo(DataSet& d)
{
    const std::string dir = ZEPRIS_DEMO_LARGE_DIR;
    GreyDialogFields f;
    ReadGiplHeader((dir + "/grey.gipl").c_str(), f);
    if (d.grey.ReadGrey((dir + "/grey.gipl").c_str(), RawGeometryOf(f)) != 1)
        return false;
    LabelVolume* segs[2] = {&d.a, &d.b};
    const char* names[2] = {"/user1_seg1.gipl", "/user1_seg2.gipl"};
    for (int k = 0; k < 2; ++k) {
        if (segs[k]->ShareGeometry(d.grey, {f.dimX, f.dimY, f.dimZ}, {f.flipX, f.flipY, f.flipZ}) != 1 ||
            segs[k]->ReadLabels((dir + names[k]).c_str(), GIPL_HEADER_BYTES) != 1)
            return false;
    }
    d.spacing[0] = f.spacingX;
    d.spacing[1] = f.spacingY;
    d.spacing[2] = f.spacingZ;
    // The demo's lesion lies inside the brain (label 1): under B's rule (a
    // neighbour with label 0) it has no boundary, so the surface distance is
    // measured on the brain, whose outer surface borders the background.
    d.surfaceLabel = 1;
    return d.result.ResizeAsResult(f.dimX, f.dimY, f.dimZ, 0, 0, 0) == 1;
}

// A synthetic study of n x n x (n * 25 / 32) voxels covering a 358 mm field
// of view: body (label 1) with a rough ellipsoidal lesion (label 2) in a
// pocket of background (so that B's lesion has a boundary against label 0)
// and, in B, the lesion shifted by about 3.6 mm and grown by 4 %.  The shapes
// are set in coordinates relative to the grid, so every size holds the same
// scene.
bool MakeSynthetic(DataSet& d, int n)
{
    const int dims[3] = {n, n, n * 25 / 32};
    for (LabelVolume* v : {&d.a, &d.b})
        if (v->ShareGeometry(d.grey, {dims[0], dims[1], dims[2]}, {0, 0, 0}) != 1)
            return false;
    d.spacing[0] = d.spacing[1] = 358.4f / float(dims[0]);
    d.spacing[2] = 500.0f / float(dims[0]);
    // Boundary roughness as separable waves, one table per axis.
    std::vector<double> wx(dims[0]), wy(dims[1]), wz(dims[2]);
    for (int x = 0; x < dims[0]; ++x)
        wx[x] = std::sin(40.0 * x / dims[0]);
    for (int y = 0; y < dims[1]; ++y)
        wy[y] = std::sin(35.0 * y / dims[1] + 1.0);
    for (int z = 0; z < dims[2]; ++z)
        wz[z] = std::sin(30.0 * z / dims[2] + 2.0);
    struct Shape {
        double centre[3], radius[3], grow;
    };
    const Shape lesionA{{0.40, 0.55, 0.48}, {0.18, 0.16, 0.17}, 1.0};
    const Shape lesionB{{0.41, 0.555, 0.48}, {0.18, 0.16, 0.17}, 1.04};
    const Shape pocket{{0.40, 0.55, 0.48}, {0.18, 0.16, 0.17}, 1.3};
    const Shape body{{0.5, 0.5, 0.5}, {0.45, 0.42, 0.47}, 1.0};
    const auto inside = [&](const Shape& s, int x, int y, int z, double rough) {
        const double u = (double(x) / dims[0] - s.centre[0]) / s.radius[0];
        const double v = (double(y) / dims[1] - s.centre[1]) / s.radius[1];
        const double w = (double(z) / dims[2] - s.centre[2]) / s.radius[2];
        const double r = s.grow * (1.0 + rough);
        return u * u + v * v + w * w <= r * r;
    };
    for (int x = 0; x < dims[0]; ++x)
        for (int y = 0; y < dims[1]; ++y) {
            uint8_t* ra = d.a.Labels()[x][y];
            uint8_t* rb = d.b.Labels()[x][y];
            for (int z = 0; z < dims[2]; ++z) {
                const double rough = 0.02 * (wx[x] + wy[y] + wz[z]);
                const uint8_t outside = inside(body, x, y, z, 0.0) && !inside(pocket, x, y, z, 0.0) ? 1 : 0;
                ra[z] = inside(lesionA, x, y, z, rough) ? kLabel : outside;
                rb[z] = inside(lesionB, x, y, z, rough) ? kLabel : outside;
            }
        }
    return d.result.ResizeAsResult(dims[0], dims[1], dims[2], 0, 0, 0) == 1;
}

std::map<std::string, std::unique_ptr<DataSet>> g_sets;

DataSet* Get(const std::string& name)
{
    auto& slot = g_sets[name];
    if (!slot) {
        slot = std::make_unique<DataSet>();
        slot->name = name;
        const bool ok = name == "demo" ? LoadDemo(*slot) : MakeSynthetic(*slot, std::stoi(name));
        if (!ok) {
            std::fprintf(stderr, "cannot build data set %s\n", name.c_str());
            slot.reset();
        }
    }
    return slot.get();
}

// Before the first repetition of a benchmark, runs `command` once from
// fresh working storage to measure its memory (and to warm the storage up);
// then times it.
template <class Command>
void TimeCommand(benchmark::State& state, const std::string& key, const std::string& set, Command command)
{
    static std::map<std::string, double> perVoxel;
    DataSet* d = Get(set);
    if (!d) {
        state.SkipWithError("no data set");
        return;
    }
    const std::string id = key + "/" + set;
    if (!perVoxel.count(id)) {
        d->map.Free();
        d->surfaceBuffer.Free();
        const int64_t growth = PeakGrowth([&] { command(*d); });
        perVoxel[id] = double(growth) / double(d->Voxels());
    }
    for (auto _ : state)
        command(*d);
    state.counters["bytes_per_voxel"] = perVoxel[id];
    state.counters["Mvoxels"] = double(d->Voxels()) / 1e6;
}

// The commands write their progress lines; keep them out of the table.
template <class Run>
void RunQuietly(Run run)
{
    const ScopedMessageSink quiet(MessageSink{nullptr, StandardStreams().error});
    run();
}

void BM_DistanceMap(benchmark::State& state, std::string set)
{
    TimeCommand(state, "map", set, [](DataSet& d) {
        RunQuietly([&] { ComputeDistanceMap(d.a, kLabel, d.spacing, d.map, ProgressSink()); });
    });
}

void BM_DistanceMapFirstRun(benchmark::State& state, std::string set)
{
    DataSet* d = Get(set);
    if (!d) {
        state.SkipWithError("no data set");
        return;
    }
    for (auto _ : state) {
        DistanceMap3D fresh;
        RunQuietly([&] { ComputeDistanceMap(d->a, kLabel, d->spacing, fresh, ProgressSink()); });
    }
    state.counters["Mvoxels"] = double(d->Voxels()) / 1e6;
}

void BM_OverlayResult3D(benchmark::State& state, std::string set)
{
    TimeCommand(state, "overlap", set, [](DataSet& d) {
        OverlapCounts counts;
        OverlayResult3D(d.a, d.b, kLabel, ProgressSink(), counts);
        PaintOverlayResult(d.a, d.b, kLabel, d.result, ProgressSink());
        benchmark::DoNotOptimize(counts);
    });
}

void BM_HausdorffDistance3D(benchmark::State& state, std::string set)
{
    TimeCommand(state, "hausdorff", set, [](DataSet& d) {
        HausdorffResult3D out;
        RunQuietly([&] {
            HausdorffDistance3D(d.a, d.b, kLabel, d.spacing, d.map, ProgressSink(), out);
            PaintHausdorff3D(d.a, kLabel, d.map, out, d.result, ProgressSink());
        });
        benchmark::DoNotOptimize(out);
    });
}

std::map<std::string, double> surfaceVoxels;

void BM_SurfaceDistance(benchmark::State& state, std::string set, bool withMedian)
{
    TimeCommand(state, withMedian ? "surface-median" : "surface", set, [withMedian](DataSet& d) {
        SurfaceDistanceResult out;
        RunQuietly([&] {
            SurfaceDistance(d.a, d.b, d.surfaceLabel, d.spacing, withMedian, d.map, d.surfaceBuffer, ProgressSink(),
                            out);
            PaintSurfaceDistance(d.a, d.b, d.surfaceLabel, d.map, out, d.result, ProgressSink());
        });
        benchmark::DoNotOptimize(out);
        surfaceVoxels[d.name] = double(out.countIn + out.countOut);
    });
    state.counters["surface_voxels"] = surfaceVoxels[set];
}

// The cost of the median option measured fairly on a busy machine: runs
// without and with it alternate, each timed by the CPU time of this thread
// (time spent waiting for a core does not count), and the counters give the
// median of each and the share the option adds.
double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void BM_MedianOptionCost(benchmark::State& state, std::string set)
{
    DataSet* d = Get(set);
    if (!d) {
        state.SkipWithError("no data set");
        return;
    }
    const auto run = [d](bool withMedian) {
        SurfaceDistanceResult out;
        const double start = ThreadSeconds();
        RunQuietly([&] {
            SurfaceDistance(d->a, d->b, d->surfaceLabel, d->spacing, withMedian, d->map, d->surfaceBuffer,
                            ProgressSink(), out);
            PaintSurfaceDistance(d->a, d->b, d->surfaceLabel, d->map, out, d->result, ProgressSink());
        });
        return ThreadSeconds() - start;
    };
    run(false);  // warm the working storage
    std::vector<double> without, with;
    for (auto _ : state) {
        for (int k = 0; k < 7; ++k) {
            without.push_back(run(false));
            with.push_back(run(true));
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["without_ms"] = 1000.0 * median(without);
    state.counters["with_ms"] = 1000.0 * median(with);
    state.counters["added_pct"] = 100.0 * (median(with) / median(without) - 1.0);
}

int WriteMasks(const std::string& dir, const std::vector<std::string>& sets)
{
    for (const std::string& name : sets) {
        DataSet* d = Get(name);
        if (!d)
            return 1;
        const int X = d->a.DimX(), Y = d->a.DimY(), Z = d->a.DimZ();
        std::vector<uint8_t> mask(size_t(X) * Y * Z);
        for (int x = 0; x < X; ++x)
            for (int y = 0; y < Y; ++y)
                for (int z = 0; z < Z; ++z)
                    mask[size_t(x) + (size_t(y) + size_t(z) * Y) * X] = d->a.Labels()[x][y][z] == kLabel;
        std::ofstream raw(dir + "/mask_" + name + ".raw", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(mask.data()), std::streamsize(mask.size()));
        std::ofstream info(dir + "/mask_" + name + ".txt");
        info << X << " " << Y << " " << Z << " " << d->spacing[0] << " " << d->spacing[1] << " " << d->spacing[2]
             << "\n";
        if (!raw || !info)
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> sets = {"demo", "256", "512"};
    std::string maskDir;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--metrics3d-sets=", 0) == 0) {
            sets.clear();
            std::string list = arg.substr(17) + ",";
            for (size_t p; (p = list.find(',')) != std::string::npos; list.erase(0, p + 1))
                if (p > 0)
                    sets.push_back(list.substr(0, p));
        } else if (arg.rfind("--metrics3d-write-masks=", 0) == 0) {
            maskDir = arg.substr(24);
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (!maskDir.empty())
        return WriteMasks(maskDir, sets);

    for (const std::string& s : sets) {
        const auto each = [](benchmark::internal::Benchmark* b) {
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();
        };
        each(benchmark::RegisterBenchmark(("DistanceMap/" + s).c_str(), BM_DistanceMap, s));
        each(benchmark::RegisterBenchmark(("DistanceMapFirstRun/" + s).c_str(), BM_DistanceMapFirstRun, s));
        each(benchmark::RegisterBenchmark(("OverlayResult3D/" + s).c_str(), BM_OverlayResult3D, s));
        each(benchmark::RegisterBenchmark(("HausdorffDistance3D/" + s).c_str(), BM_HausdorffDistance3D, s));
        each(benchmark::RegisterBenchmark(("SurfaceDistance/" + s).c_str(), BM_SurfaceDistance, s, false));
        each(benchmark::RegisterBenchmark(("SurfaceDistanceMedian/" + s).c_str(), BM_SurfaceDistance, s, true));
        benchmark::RegisterBenchmark(("MedianOptionCost/" + s).c_str(), BM_MedianOptionCost, s)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    }
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
