// Sequential reading of a file that may be gzip-compressed: the compressed
// stream is inflated straight into the caller's buffer (no whole-file copy),
// so reading a volume costs its decompressed size plus one input block.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "kernels/BigBlock.h"

namespace zepris {

class ByteSource {
public:
    ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    ~ByteSource();

    // Opens a regular file (directories, devices and pipes are refused) and
    // tells a gzip stream by its first two bytes.
    bool Open(const std::string& path, std::string& error);
    bool Gzipped() const { return gzipped_; }
    // From the current position on, the file is a gzip stream (data after a
    // text header).
    bool BeginGzip(std::string& error);
    // From the current position on, the file is a zlib stream (a MetaImage
    // file's compressed element data).
    bool BeginZlib(std::string& error);
    int64_t FileSize() const { return fileSize_; }

    // Reads up to n bytes; returns how many were obtained.  Fewer than n means
    // the end of the data, or corrupt compressed data (then Error() is set).
    size_t Read(void* dst, size_t n);
    // The next n bytes of an uncompressed file mapped in place of a copy
    // (MapFileBlock), the position unchanged; null unless mapping is on
    // (SetMappedReading), for compressed data, for fewer than n bytes left,
    // for a small n (a read costs less) and when the file cannot be mapped.
    std::unique_ptr<void, BigBlockDeleter> MapNext(size_t n);
    // Skips n bytes; false when the data end first.
    bool Skip(uint64_t n);
    // Skips whole lines of the uncompressed file (before any Read).
    bool SkipLines(int n);
    const std::string& Error() const { return error_; }

private:
    size_t Inflate(uint8_t* dst, size_t n);
    bool BeginInflate(int windowBits, const char* streamName, std::string& error);

    FILE* file_ = nullptr;
    bool gzipped_ = false;
    bool inflating_ = false;
    const char* streamName_ = "gzip";
    bool streamEnd_ = false;
    int64_t fileSize_ = 0;
    z_stream zs_{};
    bool zsOpen_ = false;
    std::unique_ptr<uint8_t[]> in_;
    std::string error_;
};

// Whether large voxel data may be mapped from their files (MapNext) instead
// of read into memory of their own: off unless a program turns it on.  A
// mapped image shares its pages with the file, so a file cut short or
// rewritten by another program while the image lives changes the image or
// ends the process with SIGBUS: only a program that keeps each image for a
// short, bounded time (zepris-eval, one case) turns it on; the desktop
// program and the Python module, whose images live as long as the user
// keeps them, read.
void SetMappedReading(bool on);
bool MappedReading();

}  // namespace zepris
