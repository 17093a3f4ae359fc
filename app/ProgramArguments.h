// The program's own command line: `zepris [--label N] [FILE...]` or
// `zepris --review RUN [RUN...]`.  One study list (".zpr") opens that
// study; otherwise the first file is the grey image and the others are
// segmentations, loaded as the load commands load them.  With --review the
// first run opens in the Review window and the others are added as with
// "Add run..." (their predictions chosen under "Prediction").  Reading the
// arguments needs no display, so that --help and --version answer without
// one.
#pragma once

#include <string>
#include <vector>

namespace zepris {

struct ProgramArguments {
    bool help = false;
    bool version = false;
    int label = -1;                  // --label N (1..255), -1 when not given
    std::vector<std::string> files;  // in the order given
    // --review RUN [RUN...]: zepris-eval output folders for the Review
    // window, in the order given (empty without --review).
    std::vector<std::string> review;
};

// Reads argv[1..argc-1].  "--" ends the options; "--label=N" and
// "--label N" are the same, and so are "--review=RUN" and "--review RUN".
// After --review every argument that is not an option is a run.  Returns
// false with one line in `error` for an unknown option, a label that is not
// an integer of 1..255, --review without a run or with files before it,
// or a study list given together with other files.
bool ParseProgramArguments(int argc, const char* const* argv, ProgramArguments& arguments, std::string& error);

// The text of `zepris --help`, ending with a line feed.
const char* ProgramUsageText();

// The version line (the console banner), without the line feed.
const char* ProgramVersionText();

// Whether `path` names a study list (ends with ".zpr").
bool IsStudyListName(const std::string& path);

}  // namespace zepris
