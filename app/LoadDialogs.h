// The two load dialogs, "Load Grey Data" and "Load Seg Data": fields that
// the loading commands read as a record, and a "Select" button that fills
// them from a chosen file.  "Load" hides the dialog and runs `onLoad`.
#pragma once

#include <functional>

#include "Session.h"
#include "VoxData/DialogFields.h"

class Fl_Button;
class Fl_Choice;
class Fl_Input;
class Fl_Value_Input;
class Fl_Window;

namespace zepris {

class GreyDialog {
public:
    explicit GreyDialog(Session& session);
    ~GreyDialog();
    GreyDialog(const GreyDialog&) = delete;
    GreyDialog& operator=(const GreyDialog&) = delete;

    GreyDialogFields Fields() const;
    void SetFields(const GreyDialogFields& fields);
    // The origins ("left", "top", "front") and spacings (1.0) of start-up.
    void ResetGeometry();

    Session& session;
    std::function<void()> onLoad;

    Fl_Window* window = nullptr;
    Fl_Input* fileName = nullptr;
    Fl_Button* selectButton = nullptr;
    Fl_Value_Input* headerSize = nullptr;
    Fl_Value_Input* dims[3] = {};  // "Xdim", "Ydim", "Zdim"
    Fl_Value_Input* bytes = nullptr;
    Fl_Value_Input* minVal = nullptr;
    Fl_Value_Input* maxVal = nullptr;
    Fl_Value_Input* spacings[3] = {};  // "Xspacing", "Yspacing", "Zspacing"
    Fl_Choice* origins[3] = {};        // left/right, bottom/top, back/front
    Fl_Button* loadButton = nullptr;
    Fl_Button* cancelButton = nullptr;
    // The byte order, which no widget shows: set by the header of the chosen
    // file (a MetaImage may be least significant byte first).
    bool littleEndian = false;

private:
    void Select();
    void Load();
};

class SegDialog {
public:
    explicit SegDialog(Session& session);
    ~SegDialog();
    SegDialog(const SegDialog&) = delete;
    SegDialog& operator=(const SegDialog&) = delete;

    SegDialogFields Fields() const;
    void SetFields(const SegDialogFields& fields);

    Session& session;
    std::function<void()> onLoad;

    Fl_Window* window = nullptr;
    Fl_Input* fileName = nullptr;
    Fl_Button* selectButton = nullptr;
    Fl_Value_Input* headerSize = nullptr;
    Fl_Button* loadButton = nullptr;
    Fl_Button* cancelButton = nullptr;

private:
    void Select();
    void Load();
};

}  // namespace zepris
