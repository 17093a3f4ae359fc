#include "views/ViewState.h"

#include <gtest/gtest.h>

using namespace zepris;

TEST(ViewState, DefaultsAndSetters)
{
    ViewState s;
    int c[3] = {9, 9, 9};
    s.GetCursor(c);
    EXPECT_EQ(c[0] + c[1] + c[2], 0);
    EXPECT_EQ(s.GetMode(), 1);
    EXPECT_EQ(s.GetSliceUpdate(), 1);
    EXPECT_EQ(s.GetBrightness(), 0);
    EXPECT_EQ(s.GetContrast(), 0);
    EXPECT_EQ(s.GetLabelOpacity(), 0);

    s.SetCursor(4, 5, 6);
    s.SetMode(MODE_CURSOR);
    s.SetBrightness(ScrollbarByte(127.9));
    s.SetContrast(ScrollbarByte(255.0));
    s.SetLabelOpacity(ScrollbarByte(0.4));
    s.GetCursor(c);
    EXPECT_EQ(c[2], 6);
    EXPECT_EQ(s.GetMode(), 3);
    EXPECT_EQ(s.GetBrightness(), 127);
    EXPECT_EQ(s.GetContrast(), 255);
    EXPECT_EQ(s.GetLabelOpacity(), 0);
}

TEST(ViewState, ReferenceStateKeepsItsDefaults)
{
    DisplayState().SetCursor(10, 20, 30);
    DisplayState().SetMode(MODE_NONE);
    EXPECT_EQ(ReferenceState().CursorX(), 0);
    EXPECT_EQ(ReferenceState().CursorZ(), 0);
    EXPECT_EQ(ReferenceState().GetMode(), 1);
    EXPECT_NE(&DisplayState(), &ReferenceState());
}
