/*
 * Tallies how often each pair of labels meets at the same voxel of two volumes and appends the
 * result to a text file as three tables. The export entry point counts first, then opens the file,
 * then formats and writes, so mismatched grids leave the disk untouched. ConfusionCounts carries
 * the data between the steps: the pair table is filled from the voxels, the per-image totals are
 * summed from it, and the formatter uses those totals both to choose rows and columns and as
 * divisors.
 */
#include "ConfusionMatrix.h"
#include "VoxData/FileAccess.h"
#include "VoxData/Messages.h"

#include <algorithm>
#include <cstdio>

namespace zepris {

namespace {

// "	" and count / divisor; 0 when the divisor is 0.
void AppendShare(std::string& text, int64_t count, int64_t divisor)
{
    AppendFormat(text, "	%f", divisor > 0 ? double(count) / double(divisor) : 0.0);
}

// Value 0 and every value that occurs.
std::vector<int> ListedValues(const int64_t count[256])
{
    // Seeding with 0 and scanning from 1 lists 0 exactly once: voxels of labels 0, 3 and 7 give
    // {0, 3, 7}, an empty image gives {0}.
    std::vector<int> values{0};
    for (int v = 1; v < 256; ++v)
        if (count[v] > 0)
            values.push_back(v);
    return values;
}

}  // namespace

int CountConfusion(const LabelVolume& image1, const LabelVolume& image2, ConfusionCounts& counts)
{
    if (!image1.Labels() || !image2.Labels() || image1.DimX() != image2.DimX() || image1.DimY() != image2.DimY() ||
        image1.DimZ() != image2.DimZ()) {
        PrintError("ExportConfusionMatrix: the volumes do not share one grid\n");
        return -1;
    }
    // The totals below are added to, so a reused object must start from zero.
    counts = ConfusionCounts();
    counts.joint.assign(size_t(256) * 256, 0);
    // Both grids have the same layout, so one walk in memory order pairs
    // the voxels; the pairs are counted in 32 bits over chunks that cannot
    // overflow them and added up in 64 bits.
    const uint8_t* a = image1.LabelGrid().Data();
    const uint8_t* b = image2.LabelGrid().Data();
    const int64_t n = image1.LabelGrid().Count();
    // Even if a whole chunk holds one pair, its cell reaches 2^30, well under the 32-bit limit.
    constexpr int64_t kChunk = int64_t(1) << 30;
    std::vector<uint32_t> chunk(size_t(256) * 256);
    for (int64_t start = 0; start < n; start += kChunk) {
        std::fill(chunk.begin(), chunk.end(), 0u);
        const int64_t end = std::min(n, start + kChunk);
        // The index matches Joint(): labels 2 and 5 give 2 * 256 + 5 = 517.
        for (int64_t i = start; i < end; ++i)
            ++chunk[size_t(a[i]) << 8 | b[i]];
        for (size_t k = 0; k < chunk.size(); ++k)
            counts.joint[k] += chunk[k];
    }
    for (int va = 0; va < 256; ++va)
        for (int vb = 0; vb < 256; ++vb) {
            counts.countA[va] += counts.Joint(va, vb);
            counts.countB[vb] += counts.Joint(va, vb);
        }
    return 1;
}

std::string FormatConfusionTables(const ConfusionCounts& counts, const std::string& name1, const std::string& name2)
{
    // Needs counts filled by CountConfusion, because Joint() indexes without a bounds check.
    const std::vector<int> columns = ListedValues(counts.countA);
    const std::vector<int> rows = ListedValues(counts.countB);
    std::string heading;
    for (int a : columns)
        AppendFormat(heading, "\t%lld", (long long)a);
    heading += '\n';

    std::string text;
    AppendFormat(text, "%s - %s\n", name2.c_str(), name1.c_str());
    text += heading;
    for (int b : rows) {
        AppendFormat(text, "%lld", (long long)b);
        for (int a : columns)
            AppendFormat(text, "\t%lld", (long long)counts.Joint(a, b));
        text += '\n';
    }
    text += "\n\n";
    AppendFormat(text, "%s probaility\n", name1.c_str());
    text += heading;
    for (int b : rows) {
        AppendFormat(text, "%lld", (long long)b);
        // With 30 voxels of pair (a, b), countA[a] = 40 and countB[b] = 60, this table shows
        // 0.750000 and the next 0.500000.
        for (int a : columns)
            AppendShare(text, counts.Joint(a, b), counts.countA[a]);
        text += '\n';
    }
    text += "\n\n";
    AppendFormat(text, "%s probaility\n", name2.c_str());
    text += heading;
    for (int b : rows) {
        AppendFormat(text, "%lld", (long long)b);
        for (int a : columns)
            AppendShare(text, counts.Joint(a, b), counts.countB[b]);
        text += '\n';
    }
    return text;
}

int ExportConfusionMatrix(const LabelVolume& image1, const LabelVolume& image2, const std::string& name1,
                          const std::string& name2, const std::string& path)
{
    ConfusionCounts counts;
    if (CountConfusion(image1, image2, counts) != 1)
        return -1;
    const std::string fileName = ExportFileName(path);
    // Append mode keeps tables from earlier exports.
    FILE* f = std::fopen(fileName.c_str(), "ab");
    if (!f) {
        Print("Not able to create the file !\n");
        return -1;
    }
    const std::string text = FormatConfusionTables(counts, name1, name2);
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first so the file is closed even after a short write; it can also report
    // buffered data that failed to reach the disk.
    if (std::fclose(f) != 0 || !written) {
        PrintError("ExportConfusionMatrix: could not write %s\n", fileName.c_str());
        return -1;
    }
    return 1;
}

}  // namespace zepris
