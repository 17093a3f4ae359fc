#include "EvalCase.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>

#include "EvalText.h"
#include "ResultBridge.h"
#include "VoxData/ImageFile.h"
#include "VoxData/NiftiIO.h"
#include "evaluation/LabelView.h"

namespace zepris {

namespace {

std::string Stamp(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return path + ":missing";
    return path + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

Result<void> ViewOf(const ImageFile& image, evaluation::LabelView& view)
{
    const double* s = image.geometry.spacing;
    const int* d = image.dims;
    switch (image.type) {
    case VoxelType::kUInt8:
        view = evaluation::FileOrderView(image.Data<uint8_t>(), d[0], d[1], d[2], s[0], s[1], s[2]);
        break;
    case VoxelType::kInt8:
        view = evaluation::FileOrderView(image.Data<int8_t>(), d[0], d[1], d[2], s[0], s[1], s[2]);
        break;
    case VoxelType::kUInt16:
        view = evaluation::FileOrderView(image.Data<uint16_t>(), d[0], d[1], d[2], s[0], s[1], s[2]);
        break;
    case VoxelType::kInt16:
        view = evaluation::FileOrderView(image.Data<int16_t>(), d[0], d[1], d[2], s[0], s[1], s[2]);
        break;
    case VoxelType::kUInt32:
        view = evaluation::FileOrderView(image.Data<uint32_t>(), d[0], d[1], d[2], s[0], s[1], s[2]);
        break;
    case VoxelType::kInt32:
        view = evaluation::FileOrderView(image.Data<int32_t>(), d[0], d[1], d[2], s[0], s[1], s[2]);
        break;
    default:
        return Failure{std::string("voxels of type ") + VoxelTypeName(image.type) +
                       " are not labels (an integer type is needed)"};
    }
    return Result<void>();
}

// Whether the three direction columns span space: the determinant of the
// matrix of unit columns is 1 for orthogonal axes and 0 for dependent ones.
bool IndependentAxes(const VolumeGeometry& g)
{
    const double(*d)[3] = g.direction;
    const double det = d[0][0] * (d[1][1] * d[2][2] - d[1][2] * d[2][1]) -
                       d[0][1] * (d[1][0] * d[2][2] - d[1][2] * d[2][0]) +
                       d[0][2] * (d[1][0] * d[2][1] - d[1][1] * d[2][0]);
    double norms = 1;
    for (int c = 0; c < 3; ++c)
        norms *= std::sqrt(d[0][c] * d[0][c] + d[1][c] * d[1][c] + d[2][c] * d[2][c]);
    return std::isfinite(det) && norms > 0 && std::fabs(det) > 1e-6 * norms;
}

Result<void> ReadLabels(const std::string& path, ImageFile& image, evaluation::LabelView& view)
{
    std::string why;
    if (!ReadImageFile(path, image, why))
        return Failure{path + ": " + why};
    if (image.slope != 1.0 || image.inter != 0.0) {
        // Labels are the stored values; a scaling would make them something else.
        return Failure{path + ": a label image with a value scaling (slope " + NumberText(image.slope) +
                       ", intercept " + NumberText(image.inter) + ")"};
    }
    if (image.geometry.oriented && !IndependentAxes(image.geometry)) {
        // Such a grid has no place in space: its voxels would fall on a plane or a line.
        return Failure{path + ": the axes of its orientation are not independent (collinear or coplanar directions)"};
    }
    const Result<void> viewed = ViewOf(image, view);
    if (!viewed)
        return Failure{path + ": " + viewed.Error()};
    return Result<void>();
}

// Both images of a case; with more than one worker the prediction is read
// on a thread of its own while the reference is read, since decompressing
// a file uses one core.  The reference's failure is the one told when both
// fail, as when they are read one after the other.
Result<void> ReadPair(const CaseInput& input, int workers, ImageFile& ref, evaluation::LabelView& refView,
                      ImageFile& pred, evaluation::LabelView& predView)
{
    if (workers <= 1) {
        const Result<void> first = ReadLabels(input.reference, ref, refView);
        return first ? ReadLabels(input.prediction, pred, predView) : first;
    }
    Result<void> second;
    std::thread other([&] {
        try {
            second = ReadLabels(input.prediction, pred, predView);
        } catch (const std::bad_alloc&) {
            second = Failure{"out of memory"};
        }
    });
    Result<void> first;
    try {
        first = ReadLabels(input.reference, ref, refView);
    } catch (const std::bad_alloc&) {
        first = Failure{"out of memory"};
    }
    other.join();
    return first ? second : first;
}

}  // namespace

bool Measured(const evaluation::MeasureEntry& entry, const EvalSettings& s)
{
    using evaluation::HdDefinition;
    using evaluation::MeasureGroup;
    switch (entry.hd) {
    case HdDefinition::kNone: break;
    case HdDefinition::kMax:
        if (!s.hdMax)
            return false;
        break;
    case HdDefinition::kPooled:
        if (!s.hdPooled)
            return false;
        break;
    case HdDefinition::kMean:
        if (!s.hdMean)
            return false;
        break;
    }
    switch (entry.group) {
    case MeasureGroup::kCounts: return s.counts;
    case MeasureGroup::kVolume: return s.volume;
    case MeasureGroup::kOverlap: return s.overlap;
    case MeasureGroup::kDistance: return s.distance;
    case MeasureGroup::kSurfaceDice: return s.nsd;
    case MeasureGroup::kLesions: return s.lesions.enabled;
    }
    return false;
}

std::vector<evaluation::SelectedMeasure> SelectedMeasures(const EvalSettings& s)
{
    std::vector<std::string> tolerances;
    for (double t : s.evaluation.measures.tolerances)
        tolerances.push_back(NumberText(t));
    return evaluation::SelectMeasures([&](const evaluation::MeasureEntry& e) { return Measured(e, s); },
                                      NumberText(s.evaluation.measures.percentile), tolerances);
}

std::vector<std::string> MeasureColumns(const EvalSettings& s)
{
    std::vector<std::string> names;
    for (const evaluation::SelectedMeasure& m : SelectedMeasures(s))
        names.push_back(m.name);
    return names;
}

Result<int64_t> EstimateCaseBytes(const CaseInput& input)
{
    ImageFile ref, pred;
    std::string why;
    if (!ReadImageFile(input.reference, ref, why, false))
        return Failure{input.reference + ": " + why};
    if (!ReadImageFile(input.prediction, pred, why, false))
        return Failure{input.prediction + ": " + why};
    const int64_t voxels = ref.VoxelTotal();
    return voxels * VoxelBytes(ref.type) + pred.VoxelTotal() * VoxelBytes(pred.type) + voxels * 12;
}

std::string CaseInputsStamp(const CaseInput& input)
{
    return Stamp(input.reference) + "|" + Stamp(input.prediction);
}

namespace {

// The label names the files give (DICOM structure names and Segment
// Labels): the reference's, else the prediction's.
void NameRows(const ImageFile& reference, const ImageFile& prediction, CaseResult& result)
{
    if (reference.labelNames.empty() && prediction.labelNames.empty())
        return;
    for (LabelRow& row : result.rows)
        for (const ImageFile* image : {&prediction, &reference})
            for (const auto& named : image->labelNames)
                if (std::to_string(named.first) == row.label && !named.second.empty())
                    row.labelName = named.second;
}

// The sorted label set of a result row.
evaluation::LabelSet LabelsOf(const evaluation::LabelResult& l, const evaluation::EvaluationOptions& o)
{
    // A row of no label measures a label absent from both images.
    if (l.region.empty() || l.region == kNoLabelRow)
        return {l.label};
    for (const evaluation::Region& r : o.regions)
        if (r.name == l.region) {
            evaluation::LabelSet set = r.labels;
            std::sort(set.begin(), set.end());
            set.erase(std::unique(set.begin(), set.end()), set.end());
            return set;
        }
    return {};
}

Result<void> WriteLesionMap(const std::string& path, const ImageFile& like, TypedBlock<uint8_t>&& codes)
{
    ImageFile map;
    map.format = "NIfTI-1";
    std::copy(like.dims, like.dims + 3, map.dims);
    map.type = VoxelType::kUInt8;
    map.geometry = like.geometry;
    map.voxels = std::move(codes);
    std::string why;
    if (!WriteNifti(path, map, why))
        return Failure{"cannot write the lesion map " + path + ": " + why};
    return Result<void>();
}

// The lesion-wise scores of a label row into `l`, its lesions.csv lines and
// its status map (written when `mapLike`, the reference's file, is given).
bool MeasureLesions(const evaluation::LabelView& reference, const evaluation::LabelView& test,
                    const EvalSettings& settings, int workers, const VolumeGeometry* geometry, const ImageFile* mapLike,
                    const std::string& label, evaluation::LabelResult& l, CaseResult& result)
{
    evaluation::LesionEvaluation lesions;
    TypedBlock<uint8_t> codes;
    const bool map = mapLike && !settings.lesions.mapFolder.empty();
    if (map && !(codes = AllocateZeroed<uint8_t>(size_t(reference.VoxelCount())))) {
        result.error = "out of memory";
        return false;
    }
    // Each record becomes its line as it is made; none is held.
    const char* surface = settings.evaluation.measures.surfels ? "surfels" : "voxels";
    const evaluation::LesionSink sink = [&](const evaluation::LesionRecord& r) {
        result.lesionLines.Add(LesionLine(result.name, label, reference, geometry, r, surface));
    };
    if (evaluation::EvaluateLesions(reference, test, LabelsOf(l, settings.evaluation), settings.lesions.options,
                                    settings.evaluation.measures, workers, lesions, result.error,
                                    settings.evaluation.cancel, map ? codes.get() : nullptr, &sink,
                                    settings.distance || settings.nsd ? &l.measures : nullptr) != 1)
        return false;
    l.lesions = lesions.scores;
    return !map || Kept(WriteLesionMap(LesionMapPath(settings.lesions.mapFolder, result.name, label), *mapLike,
                                       std::move(codes)),
                        result.error);
}

void MeasureViewsInto(const evaluation::LabelView& reference, const evaluation::LabelView& test,
                      const EvalSettings& settings, int workers, CaseResult& result, const VolumeGeometry* geometry,
                      const ImageFile* mapLike)
{
    try {
        evaluation::EvaluationOptions options = settings.evaluation;
        options.workers = workers;
        options.distances = settings.distance || settings.nsd;
        std::vector<evaluation::LabelResult> labels;
        const std::vector<evaluation::SelectedMeasure> columns = SelectedMeasures(settings);
        std::string why;
        if (evaluation::EvaluatePair(reference, test, options, labels, why) != 1) {
            result.error = why;
            return;
        }
        if (labels.empty() && options.labels.empty() && options.regions.empty()) {
            // No label in either image: one row says so, with the values of
            // two empty masks (those of any absent label).
            options.labels = {1};
            if (evaluation::EvaluatePair(reference, test, options, labels, why) != 1) {
                result.error = why;
                return;
            }
            labels.resize(1);
            labels[0].region = kNoLabelRow;
        }
        for (evaluation::LabelResult& l : labels) {
            LabelRow row;
            row.label = l.region.empty() ? std::to_string(l.label) : l.region;
            row.referenceEmpty = l.measures.referenceEmpty;
            row.testEmpty = l.measures.testEmpty;
            row.status = EmptyStatus(row.referenceEmpty, row.testEmpty);
            if (settings.lesions.enabled &&
                !MeasureLesions(reference, test, settings, workers, geometry, mapLike, row.label, l, result)) {
                result.rows.clear();
                result.lesionLines.Clear();
                return;
            }
            for (const evaluation::SelectedMeasure& c : columns)
                row.values.push_back(c.Value(l));
            result.rows.push_back(row);
        }
    } catch (const std::bad_alloc&) {
        result.rows.clear();
        result.lesionLines.Clear();
        result.error = "out of memory";
    }
}

}  // namespace

void MeasureViews(const evaluation::LabelView& reference, const evaluation::LabelView& test,
                  const EvalSettings& settings, int workers, CaseResult& result, const VolumeGeometry* geometry)
{
    MeasureViewsInto(reference, test, settings, workers, result, geometry, nullptr);
}

CaseResult MeasureCase(const CaseInput& input, const EvalSettings& settings, int workers)
{
    CaseResult result;
    result.name = input.name;
    result.extra = input.extra;
    result.inputs = CaseInputsStamp(input);
    if (!input.problem.empty()) {
        result.error = input.problem;
        return result;
    }
    try {
        ImageFile ref, pred;
        evaluation::LabelView refView, predView;
        if (!Kept(ReadPair(input, workers, ref, refView, pred, predView), result.error))
            return result;
        const std::string difference = GridDifference(ref.dims, ref.geometry, pred.dims, pred.geometry);
        if (!difference.empty()) {
            result.error = "the grids differ: " + difference;
            return result;
        }
        MeasureViewsInto(refView, predView, settings, workers, result, &ref.geometry, &ref);
        NameRows(ref, pred, result);
        if (result.error.empty() && (!ref.geometry.oriented || !pred.geometry.oriented)) {
            const char* which = !ref.geometry.oriented && !pred.geometry.oriented ? "either file"
                                : !ref.geometry.oriented                          ? "the reference"
                                                                                  : "the prediction";
            result.warning = std::string("no orientation in ") + which +
                             ": origin and direction not compared, the voxels are matched by index";
        }
    } catch (const std::bad_alloc&) {
        result.rows.clear();
        result.error = "out of memory";
    }
    return result;
}

}  // namespace zepris
