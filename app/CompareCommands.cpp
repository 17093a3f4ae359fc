// The "Compare Data" window's commands: the batch comparison of the listed
// pairs and its exports.  The work is the core's (metrics3d/StudyComparison);
// here the window's check buttons, the pair list, the study and the 3D
// view's working arrays are handed to it, with the progress panel.
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Output.H>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "MainWindow.h"
#include "ProgressPanel.h"
#include "VoxData/StudyLoader.h"
#include "metrics3d/StudyComparison.h"
#include "view3d/Window3D.h"

namespace zepris {

namespace {

// Marks the program busy for the command and puts the flag back as it was
// (the callbacks may already have set it).
class BusyWhile {
public:
    explicit BusyWhile(MainWindow& owner) : owner_(owner), before_(owner.busy) { owner_.busy = true; }
    ~BusyWhile() { owner_.busy = before_; }
    BusyWhile(const BusyWhile&) = delete;
    BusyWhile& operator=(const BusyWhile&) = delete;

private:
    MainWindow& owner_;
    bool before_;
};

// The study as the batch reads it: every slot (loaded segmentations and
// averages), named by the "Image1" item of the same index.
ComparisonStudy StudyOf(const MainWindow& w)
{
    ComparisonStudy study;
    for (const auto& volume : w.volumes)
        study.slots.push_back(volume.get());
    Fl_Choice* names = w.compareImage1Choice;
    for (size_t i = 0; i < study.slots.size(); ++i) {
        const int item = int(i);
        const char* text = item + 1 < names->size() ? names->text(item) : nullptr;
        study.names.push_back(text ? text : "");
    }
    study.label = w.currentLabel;
    if (!w.volumes.empty() && w.volumes[0])
        w.volumes[0]->GetSpacing(study.spacing);
    return study;
}

std::vector<SlotPair> PairsOf(const MainWindow& w)
{
    std::vector<SlotPair> pairs;
    const int n = std::min<int>(w.comparisonPairCount, int(w.comparisonPairs.size()));
    for (int k = 0; k < n; ++k)
        pairs.push_back({w.comparisonPairs[size_t(k)].image1, w.comparisonPairs[size_t(k)].image2});
    return pairs;
}

ComparisonChecks ChecksOf(const MainWindow& w)
{
    ComparisonChecks checks;
    checks.overlay = w.compareOverlayCheck->value() != 0;
    checks.hausdorff = w.compareHausdorffCheck->value() != 0;
    checks.surfaceDist = w.compareSurfaceDistCheck->value() != 0;
    checks.surfaceHisto = w.compareSurfaceHistoCheck->value() != 0;
    return checks;
}

}  // namespace

void MainWindow::CompareAll(const std::string& exportPath)
{
    BusyWhile busyFlag(*this);
    const ComparisonStudy input = StudyOf(*this);
    const std::vector<SlotPair> pairs = PairsOf(*this);
    std::vector<const LabelVolume*> compared;
    for (const SlotPair& p : pairs)
        if (p.a >= 0 && p.b >= 0 && size_t(p.a) < input.slots.size() && size_t(p.b) < input.slots.size())
            compared.insert(compared.end(), {input.slots[size_t(p.a)], input.slots[size_t(p.b)]});
    if (!compared.empty() && !LabelOccurs(compared, input.label)) {
        const std::string warning = "Warning: " + AbsentLabelText(input.label);
        std::fprintf(stderr, "%s\n", warning.c_str());
        statusOutput->value(warning.c_str());
    }
    const TextSink table = exportPath.empty() ? TextSink() : AppendFileSink(ExportFileName(exportPath));
    const TextSink histogram = histogramPath.empty() ? TextSink() : AppendFileSink(ExportFileName(histogramPath));
    zepris::CompareAll(input, pairs, ChecksOf(*this), table, histogram,
                       ComparisonWork{view3D->distanceMap, view3D->surfaceBuffer}, comparisonRecords,
                       progress->Sink());
}

void MainWindow::ExportComparison(const std::string& path)
{
    BusyWhile busyFlag(*this);
    zepris::ExportComparison(comparisonRecords, int(PairsOf(*this).size()), ChecksOf(*this).surfaceHisto,
                             histogramPath, path);
}

void MainWindow::ExportSurfaceHistograms(const std::string& path)
{
    BusyWhile busyFlag(*this);
    zepris::ExportSurfaceHistograms(StudyOf(*this), PairsOf(*this), path,
                                    ComparisonWork{view3D->distanceMap, view3D->surfaceBuffer}, comparisonRecords,
                                    progress->Sink());
}

}  // namespace zepris
