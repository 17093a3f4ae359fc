// A case's two images read at once (more than one worker) give the same
// result as read one after the other: the same rows when both are good, and
// the same one failure when either or both cannot be read, the reference's
// when both fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormatFixtures.h"
#include "TestUtil.h"
#include "dataset/EvalCase.h"

namespace zepris {
namespace {

TEST(EvalCaseRead, BothImagesAtOnceAsOneAfterTheOther)
{
    test::TempDir dir;
    test::LabelFixture ref, pred;
    for (test::LabelFixture* f : {&ref, &pred}) {
        f->dims[0] = 9, f->dims[1] = 7, f->dims[2] = 5;
        f->labels.assign(9 * 7 * 5, 0);
    }
    for (int i = 0; i < 9 * 7 * 5; ++i) {
        ref.labels[size_t(i)] = i % 9 > 2 && i % 9 < 7 ? 1 : 0;
        pred.labels[size_t(i)] = i % 9 > 3 ? 1 : 0;
    }
    const std::string good = test::WriteFixture(ref, dir.Path(), "ref", ".nii");
    const std::string other = test::WriteFixture(pred, dir.Path(), "pred", ".nii");
    const std::string missing = dir.File("missing.nii");
    test::WriteText(dir.File("bad.nii"), "not an image");
    const std::string bad = dir.File("bad.nii");
    struct Case {
        std::string reference, prediction;
        std::string errorNames;  // the file the error names, empty for success
    } cases[] = {
        {good, other, ""},
        {missing, other, missing},
        {good, bad, bad},
        {bad, missing, bad},
    };
    EvalSettings settings;
    for (const Case& c : cases) {
        CaseInput input;
        input.name = "case";
        input.reference = c.reference;
        input.prediction = c.prediction;
        const CaseResult one = MeasureCase(input, settings, 1);
        const CaseResult four = MeasureCase(input, settings, 4);
        EXPECT_EQ(four.error, one.error) << c.reference << " " << c.prediction;
        ASSERT_EQ(four.rows.size(), one.rows.size());
        for (size_t r = 0; r < one.rows.size(); ++r)
            EXPECT_EQ(four.rows[r].values, one.rows[r].values);
        if (c.errorNames.empty()) {
            EXPECT_EQ(one.error, "");
            EXPECT_EQ(one.rows.size(), 1u);
        } else {
            EXPECT_EQ(one.error.rfind(c.errorNames + ": ", 0), 0u) << one.error;
            EXPECT_TRUE(one.rows.empty());
        }
    }
}

}  // namespace
}  // namespace zepris
