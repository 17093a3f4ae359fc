/*
 * Draws up to three surfaces from vertex arrays, remaking the per-vertex colours only when
 * something they depend on has changed. A frame gathers the slots' point lists and passes them to
 * Current, which records the new codes and opacities; MakeColours then reads that record, so it
 * must run after Current. Full and coarse drawing keep separate records, so switching between them
 * at the start or end of a drag does not by itself force a recolouring.
 */
#include "view3d/SurfaceRenderer.h"

#include <cstring>

#include "view3d/MeshArrays.h"
#include "view3d/SurfaceColor.h"
#include "view3d/SurfaceSet.h"

namespace zepris {

namespace {

const CoarseMesh kNoMesh;

}  // namespace

const CoarseMesh& SurfaceRenderer::Coarse(int slot) const
{
    return slot >= 1 && slot <= 3 ? coarseMeshes_[slot - 1] : kNoMesh;
}

// Every slot is visited even after a difference is found, because the codes recorded here are what
// MakeColours reads for all three.
bool SurfaceRenderer::Current(Kept& kept, const SurfaceSet& set, uint64_t generation, const float alphas[3],
                              const float* const points[3], const size_t counts[3])
{
    bool same = kept.recorded && generation == kept.generation;
    for (int k = 0; k < 3; ++k)
        same = same && alphas[k] == kept.alphas[k];
    for (int k = 0; k < 3; ++k) {
        std::vector<uint8_t>& codes = kept.codes[k];
        const LabelVolume* source = set.Source(k + 1);
        if (!points[k] || counts[k] == 0 || !source) {
            // A slot that was drawn last frame and is now empty counts as a change; one that stays
            // empty does not.
            same = same && codes.empty();
            codes.clear();
            continue;
        }
        const size_t n = counts[k];
        scratch_.resize(n);
        VertexCodes(*source, points[k], n, scratch_.data());
        // The size test comes before memcmp, which would otherwise read past the shorter array.
        // The swap hands the old buffer to scratch_ for reuse instead of copying.
        if (!same || codes.size() != n || std::memcmp(codes.data(), scratch_.data(), n) != 0) {
            same = false;
            codes.swap(scratch_);
        }
    }
    kept.recorded = true;
    kept.generation = generation;
    for (int k = 0; k < 3; ++k)
        kept.alphas[k] = alphas[k];
    return same;
}

void SurfaceRenderer::MakeColours(Kept& kept, const SurfaceSet& set) const
{
    for (int k = 0; k < 3; ++k) {
        const std::vector<uint8_t>& codes = kept.codes[k];
        // Four floats per vertex: 1000 codes give 4000 values, and a slot without codes ends up
        // with an empty array.
        kept.rgba[k].resize(codes.size() * 4);
        VertexColours(set.ColorTable(), codes.data(), codes.size(), kept.alphas[k], kept.rgba[k].data());
    }
    ++kept.colourRebuilds;
}

void SurfaceRenderer::Draw(const SurfaceSet& set, uint64_t generation, float alpha1, float alpha2, float alpha3)
{
    const float alphas[3] = {alpha1, alpha2, alpha3};
    const float* points[3];
    size_t counts[3];
    for (int k = 0; k < 3; ++k) {
        const SurfaceMesh& mesh = set.Slot(k + 1);
        points[k] = mesh.Empty() ? nullptr : mesh.points.data();
        counts[k] = mesh.Empty() ? 0 : size_t(mesh.PointCount());
    }
    if (!Current(full_, set, generation, alphas, points, counts))
        MakeColours(full_, set);
    for (int k = 0; k < 3; ++k) {
        const SurfaceMesh& mesh = set.Slot(k + 1);
        // A slot with points but no source volume has no recorded codes, so the sizes differ and
        // it is skipped.
        if (points[k] && full_.codes[k].size() == counts[k])
            DrawTriangleArrays(mesh.points.data(), mesh.normals.data(), full_.rgba[k].data(), mesh.triangles.data(),
                               mesh.triangles.size() / 3);
    }
}

void SurfaceRenderer::DrawCoarse(const SurfaceSet& set, uint64_t generation, float alpha1, float alpha2, float alpha3)
{
    if (!coarseMade_ || generation != coarseGeneration_) {
        int64_t triangles = 0;
        for (int k = 0; k < 3; ++k)
            triangles += StripTriangles(set.Slot(k + 1));
        // The sum over the slots decides, not each slot alone: three slots of 60000 triangles give
        // 180000, above the default 150000, so all three are clustered. A sum equal to the limit
        // is still drawn in full.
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
    if (!Current(coarse_, set, generation, alphas, points, counts))
        MakeColours(coarse_, set);
    for (int k = 0; k < 3; ++k) {
        const CoarseMesh& mesh = coarseMeshes_[k];
        if (points[k] && coarse_.codes[k].size() == counts[k])
            DrawTriangleArrays(mesh.points.data(), mesh.normals.data(), coarse_.rgba[k].data(), mesh.triangles.data(),
                               mesh.triangles.size() / 3);
    }
}

void SurfaceRenderer::Release()
{
    Forget();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    for (Kept* kept : {&full_, &coarse_})
        for (std::vector<float>& rgba : kept->rgba)
            std::vector<float>().swap(rgba);
    for (CoarseMesh& mesh : coarseMeshes_)
        mesh.Clear();
    coarseMade_ = false;
}

void SurfaceRenderer::Forget()
{
    for (Kept* kept : {&full_, &coarse_}) {
        // With recorded false, Current reports a change whatever the other values are. The coarse
        // meshes are left alone and stay usable.
        kept->recorded = false;
        for (std::vector<uint8_t>& codes : kept->codes)
            codes.clear();
    }
}

}  // namespace zepris
