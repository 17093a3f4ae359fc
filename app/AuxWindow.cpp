#include "AuxWindow.h"

#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Window.H>

namespace zepris {

AuxWindow::AuxWindow() = default;

AuxWindow::~AuxWindow()
{
    delete window;
}

void AuxWindow::EndWindow(void* owner)
{
    window->end();
    window->user_data(owner);
}

Fl_Text_Buffer* AuxWindow::NewBuffer()
{
    buffers_.push_back(std::make_unique<Fl_Text_Buffer>());
    return buffers_.back().get();
}

}  // namespace zepris
