// ViewState: the display state that every view shares (cursor voxel, mouse
// mode, grey window, label opacity, the flag that holds back slice reloads
// during a cursor drag and the orientation of the last cursor release).
// The session owns one; the views are given it.  Getters and setters only;
// nothing is validated here except the orientation.
#pragma once

#include <cstdint>

namespace zepris {

// Mouse tools.
enum ViewMode { MODE_NONE = 0, MODE_ZOOM_PAN = 1, MODE_CURSOR = 3 };

class ViewState {
public:
    void SetCursor(int x, int y, int z)
    {
        cursor_[0] = x;
        cursor_[1] = y;
        cursor_[2] = z;
    }
    void GetCursor(int cursor[3]) const
    {
        cursor[0] = cursor_[0];
        cursor[1] = cursor_[1];
        cursor[2] = cursor_[2];
    }
    int CursorX() const { return cursor_[0]; }
    int CursorY() const { return cursor_[1]; }
    int CursorZ() const { return cursor_[2]; }

    int GetMode() const { return mode_; }
    void SetMode(int mode) { mode_ = mode; }
    int GetSliceUpdate() const { return slice_update_; }
    void SetSliceUpdate(int update) { slice_update_ = update; }
    uint8_t GetBrightness() const { return brightness_; }
    void SetBrightness(uint8_t value) { brightness_ = value; }
    uint8_t GetContrast() const { return contrast_; }
    void SetContrast(uint8_t value) { contrast_ = value; }
    uint8_t GetLabelOpacity() const { return label_opacity_; }
    void SetLabelOpacity(uint8_t value) { label_opacity_ = value; }

    // Set while a cursor drag in a slice view holds back the slice reloads,
    // so that the release always lets them go again, even if the mode
    // changed in between.
    bool CursorDragging() const { return cursor_dragging_; }
    void SetCursorDragging(bool value) { cursor_dragging_ = value; }

    // The orientation (0 "YZ", 1 "XZ", 2 "XY") of the last cursor release in
    // a slice view (0 at start); views with an id of 3 or more follow it.
    // Other values are ignored.
    int LastUsedOrientation() const { return last_used_orientation_; }
    void SetLastUsedOrientation(int orientation)
    {
        if (orientation >= 0 && orientation <= 2)
            last_used_orientation_ = orientation;
    }

private:
    int cursor_[3] = {0, 0, 0};
    int mode_ = MODE_ZOOM_PAN;
    int slice_update_ = 1;
    uint8_t brightness_ = 0;
    uint8_t contrast_ = 0;
    uint8_t label_opacity_ = 0;
    bool cursor_dragging_ = false;
    int last_used_orientation_ = 0;
};

// Scrollbar values are stored truncated toward zero (127.9 gives 127).
inline uint8_t ScrollbarByte(double value)
{
    return value <= 0.0 ? 0 : value >= 255.0 ? 255 : uint8_t(value);
}

}  // namespace zepris
