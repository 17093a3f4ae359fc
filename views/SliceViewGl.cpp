#include "views/SliceViewGl.h"

#include <FL/Fl.H>
#include <FL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>


namespace zepris {

void SliceViewMisuse(const char* className, int id, const char* message)
{
    std::cerr << className << " " << id << message << std::endl;
    std::exit(-1);
}

// ---- Textures -------------------------------------------------------------------

void SliceTextures::NewContext(bool haveImages)
{
    // The names belonged to a context that no longer exists.
    grey = label = 0;
    grey_size[0] = grey_size[1] = label_size[0] = label_size[1] = 0;
    grey_pending = label_pending = haveImages;
}

namespace {

void SetFilters()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

// A new texture of every level, built by the GLU mipmap builder.
void BuildTexture(unsigned& name, int components, int width, int height, GLenum format, GLenum type, const void* pixels)
{
    if (name)
        glDeleteTextures(1, &name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    SetFilters();
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, format, type, pixels);
}

// The next level of a w x h image of C channels (w and h powers of two, not
// both 1), as the mipmap builder halves it: the rounded mean of each 2 x 2
// block, or the truncated mean of each pair once a side is 1.
template <class T, int C>
void Halve(const T* in, int w, int h, std::vector<T>& out)
{
    const int w2 = w > 1 ? w / 2 : 1, h2 = h > 1 ? h / 2 : 1;
    out.resize(size_t(w2) * size_t(h2) * C);
    T* o = out.data();
    if (w > 1 && h > 1) {
        for (int y = 0; y < h2; ++y) {
            const T* r0 = in + size_t(2 * y) * size_t(w) * C;
            const T* r1 = r0 + size_t(w) * C;
            for (int x = 0; x < w2; ++x)
                for (int c = 0; c < C; ++c) {
                    const size_t i = size_t(2 * x) * C + c;
                    *o++ = T((uint32_t(r0[i]) + r0[i + C] + r1[i] + r1[i + C] + 2) / 4);
                }
        }
        return;
    }
    // One row or one column: neighbours are C values apart either way.
    const int n = w2 * h2;
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < C; ++c)
            *o++ = T((uint32_t(in[size_t(2 * k) * C + c]) + in[size_t(2 * k + 1) * C + c]) / 2);
}

// Calls f(k, pixels, w_k, h_k) for level 0 (`image`, w x h pixels of C
// channels, w and h powers of two) and every level after it down to 1 x 1,
// each halved from the one before; `half` holds the halved levels.
template <int C, class T, class F>
void ForEachLevel(const T* image, int w, int h, std::vector<T> (&half)[2], F f)
{
    const T* level = image;
    for (int k = 0;; ++k) {
        f(k, level, w, h);
        if (w == 1 && h == 1)
            return;
        std::vector<T>& next = half[k % 2];
        Halve<T, C>(level, w, h, next);
        level = next.data();
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}

// OpenGL's conversion of a 16-bit to an 8-bit channel, round(v * 255 /
// 65535) = round(v / 257) = (v + 128) / 257, as opaque grey RGBA bytes:
// the card stores those in its RGB texture with the least work.
void ToBytes(const uint16_t* in, size_t n, std::vector<uint8_t>& out)
{
    out.resize(n * 4);
    uint8_t* o = out.data();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t g = uint8_t((uint32_t(in[i]) + 128u) / 257u);
        o[4 * i] = g;
        o[4 * i + 1] = g;
        o[4 * i + 2] = g;
        o[4 * i + 3] = 255;
    }
}

// Binds `name` (a new one when the size changed) and stores level `level`
// of `w` x `h` bytes of `format`; a texture made here holds components
// `components`.
void StoreLevel(unsigned& name, int size[2], int components, int level, int w, int h, GLenum format, const void* pixels)
{
    if (level == 0) {
        const bool fresh = !name || size[0] != w || size[1] != h;
        if (fresh) {
            if (name)
                glDeleteTextures(1, &name);
            glGenTextures(1, &name);
        }
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        SetFilters();
        if (!fresh) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, pixels);
            return;
        }
        size[0] = size[1] = 0;  // until every level is there
    }
    if (size[0])
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, format, GL_UNSIGNED_BYTE, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, level, components, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
}

bool PowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

}  // namespace

