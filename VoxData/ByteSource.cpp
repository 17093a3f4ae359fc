#include "ByteSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace zepris {

namespace {

constexpr size_t kInputBlock = size_t(1) << 20;

}  // namespace

ByteSource::~ByteSource()
{
    if (zsOpen_)
        inflateEnd(&zs_);
    if (file_)
        std::fclose(file_);
}

bool ByteSource::Open(const std::string& path, std::string& error)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a directory, not a file" : "is not a regular file";
        return false;
    }
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    fileSize_ = int64_t(st.st_size);
    const int b0 = std::fgetc(file_), b1 = std::fgetc(file_);
    std::rewind(file_);
    const bool gzipped = b0 == 0x1f && b1 == 0x8b;
    const bool namedGz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
    if (namedGz && !gzipped) {
        error = "is named .gz but is not a gzip file";
        return false;
    }
    return !gzipped || BeginGzip(error);
}

bool ByteSource::BeginGzip(std::string& error)
{
    // 16 + window bits: a gzip wrapper, whose check sum is verified.
    if (!BeginInflate(16 + MAX_WBITS, "gzip", error))
        return false;
    gzipped_ = true;
    return true;
}

bool ByteSource::BeginZlib(std::string& error)
{
    return BeginInflate(MAX_WBITS, "zlib", error);
}

bool ByteSource::BeginInflate(int windowBits, const char* streamName, std::string& error)
{
    if (inflating_)
        return true;
    in_.reset(new uint8_t[kInputBlock]);
    if (inflateInit2(&zs_, windowBits) != Z_OK) {
        error = std::string("cannot start the ") + streamName + " decoder";
        return false;
    }
    zsOpen_ = true;
    inflating_ = true;
    streamName_ = streamName;
    return true;
}

size_t ByteSource::Inflate(uint8_t* dst, size_t n)
{
    size_t done = 0;
    while (done < n && !streamEnd_ && error_.empty()) {
        if (zs_.avail_in == 0) {
            zs_.next_in = in_.get();
            zs_.avail_in = uInt(std::fread(in_.get(), 1, kInputBlock, file_));
            if (zs_.avail_in == 0) {
                error_ = std::string("the ") + streamName_ + " stream is cut short";
                break;
            }
        }
        const size_t want = std::min(n - done, size_t(1) << 30);
        zs_.next_out = dst + done;
        zs_.avail_out = uInt(want);
        const int rc = inflate(&zs_, Z_NO_FLUSH);
        done += want - zs_.avail_out;
        if (rc == Z_STREAM_END) {
            // Another member may follow (concatenated gzip files are one stream).
            if (zs_.avail_in == 0) {
                zs_.next_in = in_.get();
                zs_.avail_in = uInt(std::fread(in_.get(), 1, kInputBlock, file_));
            }
            if (gzipped_ && zs_.avail_in >= 2 && zs_.next_in[0] == 0x1f && zs_.next_in[1] == 0x8b)
                inflateReset(&zs_);
            else
                streamEnd_ = true;
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            error_ = std::string("corrupt ") + streamName_ + " data (" + (zs_.msg ? zs_.msg : "inflate failed") + ")";
        }
    }
    return done;
}

size_t ByteSource::Read(void* dst, size_t n)
{
    if (!file_)
        return 0;
    if (inflating_)
        return Inflate(static_cast<uint8_t*>(dst), n);
    return std::fread(dst, 1, n, file_);
}

namespace {

std::atomic<bool>& MappedReadingFlag()
{
    static std::atomic<bool> on{false};
    return on;
}

}  // namespace

void SetMappedReading(bool on)
{
    MappedReadingFlag().store(on);
}

bool MappedReading()
{
    return MappedReadingFlag().load();
}

std::unique_ptr<void, BigBlockDeleter> ByteSource::MapNext(size_t n)
{
    // Below a few huge pages a read is as cheap as setting up a mapping.
    constexpr size_t kMinMapped = size_t(8) << 20;
    const int64_t at = file_ && !inflating_ && MappedReading() ? int64_t(ftello(file_)) : -1;
    if (at < 0 || n < kMinMapped || uint64_t(fileSize_ - std::min(fileSize_, at)) < n)
        return std::unique_ptr<void, BigBlockDeleter>(nullptr, BigBlockDeleter{n});
    return MapFileBlock(fileno(file_), at, n);
}

bool ByteSource::Skip(uint64_t n)
{
    if (!inflating_)
        return n <= uint64_t(INT64_MAX) && std::fseek(file_, long(n), SEEK_CUR) == 0;
    uint8_t scratch[4096];
    while (n > 0) {
        const size_t want = size_t(std::min<uint64_t>(n, sizeof scratch));
        if (Read(scratch, want) != want)
            return false;
        n -= want;
    }
    return true;
}

bool ByteSource::SkipLines(int n)
{
    for (int line = 0; line < n; ++line) {
        int c;
        uint8_t byte;
        do {
            if (Read(&byte, 1) != 1)
                return false;
            c = byte;
        } while (c != '\n');
    }
    return true;
}

}  // namespace zepris
