// DICOM inputs at clinical size: rasterising a structure of 100 contoured
// slices (360 points each) on a 512 x 512 grid, reading a 300-slice CT series
// (with and without its voxels), and the whole RT Structure Set input (file,
// series headers, rasterising), beside baselines in the same run: the mask's
// bare fill (memset) and a plain read of the series files' bytes.  The
// series is written once with DCMTK into a temporary folder (removed at
// exit); after the first iteration its files are in the page cache, so the
// figures compare the work done on the bytes, not the disk.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "DicomFixtures.h"
#include "dicom/DicomLabels.h"
#include "dicom/DicomSeries.h"
#include "dicom/Rasterize.h"
#include "TempFolder.h"

using namespace zepris;

namespace {

constexpr int kSize = 512, kStructureSlices = 100, kSeriesSlices = 300;

dicom::RasterGrid Grid()
{
    dicom::RasterGrid g;
    g.dims[0] = g.dims[1] = kSize;
    g.dims[2] = kStructureSlices + 20;
    g.geometry.spacing[0] = g.geometry.spacing[1] = 0.9765625;
    g.geometry.spacing[2] = 2.5;
    g.geometry.origin[0] = 250.0;
    g.geometry.origin[1] = 250.0;
    g.geometry.origin[2] = -150.0;
    g.geometry.oriented = true;
    return g;
}

// One closed contour of 360 points a slice, a wobbly outline whose radius
// changes from slice to slice (about 40 % of the slice inside at most).
dicom::Structure BigStructure(const dicom::RasterGrid& g)
{
    dicom::Structure s;
    s.name = "Body";
    for (int k = 10; k < 10 + kStructureSlices; ++k) {
        dicom::Contour c;
        c.type = "CLOSED_PLANAR";
        c.number = k;
        const double r = 120.0 + 60.0 * std::sin(k * 0.05);
        for (int p = 0; p < 360; ++p) {
            const double a = p * M_PI / 180.0, rr = r * (1.0 + 0.08 * std::sin(7 * a));
            const double u = 256 + rr * std::cos(a), v = 256 + rr * std::sin(a);
            // Patient (LPS) coordinates of index (u, v, k) on the axial grid.
            c.xyz.push_back(-(g.geometry.origin[0] + u * g.geometry.spacing[0]));
            c.xyz.push_back(-(g.geometry.origin[1] + v * g.geometry.spacing[1]));
            c.xyz.push_back(g.geometry.origin[2] + k * g.geometry.spacing[2]);
        }
        s.contours.push_back(c);
    }
    return s;
}

void Rasterize(benchmark::State& state)
{
    const dicom::RasterGrid g = Grid();
    const dicom::Structure s = BigStructure(g);
    dicom::RasterOptions o;
    o.supersample = int(state.range(0));
    std::vector<uint8_t> mask(size_t(g.dims[0]) * g.dims[1] * g.dims[2]);
    std::vector<std::string> notes;
    std::string error;
    for (auto _ : state) {
        std::memset(mask.data(), 0, mask.size());
        if (!dicom::RasterizeStructure(s, g, o, 1, mask.data(), notes, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(mask.data());
    }
    int64_t inside = 0;
    for (uint8_t v : mask)
        inside += v;
    state.counters["voxels_inside"] = double(inside);
}
BENCHMARK(Rasterize)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void MaskFillBaseline(benchmark::State& state)
{
    const dicom::RasterGrid g = Grid();
    std::vector<uint8_t> mask(size_t(g.dims[0]) * g.dims[1] * g.dims[2]);
    for (auto _ : state) {
        std::memset(mask.data(), 0, mask.size());
        std::memset(mask.data() + mask.size() / 4, 1, mask.size() / 3);
        benchmark::DoNotOptimize(mask.data());
    }
}
BENCHMARK(MaskFillBaseline)->Unit(benchmark::kMillisecond);

struct SeriesFolder {
    TempFolder folder{"zepris-bench-dicom"};
    std::string path;  // empty when the series could not be written
    SeriesFolder()
    {
        test::CtSeries s;
        s.cols = s.rows = kSize;
        s.slices = kSeriesSlices;
        s.columnSpacing = s.rowSpacing = 0.9765625;
        s.gap = 1.25;
        s.reversedNames = true;
        if (!folder.path.empty() && test::WriteCtSeries(folder.path, s))
            path = folder.path;
    }
};

const std::string& Folder()
{
    static SeriesFolder folder;
    return folder.path;
}

void ReadSeries(benchmark::State& state)
{
    if (Folder().empty()) {
        state.SkipWithError("the series could not be written");
        return;
    }
    const bool voxels = state.range(0) != 0;
    for (auto _ : state) {
        ImageFile image;
        dicom::SeriesInfo info;
        std::string error;
        if (!dicom::ReadSeries(Folder(), "", image, info, error, voxels))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(image.voxels.get());
    }
}
BENCHMARK(ReadSeries)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The whole path of an RT Structure Set input: the file parsed by dcmrt, the
// series' headers read for the grid, the structure rasterised.
void ReadStructureOnSeries(benchmark::State& state)
{
    static const std::string rs = [] {
        if (Folder().empty())
            return std::string();
        // The series' grid as ReadSeries gives it, for the contours' coordinates.
        ImageFile header;
        dicom::SeriesInfo info;
        std::string error;
        if (!dicom::ReadSeries(Folder(), "", header, info, error, false))
            return std::string();
        dicom::RasterGrid g;
        std::copy(header.dims, header.dims + 3, g.dims);
        g.geometry = header.geometry;
        const dicom::Structure big = BigStructure(g);
        test::TestStructure t;
        t.name = big.name;
        for (const dicom::Contour& c : big.contours) {
            test::TestContour tc;
            tc.xyz = c.xyz;
            t.contours.push_back(tc);
        }
        const std::string path = Folder() + "/rs.dcm";
        return test::WriteRtStruct(path, info.frameOfReferenceUID, info.seriesUID, {t}) ? path : std::string();
    }();
    if (rs.empty()) {
        state.SkipWithError("the structure set could not be written");
        return;
    }
    for (auto _ : state) {
        ImageFile image;
        std::vector<std::string> notes;
        std::string error;
        if (!dicom::ReadDicomLabels(rs + "#Body", dicom::RasterOptions(), image, notes, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(image.voxels.get());
    }
}
BENCHMARK(ReadStructureOnSeries)->Unit(benchmark::kMillisecond);

void PlainReadBaseline(benchmark::State& state)
{
    if (Folder().empty()) {
        state.SkipWithError("the series could not be written");
        return;
    }
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(Folder()))
        if (e.path().filename().string().compare(0, 3, "ct_") == 0)
            files.push_back(e.path().string());
    std::vector<char> buffer(size_t(kSize) * kSize * 2 + 65536);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& f : files) {
            FILE* in = std::fopen(f.c_str(), "rb");
            if (!in)
                continue;
            bytes += int64_t(std::fread(buffer.data(), 1, buffer.size(), in));
            std::fclose(in);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(PlainReadBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