void SliceTextures::UploadPending(const SliceViewData& data)
{
    const int w = data.TextureWidth(), h = data.TextureHeight();
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // The mipmap builder scales other sizes first: those go through it.
    const bool own =
        path == SliceRedrawPath::kInPlace && PowerOfTwo(w) && PowerOfTwo(h) && w <= largest && h <= largest;
    if (!own) {
        if (grey_pending && !data.grey_image.empty())
            BuildTexture(grey, 3, w, h, GL_LUMINANCE, GL_UNSIGNED_SHORT, data.grey_image.data());
        if (label_pending && !data.label_image.empty())
            BuildTexture(label, GL_RGBA, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data.label_image.data());
        grey_pending = label_pending = false;
        grey_size[0] = grey_size[1] = label_size[0] = label_size[1] = 0;
        return;
    }
    if (grey_pending && !data.grey_image.empty()) {
        ForEachLevel<1>(data.grey_image.data(), w, h, grey_half, [&](int k, const uint16_t* level, int lw, int lh) {
            ToBytes(level, size_t(lw) * size_t(lh), bytes);
            StoreLevel(grey, grey_size, 3, k, lw, lh, GL_RGBA, bytes.data());
        });
        grey_size[0] = w;
        grey_size[1] = h;
    }
    if (label_pending && !data.label_image.empty()) {
        ForEachLevel<4>(data.label_image.data(), w, h, label_half, [&](int k, const uint8_t* level, int lw, int lh) {
            StoreLevel(label, label_size, GL_RGBA, k, lw, lh, GL_RGBA, level);
        });
        label_size[0] = w;
        label_size[1] = h;
    }
    grey_pending = label_pending = false;
}

// ---- Drawing --------------------------------------------------------------------

