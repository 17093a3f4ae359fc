/*
 * Translates the GIPL header between its big-endian bytes and host values with shifts, so the
 * result does not depend on the machine's byte order. ReadGiplHeader fills the load dialog through
 * OpenGiplInput, which may start a decompressor and read from its pipe, and CloseInput then ends
 * that process. ReadGiplGeometry reads the file directly and serves CheckGiplSegmentation.
 * WriteGipl produces the same layout, so the offsets in both readers and the writer must change
 * together. The zip program's path is one setting shared by the whole process.
 */
#include "GiplIO.h"
#include "Messages.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FileAccess.h"
#include "LabelVolume.h"

// Passed to posix_spawnp so that the decompressor inherits this process's environment.
extern char** environ;

namespace zepris {

namespace {

// Command templates of the decompressors; "%s" stands for the file name,
// which is passed as one argument of its own.
const char* const kGzipCommand = "|gzip -cd %s";
const char* const kUncompressCommand = "|uncompress -c %s";
// Debian's Info-ZIP unzip writes the archive's contents to its output with -p.
const char* const kZipArguments = " -p %s";

std::string& PkunzipSetting()
{
    // Built on first use, so it is ready even if called while other static objects are being
    // initialised.
    static std::string path = "unzip";
    return path;
}

bool EndsWith(const char* name, const char* suffix)
{
    // The name must be longer than the suffix: a file called just ".gz" is opened as a plain file.
    const size_t n = std::strlen(name), s = std::strlen(suffix);
    return n > s && std::strcmp(name + n - s, suffix) == 0;
}

// Splits a command template at blanks, dropping the leading "|", and puts the
// file name in place of "%s".
std::vector<std::string> BuildArguments(const std::string& command, const char* fileName)
{
    std::vector<std::string> args;
    std::string word;
    const size_t from = !command.empty() && command[0] == '|' ? 1 : 0;
    // Runs one step past the end so that the last word is stored too: "|gzip -cd %s" gives "gzip",
    // "-cd" and "%s".
    for (size_t i = from; i <= command.size(); ++i) {
        if (i == command.size() || command[i] == ' ') {
            if (!word.empty())
                args.push_back(word);
            word.clear();
        } else {
            word += command[i];
        }
    }
    // A name that starts with "-" would be taken for an option.
    const std::string name = fileName[0] == '-' ? std::string("./") + fileName : std::string(fileName);
    // Filled in after the splitting, so a file name with blanks stays a single argument.
    for (auto& a : args)
        if (a == "%s")
            a = name;
    return args;
}

uint16_t BigEndian16(const uint8_t* b)
{
    // The bytes widen to int before the shift, so 01 02 gives 258.
    return uint16_t(b[0] << 8 | b[1]);
}

float BigEndianFloat(const uint8_t* b)
{
    // Each byte is widened first, since shifting a promoted int by 24 could run into its sign bit.
    const uint32_t u = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    float f;
    // Copies the bit pattern without converting the number: 3F 80 00 00 becomes 1.0.
    std::memcpy(&f, &u, sizeof f);
    return f;
}

void PutBig16(uint8_t* b, uint16_t v)
{
    b[0] = uint8_t(v >> 8);
    b[1] = uint8_t(v);
}

void PutBig32(uint8_t* b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(v >> (24 - 8 * i));
}

}  // namespace

const std::string& PkunzipPath()
{
    return PkunzipSetting();
}

void SetPkunzipPath(const std::string& path)
{
    PkunzipSetting() = path;
}

std::unique_ptr<GiplHeader> ipNewGiplHeader()
{
    // The parentheses zero all the fields, and nothrow turns a failed allocation into a null that
    // is tested here.
    std::unique_ptr<GiplHeader> header(new (std::nothrow) GiplHeader());
    if (!header) {
        const int error = errno;
        PrintError("Error: ipNewGiplHeader [%s, line %d]: memory allocation failed:", "GiplIO", __LINE__);
        PrintError(" %s\n", std::strerror(error));
        std::exit(error);
    }
    std::snprintf(header->description, sizeof header->description, "Generated header");
    header->magic = GIPL_MAGIC;
    return header;
}

int GiplTypeBytes(int typeCode)
{
    switch (typeCode) {
    case GIPL_BINARY:
    case GIPL_CHAR:
    case GIPL_U_CHAR: return 1;
    case GIPL_SHORT:
    case GIPL_U_SHORT: return 2;
    case GIPL_U_INT:
    case GIPL_INT:
    case GIPL_FLOAT: return 4;
    case GIPL_DOUBLE: return 8;
    default: return 0;
    }
}

GiplInput OpenGiplInput(const char* fileName)
{
    GiplInput input;
    std::string command;
    if (EndsWith(fileName, ".gz")) {
        command = kGzipCommand;
    } else if (EndsWith(fileName, ".zip")) {
        Print("Pkzip\n");
        command = "|" + PkunzipPath() + kZipArguments;
    } else if (EndsWith(fileName, ".Z")) {
        command = kUncompressCommand;
    } else {
        input.file = OpenChecked(fileName, "rb");
        return input;
    }

    // The decompressor too reads regular files only: a pipe or a device
    // would keep it (and this reader) waiting or reading for ever.
    std::string why;
    // Just the wrong kind of file stops here, recognised by the start of the message; that wording
    // must stay in step with NotRegular in FileAccess. A missing or unreadable file still goes on
    // to the decompressor.
    if (!IsReadableRegularFile(fileName, &why) && why.rfind("not a regular file", 0) == 0) {
        PrintError("ERROR: Cannot open file %s: %s\n", fileName, why.c_str());
        return input;
    }
    const std::vector<std::string> args = BuildArguments(command, fileName);
    // These pointers lead into the strings of args, which must stay unchanged until the process
    // has been started. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int fds[2];
    int error = 0;
    // Close-on-exec keeps the original pipe ends out of the child; the copy on its standard output
    // loses the flag and survives. If the child also held the read end, it would not notice this
    // reader closing and could block on a full pipe.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = errno;
    } else {
        // No terminal input: standard input from /dev/null and a session of
        // its own (so no /dev/tty either), so that a decompressor that wants
        // a password fails instead of waiting for one.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        pid_t pid = -1;
        error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end, or reading would not reach end of file after the
        // child exits.
        close(fds[1]);
        if (error == 0) {
            input.pid = pid;
            input.file = fdopen(fds[0], "rb");
            if (input.file)
                return input;
            error = errno;
            // Closed before the wait, so that a child still writing gets a broken pipe instead of
            // blocking.
            close(fds[0]);
            waitpid(pid, nullptr, 0);
            input.pid = -1;
        } else {
            close(fds[0]);
        }
    }
    PrintError("Warning: popen of \"%s\" failed:", fileName);
    PrintError("ds: %s\n", std::strerror(error));
    return input;
}

