// zepris-eval: the standard measures over a whole dataset (see
// eval/EvalCli.h, and --help).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "eval/EvalCli.h"

int main(int argc, char** argv)
{
    using namespace zepris;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const EvalProgress mode = isatty(STDERR_FILENO) ? EvalProgress::kBar : EvalProgress::kLines;
    const bool help = args.size() >= 1 && (args[0] == "-h" || args[0] == "--help");
    return RunEvalCli(args, help ? stdout : stderr, mode);
}
