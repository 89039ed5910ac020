#pragma once

#include <string_view>

namespace engine::shaders {

// GLSL sources without their #version line: the renderer puts "#version 330
// core" in front on the desktop, "#version 300 es" with default precisions on
// GL ES. Only features both versions share are used.

// Shared by every shader that reads the atmosphere.
extern const std::string_view atmosphere;
// Shared by world text and the overlay.
extern const std::string_view sdf_text;

// Meshes: per-vertex position, normal, uv, colour; per-instance model matrix
// and colour. Used by lit, unlit, glass and flat.
extern const std::string_view mesh_vertex;
extern const std::string_view lit_fragment;
extern const std::string_view unlit_fragment;
extern const std::string_view glass_fragment;
extern const std::string_view flat_fragment;

// The full-screen water behind everything.
extern const std::string_view background_vertex;
extern const std::string_view background_fragment;

// Geometry built each frame: particles, world text, the screen overlay.
extern const std::string_view dynamic_vertex;
extern const std::string_view particle_fragment;
extern const std::string_view text_fragment;
extern const std::string_view overlay_fragment;
extern const std::string_view flat_dynamic_fragment;

} // namespace engine::shaders
