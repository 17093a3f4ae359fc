// SurfaceDisplayList: draws a SurfaceSet through OpenGL display lists, so
// that turning, moving or zooming the scene replays the compiled surfaces
// instead of sending every strip point again, and, for large surfaces, draws
// a coarse copy of them (CoarseMesh) while a drag is running.
//
// The picture stays the one SurfaceSet::Draw gives at that moment: at each
// frame the vertex codes of every slot are looked up again from the slots'
// source volumes and compared with those of the frame before, with the
// opacities and the caller's surface generation (which changes when a
// surface is built or cleared).  A frame in which any of them changed is
// drawn directly (as SurfaceSet::Draw does); the next frame without a change
// compiles the list, and the frames after it replay the list.  So a metric
// that rewrote codes ("Update Color") or a roller being dragged costs no more
// than drawing directly, and turning the scene afterwards replays the list.
//
// The lists belong to the OpenGL context that was current at compile time:
// call Forget when that context is gone (the lists are then compiled again in
// the new one) and Release, with the context current, to free them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "view3d/CoarseMesh.h"

namespace zepris {

class SurfaceSet;

class SurfaceDisplayList {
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
    // Deletes the lists in the current context.
    void Release();
    // Drops the lists without deleting them (their context no longer exists).
    void Forget();

    // Another triangle count above which DrawCoarse uses coarse copies (the
    // default is kCoarseAbove); takes effect at the next change of generation.
    void SetCoarseAbove(int64_t triangles) { coarseAbove_ = triangles; }

    // Times a list was compiled (for tests and measurements).
    uint64_t Compilations() const { return full_.compilations + coarse_.compilations; }
    // The coarse copy of slot 1..3 (empty until a coarse draw made it).
    const CoarseMesh& Coarse(int slot) const;

private:
    struct Compiled {
        unsigned list = 0;
        bool valid = false;     // the list shows the recorded state
        bool recorded = false;  // a frame has recorded its state below
        uint64_t generation = 0;
        float alphas[3] = {0.0f, 0.0f, 0.0f};
        std::vector<uint8_t> codes[3];  // per slot, the vertex codes of the last frame
        uint64_t compilations = 0;
    };
    // True when the points of each slot are coloured now, and the generation
    // and opacities are, as at the last frame; records the state of this
    // frame.  points[k] (counts[k] vertices) is slot k + 1's vertex list,
    // null for an empty slot.
    bool Current(Compiled& compiled, const SurfaceSet& set, uint64_t generation, const float alphas[3],
                 const float* const points[3], const size_t counts[3]);
    // Draws directly after a change (same false), else compiles `draw` into
    // the list when it is not valid, and replays the list.
    template <class DrawFunction>
    void Show(Compiled& compiled, bool same, DrawFunction draw);
    void DrawCoarseSlots(const SurfaceSet& set, const float alphas[3]) const;

    Compiled full_, coarse_;
    CoarseMesh coarseMeshes_[3];
    uint64_t coarseGeneration_ = 0;
    bool coarseMade_ = false;
    bool coarseNeeded_ = false;
    int64_t coarseAbove_ = kCoarseAbove;
    std::vector<uint8_t> scratch_;
};

}  // namespace zepris
