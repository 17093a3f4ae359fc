// SurfaceRenderer: what the 3D view draws the surfaces of a SurfaceSet
// from, frame after frame: the vertex colours of every slot, kept between
// frames, and for large surfaces a coarse copy (CoarseMesh) drawn while a
// drag is running.
//
// The picture is the one SurfaceSet::Draw gives at that moment: at each
// frame the vertex codes of every slot are looked up again from the slots'
// source volumes and compared with those of the frame before, with the
// opacities and the caller's surface generation (which changes when a
// surface is built or cleared).  When any of them changed the colours are
// made again; then the triangles are drawn from vertex arrays.  So a metric
// that rewrote codes ("Update Color") or a roller being dragged shows at the
// next frame, and turning the scene costs the code lookup and the draw.
//
// Nothing is kept in the OpenGL context: Forget (the context is gone) and
// Release only drop what was kept, so that the next frame starts afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "view3d/CoarseMesh.h"

namespace zepris {

class SurfaceSet;

class SurfaceRenderer {
public:
    // Surfaces with more triangles than this, all slots together, get a
    // coarse copy for drags; smaller ones are drawn in full.
    static constexpr int64_t kCoarseAbove = 150000;
    // Cell size of the coarse copy, in voxels.
    static constexpr float kCoarseCell = 2.0f;

    // Draws the set with opacities alpha1..3, as SurfaceSet::Draw, into the
    // current context and model-view transform.  `generation` must change
    // whenever a slot of the set is built or cleared.
    void Draw(const SurfaceSet& set, uint64_t generation, float alpha1, float alpha2, float alpha3);
    // The same with the coarse copy of each slot (made at the first call
    // after a change of generation), triangles coloured and lit like the
    // full surface; surfaces too small to need one are drawn in full.
    void DrawCoarse(const SurfaceSet& set, uint64_t generation, float alpha1, float alpha2, float alpha3);
    // Frees the colours and coarse copies kept.
    void Release();
    // Drops the recorded state (the context was replaced): the next frame
    // makes the colours again.
    void Forget();

    // Another triangle count above which DrawCoarse uses coarse copies (the
    // default is kCoarseAbove); takes effect at the next change of generation.
    void SetCoarseAbove(int64_t triangles) { coarseAbove_ = triangles; }

    // Times the vertex colours were made again after a change (for tests and
    // measurements).
    uint64_t ColourRebuilds() const { return full_.colourRebuilds + coarse_.colourRebuilds; }
    // The coarse copy of slot 1..3 (empty until a coarse draw made it).
    const CoarseMesh& Coarse(int slot) const;

private:
    struct Kept {
        bool recorded = false;  // a frame has recorded its state below
        uint64_t generation = 0;
        float alphas[3] = {0.0f, 0.0f, 0.0f};
        std::vector<uint8_t> codes[3];  // per slot, the vertex codes of the last frame
        std::vector<float> rgba[3];     // per slot, the vertex colours made from them
        uint64_t colourRebuilds = 0;
    };
    // True when the points of each slot are coloured now, and the generation
    // and opacities are, as at the last frame; records the state of this
    // frame.  points[k] (counts[k] vertices) is slot k + 1's vertex list,
    // null for an empty slot.
    bool Current(Kept& kept, const SurfaceSet& set, uint64_t generation, const float alphas[3],
                 const float* const points[3], const size_t counts[3]);
    // Makes the colours of every slot from the codes recorded by Current.
    void MakeColours(Kept& kept, const SurfaceSet& set) const;

    Kept full_, coarse_;
    CoarseMesh coarseMeshes_[3];
    uint64_t coarseGeneration_ = 0;
    bool coarseMade_ = false;
    bool coarseNeeded_ = false;
    int64_t coarseAbove_ = kCoarseAbove;
    std::vector<uint8_t> scratch_;
};

}  // namespace zepris
