// SurfaceSet::Draw: the OpenGL part of the surfaces, compiled into the
// drawing library so that the surface build and its tests need no OpenGL.
// Immediate mode, one colour, one normal and one vertex call per strip
// point.  The codes are looked up from the source volume at every draw, so
// a metric recolours a surface by rewriting codes; each point's code is
// looked up once per draw (a point is shared by about three strip
// positions), not kept between draws.
#include <GL/gl.h>

#include <vector>

#include "VoxData/LabelVolume.h"
#include "view3d/SurfaceColor.h"
#include "view3d/SurfaceSet.h"

namespace zepris {

void SurfaceSet::Draw(float alpha1, float alpha2, float alpha3) const
{
    const float alphas[kSlotCount] = {alpha1, alpha2, alpha3};
    std::vector<uint8_t> codes;
    for (int k = 0; k < kSlotCount; ++k) {
        const SurfaceMesh& mesh = slots_[k];
        const LabelVolume* source = sources_[k];
        if (mesh.Empty() || !source)
            continue;
        const float* points = mesh.points.data();
        const float* normals = mesh.normals.data();
        const int32_t* indices = mesh.stripIndices.data();
        codes.resize(mesh.points.size() / 3);
        VertexCodes(*source, points, codes.size(), codes.data());

        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (size_t s = 0; s + 1 < mesh.stripStarts.size(); ++s) {
            glBegin(GL_TRIANGLE_STRIP);
            for (int64_t i = mesh.stripStarts[s]; i < mesh.stripStarts[s + 1]; ++i) {
                const size_t j = size_t(indices[i]);
                const float* rgb = colorTable_[codes[j]];
                glColor4f(rgb[0], rgb[1], rgb[2], alphas[k]);
                glNormal3fv(normals + j * 3);
                glVertex3fv(points + j * 3);
            }
            glEnd();
        }
        glDisable(GL_BLEND);
    }
}

}  // namespace zepris
