#include "EvalOutputFiles.h"

#include "LesionOutputs.h"
#include "NnunetSummary.h"

namespace zepris {

std::string PathIn(const std::string& dir, const char* file)
{
    return dir + (dir.back() == '/' ? "" : "/") + file;
}

Result<void> WriteOutputs(const std::string& dir, const RunTables& run, const std::string& options)
{
    return WriteOutputs(dir, run, options, SummaryFormat::kZepris);
}

Result<void> WriteOutputs(const std::string& dir, const RunTables& run, const std::string& options,
                          SummaryFormat format, const RunTables* summarised)
{
    const RunTables& s = summarised ? *summarised : run;
    const std::string summary =
        format == SummaryFormat::kNnunet ? NnunetSummaryJson(s, options) : SummaryJson(s, options);
    Result<void> written = WriteFileAtomically(PathIn(dir, kTidyFile), TidyTable(run));
    if (written)
        written = WriteFileAtomically(PathIn(dir, kWideFile), WideTable(run));
    if (written)
        written = WriteFileAtomically(PathIn(dir, kSummaryFile), summary);
    const std::string lesionHeader = LesionCsvHeaderFor(run.measures);
    if (written && !lesionHeader.empty())
        written = WriteLesionTable(PathIn(dir, kLesionsFile), lesionHeader, run);
    return written;
}

int Fail(FILE* messages, const std::string& text, int status)
{
    std::fprintf(messages, "%s: %s\n", kEvalName, text.c_str());
    return status;
}

size_t ListFailedCases(const RunTables& run, FILE* messages)
{
    size_t failed = 0;
    for (const CaseResult& c : run.cases)
        if (!c.error.empty()) {
            ++failed;
            std::fprintf(messages, "%s: case %s: %s\n", kEvalName, c.name.c_str(), c.error.c_str());
        }
    return failed;
}

}  // namespace zepris
