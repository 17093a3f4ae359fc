// Helpers shared by the tests: a temporary folder that removes itself, small
// file writers, and a recorder of the core's console and error text.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "VoxData/Messages.h"

namespace zepris::test {

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/zepris-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "/tmp";
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (path_ != "/tmp")
            std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Records what the core writes to the console and to the error stream while
// it lives (instead of the standard streams).
class RecordedMessages {
public:
    RecordedMessages() : scope_(Sink()) {}
    const std::string& Console() const { return console_; }
    const std::string& Errors() const { return errors_; }
    void Clear()
    {
        console_.clear();
        errors_.clear();
    }

private:
    MessageSink Sink()
    {
        MessageSink sink;
        sink.console = [this](const std::string& text) { console_ += text; };
        sink.error = [this](const std::string& text) { errors_ += text; };
        return sink;
    }
    std::string console_, errors_;
    ScopedMessageSink scope_;
};

}  // namespace zepris::test
