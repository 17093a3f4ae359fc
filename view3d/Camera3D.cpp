/*
 * Computes how an image volume is framed, placed and picked, as plain numbers and matrices.
 * SetUpCamera fills the extents, ZoomCamera rescales them, and ProjectionBox with OrthoMatrix
 * turns them into a projection. SceneMatrix followed by ScaleBySpacing builds the model-view
 * transform. UnprojectPoint runs both matrices backwards for one window position, and two such
 * points, near and far, give PickRay its line.
 */
#include "view3d/Camera3D.h"

#include <algorithm>
#include <cmath>

namespace zepris {

namespace {

// c = a * b for column-order 4 x 4 matrices.
void Multiply(const double a[16], const double b[16], double c[16])
{
    // The product is built in `out` first, so c may be the same array as a or b; SceneMatrix
    // relies on this to multiply m in place.
    double out[16];
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[col * 4 + k];
            out[col * 4 + row] = sum;
        }
    std::copy(out, out + 16, c);
}

void Identity(double m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// m = m * translate(t).
void Translate(double m[16], double tx, double ty, double tz)
{
    // A translation multiplied on the right changes only column 3, so the first three columns can
    // be read while m is updated in place.
    for (int row = 0; row < 4; ++row)
        m[12 + row] += m[row] * tx + m[4 + row] * ty + m[8 + row] * tz;
}

// Inverse by cofactors; false when the determinant is 0.
bool Invert(const double m[16], double inv[16])
{
    // The transposed cofactors go into r, so inv may be the same array as m, and a false return
    // leaves inv untouched.
    double r[16];
    r[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    r[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    r[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    r[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    r[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    r[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    r[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    r[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    r[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
           m[13] * m[3] * m[6];
    r[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    r[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    r[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    r[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
           m[9] * m[3] * m[6];
    r[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
           m[8] * m[3] * m[6];
    r[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
            m[8] * m[3] * m[5];
    r[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
            m[8] * m[2] * m[5];
    // The first row of the adjugate times the first column of m gives the determinant. An infinite
    // or NaN value is refused as well as 0, since dividing by it would give no usable inverse.
    const double det = m[0] * r[0] + m[1] * r[4] + m[2] * r[8] + m[3] * r[12];
    if (det == 0.0 || !std::isfinite(det))
        return false;
    for (int i = 0; i < 16; ++i)
        inv[i] = r[i] / det;
    return true;
}

}  // namespace

void SetUpCamera(Camera3D& camera, const int dims[3], const float spacing[3])
{
    for (int a = 0; a < 3; ++a) {
        camera.dims[a] = dims[a];
        camera.spacing[a] = spacing[a];
        // For 100 voxels of spacing 0.5 the extent is 50, the centre 25 and base_half 0.7 * 50 + 1
        // = 36, so base_half reaches past the image edge, which lies 25 from the centre.
        const double extent = double(dims[a]) * double(spacing[a]);
        camera.centre[a] = float(extent * 0.5);
        camera.base_half[a] = float(extent * 0.7 + 1.0);
    }
    camera.view_half[0] = camera.base_half[0];
    camera.view_half[1] = camera.base_half[1];
    // Taken from the voxel counts alone: dims 100, 80, 60 give 201 whatever the spacing.
    camera.depth_half = float(2.0 * std::max({dims[0], dims[1], dims[2]}) + 1.0);
}

void ZoomCamera(Camera3D& camera, float zoom)
{
    // Written as a negation so that a NaN zoom is turned away along with 0 and negative values.
    if (!(zoom > 0.0f))
        return;
    // Divides base_half, not the present view_half, so repeated calls do not compound: with
    // base_half 36, zoom 2 gives 18 however often it is set.
    camera.view_half[0] = camera.base_half[0] / zoom;
    camera.view_half[1] = camera.base_half[1] / zoom;
}

OrthoBox ProjectionBox(const Camera3D& camera)
{
    OrthoBox box;
    box.left = double(camera.centre[0]) - 2.0 * camera.view_half[0];
    box.right = double(camera.centre[0]) + 2.0 * camera.view_half[0];
    box.bottom = double(camera.centre[1]) - 2.0 * camera.view_half[1];
    box.top = double(camera.centre[1]) + 2.0 * camera.view_half[1];
    // The sign turns world z into distance along the view direction, so the largest z becomes the
    // near plane. Centre 30 and depth_half 201 give zNear -432 and zFar 372.
    box.zNear = -(double(camera.centre[2]) + 2.0 * camera.depth_half);
    box.zFar = -(double(camera.centre[2]) - 2.0 * camera.depth_half);
    return box;
}

void OrthoMatrix(const OrthoBox& b, double m[16])
{
    Identity(m);
    const double w = b.right - b.left, h = b.top - b.bottom, d = b.zFar - b.zNear;
    // A box with no width, height or depth leaves m as the identity instead of dividing by 0.
    if (w == 0.0 || h == 0.0 || d == 0.0)
        return;
    m[0] = 2.0 / w;
    m[5] = 2.0 / h;
    m[10] = -2.0 / d;
    // With scale and offset together the box edges land on -1 and 1: for x from -47 to 97, w is
    // 144 and the right edge gives (2 * 97 - 50) / 144 = 1.
    m[12] = -(b.right + b.left) / w;
    m[13] = -(b.top + b.bottom) / h;
    m[14] = -(b.zFar + b.zNear) / d;
}

void SceneMatrix(float panX, float panY, const float rotationCentre[3], const float rotation[16], double m[16])
{
    // Each step multiplies on the right, so a vertex meets them in reverse: moved by
    // -rotationCentre, turned, moved back, then panned. A pure rotation therefore leaves the
    // centre where it is, apart from the pan.
    Identity(m);
    Translate(m, panX, panY, 0.0);
    Translate(m, rotationCentre[0], rotationCentre[1], rotationCentre[2]);
    double r[16];
    for (int i = 0; i < 16; ++i)
        r[i] = rotation[i];
    Multiply(m, r, m);
    Translate(m, -double(rotationCentre[0]), -double(rotationCentre[1]), -double(rotationCentre[2]));
}

void ScaleBySpacing(double m[16], const float spacing[3])
{
    // Column 3, the translation, is left out, so pan and centre stay in world units. Call this
    // after SceneMatrix, which starts again from the identity.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 4; ++row)
            m[col * 4 + row] *= spacing[col];
}

void ViewportSize(int w, int h, bool isotropic, int size[2])
{
    size[0] = w;
    size[1] = isotropic ? w : h;
}

void VoxelToWorld(const int voxel[3], const float spacing[3], float world[3])
{
    for (int a = 0; a < 3; ++a)
        world[a] = float(voxel[a]) * spacing[a];
}

void CrosshairLines(const Camera3D& camera, const int cursor[3], const float spacing[3], float lines[3][2][3])
{
    float point[3];
    VoxelToWorld(cursor, spacing, point);
    for (int i = 0; i < 3; ++i)
        for (int end = 0; end < 2; ++end) {
            // Both ends start as the cursor point; then only coordinate i is replaced. The ends
            // use base_half, so zooming does not change the length of the lines.
            for (int a = 0; a < 3; ++a)
                lines[i][end][a] = point[a];
            lines[i][end][i] =
                end == 0 ? camera.centre[i] - camera.base_half[i] : camera.centre[i] + camera.base_half[i];
        }
}

int GlRowOfMouse(int y, int windowHeight)
{
    // In a window 600 high, row 0 becomes 599 and row 599 becomes 0.
    return windowHeight - y - 1;
}

bool UnprojectPoint(double winX, double winY, double winZ, const double modelView[16], const double projection[16],
                    const int viewport[4], double out[3])
{
    if (viewport[2] == 0 || viewport[3] == 0)
        return false;
    double pm[16], inv[16];
    Multiply(projection, modelView, pm);
    if (!Invert(pm, inv))
        return false;
    // Window coordinates become the range -1 to 1: in a viewport 200 wide starting at 0, winX 150
    // gives 0.5. Depth 0 becomes -1 and depth 1 becomes 1.
    const double in[4] = {(winX - viewport[0]) / viewport[2] * 2.0 - 1.0,
                          (winY - viewport[1]) / viewport[3] * 2.0 - 1.0, winZ * 2.0 - 1.0, 1.0};
    double p[4];
    for (int row = 0; row < 4; ++row)
        p[row] = inv[row] * in[0] + inv[4 + row] * in[1] + inv[8 + row] * in[2] + inv[12 + row] * in[3];
    if (p[3] == 0.0)
        return false;
    for (int a = 0; a < 3; ++a)
        out[a] = p[a] / p[3];
    return true;
}

void PickRay(const double nearPoint[3], const double farPoint[3], double start[3], double direction[3])
{
    for (int a = 0; a < 3; ++a) {
        start[a] = nearPoint[a];
        // The direction is not normalised, so start + t * direction is the near point at t = 0 and
        // the far point at t = 1.
        direction[a] = farPoint[a] - nearPoint[a];
    }
}

}  // namespace zepris
