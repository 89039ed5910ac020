#pragma once

#include "engine/core/gradient.h"
#include "engine/render/text_layout.h"

#include <glm/vec2.hpp>
#include <string>

namespace engine {
class rect_transform;
class scene_object;
class ui_image;
class ui_text;
} // namespace engine

namespace content {

// The interface's text colour: near-white on the water.
inline constexpr engine::color near_white{0.97f, 0.98f, 1.0f, 1.0f};

// The shadow under the rounded panels and buttons.
inline constexpr engine::color soft_shadow{0.0f, 0.03f, 0.08f, 0.45f};

// A rounded panel of colour c with the soft shadow under it.
engine::ui_image& rounded(engine::scene_object& o, engine::color c, float radius);

// A rectangle of `size` at one anchor point of its parent.
engine::rect_transform& place(engine::scene_object& o, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 pos,
                              glm::vec2 size);
// A rectangle stretched between two anchor points of its parent.
engine::rect_transform& stretch(engine::scene_object& o, glm::vec2 anchor_min, glm::vec2 anchor_max,
                                glm::vec2 pivot, glm::vec2 pos, glm::vec2 size_delta);
// The whole of its parent.
engine::rect_transform& fill(engine::scene_object& o);
// Near-white text with the soft shadow that keeps it legible on bright water.
engine::ui_text& text(engine::scene_object& o, std::string s, float size,
                      engine::text_alignment align = engine::text_alignment::center);

} // namespace content
