// Malformed, hostile and unusual inputs given to zepris-compare: each row
// builds its files in a temporary folder and expects an exit status and one
// line saying what is wrong with which file (or, for inputs that are fine,
// no complaint).  Every row runs in a child process with a time limit, so a
// reader that blocks on a pipe or reads a device for ever fails the row
// instead of hanging the suite.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "BoundedRun.h"
#include "TestUtil.h"
#include "VoxData/GiplIO.h"
#include "zepris_compare_cli.h"

namespace zepris {
namespace {

using test::Exists;
using test::ReadText;
using test::TempDir;
using test::WriteText;

constexpr int kDims[3] = {6, 5, 4};  // the study's grid: 120 voxels

// A label volume: a box of label 1 from `from` (inclusive) along x.
std::vector<uint8_t> Box(const int dims[3], int from)
{
    std::vector<uint8_t> v(size_t(dims[0]) * dims[1] * dims[2], 0);
    for (int z = 1; z < dims[2] - 1; ++z)
        for (int y = 1; y < dims[1] - 1; ++y)
            for (int x = from; x < std::min(from + 3, dims[0]); ++x)
                v[size_t((z * dims[1] + y) * dims[0] + x)] = 1;
    return v;
}

// The files of one row: an original, segmentations and the study list.
struct Study {
    const TempDir& dir;
    std::string grey = dir.File("grey.gipl");
    std::string seg1 = dir.File("seg1.gipl");
    std::string seg2 = dir.File("seg2.gipl");
    std::string list = dir.File("study.zpr");

