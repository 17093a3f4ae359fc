// The message sink and the formatter: texts of any length, nested sinks that
// restore the one before them, and the standard streams as the default.
#include "VoxData/Messages.h"

#include <gtest/gtest.h>

#include <string>

#include "TestUtil.h"

namespace zepris {
namespace {

TEST(Format, WritesPrintfTextOfAnyLength)
{
    EXPECT_EQ(Format("%d<->%d", 3, 14), "3<->14");
    EXPECT_EQ(Format("%lld\t%f", 1LL << 40, 0.5), "1099511627776\t0.500000");
    // Longer than any fixed buffer a field text ever used.
    const std::string name(1000, 'n');
    EXPECT_EQ(Format("[%s]", name.c_str()), "[" + name + "]");
    std::string out = "Image 1\t";
    AppendFormat(out, "%s\t%.6f", name.c_str(), 2.0 / 3.0);
    EXPECT_EQ(out, "Image 1\t" + name + "\t0.666667");
    AppendFormat(out, "%s", "");
    EXPECT_EQ(out.size(), 8 + 1000 + 1 + 8u);
}

TEST(MessageSink, ScopesNestAndRestoreTheSinkBefore)
{
    test::RecordedMessages outer;
    Print("one %d\n", 1);
    {
        test::RecordedMessages inner;
        Print("two\n");
        PrintError("bad %s\n", "thing");
        EXPECT_EQ(inner.Console(), "two\n");
        EXPECT_EQ(inner.Errors(), "bad thing\n");
    }
    PrintError("three\n");
    EXPECT_EQ(outer.Console(), "one 1\n");
    EXPECT_EQ(outer.Errors(), "three\n");

    // A sink without a console drops the console text only.
    std::string errors;
    {
        const ScopedMessageSink quiet(MessageSink{nullptr, [&](const std::string& t) { errors += t; }});
        Print("dropped\n");
        PrintError("kept\n");
    }
    EXPECT_EQ(errors, "kept\n");
    EXPECT_EQ(outer.Console(), "one 1\n");
}

TEST(MessageSink, DefaultsToTheStandardStreams)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Print("console %s\n", "line");
    PrintError("error %d\n", 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error 7\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "console line\n");
}

}  // namespace
}  // namespace zepris
