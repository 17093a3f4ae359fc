// File access that hostile names cannot stall or half-write.
//
// Readers take regular files only: a named pipe, a device (/dev/zero,
// /dev/urandom), a directory or a socket is refused after a stat, before any
// open, and the open itself never blocks.  Writers either replace a file as a
// whole (a temporary file in the same folder renamed over it) or append a
// whole text in one write and cut the file back to its old length when that
// fails, so a failure never leaves a half-written file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zepris {

// Longest line of a text file that names a path: no path the system accepts
// is longer.
constexpr size_t MAX_PATH_LINE = 4096;

// Whether `path` names a regular file that can be opened for reading.  When
// it cannot, `why` (if given) says why: the system's error text, or "not a
// regular file (a named pipe)" and the like.  Nothing is opened.
bool IsReadableRegularFile(const char* path, std::string* why = nullptr);

// Opens a regular file for binary reading without ever blocking; null (and
// `why` as above) for anything else.  No message is printed.
FILE* OpenRegularFile(const char* path, std::string* why = nullptr);

// Whether `path` could be written (appended to, or created) without creating
// or changing anything: an existing file must be a writable regular file, a
// missing one needs a writable folder.
bool CanWriteFile(const std::string& path, std::string* why = nullptr);

// Makes the folder `dir` when it is missing (its parent must exist).  True
// when `dir` is a folder afterwards; else false with `error` set ("cannot
// create folder DIR: reason", or "DIR exists and is not a folder").
bool MakeFolder(const std::string& dir, std::string& error);

// Makes the folder `dir` and every missing folder above it (as mkdir -p).
// False with `error` set as MakeFolder sets it; a component that exists and
// is not a folder is named: "cannot create folder DIR: PART is not a folder".
bool MakeFolderPath(const std::string& dir, std::string& error);

// The name every exported table is written under: `path`, with ".xls"
// appended when it does not contain ".xls" anywhere.
std::string ExportFileName(const std::string& path);

// Writes all of `text` to the open file `fd`, calling write again after an
// interrupted or partial write.  False with errno set (EIO for a write that
// wrote nothing) when the system refuses part; `written` (when given) is
// increased by the bytes that went out, also on failure.
bool WriteAll(int fd, const std::string& text, size_t* written = nullptr);

// Replaces the contents of `path` with `text`: written to a new file in the
// same folder, then renamed over the old one, which keeps its permissions.
// On failure the old file is untouched and the temporary file removed.
// Returns 1, or -1 with `why` set.
int ReplaceFile(const std::string& path, const std::string& text, std::string* why = nullptr);

// Appends `text` to `path` (created when missing) in one write.  When the
// write fails part-way (disk full, file size limit), the file is cut back to
// its length before the call, or removed when the call created it.  Returns
// 1, or -1 with `why` set.  `lengthBefore` (when given) receives that length,
// -1 when the call created the file (-2 for a device or pipe), for
// RestoreLength.
int AppendWhole(const std::string& path, const std::string& text, std::string* why = nullptr,
                int64_t* lengthBefore = nullptr);

// Takes back an AppendWhole that succeeded: cuts the file to `lengthBefore`,
// or removes it when that is -1 (nothing for -2).  True when done.
bool RestoreLength(const std::string& path, int64_t lengthBefore);

}  // namespace zepris
