// The review model over a real run: a dataset written by make_eval_dataset,
// measured by zepris-eval, read back without measuring; verdicts written to
// review.csv and read again; the summary that leaves reviewed rows out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "TestUtil.h"
#include "dataset/EvalRun.h"
#include "dataset/EvalText.h"
#include "VoxData/ImageFile.h"
#include "dataset/Json.h"
#include "session/ReviewModel.h"

namespace zepris {
namespace {

using test::ReadText;
using test::TempDir;

// A result as an assertion, its line the message of a failure.
::testing::AssertionResult Succeeded(const Result<void>& result)
{
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.Error();
}
using test::WriteText;

// A run of six small cases (case003 fails: its grids differ) whose manifest
// also names a grey image per case (the reference file itself).
class ReviewRun : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir();
        const std::string data = dir_->File("data");
        ASSERT_EQ(std::system((std::string(ZEPRIS_MAKE_EVAL_DATASET) + " " + data + " 6 32 30 12 > /dev/null").c_str()),
                  0);
        // Another column: the grey image, relative to the manifest's folder.
        std::istringstream in(ReadText(data + "/manifest.csv"));
        std::string line, out;
        std::vector<std::string> fields;
        std::string why;
        for (bool first = true; std::getline(in, line) && ParseCsvLine(line, fields, why); first = false)
            out += line + "," + (first ? "image" : fields[1]) + "\n";
        WriteText(data + "/with_image.csv", out);
        const test::EvalOutcome o =
            test::RunEval({"-q", "-o", Run(), "--manifest", data + "/with_image.csv", "-j", "2"});
        ASSERT_EQ(o.status, 1) << o.messages;  // case003 failed
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string Run() { return dir_->File("run"); }
    void SetUp() override
    {
        std::remove((Run() + "/review.csv").c_str());
        ASSERT_TRUE(Succeeded(model.Open(Run())));
    }

    // The wide table's value of (case, label, column), read directly.
    static double WideValue(const std::string& name, const std::string& label, const std::string& column)
    {
        std::istringstream in(ReadText(Run() + "/wide.csv"));
        std::string line;
        std::getline(in, line);
        std::vector<std::string> header, fields;
        std::string why;
        ParseCsvLine(line, header, why);
        size_t c = 0;
        while (c < header.size() && header[c] != column)
            ++c;
        while (std::getline(in, line))
            if (ParseCsvLine(line, fields, why) && fields[0] == name && fields[1] == label) {
                double v = 0;
                ParseNumber(fields[c], v);
                return v;
            }
        return -12345;
    }

    static TempDir* dir_;
    ReviewModel model;
};
TempDir* ReviewRun::dir_ = nullptr;

TEST_F(ReviewRun, ListsEveryRowOfTheTablesWithTheDefaultMeasures)
{
    EXPECT_EQ(model.ShownMeasures(), (std::vector<std::string>{"dice", "hd95", "assd", "nsd_1mm"}));
    size_t errors = 0, checked = 0;
    for (size_t r = 0; r < model.Rows().size(); ++r) {
        const ReviewRow& row = model.Rows()[r];
        const std::string& name = model.Run().cases[row.caseIndex].name;
        if (row.status.rfind("error: ", 0) == 0) {
            ++errors;
            EXPECT_EQ(name, "case003");
            EXPECT_TRUE(std::isnan(model.Value(r, 0)));
            continue;
        }
        for (size_t m = 0; m < model.ShownMeasures().size(); ++m) {
            const double expected = WideValue(name, row.label, model.ShownMeasures()[m]);
            const double got = model.Value(r, m);
            EXPECT_TRUE(got == expected || (std::isnan(got) && std::isnan(expected))) << name << " " << row.label;
            ++checked;
        }
    }
    EXPECT_EQ(errors, 1u);
    EXPECT_GT(checked, 40u);
}

TEST_F(ReviewRun, WorstFirstPutsTheWorstValueOfTheMeasureOnTop)
{
    struct Case {
        const char* measure;
        bool largestWorst;
    } cases[] = {{"hd95", true}, {"assd", true}, {"dice", false}, {"nsd_1mm", false}};
    for (const Case& c : cases) {
        ReviewOrder order;
        order.worstFirst = true;
        order.worstMeasure = c.measure;
        const std::vector<size_t> rows = model.Ordered(order);
        ASSERT_EQ(rows.size(), model.Rows().size());
        // Every number before every NaN; numbers from worst to best.
        bool seenNan = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            const double v = model.ColumnValue(rows[i], c.measure);
            seenNan = seenNan || std::isnan(v);
            EXPECT_TRUE(!seenNan || std::isnan(v)) << c.measure << " row " << i;
            if (i > 0 && !std::isnan(v) && !seenNan) {
                const double prev = model.ColumnValue(rows[i - 1], c.measure);
                EXPECT_TRUE(c.largestWorst ? prev >= v : prev <= v) << c.measure << " " << prev << " then " << v;
            }
        }
        // case000 misses label 2: the worst of every measure.
        EXPECT_EQ(model.Run().cases[model.Rows()[rows[0]].caseIndex].name, "case000") << c.measure;
        EXPECT_EQ(model.Rows()[rows[0]].label, "2") << c.measure;
    }
}

