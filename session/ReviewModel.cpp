#include "ReviewModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <sys/stat.h>

#include "dataset/EvalText.h"
#include "dataset/LesionOutputs.h"
#include "dataset/ResultBridge.h"

namespace zepris {

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Parent(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return p == "." || p == ".." || p.empty() ? p + "/.." : ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

// The folders a relative path of the run may be taken from: the working
// folder, then the run folder and up to three folders above it.
std::vector<std::string> RunBases(const std::string& folder)
{
    std::vector<std::string> bases = {""};
    std::string f = folder.empty() ? "." : folder;
    for (int up = 0; up < 4; ++up) {
        bases.push_back(f);
        f = Parent(f);
    }
    return bases;
}

std::string Resolve(const std::string& path, const std::vector<std::string>& bases)
{
    if (path.empty() || path[0] == '/')
        return path;
    for (const std::string& base : bases) {
        const std::string candidate = base.empty() ? path : FolderPath(base, path);
        if (Exists(candidate))
            return candidate;
    }
    return path;
}

bool NumericLabel(const std::string& text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
}

bool LabelLess(const std::string& a, const std::string& b)
{
    long x = 0, y = 0;
    const bool nx = NumericLabel(a, x), ny = NumericLabel(b, y);
    if (nx && ny)
        return x < y;
    if (nx != ny)
        return nx;  // label values before region names
    return a < b;
}

bool HigherIsBetter(const std::string& c)
{
    return c == "dice" || c == "jaccard" || c == "sensitivity" || c == "specificity" || c == "precision" ||
           c == "cohen_kappa" || c == "volume_similarity_overlap" || c.rfind("nsd_", 0) == 0;
}

}  // namespace

int WorseDirection(const std::string& column)
{
    if (HigherIsBetter(column))
        return -1;
    if (column == "relative_volume_difference" || column == "volume_similarity_signed")
        return 2;
    return 1;
}

namespace {

// The lines of a run's lesions.csv by case and label; none without the
// file.  A failure naming the line that cannot be read.
Result<void> ReadLesionTable(const std::string& folder, std::map<ReviewKey, std::vector<ReviewLesion>>& lesions)
{
    std::string text, why;
    if (Took(ReadWholeFile(FolderPath(folder, "lesions.csv")), text, why)) {
        std::istringstream in(text);
        std::string line;
        std::vector<std::string> header, fields;
        std::map<std::string, size_t> column;
        if (std::getline(in, line) && ParseCsvLine(line, header, why))
            for (size_t i = 0; i < header.size(); ++i)
                column[header[i]] = i;
        const char* needed[] = {"case",   "label",      "kind",       "id",         "status",
                                "voxels", "centroid_x", "centroid_y", "centroid_z", "dice"};
        bool complete = true;
        for (const char* n : needed)
            complete = complete && column.count(n);
        int lineNumber = 1;
        while (complete && std::getline(in, line)) {
            ++lineNumber;
            if (line.empty())
                continue;
            double id = 0, voxels = 0;
            ReviewLesion l;
            bool ok = ParseCsvLine(line, fields, why) && fields.size() == header.size() &&
                      ParseNumber(fields[column["id"]], id) && ParseNumber(fields[column["voxels"]], voxels) &&
                      ParseNumber(fields[column["dice"]], l.dice);
            for (int a = 0; a < 3 && ok; ++a)
                ok = ParseNumber(fields[column[std::string("centroid_") + char('x' + a)]], l.centroid[a]);
            if (!ok)
                return Failure{FolderPath(folder, "lesions.csv") + ": bad line " + std::to_string(lineNumber)};
            l.kind = fields[column["kind"]];
            l.status = fields[column["status"]];
            l.id = long(id);
            l.voxels = (long long)voxels;
            lesions[{fields[column["case"]], fields[column["label"]]}].push_back(l);
        }
    }
    return Result<void>();
}

}  // namespace

Result<void> ReviewModel::Open(const std::string& folder)
{
    Result<RunFolder> read = ReadRunFolder(folder);
    if (!read)
        return Failure{read.Error()};
    RunFolder run = std::move(read).Value();
    Result<ReviewEntries> review = ReadReviewFile(folder);
    if (!review)
        return Failure{review.Error()};
    ReviewEntries entries = std::move(review).Value();

    // The manifest's image column, as the run copied it into wide.csv.
    std::vector<std::string> images(run.cases.size());
    std::string text, why;
    if (Took(ReadWholeFile(FolderPath(folder, "wide.csv")), text, why)) {
        std::istringstream in(text);
        std::string line;
        std::vector<std::string> fields;
        size_t imageColumn = 0;
        if (std::getline(in, line) && ParseCsvLine(line, fields, why))
            for (size_t i = 5 + run.measures.size(); i < fields.size() && !imageColumn; ++i)
                if (fields[i] == "image" || fields[i] == "grey")
                    imageColumn = i;
        while (imageColumn && std::getline(in, line))
            if (ParseCsvLine(line, fields, why) && fields.size() > imageColumn) {
                const auto c = run.caseIndex.find(fields[0]);
                if (c != run.caseIndex.end() && images[c->second].empty())
                    images[c->second] = fields[imageColumn];
            }
    }

    // The lesions, when the run measured them.
    std::map<ReviewKey, std::vector<ReviewLesion>> lesions;
    const Result<void> lesionTable = ReadLesionTable(folder, lesions);
    if (!lesionTable)
        return lesionTable;

    run_ = std::move(run);
    entries_ = std::move(entries);
    lesions_ = std::move(lesions);
    imageOfCase_ = std::move(images);
    rows_.clear();
    for (size_t c = 0; c < run_.cases.size(); ++c) {
        const RunCase& rc = run_.cases[c];
        if (!rc.error.empty()) {
            rows_.push_back({c, "", "error: " + rc.error, nullptr});
            continue;
        }
        if (rc.rows.empty())
            rows_.push_back({c, "", "no label", nullptr});
        for (const auto& [label, row] : rc.rows)
            rows_.push_back({c, label, row.status, &row});
    }
    open_ = true;
    SetShownMeasures(DefaultMeasures());
    return Result<void>();
}

std::vector<std::string> ReviewModel::DefaultMeasures() const
{
    std::vector<std::string> wanted = {"dice", "hd95", "assd"};
    for (const std::string& m : run_.measures)
        if (m.rfind("nsd_", 0) == 0 && m.size() > 6 && m.compare(m.size() - 2, 2, "mm") == 0) {
            wanted.push_back(m);
            break;
        }
    for (const char* lesion : {"lesion_tp", "lesion_fn", "lesion_fp"})
        wanted.push_back(lesion);
    std::vector<std::string> have;
    for (const std::string& w : wanted)
        if (run_.MeasureIndex(w) >= 0)
            have.push_back(w);
    return have;
}

void ReviewModel::SetShownMeasures(const std::vector<std::string>& columns)
{
    shown_.clear();
    for (const std::string& c : columns)
        if (run_.MeasureIndex(c) >= 0 && std::find(shown_.begin(), shown_.end(), c) == shown_.end())
            shown_.push_back(c);
}

double ReviewModel::ColumnValue(size_t row, const std::string& column) const
{
    const int m = run_.MeasureIndex(column);
    if (row >= rows_.size() || m < 0 || !rows_[row].row)
        return std::numeric_limits<double>::quiet_NaN();
    return rows_[row].row->values[size_t(m)];
}

double ReviewModel::Value(size_t row, size_t shownIndex) const
{
    return shownIndex < shown_.size() ? ColumnValue(row, shown_[shownIndex]) : std::numeric_limits<double>::quiet_NaN();
}

const ReviewEntry* ReviewModel::Entry(size_t row) const
{
    if (row >= rows_.size())
        return nullptr;
    const auto it = entries_.find({run_.cases[rows_[row].caseIndex].name, rows_[row].label});
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> ReviewModel::Statuses() const
{
    std::vector<std::string> statuses;
    for (const ReviewRow& r : rows_) {
        const std::string s = r.status.rfind("error: ", 0) == 0 ? "error" : r.status;
        if (std::find(statuses.begin(), statuses.end(), s) == statuses.end())
            statuses.push_back(s);
    }
    return statuses;
}

std::vector<size_t> ReviewModel::Ordered(const ReviewOrder& order) const
{
    std::vector<size_t> rows;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const ReviewRow& r = rows_[i];
        if (!order.label.empty() && r.label != order.label)
            continue;
        const std::string status = r.status.rfind("error: ", 0) == 0 ? "error" : r.status;
        if (!order.status.empty() && status != order.status)
            continue;
        const ReviewEntry* e = Entry(i);
        if (!order.verdicts.empty() && !order.verdicts.count(e ? e->verdict : Verdict::kNone))
            continue;
        rows.push_back(i);
    }
    const auto caseLess = [this](size_t a, size_t b) {
        const std::string &ca = run_.cases[rows_[a].caseIndex].name, &cb = run_.cases[rows_[b].caseIndex].name;
        if (ca != cb)
            return ca < cb;
        return LabelLess(rows_[a].label, rows_[b].label);
    };
    // Numbers compare by `key`; NaN after every number whichever the order.
    const auto byNumber = [&](const std::string& column, auto key, bool descending) {
        std::stable_sort(rows.begin(), rows.end(), [&](size_t a, size_t b) {
            const double va = ColumnValue(a, column), vb = ColumnValue(b, column);
            if (std::isnan(va) || std::isnan(vb))
                return !std::isnan(va) && std::isnan(vb);
            const double ka = key(va), kb = key(vb);
            if (ka != kb)
                return descending ? ka > kb : ka < kb;
            return caseLess(a, b);
        });
    };
    std::stable_sort(rows.begin(), rows.end(), caseLess);
    if (order.worstFirst && run_.MeasureIndex(order.worstMeasure) >= 0) {
        const int direction = WorseDirection(order.worstMeasure);
        if (direction == 2)
            byNumber(
                order.worstMeasure, [](double v) { return std::fabs(v); }, true);
        else
            byNumber(
                order.worstMeasure, [](double v) { return v; }, direction > 0);
        return rows;
    }
    const int column = order.column;
    if (column >= 4 && size_t(column - 4) < shown_.size()) {
        byNumber(
            shown_[size_t(column - 4)], [](double v) { return v; }, order.descending);
        return rows;
    }
    const auto text = [&](size_t r) -> std::string {
        if (column == 2)
            return rows_[r].status;
        const ReviewEntry* e = Entry(r);
        return e ? VerdictName(e->verdict) : "";
    };
    if (column == 1)
        std::stable_sort(rows.begin(), rows.end(),
                         [&](size_t a, size_t b) { return LabelLess(rows_[a].label, rows_[b].label); });
    else if (column == 2 || column == 3)
        std::stable_sort(rows.begin(), rows.end(), [&](size_t a, size_t b) { return text(a) < text(b); });
    if (order.descending)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

Result<void> ReviewModel::SetVerdict(size_t row, Verdict verdict, const std::string& note)
{
    if (!open_ || row >= rows_.size())
        return Failure{"no such row"};
    ReviewEntries changed = entries_;
    const ReviewKey key{run_.cases[rows_[row].caseIndex].name, rows_[row].label};
    if (verdict == Verdict::kNone)
        changed.erase(key);
    else
        changed[key] = ReviewEntry{verdict, note, reviewer, ReviewTimeNow()};
    const Result<void> written = WriteReviewFile(run_.folder, changed);
    if (!written)
        return written;
    entries_ = std::move(changed);
    return Result<void>();
}

const std::vector<ReviewLesion>* ReviewModel::LesionsOf(size_t row, size_t run) const
{
    if (row >= rows_.size() || run > others_.size())
        return nullptr;
    const std::map<ReviewKey, std::vector<ReviewLesion>>& table = run == 0 ? lesions_ : otherLesions_[run - 1];
    const auto it = table.find({run_.cases[rows_[row].caseIndex].name, rows_[row].label});
    return it == table.end() ? nullptr : &it->second;
}

std::vector<ReviewLesion> ReviewModel::Lesions(size_t row, size_t run) const
{
    const std::vector<ReviewLesion>* lesions = LesionsOf(row, run);
    return lesions ? *lesions : std::vector<ReviewLesion>();
}

const ReviewLesion* ReviewModel::WorstLesion(size_t row, size_t run) const
{
    const std::vector<ReviewLesion>* lesions = LesionsOf(row, run);
    if (!lesions)
        return nullptr;
    const ReviewLesion* worst = nullptr;
    // Rank: FN before FP before TP; a larger lesion, then a lower Dice, first.
    const auto rank = [](const ReviewLesion& l) {
        return l.status == "FN" && l.kind == "reference"   ? 0
               : l.status == "FP"                          ? 1
               : l.status == "TP" && l.kind == "reference" ? 2
                                                           : 3;
    };
    for (const ReviewLesion& l : *lesions) {
        if (rank(l) == 3)
            continue;
        if (!worst || rank(l) < rank(*worst) ||
            (rank(l) == rank(*worst) && (rank(l) == 2 ? l.dice < worst->dice : l.voxels > worst->voxels)))
            worst = &l;
    }
    return worst;
}

std::string ReviewModel::LesionLine(const ReviewLesion& l)
{
    char where[64];
    std::snprintf(where, sizeof where, " at (%ld, %ld, %ld)", std::lround(l.centroid[0]), std::lround(l.centroid[1]),
                  std::lround(l.centroid[2]));
    return l.status + " " + l.kind + " " + std::to_string(l.id) + ": " + std::to_string(l.voxels) + " voxels" +
           (l.status == "TP" && l.kind == "reference" ? ", Dice " + NumberText(l.dice) : "") + where;
}

Result<void> ReviewModel::AddRun(const std::string& folder)
{
    Result<RunFolder> other = ReadRunFolder(folder);
    if (!other)
        return Failure{other.Error()};
    bool shared = false;
    for (const RunCase& c : other.Value().cases)
        shared = shared || run_.caseIndex.count(c.name) > 0;
    if (!shared)
        return Failure{folder + " has none of the cases of " + run_.name};
    std::map<ReviewKey, std::vector<ReviewLesion>> lesions;
    const Result<void> lesionTable = ReadLesionTable(folder, lesions);
    if (!lesionTable)
        return lesionTable;
    others_.push_back(std::move(other).Value());
    otherLesions_.push_back(std::move(lesions));
    return Result<void>();
}

std::vector<std::string> ReviewModel::RunNames() const
{
    std::vector<std::string> names = {run_.name};
    for (const RunFolder& o : others_)
        names.push_back(o.name);
    return names;
}

ReviewCaseFiles ReviewModel::FilesOf(size_t row, size_t run) const
{
    ReviewCaseFiles files;
    if (row >= rows_.size())
        return files.problem = "no such row", files;
    if (run > others_.size())
        return files.problem = "no such run", files;
    const RunCase& c = run_.cases[rows_[row].caseIndex];
    const std::vector<std::string> bases = RunBases(run_.folder);
    if (c.reference.empty() || c.prediction.empty())
        return files.problem = c.name + ": the run's journal does not name its files", files;
    files.reference = Resolve(c.reference, bases);
    files.prediction = Resolve(c.prediction, bases);
    if (run > 0) {
        const RunFolder& other = others_[run - 1];
        const RunCase* oc = other.Case(c.name);
        if (!oc || oc->prediction.empty())
            return files.problem = c.name + ": not a case of the run " + other.name, files;
        files.prediction = Resolve(oc->prediction, RunBases(other.folder));
    }
    const std::string& image = imageOfCase_[rows_[row].caseIndex];
    if (!image.empty()) {
        // A manifest's relative image path is taken from its folder, which
        // is one of the folders above the reference file.
        std::vector<std::string> imageBases;
        for (std::string f = Parent(files.reference); imageBases.size() < 4; f = Parent(f))
            imageBases.push_back(f);
        imageBases.insert(imageBases.end(), bases.begin(), bases.end());
        files.image = Resolve(image, imageBases);
    }
    // The lesions and the map are those of the chosen run's prediction.
    if (const ReviewLesion* l = WorstLesion(row, run)) {
        files.lesion = true;
        files.lesionOnReference = l->kind == "reference";
        for (int a = 0; a < 3; ++a)
            files.lesionVoxel[a] = int(std::lround(l->centroid[a]));
        files.lesionText = std::string(l->status == "FN"   ? "missed "
                                       : l->status == "FP" ? "false "
                                                           : "matched ") +
                           (l->kind == "reference" ? "reference lesion " : "prediction component ") +
                           std::to_string(l->id) + " (" + std::to_string(l->voxels) + " voxels" +
                           (l->status == "TP" ? ", Dice " + NumberText(l->dice) : "") + ")";
    }
    const std::string& mapRun = run == 0 ? run_.folder : others_[run - 1].folder;
    const std::string map = LesionMapPath(FolderPath(mapRun, kLesionMapFolder), c.name, rows_[row].label);
    if (Exists(map))
        files.lesionMap = map;
    for (const std::string* f : {&files.reference, &files.prediction, &files.image})
        if (!f->empty() && !Exists(*f)) {
            files.problem = c.name + ": " + *f + " is not there (moved or deleted?)";
            break;
        }
    return files;
}

}  // namespace zepris
