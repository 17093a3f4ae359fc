#include "VoxData/ScriptFile.h"

#include <gtest/gtest.h>

#include "TestUtil.h"

using namespace zepris;

TEST(ScriptFile, WritesTheExactFormat)
{
    zepris::test::TempDir dir;
    const std::string path = dir.File("study.zpr");
    ASSERT_EQ(WriteScriptFile(path.c_str(), 2, 3, "/data/orig.gipl",
                              {"/s/a1.gipl", "/s/a2.gipl", "/s/a3.gipl", "/s/b1.gipl", "/s/b2.gipl", "/s/b3.gipl"}),
              1);
    EXPECT_EQ(zepris::test::ReadText(path),
              "2\n3\n/data/orig.gipl\n/s/a1.gipl\n/s/a2.gipl\n/s/a3.gipl\n/s/b1.gipl\n/s/b2.gipl\n/s/b3.gipl\n\n");
    EXPECT_EQ(WriteScriptFile("/nonexistent/dir/x.zpr", 1, 1, "a", {}), -1);
}