TEST_F(ReviewRun, FiltersAndSortsByColumn)
{
    ReviewOrder order;
    order.label = "2";
    for (size_t r : model.Ordered(order))
        EXPECT_EQ(model.Rows()[r].label, "2");
    order = ReviewOrder();
    order.status = "error";
    ASSERT_EQ(model.Ordered(order).size(), 1u);

    // By the second shown measure (hd95), descending: inf first.
    order = ReviewOrder();
    order.column = 5;
    order.descending = true;
    const std::vector<size_t> rows = model.Ordered(order);
    EXPECT_TRUE(std::isinf(model.Value(rows[0], 1)));
    // By label, ascending: numbers in numeric order.
    order.column = 1;
    order.descending = false;
    std::vector<std::string> labels;
    for (size_t r : model.Ordered(order))
        if (!model.Rows()[r].label.empty() && (labels.empty() || labels.back() != model.Rows()[r].label))
            labels.push_back(model.Rows()[r].label);
    EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end(),
                               [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); }));
}

TEST_F(ReviewRun, VerdictsAreWrittenAtOnceAndRestoredOnReopening)
{
    model.reviewer = "ana";
    ASSERT_TRUE(Succeeded(model.SetVerdict(0, Verdict::kFail, "misses the lower pole, \"bad\"")));
    ASSERT_TRUE(Succeeded(model.SetVerdict(1, Verdict::kPass, "")));
    ASSERT_TRUE(Succeeded(model.SetVerdict(1, Verdict::kNeedsEdit, "edge")));  // replaces
    const std::string text = ReadText(Run() + "/review.csv");
    EXPECT_EQ(text.substr(0, text.find('\n')), "case,label,verdict,note,reviewer,time");
    EXPECT_NE(text.find("case000,1,fail,\"misses the lower pole, \"\"bad\"\"\",ana,20"), std::string::npos) << text;
    EXPECT_NE(text.find("case000,2,needs-edit,edge,ana,"), std::string::npos) << text;
    EXPECT_EQ(text.find(",pass,"), std::string::npos);

    ReviewModel again;
    ASSERT_TRUE(Succeeded(again.Open(Run())));
    ASSERT_NE(again.Entry(0), nullptr);
    EXPECT_EQ(again.Entry(0)->verdict, Verdict::kFail);
    EXPECT_EQ(again.Entry(0)->note, "misses the lower pole, \"bad\"");
    EXPECT_EQ(again.Entry(1)->verdict, Verdict::kNeedsEdit);
    EXPECT_EQ(again.Entry(2), nullptr);
    ReviewOrder order;
    order.verdicts = {Verdict::kFail, Verdict::kNeedsEdit};
    EXPECT_EQ(again.Ordered(order), (std::vector<size_t>{0, 1}));

    // Clearing takes the record out.
    ASSERT_TRUE(Succeeded(again.SetVerdict(0, Verdict::kNone, "")));
    EXPECT_EQ(ReadText(Run() + "/review.csv").find("case000,1,"), std::string::npos);
}

TEST_F(ReviewRun, AKilledWriterLeavesAWholeFile)
{
    // A child writes verdicts with long notes as fast as it can and is
    // killed in the middle; the file is always one of the versions written.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string note(200000, 'x');
        for (int i = 0;; ++i)
            model.SetVerdict(size_t(i % int(model.Rows().size())), Verdict::kFail, note + std::to_string(i));
    }
    usleep(300000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const Result<ReviewEntries> read = ReadReviewFile(Run());
    ASSERT_TRUE(read) << read.Error();
    const ReviewEntries& entries = read.Value();
    ASSERT_FALSE(entries.empty());
    for (const auto& [key, e] : entries)
        EXPECT_EQ(e.note.substr(0, 200000), std::string(200000, 'x'));
}

