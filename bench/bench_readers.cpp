// Reading the large demo volume: ReadGrey (16-bit, with rescaling) and
// ReadLabels (8-bit, with the 0/255 mirror) against a plain read of the same
// bytes into a buffer followed by a copy, in the same run.  The files are in
// the page cache after the first iteration, so the figures compare the work
// done on the bytes, not the disk.  Fresh memory costs page faults in both.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "kernels/BigBlock.h"
#include "VoxData/GiplIO.h"
#include "VoxData/LabelVolume.h"

using namespace zepris;

namespace {

const std::string kDir = ZEPRIS_DEMO_LARGE_DIR;

GreyDialogFields GreyFields()
{
    GreyDialogFields f;
    ReadGiplHeader((kDir + "/grey.gipl").c_str(), f);
    return f;
}

// The baseline reads the voxel bytes into a buffer and copies them into a
// block of the volume's size.  Two variants: into buffers reused across
// iterations (the bare cost of the bytes), and into fresh zeroed blocks
// obtained as a new volume's grid is (which adds the first-touch cost).
void PlainReadCopy(benchmark::State& state, const std::string& path, size_t bytes)
{
    const bool fresh = state.range(0) != 0;
    std::unique_ptr<uint8_t[]> reusedBuffer(new uint8_t[bytes]), reusedCopy(new uint8_t[bytes]);
    std::memset(reusedBuffer.get(), 0, bytes);
    std::memset(reusedCopy.get(), 0, bytes);
    for (auto _ : state) {
        TypedBlock<uint8_t> freshBuffer, freshCopy;
        uint8_t* buffer = reusedBuffer.get();
        uint8_t* copy = reusedCopy.get();
        if (fresh) {
            freshBuffer = AllocateZeroed<uint8_t>(bytes);
            freshCopy = AllocateZeroed<uint8_t>(bytes);
            buffer = freshBuffer.get();
            copy = freshCopy.get();
        }
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, GIPL_HEADER_BYTES, SEEK_SET);
        const size_t got = std::fread(buffer, 1, bytes, f);
        std::fclose(f);
        std::memcpy(copy, buffer, got);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_PlainReadCopyGrey(benchmark::State& state)
{
    const GreyDialogFields f = GreyFields();
    PlainReadCopy(state, kDir + "/grey.gipl", size_t(f.dimX) * f.dimY * f.dimZ * 2);
}

void BM_ReadGrey(benchmark::State& state)
{
    const GreyDialogFields f = GreyFields();
    const std::string path = kDir + "/grey.gipl";
    for (auto _ : state) {
        LabelVolume v;
        if (v.ReadGrey(path.c_str(), RawGeometryOf(f)) != 1)
            state.SkipWithError("ReadGrey failed");
        benchmark::DoNotOptimize(v.Grey());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.dimX) * f.dimY * f.dimZ * 2);
}

void BM_PlainReadCopyLabels(benchmark::State& state)
{
    const GreyDialogFields f = GreyFields();
    PlainReadCopy(state, kDir + "/user1_seg1.gipl", size_t(f.dimX) * f.dimY * f.dimZ);
}

void BM_ReadLabels(benchmark::State& state)
{
    const GreyDialogFields f = GreyFields();
    LabelVolume grey;
    grey.ReadGrey((kDir + "/grey.gipl").c_str(), RawGeometryOf(f));
    const std::string path = kDir + "/user1_seg1.gipl";
    for (auto _ : state) {
        LabelVolume v;
        v.ShareGeometry(grey, {f.dimX, f.dimY, f.dimZ}, {f.flipX, f.flipY, f.flipZ});
        if (v.ReadLabels(path.c_str(), GIPL_HEADER_BYTES) != 1)
            state.SkipWithError("ReadLabels failed");
        benchmark::DoNotOptimize(v.Labels());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.dimX) * f.dimY * f.dimZ);
}

}  // namespace

BENCHMARK(BM_PlainReadCopyGrey)->ArgName("fresh")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadGrey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadCopyLabels)->ArgName("fresh")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLabels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
