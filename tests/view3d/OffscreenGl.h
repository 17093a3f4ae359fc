// An off-screen OpenGL context for the drawing tests and benchmarks: a GLX
// pbuffer on the X display (a virtual one under xvfb-run), RGBA with a depth
// buffer, single-buffered, current on success.
#pragma once

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace zepris::test {

class OffscreenGl {
public:
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    OffscreenGl(int width, int height) : width_(width), height_(height)
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return;
        const int attributes[] = {GLX_DRAWABLE_TYPE,
                                  GLX_PBUFFER_BIT,
                                  GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_RED_SIZE,
                                  8,
                                  GLX_GREEN_SIZE,
                                  8,
                                  GLX_BLUE_SIZE,
                                  8,
                                  GLX_DEPTH_SIZE,
                                  16,
                                  GLX_DOUBLEBUFFER,
                                  False,
                                  None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display_, DefaultScreen(display_), attributes, &count);
        if (!configs || count == 0)
            return;
        const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
        pbuffer_ = glXCreatePbuffer(display_, configs[0], pbufferAttributes);
        context_ = glXCreateNewContext(display_, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(configs);
        ok_ = pbuffer_ && context_ && glXMakeContextCurrent(display_, pbuffer_, pbuffer_, context_);
        if (ok_)
            glViewport(0, 0, width, height);
    }

    ~OffscreenGl()
    {
        if (display_) {
            glXMakeContextCurrent(display_, None, None, nullptr);
            if (context_)
                glXDestroyContext(display_, context_);
            if (pbuffer_)
                glXDestroyPbuffer(display_, pbuffer_);
            XCloseDisplay(display_);
        }
    }

    bool Ok() const { return ok_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // RGB bytes of the whole buffer, bottom row first.
    std::vector<uint8_t> ReadPixels() const
    {
        std::vector<uint8_t> rgb(size_t(width_) * height_ * 3);
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

private:
    int width_, height_;
    Display* display_ = nullptr;
    GLXPbuffer pbuffer_ = 0;
    GLXContext context_ = nullptr;
    bool ok_ = false;
};

// The pixels of the lower-left w x h corner of the picture whose red is not
// zero (glFinish first).
inline int64_t RedPixels(int w, int h)
{
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    int64_t lit = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        lit += rgb[i] != 0;
    return lit;
}

}  // namespace zepris::test
