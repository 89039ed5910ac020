/*
 * Turns a text element into one or two painter calls: the style is tinted and faded, the text
 * becomes runs, and a shadow with any alpha is sent before the letters so that they cover it.
 */
#include "engine/ui/ui_text.h"

#include "engine/render/material.h"
#include "engine/render/overlay.h"
#include "engine/render/rich_text.h"
#include "engine/ui/rect_transform.h"

#include <span>

namespace engine {

text_style ui_text::style() const {
    text_style s;
    s.font_size = font_size;
    s.tint = color;
    s.alignment = alignment;
    s.vertical = vertical;
    s.line_spacing = line_spacing;
    s.wrap = wrap;
    s.outline = outline;
    s.outline_color = outline_color;
    return s;
}

void ui_text::draw(overlay_painter& painter, const engine::rect& area, engine::color tint) const {
    if (text.empty()) return;
    text_style s = style();
    s.tint *= tint;
    if (const engine::material* m = material.get()) s.tint.w *= m->get_float("_Fade");
    s.outline_color *= tint;
    s.outline_color.w *= s.tint.w; // the edge fades with its letters
    // Outline and shadow alphas are multiplied by this one, so at zero nothing would show and the
    // parsing is spared.
    if (s.tint.w <= 0) return;

    if (rich_text) {
        parse_rich_text(text, runs_);
    } else {
        runs_.clear();
        runs_.push_back({text});
    }
    screen_rect box{area.x, area.y, area.width, area.height};
    if (shadow_color.w > 0) {
        // The shadow keeps the sizes of the tags but is all one colour.
        shadow_runs_ = runs_;
        for (text_run& r : shadow_runs_)
            r.has_color = false;
        text_style shadow = s;
        shadow.tint = shadow_color * tint;
        // The shadow fades with the letters: under an opaque tint, colour alpha 0.5 and _Fade 0.5
        // bring a shadow of alpha 0.8 down to 0.2.
        shadow.tint.w *= s.tint.w;
        shadow.outline = 0;
        screen_rect under{box.x + shadow_offset.x, box.y + shadow_offset.y, box.width, box.height};
        painter.draw_text(std::span<const text_run>(shadow_runs_), under, shadow);
    }
    painter.draw_text(std::span<const text_run>(runs_), box, s);
}

} // namespace engine