TEST_F(ReviewRun, FilesOfACaseAndAMovedFile)
{
    const ReviewCaseFiles files = model.FilesOf(0);
    EXPECT_EQ(files.problem, "");
    EXPECT_EQ(files.image, dir_->File("data") + "/reference/case000.nii.gz");
    EXPECT_EQ(files.reference, dir_->File("data") + "/reference/case000.nii.gz");
    EXPECT_EQ(files.prediction, dir_->File("data") + "/prediction/case000.nii.gz");

    const std::string moved = dir_->File("data") + "/prediction/case001.nii.gz";
    ASSERT_EQ(std::rename(moved.c_str(), (moved + ".away").c_str()), 0);
    size_t row = 0;
    while (model.Run().cases[model.Rows()[row].caseIndex].name != "case001")
        ++row;
    EXPECT_EQ(model.FilesOf(row).problem, "case001: " + moved + " is not there (moved or deleted?)");
    ASSERT_EQ(std::rename((moved + ".away").c_str(), moved.c_str()), 0);
}

TEST_F(ReviewRun, TheSummaryLeavesOutTheRowsMarkedSo)
{
    model.reviewer = "bo";
    // case000 label 1 fails, case000 label 3 passes, the failed case is marked too.
    size_t label1 = 0, label3 = 0, failed = 0;
    for (size_t r = 0; r < model.Rows().size(); ++r) {
        const std::string& name = model.Run().cases[model.Rows()[r].caseIndex].name;
        if (name == "case000" && model.Rows()[r].label == "1")
            label1 = r;
        if (name == "case000" && model.Rows()[r].label == "3")
            label3 = r;
        if (name == "case003")
            failed = r;
    }
    ASSERT_TRUE(Succeeded(model.SetVerdict(label1, Verdict::kFail, "")));
    ASSERT_TRUE(Succeeded(model.SetVerdict(label3, Verdict::kPass, "")));
    ASSERT_TRUE(Succeeded(model.SetVerdict(failed, Verdict::kNeedsEdit, "")));
    const std::string wide = ReadText(Run() + "/wide.csv");

    const auto diceCount = [](const std::string& summaryText, const std::string& label) {
        const Result<JsonValue> parsed = ParseJson(summaryText);
        EXPECT_TRUE(parsed) << parsed.Error();
        const JsonValue summary = parsed ? parsed.Value() : JsonValue();
        for (const JsonValue& l : summary.Find("labels")->items)
            if (l.StringAt("label") == label)
                for (const JsonValue& m : l.Find("measures")->items)
                    if (m.StringAt("measure") == "dice")
                        return m.Find("n")->number;
        return -1.0;
    };
    const std::string before = ReadText(Run() + "/summary.json");
    const test::EvalOutcome o = test::RunEval({"-q", "-o", Run(), "--manifest", dir_->File("data") + "/with_image.csv",
                                               "--resume", "--exclude-review", "fail,needs-edit"});
    EXPECT_EQ(o.status, 1) << o.messages;
    const std::string after = ReadText(Run() + "/summary.json");
    EXPECT_EQ(diceCount(after, "1"), diceCount(before, "1") - 1);
    EXPECT_EQ(diceCount(after, "3"), diceCount(before, "3"));
    EXPECT_NE(after.find("\"excluded_by_review\": {\"verdicts\": [\"fail\", \"needs-edit\"], \"rows\": 2}"),
              std::string::npos);
    EXPECT_EQ(ReadText(Run() + "/wide.csv"), wide);  // the tables keep every row

    // Without the option the summary is as before.
    ASSERT_EQ(
        test::RunEval({"-q", "-o", Run(), "--manifest", dir_->File("data") + "/with_image.csv", "--resume"}).status, 1);
    EXPECT_EQ(ReadText(Run() + "/summary.json"), before);
}

