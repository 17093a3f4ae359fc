#include "HelpWindows.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>

#include "Busy.h"
#include "FormWidgets.h"
#include "ProductArt.h"

namespace zepris {

const HelpWindow::Layout HelpWindow::kHelp = {307, 185, "ZEPRIS -Help-", 0, 0, 42, 310, 110, true, 113, 156, 24};
const HelpWindow::Layout HelpWindow::kGuide = {459, 522, "Zepris Help", 76, 2, 45, 460, 430, false, 189, 485, 28};

HelpWindow::HelpWindow(const Layout& layout) : bannerPicture(std::make_unique<ProductPicture>(ProductPicture::BANNER))
{
    window = new Fl_Window(layout.w, layout.h, layout.title);
    banner = new Fl_Box(FL_NO_BOX, layout.bannerX, layout.bannerY, 306, 40, nullptr);
    banner->image(bannerPicture.get());
    buffer = NewBuffer();
    text = TextArea(new Fl_Text_Display(0, layout.textY, layout.textW, layout.textH), buffer);
    if (layout.thinFrame)
        text->box(FL_THIN_DOWN_BOX);
    closeButton = CloseButton(layout.closeX, layout.closeY, 80, layout.closeH);
    EndWindow(this);
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::Show(const char* shown)
{
    buffer->text(shown);
    ShowOrRaiseWindow(window);
}

AboutWindow::AboutWindow() : aboutPicture(std::make_unique<ProductPicture>(ProductPicture::ABOUT))
{
    window = new Fl_Window(414, 315, "About");
    picture = new Fl_Box(FL_NO_BOX, 6, 8, 401, 241, nullptr);
    picture->image(aboutPicture.get());
    closeButton = CloseButton(167, 270, 80, 28);
    EndWindow(this);
}

AboutWindow::~AboutWindow() = default;

}  // namespace zepris
