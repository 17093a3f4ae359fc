// Fuzz inputs reach the readers as files: each target writes the input to a
// scratch file in memory-backed storage and hands its name to the reader.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace zepris::fuzz {

inline std::string ScratchName(const char* suffix)
{
    return "/dev/shm/zepris-fuzz-" + std::to_string(getpid()) + suffix;
}

inline bool WriteScratch(const std::string& name, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Keeps the readers' console lines out of the fuzzer's output (their error
// stream lines are dropped with -close_fd_mask=2, which keeps libFuzzer's own).
inline void SilenceOutput()
{
    static bool done = false;
    if (!done)
        done = std::freopen("/dev/null", "w", stdout) != nullptr;
}

}  // namespace zepris::fuzz
