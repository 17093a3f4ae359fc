// A run's journal as it is written: the cases an earlier run of the same
// options left in it (--resume), the identity of a case list, and whole
// blocks appended as cases end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "CaseList.h"
#include "EvalResults.h"

namespace zepris {

// Appends whole blocks to the journal with one write each (a block of more
// than a few megabytes of lesion lines in several).
class JournalWriter {
public:
    JournalWriter() = default;
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;
    ~JournalWriter();
    // Replaces `path` with `text` (the header and the cases kept) through a
    // temporary name, then opens it to append.  A failure names the file.
    Result<void> Start(const std::string& path, const std::string& text);
    Result<void> Append(const std::string& text);
    // Appends the block of `result`; its lesion lines are from then on read
    // from the journal (LesionLines::Journaled), not held.
    Result<void> AppendCase(const RunTables& run, CaseResult& result);

private:
    int fd_ = -1;
    std::string path_;
    int64_t size_ = 0;  // bytes in the journal
};

// The identity of a case list: FNV-1a (64 bits, 16 hex digits) of every
// case's name, input files with their sizes and change times, extra fields
// and problem.  Two lists give the same identity only when they list the
// same cases from the same unchanged files.
std::string CaseListIdentity(const CaseList& list);

// The cases of the journal in the output folder `folder` that a run
// described by `info` can keep, by name.  A missing journal or one written
// with other options keeps nothing (said on `messages` unless `quiet`).
// A failure (one line) for a journal that cannot be read.
Result<std::map<std::string, CaseResult>> ReadResumable(const std::string& folder, const JournalInfo& info, bool quiet,
                                                        FILE* messages);

}  // namespace zepris
