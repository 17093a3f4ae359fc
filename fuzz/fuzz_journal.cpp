// The dataset tool's journal reader on arbitrary bytes (a journal is read
// back by --resume, merge and status, and may be damaged or hostile): it must
// give a journal or one line of error, never crash.  A journal it reads must
// read back the same from its own serialisation, and the lesion lines of
// its cases, appended to a journal file, must read back from their byte
// range there as they were.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFile.h"
#include "dataset/EvalJournal.h"
#include "dataset/EvalResults.h"

namespace {

// The journal a run would write holding what `journal` holds.
std::string Written(const zepris::Journal& journal)
{
    zepris::RunTables run;
    run.measures = journal.info.measures;
    run.extraColumns = journal.info.extraColumns;
    run.csvSafe = journal.info.csvSafe;
    std::string text = zepris::JournalHeader(journal.info);
    for (const zepris::CaseResult& c : journal.cases)
        text += zepris::JournalBlock(run, c);
    if (journal.finished)
        text += zepris::JournalEnd(journal.cases.size());
    return text;
}

std::vector<std::string> Lines(const zepris::LesionLines& lines)
{
    std::vector<std::string> out;
    std::string why;
    if (!lines.ForEach(
            [&](const std::string& line) {
                out.push_back(line);
                return true;
            },
            why))
        std::abort();
    return out;
}

// Each case through the journal writer into a file, its lesion lines then
// read from their range of that file; the file holds what Written gives.
void CheckJournaled(const zepris::Journal& journal, const std::string& written)
{
    static const std::string name = zepris::fuzz::ScratchName(".journal");
    zepris::RunTables run;
    run.measures = journal.info.measures;
    run.extraColumns = journal.info.extraColumns;
    run.csvSafe = journal.info.csvSafe;
    zepris::JournalWriter writer;
    if (!writer.Start(name, zepris::JournalHeader(journal.info)))
        std::abort();
    for (const zepris::CaseResult& c : journal.cases) {
        zepris::CaseResult copy = c;
        if (!writer.AppendCase(run, copy) || Lines(copy.lesionLines) != Lines(c.lesionLines) ||
            copy.lesionLines.Count() != c.lesionLines.Count())
            std::abort();
    }
    if (journal.finished && !writer.Append(zepris::JournalEnd(journal.cases.size())))
        std::abort();
    const zepris::Result<zepris::Journal> file = zepris::ReadJournal(name);
    if (!file || Written(file.Value()) != written)
        std::abort();
    unlink(name.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const zepris::Result<zepris::Journal> read = zepris::ReadJournalText(text);
    if (!read) {
        if (read.Error().empty() || read.Error().find('\n') != std::string::npos)
            std::abort();  // a refusal is one line
        return 0;
    }
    const zepris::Journal& journal = read.Value();
    if (journal.completeBytes < 0 || size_t(journal.completeBytes) > size)
        std::abort();
    const std::string written = Written(journal);
    const zepris::Result<zepris::Journal> again = zepris::ReadJournalText(written);
    if (!again || Written(again.Value()) != written || again->cases.size() != journal.cases.size() ||
        again->finished != journal.finished)
        std::abort();
    CheckJournaled(journal, written);
    return 0;
}
