// zepris-compare: the batch comparison of a study list from the command
// line, over the program's own loading and comparison code.  The program's
// main only sets up the standard streams; this runs everything else, so
// that tests can call it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zepris {

// How progress is shown on the message stream.
enum class CliProgress {
    kNone,   // nothing but errors
    kLines,  // plain lines (a log, a pipe)
    kBar,    // one redrawn bar (a terminal)
};

// Exit statuses.
constexpr int kCliOk = 0;
constexpr int kCliFileError = 1;  // a file could not be read or written, or a measure failed
constexpr int kCliUsage = 2;

// The --help text.
std::string CompareCliHelp();

// Runs the program with its arguments (without the program name).  The
// table goes to `table` when no output file is named; errors, help and
// progress go to `messages`.  The console lines of the loading and the
// measures go to the process's standard output, which the caller points
// wherever they belong.  Returns an exit status.
int RunCompareCli(const std::vector<std::string>& args, FILE* table, FILE* messages, CliProgress progress);

}  // namespace zepris