void BeginSliceDraw(SliceViewData& data, int windowWidth, int windowHeight, int pixelWidth, int pixelHeight,
                    SliceRedrawPath path, bool opaqueGrey)
{
    data.Project(windowWidth, windowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(data.center_x - data.half_width, data.center_x + data.half_width, data.center_y - data.half_height,
               data.center_y + data.half_height);
    glViewport(0, 0, pixelWidth, pixelHeight);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glScalef(data.spacing_x, data.spacing_y, 1.0f);
    glDisable(GL_LIGHTING);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (path == SliceRedrawPath::kReference) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    // Nothing tests depth.  The grey quad (from the origin to the padded
    // texture's far corner, in world units) paints every pixel when it
    // holds the visible rectangle.
    const float quadWidth = float(data.TextureWidth()) * data.spacing_x;
    const float quadHeight = float(data.TextureHeight()) * data.spacing_y;
    const bool covered = opaqueGrey && data.center_x - data.half_width >= 0.0f &&
                         data.center_x + data.half_width <= quadWidth && data.center_y - data.half_height >= 0.0f &&
                         data.center_y + data.half_height <= quadHeight;
    if (!covered)
        glClear(GL_COLOR_BUFFER_BIT);
}

namespace {

// One texel per voxel: the padded texture from (0, 0), the padding right of
// and above the slice.
void TexturedQuad(const SliceViewData& data)
{
    const float w = float(data.TextureWidth()), h = float(data.TextureHeight());
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(w, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(w, h);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, h);
    glEnd();
}

}  // namespace

void DrawGreyQuad(const SliceViewData& data, unsigned texture)
{
    if (!texture)
        return;
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glBindTexture(GL_TEXTURE_2D, texture);
    TexturedQuad(data);
    glDisable(GL_TEXTURE_2D);
}

namespace {

// Sets the scissor to the screen pixels that can show a texel of `box`:
// the box widened by the texels the filter reaches (the nearest one when
// magnified; the footprint of the coarser of the two levels sampled when
// minified), then to whole pixels and one more.
void ScissorToBox(const SliceViewData& data, const PixelBox& box, int pixelWidth, int pixelHeight)
{
    // Screen pixels per world unit and texels per screen pixel.
    const double sx = pixelWidth / (2.0 * data.half_width), sy = pixelHeight / (2.0 * data.half_height);
    const double texels = std::max(1.0 / (sx * data.spacing_x), 1.0 / (sy * data.spacing_y));
    double margin = 1.0;
    if (texels > 1.0)
        margin = std::ldexp(1.0, int(std::ceil(std::log2(texels))) + 2);
    const double left = data.center_x - data.half_width, bottom = data.center_y - data.half_height;
    const double x0 = std::floor(((box.x0 - margin) * data.spacing_x - left) * sx) - 1.0;
    const double x1 = std::ceil(((box.x1 + margin) * data.spacing_x - left) * sx) + 1.0;
    const double y0 = std::floor(((box.y0 - margin) * data.spacing_y - bottom) * sy) - 1.0;
    const double y1 = std::ceil(((box.y1 + margin) * data.spacing_y - bottom) * sy) + 1.0;
    const auto clamp = [](double v, int n) { return int(std::min(std::max(v, 0.0), double(n))); };
    const int cx0 = clamp(x0, pixelWidth), cx1 = clamp(x1, pixelWidth);
    const int cy0 = clamp(y0, pixelHeight), cy1 = clamp(y1, pixelHeight);
    glScissor(cx0, cy0, cx1 - cx0, cy1 - cy0);
}

}  // namespace

void DrawLabelQuad(const SliceViewData& data, unsigned texture, int pixelWidth, int pixelHeight, SliceRedrawPath path)
{
    if (!texture)
        return;
    const bool clipped = path == SliceRedrawPath::kInPlace;
    if (clipped) {
        // Blending a texel of alpha 0 leaves the pixel as it is.
        if (data.label_box.Empty())
            return;
        ScissorToBox(data, data.label_box, pixelWidth, pixelHeight);
        glEnable(GL_SCISSOR_TEST);
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    TexturedQuad(data);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    if (clipped)
        glDisable(GL_SCISSOR_TEST);
}

void DrawOutlines(const std::vector<OutlineSegment>& segments, const LabelPalette& palette)
{
    if (segments.empty())
        return;
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    uint8_t last = 0;
    for (const OutlineSegment& s : segments) {
        if (s.label != last || &s == &segments.front()) {
            const uint8_t* c = palette.rgba[s.label];
            glColor3ub(c[0], c[1], c[2]);
            last = s.label;
        }
        glVertex2f(float(s.x0), float(s.y0));
        glVertex2f(float(s.x1), float(s.y1));
    }
    glEnd();
    glLineWidth(1.0f);
}

void DrawCrosshair(const SliceViewData& data, const int cursor[3], float r, float g, float b)
{
    // Through the centre of the cursor voxel, stopping at the slice's edge.
    const float column = float(cursor[data.width_axis]) + 0.5f;
    const float row = float(cursor[data.height_axis]) + 0.5f;
    glColor3f(r, g, b);
    glLineWidth(1.0f);
    glLineStipple(2, 0xAAAA);
    glEnable(GL_LINE_STIPPLE);
    glBegin(GL_LINES);
    glVertex2f(0.0f, row);
    glVertex2f(float(data.slice_width), row);
    glVertex2f(column, 0.0f);
    glVertex2f(column, float(data.slice_height));
    glEnd();
    glDisable(GL_LINE_STIPPLE);
}

void EndSliceDraw()
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_LIGHTING);
    glFlush();
}

void DrawEdgeLetters(int windowWidth, int windowHeight, const char letters[4])
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, windowWidth, 0.0, windowHeight);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColor3f(1.0f, 0.85f, 0.0f);
    gl_font(FL_HELVETICA_BOLD, 14);
    const int size = 14, margin = 4;
    const float midX = 0.5f * float(windowWidth - size / 2), midY = 0.5f * float(windowHeight - size);
    const float x[4] = {float(margin), float(windowWidth - size - margin), midX, midX};
    const float y[4] = {midY, midY, float(margin), float(windowHeight - size - margin)};
    for (int i = 0; i < 4; ++i)
        gl_draw(&letters[i], 1, x[i], y[i]);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_LIGHTING);
}

void ClearSliceView(int pixelWidth, int pixelHeight)
{
    glViewport(0, 0, pixelWidth, pixelHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// ---- Events ---------------------------------------------------------------------

bool IsSliceMouseEvent(int event)
{
    switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOVE:
    case FL_ENTER:
    case FL_LEAVE:
    case FL_MOUSEWHEEL: return true;
    default: return false;
    }
}

}  // namespace zepris
