// SurfaceSet: up to three label surfaces (slots 1, 2, 3) extracted from result
// volumes and drawn as lit triangle strips, each vertex coloured at every
// draw by the result code of the voxel it lies on, so that a metric can
// recolour a surface by rewriting codes only.
//
// Build runs the stages in a fixed order: contour (marching cubes at 128 on
// the volume's 0/255 mirror, with per-vertex normals), decimation
// (optional), smoothing (optional; the normals are recomputed afterwards so
// that the lighting follows the moved points), stripping.  The result is
// copied out of VTK into plain arrays, so this header needs no VTK and the
// slots need no VTK object kept alive.  Coordinates are voxel indices (the
// mirror has spacing 1 and origin 0); the 3D view scales them by the voxel
// spacing.
//
// Build lives in the library zepris_surface (VTK); Draw, the only OpenGL
// part, lives in zepris_surface_draw (SurfaceDraw.cpp) and draws into the
// current context and model-view transform.
#pragma once

#include <chrono>
#include <functional>

#include <cstdint>
#include <vector>

namespace zepris {

class LabelVolume;

// The surface values of the "Options" window, with its defaults.
struct SurfaceOptions {
    bool smooth = true;             // "Smothing"
    bool decimate = false;          // "Decimation"
    float targetReduction = 0.5f;   // "Target Reduction:"
    float aspectRatio = 20.0f;      // "Aspect Ratio:"
    float initialError = 0.0005f;   // "Initial Error:"
    float errorIncrement = 0.001f;  // "Error Increment:"
    int maximumIterations = 30;     // "Maximum Iterations:"
    int smoothIterations = 20;      // "Nb. of Iterations:"
    float relaxationFactor = 0.1f;  // "Relaxation factor:"
    float featureAngle = 0.0f;      // "Feature Angle:"
};

// One extracted surface: points and unit normals (x, y, z per vertex) and
// triangle strips as index lists.  Strip s uses
// stripIndices[stripStarts[s] .. stripStarts[s + 1]).  `triangles` holds the
// same triangles as one list (three indices each, in the strips' order and
// with their alternating winding, degenerate ones left out), which is how
// the surfaces are drawn: an indexed list lets the renderer light each
// shared vertex once instead of once per strip position.
struct SurfaceMesh {
    std::vector<float> points;
    std::vector<float> normals;
    std::vector<int64_t> stripStarts;
    std::vector<int32_t> stripIndices;
    std::vector<int32_t> triangles;

    bool Empty() const { return stripStarts.size() < 2; }
    int64_t PointCount() const { return int64_t(points.size() / 3); }
    int64_t StripCount() const { return Empty() ? 0 : int64_t(stripStarts.size()) - 1; }
    // Triangles covered by the strips: the sum of (length - 2).
    int64_t TriangleCount() const;
    void Clear();
};

// Fills mesh.triangles from the strips.
void StripsToTriangles(SurfaceMesh& mesh);

class SurfaceSet {
public:
    static constexpr int kSlotCount = 3;

    SurfaceSet();

    // When set, Build runs the filters on a worker thread and calls this on
    // the calling thread every kTickWait until they are done (and once
    // after), so that the caller can keep its windows painted.  The tick may
    // repaint (reading the slots and the volumes) but must change neither
    // the volume being built nor this set.  The surface is the same either
    // way.
    std::function<void()> progressTick;
    static constexpr std::chrono::milliseconds kTickWait{5};

    // Empties the three slots.  Their source volumes and the colour table
    // stay as they are.
    void Clear();

    // Extracts the surface of `volume` into `slot` (1, 2 or 3), leaving the
    // other slots untouched, and rebuilds the colour table.  The volume must
    // be a result volume: it needs a codes grid (Draw colours from it) and an
    // attached 0/255 mirror of N = dimX*dimY*dimZ values.  Console (error
    // stream): "marching cubes...", "decimation running..." when decimating,
    // "Num Tris = <triangles of the contour stage>".
    // Result: 1 (an object with no voxel gives an empty slot), or -1 with one
    // line on the error stream and nothing changed for a bad slot, a volume
    // without codes or mirror, or a mirror of the wrong size.
    //
    // Decimation uses vtkDecimatePro (the filter the Options values were
    // written for no longer exists):
    //   target reduction -> TargetReduction;
    //   initial error, error increment, maximum iterations -> one error bound
    //     MaximumError = initial + (iterations - 1) * increment (fraction of
    //     the bounding-box diagonal), the largest error the old schedule of
    //     increasing errors reached in its last pass; vtkDecimatePro takes the
    //     vertices in order of increasing error, so one pass with that bound
    //     replaces the schedule;
    //   aspect ratio -> no counterpart in vtkDecimatePro; accepted, no effect.
    // Topology is preserved and the mesh never split, as the old filter did.
    int Build(const LabelVolume& volume, int slot, const SurfaceOptions& options);
    // The same with the ten values in the order the Options window gives them.
    int Build(const LabelVolume& volume, int slot, bool smooth, bool decimate, float target_reduction,
              float aspect_ratio, float initial_error, float error_increment, int maximum_iterations,
              int smooth_iterations, float relaxation_factor, float feature_angle);

    // Draws the non-empty slots in the order 1, 2, 3 with opacities alpha1..3
    // into the current OpenGL context, with blending on.  Each vertex gets
    // colorTable[VertexCode(source volume, vertex)] and the slot's alpha, its
    // normal and its position; the slot's `triangles` are drawn from vertex
    // arrays.  Defined in SurfaceDraw.cpp (needs OpenGL).
    void Draw(float alpha1, float alpha2, float alpha3) const;

    // Slot 1..3 (an out-of-range slot gives an empty mesh).
    const SurfaceMesh& Slot(int slot) const;
    const LabelVolume* Source(int slot) const;
    const float* ColorEntry(int code) const { return colorTable_[code & 0xFF]; }
    // Colours the vertices through `table` (components 0..1 per code)
    // instead of the code colours, until the next Build, which restores
    // them: for surfaces whose codes are categories (a lesion status map).
    void SetColorTable(const float table[256][3]);
    const float (*ColorTable() const)[3] { return colorTable_; }
    // Triangles of the contour stage of the last Build (the "Num Tris" value).
    int64_t ContourTriangles() const { return contourTriangles_; }

private:
    SurfaceMesh slots_[kSlotCount];
    const LabelVolume* sources_[kSlotCount] = {nullptr, nullptr, nullptr};
    float colorTable_[256][3];
    int64_t contourTriangles_ = 0;
};

}  // namespace zepris
