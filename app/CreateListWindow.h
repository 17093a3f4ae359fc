// "Create List": builds a study list (the original image, one segmentation
// per line, users and segmentations per user), saves it, reads one back, or
// loads a study list file.
#pragma once

#include <functional>
#include <string>

#include "Session.h"

class Fl_Button;
class Fl_Input;
class Fl_Text_Buffer;
class Fl_Text_Editor;
class Fl_Value_Input;
class Fl_Window;

namespace zepris {

class CreateListWindow {
public:
    explicit CreateListWindow(Session& session);
    ~CreateListWindow();
    CreateListWindow(const CreateListWindow&) = delete;
    CreateListWindow& operator=(const CreateListWindow&) = delete;

    // Empty fields, "nb user:" 1 and "nb seg/user" 0, then shown.
    void Open();
    // "Load Seg": a chosen segmentation appended to the list.
    void LoadSeg();
    // "Load List": the fields from a chosen study list.
    void LoadList();
    // "Save List": the fields into a chosen study list.
    void SaveList();

    Session& session;
    std::function<void(const std::string&)> loadStudyList;  // "Load": the chosen study list file
    std::function<void(const std::string&)> showStatus;     // a list that could not be saved

    Fl_Window* window = nullptr;
    Fl_Input* originalImageInput = nullptr;
    Fl_Text_Editor* segListEditor = nullptr;
    Fl_Text_Buffer* segListBuffer = nullptr;
    Fl_Button* loadOrigButton = nullptr;
    Fl_Button* loadSegButton = nullptr;
    Fl_Button* loadListButton = nullptr;
    Fl_Button* saveListButton = nullptr;
    Fl_Button* loadButton = nullptr;
    Fl_Button* closeButton = nullptr;
    Fl_Value_Input* nbUserInput = nullptr;
    Fl_Value_Input* nbSegPerUserInput = nullptr;

private:
    void LoadOriginal();
    void LoadStudyList();
};

}  // namespace zepris
