#include "LesionLines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "VoxData/FileAccess.h"

namespace zepris {
namespace {

constexpr size_t kHeldBytes = size_t(4) << 20;  // lines kept in memory before they go to the file

bool ReadAt(int fd, int64_t offset, size_t bytes, std::string& out)
{
    out.resize(bytes);
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = pread(fd, &out[done], bytes - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

// Lines as records: 4 bytes of length (host order), then the line.
struct LesionLines::State {
    size_t count = 0;
    std::string held;      // records not yet in the file
    std::FILE* file = nullptr;  // the case's temporary file, or null
    int64_t fileBytes = 0;
    bool failed = false;   // the file could not be written
    std::string journal;   // non-empty: the lines are in this journal
    int64_t offset = 0, bytes = 0;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State()
    {
        if (file)
            std::fclose(file);
    }
};

size_t LesionLines::Count() const
{
    return state_ ? state_->count : 0;
}

LesionLines::State& LesionLines::Own()
{
    if (!state_)
        state_ = std::make_shared<State>();
    return *state_;
}

void LesionLines::Add(const std::string& line)
{
    State& s = Own();
    const uint32_t n = uint32_t(line.size());
    s.held.append(reinterpret_cast<const char*>(&n), sizeof n);
    s.held += line;
    ++s.count;
    if (s.held.size() < kHeldBytes || s.failed)
        return;
    if (!s.file)
        s.file = std::tmpfile();
    if (!s.file || !WriteAll(fileno(s.file), s.held)) {
        s.failed = true;  // said when the lines are read
        return;
    }
    s.fileBytes += int64_t(s.held.size());
    s.held.clear();
}

void LesionLines::Journaled(const std::string& path, int64_t offset, int64_t bytes)
{
    const size_t count = Count();
    state_ = std::make_shared<State>();
    state_->count = count;
    state_->journal = path;
    state_->offset = offset;
    state_->bytes = bytes;
}

bool LesionLines::ForEach(const std::function<bool(const std::string&)>& f, std::string& why) const
{
    if (!state_)
        return true;
    const State& s = *state_;
    std::string piece, line;
    if (!s.journal.empty()) {
        const int fd = open(s.journal.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            why = "cannot read the lesion rows from " + s.journal + ": " + std::strerror(errno);
            return false;
        }
        // Records end at a line feed outside quotes (a quoted name may hold one).
        bool quoted = false, ok = true;
        for (int64_t at = 0; at < s.bytes && ok;) {
            const size_t n = size_t(std::min<int64_t>(int64_t(kHeldBytes), s.bytes - at));
            if (!ReadAt(fd, s.offset + at, n, piece)) {
                why = "cannot read the lesion rows from " + s.journal;
                ok = false;
                break;
            }
            at += int64_t(n);
            for (char c : piece) {
                if (c == '"')
                    quoted = !quoted;
                if (c == '\n' && !quoted) {
                    if (line.compare(0, 2, "L,") != 0) {
                        why = "bad lesion row in the journal " + s.journal;
                        ok = false;
                        break;
                    }
                    if (!f(line.substr(2))) {
                        ok = false;
                        break;
                    }
                    line.clear();
                } else {
                    line += c;
                }
            }
        }
        close(fd);
        return ok;
    }
    if (s.failed) {
        why = "cannot write the lesion rows to a temporary file";
        return false;
    }
    auto records = [&](const std::string& text, std::string& rest) {
        rest += text;
        size_t at = 0;
        while (rest.size() - at >= sizeof(uint32_t)) {
            uint32_t n;
            std::memcpy(&n, rest.data() + at, sizeof n);
            if (rest.size() - at - sizeof n < n)
                break;
            if (!f(rest.substr(at + sizeof n, n)))
                return false;
            at += sizeof n + n;
        }
        rest.erase(0, at);
        return true;
    };
    std::string rest;
    for (int64_t at = 0; at < s.fileBytes;) {
        const size_t n = size_t(std::min<int64_t>(int64_t(kHeldBytes), s.fileBytes - at));
        if (!ReadAt(fileno(s.file), at, n, piece)) {
            why = "cannot read the lesion rows back from their temporary file";
            return false;
        }
        at += int64_t(n);
        if (!records(piece, rest))
            return false;
    }
    return records(s.held, rest);
}

}  // namespace zepris
