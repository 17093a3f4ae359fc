// zepris-eval: the standard measures over a whole dataset (see
// eval/EvalCli.h, and --help).
//
// The study-list loader prints the program's console lines on the standard
// output; the tool writes its results into files, so those lines go to the
// error stream with the plain progress, or nowhere beside a progress bar.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "eval/EvalCli.h"

int main(int argc, char** argv)
{
    using namespace zepris;
    const std::vector<std::string> args(argv + 1, argv + argc);
    bool help = false;
    for (const std::string& a : args)
        help = help || a == "-h" || a == "--help";
    if (help)
        return RunEvalCli(args, stdout, EvalProgress::kNone);
    const EvalProgress mode = isatty(STDERR_FILENO) ? EvalProgress::kBar : EvalProgress::kLines;
    std::fflush(stdout);
    const int sink = mode == EvalProgress::kBar ? open("/dev/null", O_WRONLY) : dup(STDERR_FILENO);
    if (sink >= 0) {
        dup2(sink, STDOUT_FILENO);
        close(sink);
    }
    return RunEvalCli(args, stderr, mode);
}
