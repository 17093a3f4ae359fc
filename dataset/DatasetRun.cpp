#include "DatasetRun.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AgreementOutput.h"
#include "CaseScheduler.h"
#include "EvalCli.h"
#include "EvalJournal.h"
#include "EvalOutputFiles.h"
#include "EvalStudy.h"
#include "FolderLock.h"
#include "LesionOutputs.h"
#include "ResultBridge.h"
#include "ReviewFile.h"
#include "StudyPairMeasure.h"
#include "VoxData/FileAccess.h"
#include "evaluation/Workers.h"

namespace zepris {

int RunDataset(const EvalOptions& o, FILE* messages, EvalProgress progress, const CaseCallback& onCase)
{
    std::string error;
    // The cases: files of a dataset, or the pairs of a study's segmentations.
    CaseList list;
    StudyVolumes study;
    ScriptPlan plan;
    const bool studyMode = o.folders.size() == 1;
    if (studyMode) {
        bool usage = false;
        if (!LoadStudy(o.folders[0], o.pairsText, plan, study, list, usage, error)) {
            if (usage) {
                std::fprintf(messages, "%s: %s\nTry '%s --help'.\n", kEvalName, error.c_str(), kEvalName);
                return kEvalUsage;
            }
            return Fail(messages, error, kEvalNothingWritten);
        }
    } else {
        Result<CaseList> listed =
            o.manifest.empty() ? ListCaseFolders(o.folders[0], o.folders[1]) : ReadManifest(o.manifest);
        if (!listed)
            return Fail(messages, listed.Error(), kEvalNothingWritten);
        list = std::move(listed.Value());
    }
    std::vector<size_t> mine;  // this shard's cases, by index in the list
    for (size_t i = 0; i < list.cases.size(); ++i)
        if (ShardOf(list.cases[i].name, o.shardCount) == o.shardIndex)
            mine.push_back(i);
    FolderLock lock;
    if (!MakeFolderPath(o.output, error) || !Kept(lock.Acquire(o.output), error))
        return Fail(messages, error, kEvalNothingWritten);
    ReviewEntries review;
    if (!o.excludeReview.empty() && !Took(ReadReviewFile(o.output), review, error))
        return Fail(messages, error, kEvalNothingWritten);
    EvalSettings settings = o.settings;
    if (o.lesionMaps) {
        settings.lesions.mapFolder = PathIn(o.output, kLesionMapFolder);
        if (!MakeFolder(settings.lesions.mapFolder, error))
            return Fail(messages, error, kEvalNothingWritten);
    }

    RunTables run;
    run.measures = MeasureColumns(o.settings);
    run.extraColumns = list.extraColumns;
    JournalInfo info;
    info.fingerprint = EvalOptionsJson(o);
    info.shardIndex = o.shardIndex;
    info.shardCount = o.shardCount;
    info.measures = run.measures;
    info.extraColumns = run.extraColumns;
    info.inputs = CaseListIdentity(list);
    info.totalCases = int64_t(list.cases.size());
    info.cases = int64_t(mine.size());
    info.csvSafe = run.csvSafe = o.csvSafe;

    // Cases kept from an earlier run of the same options.
    const std::string journalPath = PathIn(o.output, kJournalFile);
    std::map<std::string, CaseResult> kept;
    if (o.resume && !Took(ReadResumable(o.output, info, o.quiet, messages), kept, error))
        return Fail(messages, error, kEvalNothingWritten);
    std::vector<size_t> todo;
    for (size_t i : mine) {
        const CaseInput& c = list.cases[i];
        auto it = kept.find(c.name);
        if (it != kept.end() && it->second.inputs == CaseInputsStamp(c) && it->second.extra == c.extra)
            run.cases.push_back(it->second);
        else
            todo.push_back(i);
    }
    if (todo.size() < mine.size() && !o.quiet)
        std::fprintf(messages, "%s: resuming: %zu of %zu cases kept from the journal\n", kEvalName,
                     mine.size() - todo.size(), mine.size());

    // The journal starts again from what is kept, under this run's header.
    std::string start = JournalHeader(info);
    for (const CaseResult& c : run.cases)
        start += JournalBlock(run, c);
    JournalWriter journal;
    if (!Kept(journal.Start(journalPath, start), error))
        return Fail(messages, error, kEvalNothingWritten);
    const int jobs = o.jobs > 0 ? o.jobs : evaluation::AvailableCpus();
    const int64_t budget = o.memory > 0 ? o.memory : DefaultMemoryBudget();
    CaseProgress shown(messages, progress, todo.size(), onCase);
    bool journalFailed = false;
    auto finished = [&](CaseResult&& r) {
        if (!journalFailed && !Kept(journal.AppendCase(run, r), error))
            journalFailed = true;
        shown.Done(r);
        run.cases.push_back(std::move(r));
    };
    if (studyMode) {
        // The study is in memory already; a pair needs the distance work only.
        const int64_t pairBytes = study.volumes.empty() ? 0 : study.volumes[0]->VoxelTotal() * 12;
        std::vector<const LabelVolume*> slots;
        for (const auto& v : study.volumes)
            slots.push_back(v.get());
        RunCases(
            todo.size(), jobs, budget, [&](size_t) { return pairBytes; },
            [&](size_t t, int workers) { return MeasureStudyPair(slots, list.cases[todo[t]], settings, workers); },
            finished);
    } else {
        RunCases(
            todo.size(), jobs, budget,
            [&](size_t t) {
                const CaseInput& c = list.cases[todo[t]];
                if (!c.problem.empty())
                    return int64_t(0);
                // A case whose header cannot be read fails quickly: measuring it says why.
                const Result<int64_t> need = EstimateCaseBytes(c);
                return need ? need.Value() : int64_t(0);
            },
            [&](size_t t, int workers) { return MeasureCase(list.cases[todo[t]], settings, workers); }, finished);
    }
    shown.Finish();
    if (journalFailed)
        return Fail(messages, error, kEvalNothingWritten);

    std::sort(run.cases.begin(), run.cases.end(),
              [](const CaseResult& a, const CaseResult& b) { return a.name < b.name; });
    size_t leftOut = 0;
    const RunTables summarised =
        o.excludeReview.empty() ? RunTables() : WithoutReviewed(run, review, o.excludeReview, leftOut);
    const std::string summaryOptions =
        o.excludeReview.empty() ? info.fingerprint : OptionsWithExclusion(info.fingerprint, o.excludeReview, leftOut);
    const Result<void> written =
        WriteOutputs(o.output, run, summaryOptions, o.summaryFormat, o.excludeReview.empty() ? nullptr : &summarised);
    if (!written)
        return Fail(messages, written.Error(), kEvalNothingWritten);
    if (!o.excludeReview.empty() && !o.quiet)
        std::fprintf(messages, "%s: %zu rows left out of the summary by %s\n", kEvalName, leftOut,
                     PathIn(o.output, kReviewFile).c_str());
    if (studyMode && o.shardCount == 1 &&
        !Kept(WriteFileAtomically(PathIn(o.output, kAgreementFile), AgreementJson(o.settings, plan, study, jobs)),
              error))
        return Fail(messages, error, kEvalNothingWritten);
    // Only now is the shard finished: a merge takes no journal without this line.
    if (!Kept(journal.Append(JournalEnd(run.cases.size())), error))
        return Fail(messages, error, kEvalNothingWritten);
    const size_t failed = ListFailedCases(run, messages);
    if (!o.quiet)
        std::fprintf(messages, "%s: %zu cases, %zu failed; tables in %s\n", kEvalName, run.cases.size(), failed,
                     o.output.c_str());
    return failed ? kEvalCaseFailed : kEvalOk;
}

}  // namespace zepris
