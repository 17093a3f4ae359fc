// Drawing an indexed triangle list from vertex arrays: the surfaces and
// their coarse copies are drawn this way, under the 3D view's lighting.
// Declared without OpenGL headers; defined in SurfaceDraw.cpp (the drawing
// library).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zepris {

// Draws `count` triangles (three vertex indices each) of vertices with
// positions and normals (three floats each) and RGBA colours (four floats
// each), with blending on (source alpha, one minus source alpha), into the
// current context and model-view transform.  The array state is restored.
void DrawTriangleArrays(const float* points, const float* normals, const float* rgba, const int32_t* triangles,
                        size_t count);

// The 3D view's lighting in the current context: black background, depth
// test, normalised normals, one white directional light towards the viewer
// (given in eye coordinates) lighting both sides, and the material's ambient
// and diffuse colours taken from the vertex colours.  Leaves the model-view
// matrix current and unchanged.
void ApplySurfaceLighting();

}  // namespace zepris
