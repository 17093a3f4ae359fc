// SurfaceSet::Draw: the OpenGL part of the surfaces, compiled into the
// drawing library so that the surface build and its tests need no OpenGL.
// The codes are looked up from the source volume at every draw, so a metric
// recolours a surface by rewriting codes; each point's code is looked up
// once per draw.  The triangles go to OpenGL as one indexed list from vertex
// arrays: with Mesa's software renderer each shared vertex is then lit once
// per batch instead of once per strip position, which halves a frame of a
// brain-sized surface against sending the strip points one by one.
#include <GL/gl.h>

#include <vector>

#include "VoxData/LabelVolume.h"
#include "view3d/MeshArrays.h"
#include "view3d/SurfaceColor.h"
#include "view3d/SurfaceSet.h"

namespace zepris {

void ApplySurfaceLighting()
{
    static const GLfloat ambient[] = {0.01f, 0.01f, 0.01f, 1.0f};
    static const GLfloat diffuse[] = {0.65f, 0.65f, 0.65f, 1.0f};
    static const GLfloat specular[] = {0.3f, 0.3f, 0.3f, 1.0f};
    static const GLfloat direction[] = {0.0f, 0.0f, 1.0f, 0.0f};
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_NORMALIZE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 10.0f);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    // The light is given in eye coordinates: towards the viewer.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glPopMatrix();
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_LIGHTING);
}

void DrawTriangleArrays(const float* points, const float* normals, const float* rgba, const int32_t* triangles,
                        size_t count)
{
    if (count == 0)
        return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, points);
    glNormalPointer(GL_FLOAT, 0, normals);
    glColorPointer(4, GL_FLOAT, 0, rgba);
    glDrawElements(GL_TRIANGLES, GLsizei(count * 3), GL_UNSIGNED_INT, triangles);
    glDisable(GL_BLEND);
    glPopClientAttrib();
}

void SurfaceSet::Draw(float alpha1, float alpha2, float alpha3) const
{
    const float alphas[kSlotCount] = {alpha1, alpha2, alpha3};
    std::vector<uint8_t> codes;
    std::vector<float> rgba;
    for (int k = 0; k < kSlotCount; ++k) {
        const SurfaceMesh& mesh = slots_[k];
        const LabelVolume* source = sources_[k];
        if (mesh.Empty() || !source)
            continue;
        const size_t n = size_t(mesh.PointCount());
        codes.resize(n);
        rgba.resize(n * 4);
        VertexCodes(*source, mesh.points.data(), n, codes.data());
        VertexColours(colorTable_, codes.data(), n, alphas[k], rgba.data());
        DrawTriangleArrays(mesh.points.data(), mesh.normals.data(), rgba.data(), mesh.triangles.data(),
                           mesh.triangles.size() / 3);
    }
}

}  // namespace zepris
