// The help windows: the help window of the command buttons ("ZEPRIS
// -Help-"), the guide ("Zepris Help") and "About".  Each shows the
// product banner or picture and closes with "Close".
#pragma once

#include <memory>

class Fl_Box;
class Fl_Button;
class Fl_Text_Buffer;
class Fl_Text_Display;
class Fl_Window;

namespace zepris {

class ProductPicture;

// A banner over a read-only text area and a "Close" button.
class HelpWindow {
public:
    struct Layout {
        int w, h;
        const char* title;
        int bannerX, bannerY;
        int textY, textW, textH;
        bool thinFrame;  // a thin sunken frame around the text
        int closeX, closeY, closeH;
    };
    // The help window of the command buttons and the guide window.
    static const Layout kHelp;
    static const Layout kGuide;

    explicit HelpWindow(const Layout& layout);
    ~HelpWindow();
    HelpWindow(const HelpWindow&) = delete;
    HelpWindow& operator=(const HelpWindow&) = delete;

    // `text` into the text area; the window shown or raised.
    void Show(const char* text);

    Fl_Window* window = nullptr;
    Fl_Box* banner = nullptr;
    Fl_Text_Display* text = nullptr;
    Fl_Text_Buffer* buffer = nullptr;
    Fl_Button* closeButton = nullptr;

private:
    std::unique_ptr<ProductPicture> bannerPicture;
};

class AboutWindow {
public:
    AboutWindow();
    ~AboutWindow();
    AboutWindow(const AboutWindow&) = delete;
    AboutWindow& operator=(const AboutWindow&) = delete;

    Fl_Window* window = nullptr;
    Fl_Box* picture = nullptr;
    Fl_Button* closeButton = nullptr;

private:
    std::unique_ptr<ProductPicture> aboutPicture;
};

}  // namespace zepris
