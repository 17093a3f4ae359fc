// zepris-eval: the standard measures over a whole dataset (see
// dataset/EvalCli.h, and --help).
//
// The study-list loader writes the program's console lines through the
// message sink; the tool writes its results into files, so those lines go to
// the error stream with the plain progress, or nowhere beside a progress bar.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "VoxData/ByteSource.h"
#include "VoxData/Messages.h"
#include "dataset/EvalCli.h"

namespace {

// Large plain voxel data are mapped from their files (each image lives for
// one case).  A file cut short by another program while its case is
// measured ends the run with one line instead of a bare "Bus error"; the
// journal keeps every case measured before it.
void OnBusError(int)
{
    static const char kLine[] =
        "zepris-eval: an input file was cut short while it was read; the cases measured before are in the "
        "journal (--resume goes on)\n";
    const ssize_t ignored = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)ignored;
    _exit(3);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace zepris;
    const std::vector<std::string> args(argv + 1, argv + argc);
    struct sigaction bus;
    std::memset(&bus, 0, sizeof bus);
    bus.sa_handler = OnBusError;
    sigaction(SIGBUS, &bus, nullptr);
    SetMappedReading(true);
    bool help = false;
    for (const std::string& a : args)
        help = help || a == "-h" || a == "--help";
    // Help and the status of shards are what was asked for: standard output.
    if (help || (!args.empty() && args[0] == "status"))
        return RunEvalCli(args, stdout, EvalProgress::kNone);
    const EvalProgress mode = isatty(STDERR_FILENO) ? EvalProgress::kBar : EvalProgress::kLines;
    MessageSink messages = StandardStreams();
    messages.console = mode == EvalProgress::kBar ? nullptr : messages.error;
    const ScopedMessageSink scope(messages);
    return RunEvalCli(args, stderr, mode);
}