    explicit Study(const TempDir& d, const float spacing[3] = nullptr) : dir(d)
    {
        const float unit[3] = {1.0f, 1.0f, 1.0f};
        const std::vector<uint8_t> grey8(120, 7);
        WriteGipl(grey.c_str(), kDims, GIPL_U_CHAR, spacing ? spacing : unit, grey8.data());
        WriteGipl(seg1.c_str(), kDims, GIPL_U_CHAR, unit, Box(kDims, 1).data());
        WriteGipl(seg2.c_str(), kDims, GIPL_U_CHAR, unit, Box(kDims, 2).data());
        WriteList({seg1, seg2});
    }
    void WriteList(const std::vector<std::string>& segs, const std::string& counts = "1\n2\n",
                   const char* lineEnd = "\n") const
    {
        std::string text = counts + grey + lineEnd;
        for (const auto& s : segs)
            text += s + lineEnd;
        WriteText(list, text + lineEnd);
    }
};

struct Row {
    const char* name;
    // Builds the files and returns the arguments.
    std::function<std::vector<std::string>(const TempDir&)> build;
    int status;
    // A line the messages must hold ("" for none: then no line may say
    // "ERROR", "Warning" or "warning"); "$" stands for the temporary folder.
    std::string line;
    // Limits put on the child before the run (file size), and a check of
    // the files afterwards.
    std::function<void()> limit = nullptr;
    std::function<void(const TempDir&)> after = nullptr;
};

std::string Replace(std::string text, const std::string& dir)
{
    for (size_t at; (at = text.find('$')) != std::string::npos;)
        text.replace(at, 1, dir);
    return text;
}

std::vector<std::string> Args(const Study& s, std::vector<std::string> more = {})
{
    more.insert(more.begin(), s.list);
    return more;
}

// A GIPL header only, with any dimensions.
void WriteHeaderOnly(const std::string& path, int x, int y, int z)
{
    std::vector<uint8_t> h(256, 0);
    h[0] = uint8_t(x >> 8), h[1] = uint8_t(x);
    h[2] = uint8_t(y >> 8), h[3] = uint8_t(y);
    h[4] = uint8_t(z >> 8), h[5] = uint8_t(z);
    h[7] = 1;
    h[9] = GIPL_U_CHAR;
    const float one = 1.0f;
    uint32_t u;
    std::memcpy(&u, &one, 4);
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            h[size_t(10 + 4 * i + b)] = uint8_t(u >> (24 - 8 * b));
    test::WriteBytes(path, h);
}

std::vector<std::string> WithSpacing(const TempDir& d, float sx, float sy, float sz)
{
    const float s[3] = {sx, sy, sz};
    return Args(Study(d, s));
}

std::vector<std::string> WithSeg2(const TempDir& d, const int dims[3], int type)
{
    Study s(d);
    const float unit[3] = {1.0f, 1.0f, 1.0f};
    const std::vector<uint16_t> voxels(size_t(dims[0]) * dims[1] * dims[2], 1);
    if (type == GIPL_U_SHORT)
        WriteGipl(s.seg2.c_str(), dims, type, unit, voxels.data());
    else
        WriteGipl(s.seg2.c_str(), dims, type, unit, Box(dims, 1).data());
    return Args(s);
}

// seg2 cut to `bytes` bytes.
std::vector<std::string> Cut(const TempDir& d, size_t bytes)
{
    Study s(d);
    std::filesystem::resize_file(s.seg2, bytes);
    return Args(s, {"-o", d.File("new.xls")});
}

// The study list replaced by something else.
std::vector<std::string> ListIs(const TempDir& d, const std::function<void(const std::string&)>& make)
{
    Study s(d);
    std::filesystem::remove(s.list);
    make(s.list);
    return Args(s);
}

// seg2 replaced by something else, listed under `name`.
std::vector<std::string> Seg2Is(const TempDir& d, const std::string& name,
                                const std::function<void(const std::string&)>& make)
{
    Study s(d);
    make(d.File(name));
    s.WriteList({s.seg1, d.File(name)});
    return Args(s);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(HostileInput, EachCaseGivesItsStatusAndLine)
{
    const auto symlinkTo = [](const char* target) {
        return [target](const std::string& p) { std::filesystem::create_symlink(target, p); };
    };
    const auto fifo = [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); };
    const Row rows[] = {
        // Voxel sizes no distance can be measured with.
        {"zero spacing", [](const TempDir& d) { return WithSpacing(d, 0.0f, 1, 1); }, 1,
         "Invalid voxel size 0 along x for $/grey.gipl (a finite size above 0 and at most 10000 mm is needed)"},
        {"NaN spacing", [](const TempDir& d) { return WithSpacing(d, 1, kNaN, 1); }, 1,
         "Invalid voxel size nan along y for $/grey.gipl"},
        {"infinite spacing", [](const TempDir& d) { return WithSpacing(d, 1, 1, -kInf); }, 1,
         "Invalid voxel size -inf along z for $/grey.gipl"},
        {"absurd spacing", [](const TempDir& d) { return WithSpacing(d, 1e30f, 1, 1); }, 1,
         "Invalid voxel size 1e+30 along x"},
        {"negative spacing (its magnitude)", [](const TempDir& d) { return WithSpacing(d, -1.5f, 1, 1); }, 0, ""},
        // Segmentation headers that do not fit the original.
        {"smaller segmentation",
         [](const TempDir& d) {
             const int dims[3] = {3, 5, 4};
             return WithSeg2(d, dims, GIPL_U_CHAR);
         },
         1, "Segmentation size 3 x 5 x 4 of $/seg2.gipl differs from the original image's 6 x 5 x 4"},
        {"larger segmentation",
         [](const TempDir& d) {
             const int dims[3] = {12, 5, 4};
             return WithSeg2(d, dims, GIPL_U_CHAR);
         },
         1, "Segmentation size 12 x 5 x 4 of $/seg2.gipl differs from the original image's 6 x 5 x 4"},
        {"2D segmentation",
         [](const TempDir& d) {
             const int dims[3] = {6, 5, 1};
             return WithSeg2(d, dims, GIPL_U_CHAR);
         },
         1, "Segmentation size 6 x 5 x 1 of $/seg2.gipl differs"},
        {"16-bit labels", [](const TempDir& d) { return WithSeg2(d, kDims, GIPL_U_SHORT); }, 1,
         "Segmentation $/seg2.gipl holds values of GIPL type 16, not 8-bit labels"},
        // Nothing to compare, or nothing of the label.
        {"2 x 2 declared, one present",
         [](const TempDir& d) {
             Study s(d);
             s.WriteList({s.seg1}, "2\n2\n");
             return Args(s, {"-o", d.File("out.xls")});
         },
         1, "zepris-compare: the study $/study.zpr loads 1 segmentation: no pair to compare", nullptr,
         [](const TempDir& d) { EXPECT_FALSE(Exists(d.File("out.xls"))); }},
        {"label in no segmentation",
         [](const TempDir& d) {
             return Args(Study(d), {"-l", "9"});
         },
         0,
         "zepris-compare: warning: label 9 occurs in no compared segmentation: its rows are those of empty "
         "objects"},
        // Short segmentations are errors of the batch; the output is not created.
        {"cut data", [](const TempDir& d) { return Cut(d, 256 + 50); }, 1,
         "ERROR: $/seg2.gipl is short: 50 of 120 voxels", nullptr,
         [](const TempDir& d) { EXPECT_FALSE(Exists(d.File("new.xls"))); }},
        {"header only", [](const TempDir& d) { return Cut(d, 256); }, 1,
         "ERROR: $/seg2.gipl is short: 0 of 120 voxels"},
        {"empty segmentation", [](const TempDir& d) { return Cut(d, 0); }, 1,
         "ERROR: $/seg2.gipl holds 0 bytes, fewer than a GIPL header's 256"},
        // Not files: refused at once, never read.
        {"named pipe as segmentation", [fifo](const TempDir& d) { return Seg2Is(d, "pipe.gipl", fifo); }, 1,
         "zepris-compare: cannot read $/pipe.gipl (named in $/study.zpr): not a regular file (a named pipe)"},
        {"/dev/zero as segmentation",
         [symlinkTo](const TempDir& d) { return Seg2Is(d, "zero.raw", symlinkTo("/dev/zero")); }, 1,
         "zepris-compare: cannot read $/zero.raw (named in $/study.zpr): not a regular file (a character device)"},
        {"/dev/urandom as segmentation",
         [symlinkTo](const TempDir& d) { return Seg2Is(d, "random.gipl", symlinkTo("/dev/urandom")); }, 1,
         "not a regular file (a character device)"},
        {"directory as segmentation",
         [](const TempDir& d) {
             return Seg2Is(d, "folder.gipl", [](const std::string& p) { std::filesystem::create_directory(p); });
         },
         1, "zepris-compare: cannot read $/folder.gipl (named in $/study.zpr): not a regular file (a directory)"},
        {"named pipe as study list", [fifo](const TempDir& d) { return ListIs(d, fifo); }, 1,
         "zepris-compare: cannot read the study list $/study.zpr: not a regular file (a named pipe)"},
        {"/dev/zero as study list", [symlinkTo](const TempDir& d) { return ListIs(d, symlinkTo("/dev/zero")); }, 1,
         "zepris-compare: cannot read the study list $/study.zpr: not a regular file (a character device)"},
        {"/dev/urandom as study list", [symlinkTo](const TempDir& d) { return ListIs(d, symlinkTo("/dev/urandom")); },
         1, "not a regular file (a character device)"},
        {"study list of one endless line",
         [](const TempDir& d) {
             return ListIs(d, [](const std::string& p) { WriteText(p, std::string(1 << 20, '\0')); });
         },
         1,
         "zepris-compare: cannot read the study list $/study.zpr: line 1 is longer than 4096 characters: not a "
         "study list"},
        // Pointer tables alone larger than the memory.
        {"flat huge header",
         [](const TempDir& d) {
             Study s(d);
             WriteHeaderOnly(s.grey, 65535, 65535, 2);
             return Args(s);
         },
         1, "Cannot allocate memory for 65535 x 65535 x 2 voxels"},
        // Output files: appended whole or not at all.
        // (The limit lets the short console log through but not the table
        // after a large earlier content.)
        {"append cut by the file size limit",
         [](const TempDir& d) {
             WriteText(d.File("out.xls"), std::string(100000, 'e') + "\n");
             return Args(Study(d), {"-o", d.File("out.xls")});
         },
         1, "zepris-compare: cannot write $/out.xls: File too large",
         [] {
             signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{100040, 100040};
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         [](const TempDir& d) { EXPECT_EQ(ReadText(d.File("out.xls")), std::string(100000, 'e') + "\n"); }},
        // Line ends written by another system.
        {"CRLF study list",
         [](const TempDir& d) {
             Study s(d);
             s.WriteList({s.seg1, s.seg2}, "1\r\n2\r\n", "\r\n");
             return Args(s, {"-o", d.File("out.xls")});
         },
         0, "", nullptr,
         [](const TempDir& d) {
             EXPECT_NE(ReadText(d.File("out.xls")).find("\nseg1.gipl\tseg2.gipl\t"), std::string::npos);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::vector<std::string> args = row.build(dir);
        const test::BoundedOutcome o = test::RunBounded([&] {
            if (row.limit)
                row.limit();
            return RunCompareCli(args, stdout, stderr, CliProgress::kNone);
        });
        EXPECT_EQ(o.status, row.status) << o.output;
        if (row.line.empty()) {
            EXPECT_EQ(o.output.find("ERROR"), std::string::npos) << o.output;
            EXPECT_EQ(o.output.find("arning"), std::string::npos) << o.output;
        } else {
            EXPECT_NE(o.output.find(Replace(row.line, dir.Path())), std::string::npos) << o.output;
        }
        if (row.after)
            row.after(dir);
    }
}

// A negative voxel size measures as its magnitude.
TEST(HostileInput, NegativeSpacingGivesTheTableOfItsMagnitude)
{
    std::string tables[2];
    for (int i = 0; i < 2; ++i) {
        TempDir dir;
        const float s[3] = {i == 0 ? 1.5f : -1.5f, 1.0f, 1.0f};
        Study study(dir, s);
        const test::BoundedOutcome o = test::RunBounded([&] {
            return RunCompareCli({study.list, "-o", dir.File("t.xls")}, stdout, stderr, CliProgress::kNone);
        });
        ASSERT_EQ(o.status, 0) << o.output;
        tables[i] = ReadText(dir.File("t.xls"));
    }
    EXPECT_NE(tables[0].find("seg1.gipl\tseg2.gipl\t"), std::string::npos);
    EXPECT_EQ(tables[0], tables[1]);
}

// A password-protected archive: the decompressor gets no terminal to ask on,
// even when the program has one.
TEST(HostileInput, EncryptedZipDoesNotWaitForAPassword)
{
    TempDir dir;
    Study study(dir);
    const std::string zip = dir.File("grey.gipl.zip");
    const test::BoundedOutcome made = test::RunBounded([&] {
        execlp("zip", "zip", "-q", "-j", "-P", "secret", zip.c_str(), study.grey.c_str(), (char*)nullptr);
        return 127;
    });
    ASSERT_EQ(made.status, 0) << made.output;
    const test::BoundedOutcome o = test::RunBounded(
        [&] {
            GreyDialogFields fields;
            ReadGiplHeader(zip.c_str(), fields);
            return fields.dimX == 0 ? 0 : 1;
        },
        20, true);
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("Not 3D data"), std::string::npos) << o.output;
}

}  // namespace
}  // namespace zepris
