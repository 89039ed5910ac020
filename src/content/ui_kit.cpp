/*
 * Builds interface pieces by adding one component to an object the caller already has and
 * returning it for further adjustment. The rectangle helpers all end in stretch, the one place
 * that writes a rect_transform, while the image and text helpers add just their own component and
 * leave the rectangle to a separate call.
 */
#include "content/ui_kit.h"

#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"

namespace content {

engine::rect_transform& place(engine::scene_object& o, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 pos,
                              glm::vec2 size) {
    // Equal anchors leave no span between them, so the size delta is the rectangle's whole size.
    return stretch(o, anchor, anchor, pivot, pos, size);
}

engine::rect_transform& stretch(engine::scene_object& o, glm::vec2 anchor_min, glm::vec2 anchor_max,
                                glm::vec2 pivot, glm::vec2 pos, glm::vec2 size_delta) {
    auto& rt = o.add_component<engine::rect_transform>();
    rt.anchor_min = anchor_min;
    rt.anchor_max = anchor_max;
    rt.pivot = pivot;
    rt.anchored_position = pos;
    rt.size_delta = size_delta;
    return rt;
}

engine::ui_image& rounded(engine::scene_object& o, engine::color c, float radius) {
    auto& image = o.add_component<engine::ui_image>();
    image.color = c;
    image.corner_radius = radius;
    image.shadow_color = soft_shadow;
    image.shadow_softness = 18;
    image.shadow_offset = {0, -8};
    return image;
}

engine::rect_transform& fill(engine::scene_object& o) {
    // Opposite corners as anchors with a zero delta make the rectangle exactly as large as its
    // parent.
    return stretch(o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
}

engine::ui_text& text(engine::scene_object& o, std::string s, float size, engine::text_alignment align) {
    auto& t = o.add_component<engine::ui_text>();
    t.text = std::move(s);
    t.font_size = size;
    t.alignment = align;
    t.color = near_white;
    t.shadow_color = {0.0f, 0.05f, 0.1f, 0.45f};
    return t;
}

} // namespace content
