#include "FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace zepris {

namespace {

void SetWhy(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
}

void SetErrno(std::string* why, int error)
{
    SetWhy(why, std::strerror(error));
}

// What a file that is not regular is, for messages.
std::string NotRegular(mode_t mode)
{
    const char* kind = S_ISDIR(mode)    ? "a directory"
                       : S_ISFIFO(mode) ? "a named pipe"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a file";
    return std::string("not a regular file (") + kind + ")";
}

std::string Folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether `path` names a regular file, found with stat (nothing opened).
bool StatRegular(const char* path, std::string* why)
{
    struct stat st;
    if (stat(path, &st) != 0) {
        SetErrno(why, errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SetWhy(why, NotRegular(st.st_mode));
        return false;
    }
    return true;
}

}  // namespace

bool WriteAll(int fd, const std::string& text, size_t* written)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= size_t(n);
        if (written)
            *written += size_t(n);
    }
    return true;
}

bool IsReadableRegularFile(const char* path, std::string* why)
{
    if (!StatRegular(path, why))
        return false;
    if (access(path, R_OK) != 0) {
        SetErrno(why, errno);
        return false;
    }
    return true;
}

FILE* OpenRegularFile(const char* path, std::string* why)
{
    // The stat keeps devices and pipes from being opened at all; the open
    // does not block should the name have changed in between, and the
    // second check looks at what was actually opened.
    if (!StatRegular(path, why))
        return nullptr;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        SetErrno(why, errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        SetWhy(why, NotRegular(st.st_mode));
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        SetErrno(why, errno);
        close(fd);
    }
    return f;
}

bool CanWriteFile(const std::string& path, std::string* why)
{
    if (path.empty()) {
        SetErrno(why, ENOENT);
        return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            SetErrno(why, EISDIR);
            return false;
        }
        if (access(path.c_str(), W_OK) != 0) {
            SetErrno(why, errno);
            return false;
        }
        return true;
    }
    if (errno != ENOENT) {
        SetErrno(why, errno);
        return false;
    }
    const std::string folder = Folder(path);
    if (stat(folder.c_str(), &st) != 0) {
        SetErrno(why, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetErrno(why, ENOTDIR);
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        SetErrno(why, errno);
        return false;
    }
    return true;
}

int ReplaceFile(const std::string& path, const std::string& text, std::string* why)
{
    // A link is replaced where it points, so that the link stays.
    std::string target = path;
    struct stat st;
    const bool existed = stat(path.c_str(), &st) == 0;
    if (existed) {
        if (!S_ISREG(st.st_mode)) {
            SetWhy(why, NotRegular(st.st_mode));
            return -1;
        }
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        SetErrno(why, errno);
        return -1;
    }
    bool ok = WriteAll(fd, text);
    int error = ok ? 0 : errno;
    if (ok && existed && fchmod(fd, st.st_mode & 07777) != 0) {
        ok = false;
        error = errno;
    }
    if (ok && fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        SetErrno(why, error);
        return -1;
    }
    return 1;
}

int AppendWhole(const std::string& path, const std::string& text, std::string* why, int64_t* lengthBefore)
{
    struct stat st;
    const bool existed = stat(path.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        SetErrno(why, EISDIR);
        return -1;
    }
    // Not blocking: a named pipe without a reader fails at once.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        SetErrno(why, errno);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const off_t before = regular ? st.st_size : 0;
    bool ok = WriteAll(fd, text);
    int error = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        if (regular)
            RestoreLength(path, existed ? int64_t(before) : -1);
        SetErrno(why, error);
        return -1;
    }
    if (lengthBefore)
        *lengthBefore = !regular ? -2 : existed ? int64_t(before) : -1;
    return 1;
}

bool RestoreLength(const std::string& path, int64_t lengthBefore)
{
    if (lengthBefore == -1)
        return unlink(path.c_str()) == 0;
    // A device or pipe cannot take back what it was given.
    return lengthBefore >= 0 && truncate(path.c_str(), off_t(lengthBefore)) == 0;
}

bool MakeFolder(const std::string& dir, std::string& error)
{
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        error = dir + " exists and is not a folder";
        return false;
    }
    if (mkdir(dir.c_str(), 0755) != 0) {
        error = "cannot create folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool MakeFolderPath(const std::string& dir, std::string& error)
{
    struct stat st;
    if (stat(dir.c_str(), &st) == 0)
        return MakeFolder(dir, error);
    // Every prefix ending before a slash, from the top down.
    for (size_t at = dir.find('/', 1); at != std::string::npos; at = dir.find('/', at + 1)) {
        const std::string part = dir.substr(0, at);
        if (part.back() == '/')
            continue;  // "a//b"
        if (stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                error = "cannot create folder " + dir + ": " + part + " is not a folder";
                return false;
            }
        } else if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot create folder " + dir + ": " + std::strerror(errno);
            return false;
        }
    }
    // A concurrent run (another shard) may make the same folder at once.
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "cannot create folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    return MakeFolder(dir, error);
}

std::string ExportFileName(const std::string& path)
{
    return path.find(".xls") == std::string::npos ? path + ".xls" : path;
}

}  // namespace zepris
