/*
 * Draws the surfaces through OpenGL display lists, compiling one only once a frame repeats the
 * frame before it. Draw handles the full meshes and DrawCoarse the thinned ones, each with its own
 * Compiled record. Both gather their points, let Current compare the inputs with that record, and
 * pass the answer to Show, which draws directly or through the list. Release and Forget drop the
 * lists.
 */
#include "view3d/SurfaceDisplayList.h"

#include <GL/gl.h>

#include <cstring>

#include "view3d/SurfaceColor.h"
#include "view3d/SurfaceSet.h"

namespace zepris {

namespace {

// Lets Coarse return a reference that stays valid for a slot number outside 1 to 3.
const CoarseMesh kNoMesh;

}  // namespace

const CoarseMesh& SurfaceDisplayList::Coarse(int slot) const
{
    return slot >= 1 && slot <= 3 ? coarseMeshes_[slot - 1] : kNoMesh;
}

bool SurfaceDisplayList::Current(Compiled& compiled, const SurfaceSet& set, uint64_t generation, const float alphas[3],
                                 const float* const points[3], const size_t counts[3])
{
    // Compares this frame with the record and then overwrites the record, so it must run once per
    // frame, before Show. The vertex codes are looked up anew each time, because the result volume
    // can change while the generation stays the same.
    bool same = compiled.recorded && generation == compiled.generation;
    for (int k = 0; k < 3; ++k)
        same = same && alphas[k] == compiled.alphas[k];
    for (int k = 0; k < 3; ++k) {
        std::vector<uint8_t>& codes = compiled.codes[k];
        const LabelVolume* source = set.Source(k + 1);
        if (!points[k] || counts[k] == 0 || !source) {
            // A slot that had codes last time and has nothing to draw now also counts as a change.
            same = same && codes.empty();
            codes.clear();
            continue;
        }
        const size_t n = counts[k];
        scratch_.resize(n);
        VertexCodes(*source, points[k], n, scratch_.data());
        // The loop goes on after a mismatch, so the record ends up complete for all three slots;
        // DrawCoarseSlots reads its codes. The size test comes before memcmp, which would
        // otherwise read past a shorter array. Swapping hands the old buffer to scratch_ for
        // reuse.
        if (!same || codes.size() != n || std::memcmp(codes.data(), scratch_.data(), n) != 0) {
            same = false;
            codes.swap(scratch_);
        }
    }
    compiled.recorded = true;
    compiled.generation = generation;
    for (int k = 0; k < 3; ++k)
        compiled.alphas[k] = alphas[k];
    return same;
}

template <class DrawFunction>
void SurfaceDisplayList::Show(Compiled& compiled, bool same, DrawFunction draw)
{
    if (!same) {
        // Something changed since the last frame: draw directly.  A list
        // compiled now would serve no later frame while the change goes on
        // (an opacity roller being dragged), and compiling costs more than
        // drawing.
        compiled.valid = false;
        draw();
        return;
    }
    // For a view that stops changing, the first frame is drawn directly, the second compiles the
    // list and calls it, and later ones only call it.
    if (!compiled.valid) {
        if (compiled.list == 0)
            compiled.list = glGenLists(1);
        if (compiled.list == 0) {  // no list to be had: draw directly
            draw();
            return;
        }
        // GL_COMPILE records without drawing, so the glCallList below is needed on this frame too.
        // An existing list name is reused and its old contents are replaced.
        glNewList(compiled.list, GL_COMPILE);
        draw();
        glEndList();
        compiled.valid = true;
        ++compiled.compilations;
    }
    glCallList(compiled.list);
}

void SurfaceDisplayList::Draw(const SurfaceSet& set, uint64_t generation, float alpha1, float alpha2, float alpha3)
{
    const float alphas[3] = {alpha1, alpha2, alpha3};
    const float* points[3];
    size_t counts[3];
    for (int k = 0; k < 3; ++k) {
        const SurfaceMesh& mesh = set.Slot(k + 1);
        points[k] = mesh.Empty() ? nullptr : mesh.points.data();
        counts[k] = mesh.Empty() ? 0 : size_t(mesh.PointCount());
    }
    const bool same = Current(full_, set, generation, alphas, points, counts);
    Show(full_, same, [&] { set.Draw(alpha1, alpha2, alpha3); });
}

void SurfaceDisplayList::DrawCoarse(const SurfaceSet& set, uint64_t generation, float alpha1, float alpha2,
                                    float alpha3)
{
    // The copies depend on the geometry alone, so a change of opacity or codes does not rebuild
    // them.
    if (!coarseMade_ || generation != coarseGeneration_) {
        int64_t triangles = 0;
        for (int k = 0; k < 3; ++k)
            triangles += StripTriangles(set.Slot(k + 1));
        // Decided on the sum over the three slots, so they are thinned together or not at all. At
        // or below the limit the copies are emptied and Draw does the work.
        coarseNeeded_ = triangles > coarseAbove_;
        for (int k = 0; k < 3; ++k) {
            if (coarseNeeded_)
                ClusterMesh(set.Slot(k + 1), kCoarseCell, coarseMeshes_[k]);
            else
                coarseMeshes_[k].Clear();
        }
        coarseGeneration_ = generation;
        coarseMade_ = true;
    }
    if (!coarseNeeded_) {
        Draw(set, generation, alpha1, alpha2, alpha3);
        return;
    }
    const float alphas[3] = {alpha1, alpha2, alpha3};
    const float* points[3];
    size_t counts[3];
    for (int k = 0; k < 3; ++k) {
        const CoarseMesh& mesh = coarseMeshes_[k];
        points[k] = mesh.Empty() ? nullptr : mesh.points.data();
        counts[k] = mesh.Empty() ? 0 : size_t(mesh.PointCount());
    }
    const bool same = Current(coarse_, set, generation, alphas, points, counts);
    Show(coarse_, same, [&] { DrawCoarseSlots(set, alphas); });
}

// As SurfaceSet::Draw, with triangles: slot by slot, blending on, each vertex
// its code's colour and the slot's alpha, its normal, its position.
void SurfaceDisplayList::DrawCoarseSlots(const SurfaceSet& set, const float alphas[3]) const
{
    for (int k = 0; k < 3; ++k) {
        const CoarseMesh& mesh = coarseMeshes_[k];
        const std::vector<uint8_t>& codes = coarse_.codes[k];
        // The codes are those Current stored for this frame. A slot without a source volume has
        // none there and is skipped, which also keeps codes[j] within range.
        if (mesh.Empty() || codes.size() != size_t(mesh.PointCount()))
            continue;
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBegin(GL_TRIANGLES);
        for (const int32_t index : mesh.triangles) {
            const size_t j = size_t(index);
            const float* rgb = set.ColorEntry(codes[j]);  // code 0 is black
            // Colour and normal must be set before glVertex3fv, which emits the vertex with the
            // values current at that moment.
            glColor4f(rgb[0], rgb[1], rgb[2], alphas[k]);
            glNormal3fv(&mesh.normals[j * 3]);
            glVertex3fv(&mesh.points[j * 3]);
        }
        glEnd();
        glDisable(GL_BLEND);
    }
}

void SurfaceDisplayList::Release()
{
    // Needs the context that owns the lists to be current, since glDeleteLists acts on the current
    // one.
    for (Compiled* compiled : {&full_, &coarse_})
        if (compiled->list != 0)
            glDeleteLists(compiled->list, 1);
    Forget();
}

void SurfaceDisplayList::Forget()
{
    // Makes no OpenGL calls, so it suits lists that went away with their context; used on lists
    // that still exist, it would lose their names. Clearing `recorded` makes the next frame count
    // as changed. The coarse meshes hold no OpenGL objects and are kept.
    for (Compiled* compiled : {&full_, &coarse_}) {
        compiled->list = 0;
        compiled->valid = false;
        compiled->recorded = false;
        for (std::vector<uint8_t>& codes : compiled->codes)
            codes.clear();
    }
}

}  // namespace zepris