// With lesion-wise results: the lesion counts are shown, and case000's
// missed label 2 opens on that lesion's centroid (checked against the mean
// of the reference's label-2 voxels, read from the file).
TEST_F(ReviewRun, LesionResultsGiveCountsAndTheWorstLesion)
{
    const std::string lesionRun = dir_->File("lesion_run");
    ASSERT_EQ(test::RunEval({"-q", "-o", lesionRun, "--manifest", dir_->File("data") + "/with_image.csv", "--lesions",
                             "overlap:1"})
                  .status,
              1);
    ReviewModel lesions;
    std::string error;
    ASSERT_TRUE(Succeeded(lesions.Open(lesionRun)));
    const std::vector<std::string> shown = lesions.ShownMeasures();
    for (const char* column : {"lesion_tp", "lesion_fn", "lesion_fp"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), column), shown.end()) << column;

    size_t missed = 0, matched = 0;
    for (size_t r = 0; r < lesions.Rows().size(); ++r) {
        const std::string& name = lesions.Run().cases[lesions.Rows()[r].caseIndex].name;
        if (name == "case000" && lesions.Rows()[r].label == "2")
            missed = r;
        if (name == "case000" && lesions.Rows()[r].label == "1")
            matched = r;
    }
    const ReviewLesion* worst = lesions.WorstLesion(missed);
    ASSERT_NE(worst, nullptr);
    EXPECT_EQ(worst->status, "FN");
    EXPECT_EQ(worst->kind, "reference");
    ImageFile reference;
    ASSERT_TRUE(ReadImageFile(dir_->File("data") + "/reference/case000.nii.gz", reference, error)) << error;
    double sum[3] = {0, 0, 0};
    long long count = 0;
    for (int z = 0; z < reference.dims[2]; ++z)
        for (int y = 0; y < reference.dims[1]; ++y)
            for (int x = 0; x < reference.dims[0]; ++x)
                if (reference.Data<uint8_t>()[x + reference.dims[0] * (y + reference.dims[1] * z)] == 2) {
                    sum[0] += x;
                    sum[1] += y;
                    sum[2] += z;
                    ++count;
                }
    EXPECT_EQ(worst->voxels, count);
    const ReviewCaseFiles files = lesions.FilesOf(missed);
    ASSERT_TRUE(files.lesion);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(files.lesionVoxel[a], int(std::lround(sum[a] / double(count)))) << a;
    EXPECT_EQ(files.lesionText, "missed reference lesion 1 (" + std::to_string(count) + " voxels)");

    // A row whose lesions all match: the matched lesion of the lowest Dice.
    const ReviewLesion* low = lesions.WorstLesion(matched);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->status, "TP");
    for (const ReviewLesion& l : lesions.Lesions(matched))
        EXPECT_TRUE(l.kind != "reference" || low->dice <= l.dice) << l.id;
    // The run without lesion results has none.
    EXPECT_EQ(model.WorstLesion(missed), nullptr);
    EXPECT_FALSE(model.FilesOf(missed).lesion);
}

// A run added as another method carries its own lesions and status maps: a
// case opened with its prediction opens on its worst lesion and map.
TEST_F(ReviewRun, AnAddedRunsLesionsAndMapGoWithItsPrediction)
{
    const std::string other = dir_->File("lesion_map_run");
    ASSERT_EQ(test::RunEval({"-q", "-o", other, "--manifest", dir_->File("data") + "/with_image.csv", "--lesions",
                             "overlap:1", "--lesion-maps"})
                  .status,
              1);
    ASSERT_TRUE(Succeeded(model.AddRun(other)));
    size_t missed = model.Rows().size();
    for (size_t r = 0; r < model.Rows().size(); ++r)
        if (model.Run().cases[model.Rows()[r].caseIndex].name == "case000" && model.Rows()[r].label == "2")
            missed = r;
    ASSERT_LT(missed, model.Rows().size());
    const ReviewCaseFiles own = model.FilesOf(missed, 0), added = model.FilesOf(missed, 1);
    EXPECT_FALSE(own.lesion);
    EXPECT_EQ(own.lesionMap, "");
    ASSERT_TRUE(added.lesion);
    EXPECT_TRUE(added.lesionOnReference);  // the missed reference lesion
    EXPECT_EQ(added.lesionMap, other + "/lesion_maps/case000_2.nii.gz");
    EXPECT_TRUE(model.Lesions(missed, 0).empty());
    ASSERT_EQ(model.Lesions(missed, 1).size(), 1u);
    EXPECT_EQ(model.Lesions(missed, 1)[0].status, "FN");
}

TEST(ReviewFile, RefusesWhatItDidNotWrite)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "not a review table (its first line is not case,label,verdict,note,reviewer,time)"},
        {"case,label,verdict\n", "not a review table (its first line is not case,label,verdict,note,reviewer,time)"},
        {"case,label,verdict,note,reviewer,time\na,1,fail,,x\n", "bad line 2"},
        {"case,label,verdict,note,reviewer,time\na,1,maybe,,x,t\n", "line 2: unknown verdict \"maybe\""},
        {"case,label,verdict,note,reviewer,time\na,1,pass,\"open,x,t\n", "bad line 2: unterminated quote"},
    };
    for (const auto& c : cases) {
        const Result<ReviewEntries> parsed = ParseReviewText(c.text);
        EXPECT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.Error().substr(0, std::string(c.error).size()), c.error) << c.text;
    }
    const Result<std::set<Verdict>> verdicts = ParseVerdictList("fail,needs-edit");
    ASSERT_TRUE(verdicts) << verdicts.Error();
    EXPECT_EQ(verdicts.Value(), (std::set<Verdict>{Verdict::kFail, Verdict::kNeedsEdit}));
    for (const char* bad : {"", "fail,", "fail,,pass", "broken"})
        EXPECT_FALSE(ParseVerdictList(bad)) << bad;
}

}  // namespace
}  // namespace zepris