void CloseInput(GiplInput& input)
{
    // The stream is closed before the wait. ReadGiplHeader takes just the first 26 bytes, so the
    // decompressor may still be writing; the broken pipe stops it, whereas waiting first could
    // hang on a full pipe.
    if (input.file)
        std::fclose(input.file);
    if (input.pid > 0) {
        int status;
        // Collects the exit status so that no zombie remains, and retries when a signal interrupts
        // the wait. The status itself is not examined.
        while (waitpid(input.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // With both members reset, a second call finds nothing to do.
    input.file = nullptr;
    input.pid = -1;
}

void ReadGiplHeader(const char* fileName, GreyDialogFields& fields)
{
    std::unique_ptr<GiplHeader> header = ipNewGiplHeader();
    // Set before the file is opened, so it holds even when reading fails.
    fields.headerSize = GIPL_HEADER_BYTES;
    GiplInput input = OpenGiplInput(fileName);
    if (!input.file)
        return;

    // A short header is not an error of its own: missing bytes read as 0.
    uint8_t buffer[26] = {};
    for (int i = 0; i < 4; ++i) {
        if (std::fread(buffer + 2 * i, 1, 2, input.file) != 2)
            break;
    }
    for (int i = 0; i < 4; ++i)
        header->dims[i] = BigEndian16(buffer + 2 * i);
    // A stream without data ends here too, since its depth reads as 0. The dialog's dimensions are
    // then left as they were.
    if (header->dims[2] < 2 || header->dims[3] > 2) {
        PrintError("Not 3D data\n");
        CloseInput(input);
        return;
    }
    fields.dimX = header->dims[0];
    fields.dimY = header->dims[1];
    fields.dimZ = header->dims[2];

    if (std::fread(buffer + 8, 1, 2, input.file) != 2)
        std::memset(buffer + 8, 0, 2);
    header->imageType = BigEndian16(buffer + 8);
    const int bytes = GiplTypeBytes(header->imageType);
    // For an unknown type the dimensions are already stored, but voxel bytes and spacings keep
    // their former values.
    if (bytes == 0) {
        CloseInput(input);
        return;
    }
    fields.bytes = bytes;
    fields.littleEndian = false;  // GIPL voxels are most significant byte first

    const size_t got = std::fread(buffer + 10, 1, 16, input.file);
    std::memset(buffer + 10 + got, 0, 16 - got);
    for (int i = 0; i < 4; ++i)
        header->pixdim[i] = BigEndianFloat(buffer + 10 + 4 * i);
    fields.spacingX = header->pixdim[0];
    fields.spacingY = header->pixdim[1];
    fields.spacingZ = header->pixdim[2];
    CloseInput(input);
}

int ReadGiplGeometry(const char* fileName, GiplHeader& header)
{
    FILE* f = OpenChecked(fileName, "rb");
    if (!f)
        return -1;
    uint8_t bytes[GIPL_HEADER_BYTES];
    const size_t got = std::fread(bytes, 1, sizeof bytes, f);
    // Asked before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // Unlike in ReadGiplHeader, a short header is an error: a file of 200 bytes is refused
    // although the fields used end at byte 26.
    if (failed || got < sizeof bytes) {
        PrintError("ERROR: %s holds %zu bytes, fewer than a GIPL header's %d\n", fileName, got, GIPL_HEADER_BYTES);
        return -1;
    }
    for (int i = 0; i < 4; ++i)
        header.dims[i] = BigEndian16(bytes + 2 * i);
    header.imageType = BigEndian16(bytes + 8);
    for (int i = 0; i < 4; ++i)
        header.pixdim[i] = BigEndianFloat(bytes + 10 + 4 * i);
    return 1;
}

int CheckGiplSegmentation(const char* fileName, const int dims[3])
{
    GiplHeader header{};
    if (ReadGiplGeometry(fileName, header) != 1)
        return -1;
    // A fourth dimension above 1 would hold more volumes than the grid takes.
    const int fourth = header.dims[3] > 1 ? header.dims[3] : 1;
    // A stored fourth dimension of 0 counts as 1, so 256 x 256 x 100 x 0 fits a grid of 256 x 256
    // x 100.
    if (header.dims[0] != dims[0] || header.dims[1] != dims[1] || header.dims[2] != dims[2] || fourth != 1) {
        PrintError("Segmentation size %d x %d x %d", header.dims[0], header.dims[1], header.dims[2]);
        if (fourth != 1)
            PrintError(" x %d", fourth);
        PrintError(" of %s differs from the original image's %d x %d x %d\n", fileName, dims[0], dims[1], dims[2]);
        return -1;
    }
    // Goes by size alone, so the binary, signed and unsigned char types are all accepted.
    if (GiplTypeBytes(header.imageType) != 1) {
        PrintError("Segmentation %s holds values of GIPL type %d, not 8-bit labels\n", fileName, header.imageType);
        return -1;
    }
    return 1;
}

void SetSegHeaderDefault(const char* /*fileName*/, SegDialogFields& fields)
{
    fields.headerSize = GIPL_HEADER_BYTES;
}

int WriteGipl(const char* fileName, const int dims[3], int typeCode, const float spacing[3], const void* voxels)
{
    const int bytes = GiplTypeBytes(typeCode);
    const int64_t n = VoxelCount(dims[0], dims[1], dims[2]);
    // The header keeps each dimension in 16 bits, where 65536 would turn into 0. A negative voxel
    // count is refused before it can be cast to size_t below.
    if ((bytes != 1 && bytes != 2) || n < 0 || dims[0] > 65535 || dims[1] > 65535 || dims[2] > 65535) {
        PrintError("WriteGipl: cannot write type %d with dimensions %d x %d x %d\n", typeCode, dims[0], dims[1],
                   dims[2]);
        return -1;
    }
    // Starts out as zeros, so fields not set below, such as the matrix and origin, are written as
    // 0.
    uint8_t header[GIPL_HEADER_BYTES] = {};
    for (int i = 0; i < 3; ++i)
        PutBig16(header + 2 * i, uint16_t(dims[i]));
    // The fourth dimension: one volume.
    PutBig16(header + 6, 1);
    PutBig16(header + 8, uint16_t(typeCode));
    for (int i = 0; i < 4; ++i) {
        const float f = i < 3 ? spacing[i] : 1.0f;
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        PutBig32(header + 10 + 4 * i, u);
    }
    // These 16 characters carry no closing zero; the zeros already in the buffer end the text.
    std::memcpy(header + 26, "Generated header", 16);
    PutBig32(header + 252, GIPL_MAGIC);

    FILE* f = OpenChecked(fileName, "wb");
    if (!f)
        return -1;
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    if (bytes == 1) {
        ok = ok && std::fwrite(voxels, 1, size_t(n), f) == size_t(n);
    } else {
        // Signed voxels pass through the unsigned type with their bits unchanged.
        const uint16_t* v = static_cast<const uint16_t*>(voxels);
        // Swapped in pieces of 65536 bytes, or 32768 voxels, so no second copy of the volume is
        // needed. 40000 voxels go out as 32768 and then 7232, the last piece being 14464 bytes.
        std::vector<uint8_t> chunk(1 << 16);
        for (int64_t i = 0; ok && i < n;) {
            size_t m = 0;
            for (; m + 1 < chunk.size() && i < n; ++i, m += 2)
                PutBig16(chunk.data() + m, v[i]);
            ok = std::fwrite(chunk.data(), 1, m, f) == m;
        }
    }
    // fclose stands first so that it runs even after a failed write. It flushes the buffer, so a
    // full disk may show up just here.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        PrintError("WriteGipl: writing %s failed\n", fileName);
        return -1;
    }
    return 1;
}

}  // namespace zepris
