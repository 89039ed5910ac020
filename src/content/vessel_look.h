#pragma once

// The materials and the one texture the vessel, the cat and its items are
// drawn with. Colours live in the models' vertices; these set how they are lit.

#include "engine/render/material.h"
#include "engine/render/texture.h"

#include <glm/vec2.hpp>

namespace content {

// The eye atlas: an eye's uvs (0..1 across the disc) look through a window
// of `eye_window` of the texture. The open eye fills the atlas from u = 0 to
// 0.5, a big pupil with glints in the middle of the window at offset (0, 0),
// so the glances an eye makes (offsets within +-0.035 across and +-0.02 up)
// move the pupil and never show the other eye. The closed eye, a lid line
// on plain fur, is at `eye_closed_offset`.
inline constexpr glm::vec2 eye_window{0.4f, 1.0f};
inline constexpr glm::vec2 eye_open_offset{0.0f, 0.0f};
inline constexpr glm::vec2 eye_closed_offset{0.55f, 0.0f};
inline constexpr float eye_open_end = 0.5f; // u where the open eye's part ends
inline constexpr int eye_atlas_width = 320, eye_atlas_height = 128;

engine::texture make_eye_atlas();

struct vessel_look {
    engine::material boat{"vessel/boat", engine::shader_kind::lit};
    engine::material cat{"vessel/cat", engine::shader_kind::lit}; // the cat and everything it wears
    // The eyes' shared look; each figure draws through its own copy so it
    // glances and blinks on its own.
    engine::material eyes{"vessel/eyes", engine::shader_kind::lit};
    engine::material glass =
        engine::material::transparent("vessel/glass", engine::shader_kind::glass, engine::blend_mode::alpha);
    engine::material crack =
        engine::material::transparent("vessel/crack", engine::shader_kind::unlit, engine::blend_mode::alpha);
    engine::material steel{"vessel/steel", engine::shader_kind::lit};   // claw and rope
    engine::material arrow{"vessel/arrow", engine::shader_kind::unlit}; // reads on any water
    engine::material star{"vessel/star", engine::shader_kind::lit};     // gold that stays gold
    engine::material glow = engine::material::transparent("vessel/glow", engine::shader_kind::unlit,
                                                          engine::blend_mode::additive);
    engine::texture eye_atlas = make_eye_atlas();

    vessel_look();
};

// One set for the run.
vessel_look& vessel_materials();

} // namespace content
