/*
 * Checks the values a fresh display state starts with, that its setters are read back by its
 * getters, and that changing one object leaves another at its defaults.
 */
#include "views/ViewState.h"

#include <gtest/gtest.h>

using namespace zepris;

TEST(ViewState, DefaultsAndSetters)
{
    ViewState s;
    // Filled with nines so that a GetCursor that wrote nothing would give 27, not 0.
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
    // Fractions are expected to be cut, not rounded: 127.9 gives 127 and 0.4 gives 0.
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

TEST(ViewState, StatesAreIndependent)
{
    // Each session has its own display state: nothing is shared between
    // two of them.
    ViewState a, b;
    a.SetCursor(10, 20, 30);
    a.SetMode(MODE_NONE);
    a.SetCursorDragging(true);
    a.SetLastUsedOrientation(2);
    EXPECT_EQ(b.CursorX(), 0);
    EXPECT_EQ(b.CursorZ(), 0);
    EXPECT_EQ(b.GetMode(), 1);
    EXPECT_FALSE(b.CursorDragging());
    EXPECT_EQ(b.LastUsedOrientation(), 0);
}
