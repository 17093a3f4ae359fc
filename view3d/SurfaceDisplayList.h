// SurfaceDisplayList: draws a SurfaceSet through an OpenGL display list, so
// that turning, moving or zooming the scene replays the compiled surfaces
// instead of sending every strip point again.
//
// The picture stays the one SurfaceSet::Draw gives at that moment: before
// each replay the vertex codes of every slot are looked up again from the
// slots' source volumes and compared with those the list was compiled with;
// the list is compiled again when a code differs (a metric rewrote codes,
// "Update Color"), when an opacity differs, or when the caller's surface
// generation changed (a surface was built or cleared).  Compiling costs one
// immediate-mode draw.
//
// The list belongs to the OpenGL context that was current at compile time:
// call Forget when that context is gone (the list then is compiled again in
// the new one) and Release, with the context current, to free it.
#pragma once

#include <cstdint>
#include <vector>

namespace zepris
{

class SurfaceSet;

class SurfaceDisplayList
{
public:
    // Draws the set with opacities alpha1..3, as SurfaceSet::Draw, into the
    // current context and model-view transform.  `generation` must change
    // whenever a slot of the set is built or cleared.
    void Draw(const SurfaceSet& set, uint64_t generation, float alpha1, float alpha2, float alpha3);
    // Deletes the list in the current context.
    void Release();
    // Drops the list without deleting it (its context no longer exists).
    void Forget();

    bool Compiled() const { return list_ != 0; }
    // Times the list was compiled (for tests and measurements).
    uint64_t Compilations() const { return compilations_; }

private:
    // True when the list shows the set as it is now; refreshes codes_ otherwise.
    bool Current(const SurfaceSet& set, uint64_t generation, const float alphas[3]);

    unsigned list_ = 0;
    uint64_t generation_ = 0;
    float alphas_[3] = {0.0f, 0.0f, 0.0f};
    std::vector<uint8_t> codes_[3];  // per slot, the vertex codes at compile time
    std::vector<uint8_t> scratch_;
    uint64_t compilations_ = 0;
};

}  // namespace zepris
