#include "ProgramArguments.h"

#include <cerrno>
#include <cstdlib>

namespace zepris {

namespace {

bool ParseLabel(const std::string& text, int& label)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > 255)
        return false;
    label = int(value);
    return true;
}

}  // namespace

bool IsStudyListName(const std::string& path)
{
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".zpr") == 0;
}

bool ParseProgramArguments(int argc, const char* const* argv, ProgramArguments& arguments, std::string& error)
{
    arguments = ProgramArguments();
    bool options = true;
    bool review = false;  // the arguments that follow --review are runs
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            arguments.help = true;
        } else if (options && arg == "--version") {
            arguments.version = true;
        } else if (options && (arg == "--label" || arg.rfind("--label=", 0) == 0)) {
            std::string value;
            if (arg == "--label") {
                if (i + 1 >= argc) {
                    error = "--label needs a label value (1 to 255)";
                    return false;
                }
                value = argv[++i];
            } else {
                value = arg.substr(8);
            }
            if (!ParseLabel(value, arguments.label)) {
                error = "--label \"" + value + "\": not a label value (an integer from 1 to 255)";
                return false;
            }
        } else if (options && (arg == "--review" || arg.rfind("--review=", 0) == 0)) {
            if (!arguments.files.empty()) {
                error = "--review opens runs alone: give it without files";
                return false;
            }
            review = true;
            if (arg != "--review") {
                if (arg.size() == 9) {
                    error = "--review needs a zepris-eval output folder";
                    return false;
                }
                arguments.review.push_back(arg.substr(9));
            }
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            error = "unknown option \"" + arg + "\" (see zepris --help)";
            return false;
        } else if (review) {
            if (!arg.empty())
                arguments.review.push_back(arg);
        } else {
            arguments.files.push_back(arg);
        }
    }
    if (review && arguments.review.empty()) {
        error = "--review needs a zepris-eval output folder";
        return false;
    }
    for (const std::string& file : arguments.files)
        if (IsStudyListName(file) && arguments.files.size() > 1) {
            error = "a study list (" + file + ") opens alone: give it without other files";
            return false;
        }
    return true;
}

const char* ProgramUsageText()
{
    return "usage: zepris [--label N] [FILE...]\n"
           "       zepris --review RUN/ [RUN2/...]\n"
           "\n"
           "Opens the program, with a study if files are given:\n"
           "  zepris                            an empty window\n"
           "  zepris STUDY.zpr                  a study list, as File > Load > \"Selection File\" loads it\n"
           "  zepris GREY SEG [SEG...]          a grey image, then segmentations, as the load commands\n"
           "                                    load them (GIPL, MetaImage, NIfTI, NRRD)\n"
           "  zepris --review RUN/              a zepris-eval output folder in the Review window\n"
           "  zepris --review RUN/ RUN2/...     with other runs of the same cases, whose predictions\n"
           "                                    \"Prediction\" chooses (as \"Add run...\" adds them)\n"
           "\n"
           "Options:\n"
           "  --label N    show label N (1 to 255) once the files are loaded\n"
           "  --help       this text\n"
           "  --version    the version line\n"
           "\n"
           "A file that cannot be read leaves the window open and empty; the reason goes to\n"
           "the error stream and to the status line.  A folder that is not a run gives one\n"
           "line each; the first run that can be read is the one reviewed.\n";
}

const char* ProgramVersionText()
{
    return "ZEPRIS version 1.0";
}

}  // namespace zepris
