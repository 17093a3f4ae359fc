// SurfaceSet::Draw: the OpenGL part of the surfaces, compiled into the
// drawing library so that the surface build and its tests need no OpenGL.
// Immediate mode, one colour, one normal and one vertex call per strip
// point; the colours are looked up from the source volume's codes at every
// draw, so nothing is cached.
#include <GL/gl.h>

#include "VoxData/LabelVolume.h"
#include "view3d/SurfaceColor.h"
#include "view3d/SurfaceSet.h"

namespace zepris {

void SurfaceSet::Draw(float alpha1, float alpha2, float alpha3) const
{
    const float alphas[kSlotCount] = {alpha1, alpha2, alpha3};
    for (int k = 0; k < kSlotCount; ++k) {
        const SurfaceMesh& mesh = slots_[k];
        const LabelVolume* source = sources_[k];
        if (mesh.Empty() || !source)
            continue;
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        const float* points = mesh.points.data();
        const float* normals = mesh.normals.data();
        const int32_t* indices = mesh.stripIndices.data();
        for (size_t s = 0; s + 1 < mesh.stripStarts.size(); ++s) {
            glBegin(GL_TRIANGLE_STRIP);
            for (int64_t i = mesh.stripStarts[s]; i < mesh.stripStarts[s + 1]; ++i) {
                const float* p = points + size_t(indices[i]) * 3;
                const float* rgb = colorTable_[VertexCode(*source, p[0], p[1], p[2])];
                glColor4f(rgb[0], rgb[1], rgb[2], alphas[k]);
                glNormal3fv(normals + size_t(indices[i]) * 3);
                glVertex3fv(p);
            }
            glEnd();
        }
        glDisable(GL_BLEND);
    }
}

}  // namespace zepris
