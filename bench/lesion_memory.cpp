// The memory of one lesion-wise evaluation as a whole process, for
// /usr/bin/time -v: builds a pair of 8-bit masks in memory and evaluates it.
//
//   lesion_memory checkerboard DIMX DIMY DIMZ CONNECTIVITY RULE
//       the reference the 3D checkerboard (x + y + z even), the prediction
//       its complement: at connectivity 6 every voxel is a lesion or a false
//       positive of its own
//   lesion_memory matched DIMX DIMY DIMZ CONNECTIVITY RULE
//       reference and prediction both the checkerboard: every lesion is
//       matched and measured
//   lesion_memory balls DIMX DIMY DIMZ CONNECTIVITY RULE
//       200 balls of 5 to 5,000 voxels, a prediction that misses every tenth,
//       shifts and resizes the others and adds 20 false positives
//
// Prints the size of the two masks and the scores; the peak resident size
// less the masks' bytes is the evaluation's own memory.  The records go to
// a sink that counts them.  (bench/lesion_memory.sh measures whole
// zepris-eval runs instead.)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LesionCases.h"
#include "evaluation/Lesions.h"

using namespace zepris::evaluation;

int main(int argc, char** argv)
{
    if (argc != 7 || (std::strcmp(argv[1], "checkerboard") != 0 && std::strcmp(argv[1], "matched") != 0 &&
                      std::strcmp(argv[1], "balls") != 0)) {
        std::fprintf(stderr, "usage: lesion_memory checkerboard|matched|balls DIMX DIMY DIMZ CONNECTIVITY RULE\n");
        return 2;
    }
    const int dims[3] = {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    const size_t n = size_t(dims[0]) * size_t(dims[1]) * size_t(dims[2]);
    std::vector<uint8_t> reference, prediction;
    if (std::strcmp(argv[1], "balls") == 0)
        LesionBalls(dims, reference, prediction);
    else
        Checkerboard(dims, std::strcmp(argv[1], "matched") == 0, reference, prediction);
    LesionOptions options;
    std::string error;
    if (!ParseLesionRule(argv[6], options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    options.connectivity = std::atoi(argv[5]);
    MeasureOptions measures;
    measures.surfels = options.surfels;
    const LabelView a = FileOrderView(reference.data(), dims[0], dims[1], dims[2], 1.0, 1.0, 1.0);
    const LabelView b = FileOrderView(prediction.data(), dims[0], dims[1], dims[2], 1.0, 1.0, 1.0);
    // The records are made and dropped, as a tool that writes them out does.
    int64_t records = 0;
    const LesionSink sink = [&](const LesionRecord&) { ++records; };
    LesionEvaluation e;
    if (EvaluateLesions(a, b, {1}, options, measures, 0, e, error, nullptr, nullptr, &sink) != 1) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("voxels %zu masks %.1f MB records %lld lesions %lld components %lld tp %lld fp %lld fn %lld "
                "dice %.6f\n",
                n, 2.0 * double(n) / 1e6, (long long)records, (long long)e.scores.referenceLesions, (long long)e.scores.predictionComponents,
                (long long)e.scores.truePositives, (long long)e.scores.falsePositives,
                (long long)e.scores.falseNegatives, e.scores.dice);
    return 0;
}
