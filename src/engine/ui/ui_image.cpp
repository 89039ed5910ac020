#include "engine/ui/ui_image.h"

#include "engine/render/material.h"
#include "engine/render/overlay.h"
#include "engine/render/texture.h"
#include "engine/ui/rect_transform.h"

namespace engine {

color ui_image::final_color() const {
    engine::color c = color;
    if (const engine::material* m = material.get()) {
        c *= m->get_color("_TintColor");
        c.w *= m->get_float("_Fade");
    }
    return c;
}

const texture* ui_image::final_texture() const {
    if (const texture* t = sprite.get()) return t;
    if (const engine::material* m = material.get()) return m->main_texture.get();
    return nullptr;
}

void ui_image::draw(overlay_painter& painter, const engine::rect& area, engine::color tint) const {
    rect_style style;
    style.fill = final_color() * tint;
    style.shadow = shadow_color * tint;
    style.shadow.w *= style.fill.w; // a fading button takes its shadow with it
    // Nothing to see: an idle flash or a faded-out panel costs no draw.
    if (style.fill.w <= 0 && style.shadow.w <= 0) return;
    style.image = final_texture();
    style.uv = uv_rect;
    style.corner_radius = corner_radius;
    style.shadow_softness = shadow_softness;
    style.shadow_offset = shadow_offset;
    // The overlay always blends; only an additive material changes how.
    if (const engine::material* m = material.get(); m && m->blend == blend_mode::additive)
        style.blend = blend_mode::additive;
    painter.draw_rect({area.x, area.y, area.width, area.height}, style);
}

void ui_image::remap(const ref_remapper& r) {
    r(sprite);
    r(material);
}

} // namespace engine
