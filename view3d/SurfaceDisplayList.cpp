#include "view3d/SurfaceDisplayList.h"

#include <GL/gl.h>

#include <cstring>

#include "view3d/SurfaceColor.h"
#include "view3d/SurfaceSet.h"

namespace zepris
{

bool SurfaceDisplayList::Current(const SurfaceSet& set, uint64_t generation, const float alphas[3])
{
    bool same = list_ != 0 && generation == generation_;
    for (int k = 0; k < 3; ++k)
        same = same && alphas[k] == alphas_[k];
    for (int k = 0; k < 3; ++k) {
        const SurfaceMesh& mesh = set.Slot(k + 1);
        const LabelVolume* source = set.Source(k + 1);
        std::vector<uint8_t>& codes = codes_[k];
        if (mesh.Empty() || !source) {
            same = same && codes.empty();
            codes.clear();
            continue;
        }
        const size_t n = size_t(mesh.PointCount());
        scratch_.resize(n);
        VertexCodes(*source, mesh.points.data(), n, scratch_.data());
        if (!same || codes.size() != n || std::memcmp(codes.data(), scratch_.data(), n) != 0) {
            same = false;
            codes.swap(scratch_);
        }
    }
    return same;
}

void SurfaceDisplayList::Draw(const SurfaceSet& set, uint64_t generation, float alpha1, float alpha2, float alpha3)
{
    const float alphas[3] = {alpha1, alpha2, alpha3};
    if (!Current(set, generation, alphas)) {
        if (list_ == 0)
            list_ = glGenLists(1);
        if (list_ == 0) {  // no list to be had: draw directly
            set.Draw(alpha1, alpha2, alpha3);
            return;
        }
        glNewList(list_, GL_COMPILE);
        set.Draw(alpha1, alpha2, alpha3);
        glEndList();
        generation_ = generation;
        for (int k = 0; k < 3; ++k)
            alphas_[k] = alphas[k];
        ++compilations_;
    }
    glCallList(list_);
}

void SurfaceDisplayList::Release()
{
    if (list_ != 0)
        glDeleteLists(list_, 1);
    Forget();
}

void SurfaceDisplayList::Forget()
{
    list_ = 0;
    for (std::vector<uint8_t>& codes : codes_)
        codes.clear();
}

}  // namespace zepris
