// zepris-compare: compares the segmentations of a study list from the
// command line (see zepris_compare_cli.h, and --help).
//
// The measures print the program's console lines on the standard output;
// here the table keeps the standard output to itself, and those lines go to
// the error stream as part of the plain progress, or nowhere when a
// progress bar is drawn on a terminal.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zepris_compare_cli.h"

int main(int argc, char** argv)
{
    using namespace zepris;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const CliProgress mode = isatty(STDERR_FILENO) ? CliProgress::kBar : CliProgress::kLines;

    // The table's stream: the original standard output.
    std::fflush(stdout);
    const int tableFd = dup(STDOUT_FILENO);
    FILE* table = tableFd >= 0 ? fdopen(tableFd, "w") : nullptr;
    if (!table) {
        std::fprintf(stderr, "zepris-compare: cannot set up the standard output\n");
        return kCliFileError;
    }
    // The console lines: to the error stream, or away under a bar.
    const int consoleFd = mode == CliProgress::kBar ? open("/dev/null", O_WRONLY) : dup(STDERR_FILENO);
    if (consoleFd >= 0) {
        dup2(consoleFd, STDOUT_FILENO);
        close(consoleFd);
    }
    int status = RunCompareCli(args, table, stderr, mode);
    if (std::fclose(table) != 0 && status == kCliOk) {
        std::fprintf(stderr, "zepris-compare: cannot write the standard output\n");
        status = kCliFileError;
    }
    return status;
}
