#include "EvalJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "EvalCase.h"
#include "EvalOutputFiles.h"
#include "VoxData/FileAccess.h"

namespace zepris {

JournalWriter::~JournalWriter()
{
    if (fd_ >= 0)
        close(fd_);
}

Result<void> JournalWriter::Start(const std::string& path, const std::string& text)
{
    const Result<void> written = WriteFileAtomically(path, text);
    if (!written)
        return written;
    fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0)
        return Failure{"cannot write journal " + path + ": " + std::strerror(errno)};
    path_ = path;
    size_ = int64_t(text.size());
    return Result<void>();
}

Result<void> JournalWriter::AppendCase(const RunTables& run, CaseResult& result)
{
    constexpr size_t kPiece = size_t(4) << 20;
    std::string pending, why;
    int64_t at = size_, lesionsAt = -1, lesionBytes = 0;
    Result<void> written;
    const bool made = WriteJournalBlock(
        run, result,
        [&](const std::string& text, bool lesions) {
            if (lesions && lesionsAt < 0)
                lesionsAt = at;
            if (lesions)
                lesionBytes += int64_t(text.size());
            at += int64_t(text.size());
            pending += text;
            if (pending.size() >= kPiece) {
                written = Append(pending);
                pending.clear();
            }
            return bool(written);
        },
        why);
    if (made)
        written = Append(pending);
    if (!written)
        return written;
    if (!made)
        return Failure{why};
    if (lesionsAt >= 0)
        result.lesionLines.Journaled(path_, lesionsAt, lesionBytes);
    return Result<void>();
}

Result<void> JournalWriter::Append(const std::string& text)
{
    size_t written = 0;
    const bool ok = WriteAll(fd_, text, &written);
    size_ += int64_t(written);
    if (!ok)
        return Failure{std::string("cannot write the journal: ") + std::strerror(errno)};
    return Result<void>();
}

std::string CaseListIdentity(const CaseList& list)
{
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](const std::string& text) {
        // Each text with its length, so that no two lists run together alike.
        const std::string field = std::to_string(text.size()) + ":" + text;
        for (unsigned char c : field) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    for (const std::string& column : list.extraColumns)
        add(column);
    for (const CaseInput& c : list.cases) {
        add(c.name);
        add(CaseInputsStamp(c));
        add(std::to_string(c.referenceSlot) + "," + std::to_string(c.predictionSlot));
        for (const std::string& e : c.extra)
            add(e);
        add(c.problem);
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

Result<std::map<std::string, CaseResult>> ReadResumable(const std::string& folder, const JournalInfo& info, bool quiet,
                                                        FILE* messages)
{
    const std::string journalPath = PathIn(folder, kJournalFile);
    std::map<std::string, CaseResult> kept;
    struct stat st;
    if (stat(journalPath.c_str(), &st) != 0) {
        if (!quiet)
            std::fprintf(messages, "%s: no journal in %s yet: measuring every case\n", kEvalName, folder.c_str());
        return kept;
    }
    Result<Journal> read = ReadJournal(journalPath);
    if (!read)
        return Failure{read.Error()};
    Journal& old = read.Value();
    if (old.info.fingerprint != info.fingerprint || old.info.shardIndex != info.shardIndex ||
        old.info.shardCount != info.shardCount || old.info.measures != info.measures ||
        old.info.extraColumns != info.extraColumns) {
        if (!quiet)
            std::fprintf(messages, "%s: the journal was written with other options: measuring every case again\n",
                         kEvalName);
    } else {
        for (CaseResult& c : old.cases)
            kept[c.name] = std::move(c);
    }
    return kept;
}

}  // namespace zepris
