// Runs a piece of code in a child process with a time limit, so that a test
// of something that could block (a named pipe, a device, a decompressor
// asking for a password) fails instead of hanging when the code regresses.
// The child's standard output and error stream are collected into one text.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "TestUtil.h"

namespace zepris::test {

struct BoundedOutcome {
    int status = -1;     // the action's result (0 to 255); -1 after the time limit, -2 killed by a signal
    std::string output;  // standard output and error stream, in order
};

// `withTerminal` gives the child a terminal of its own (a pseudo-terminal
// nobody types into) as its controlling terminal, as an interactive user has.
inline BoundedOutcome RunBounded(const std::function<int()>& action, int seconds = 20, bool withTerminal = false)
{
    TempDir dir;
    const std::string log = dir.File("output.txt");
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        close(out);
        if (withTerminal) {
            setsid();
            const int master = posix_openpt(O_RDWR | O_NOCTTY);
            if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
                _exit(120);
            const int slave = open(ptsname(master), O_RDWR);  // becomes the controlling terminal
            if (slave < 0)
                _exit(121);
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, STDIN_FILENO);
        }
        const int status = action();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status & 0xff);
    }
    BoundedOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            // With a terminal, the child leads its session: its end hangs
            // the terminal up, which also ends what it started there.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            outcome.output = ReadText(log);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    outcome.output = ReadText(log);
    return outcome;
}

}  // namespace zepris::test
