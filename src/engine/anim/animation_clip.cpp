/*
 * Fills a clip with tracks and events through calls that return the clip, so they can be chained.
 * Input that does not fit is logged and dropped, or for a bad length replaced by 0, and the chain
 * goes on. The length must be known first, since event times are clamped to it.
 */
#include "engine/anim/animation_clip.h"

#include "engine/core/log.h"
#include "engine/render/material.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool is_material_property(anim_property p) {
    // Relies on the enumerators' order: transform properties must stay before material_float and
    // material ones from it on.
    return p >= anim_property::material_float;
}

animation_clip::animation_clip(std::string_view clip_name, float length, wrap_mode mode)
    : name(clip_name), wrap(mode) {
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(length >= 0) || !std::isfinite(length)) {
        log_warning("animation: clip '", name, "' has length ", length, "; it counts as 0");
        length = 0;
    }
    length_ = length;
}

animation_clip& animation_clip::animate(std::string_view path, anim_property property, engine::curve c) {
    if (is_material_property(property)) {
        log_warning("animation: clip '", name, "': a material property needs a material; track ignored");
        return *this;
    }
    tracks_.push_back({std::string(path), {}, {}, property, std::move(c)});
    return *this;
}

animation_clip& animation_clip::animate_material(engine::material& m, std::string_view parameter,
                                                 anim_property property, engine::curve c) {
    if (!is_material_property(property)) {
        log_warning("animation: clip '", name, "': a transform property needs a path; track ignored");
        return *this;
    }
    // Offset tracks get one fixed name whatever the caller passed, so two of them on the same
    // material and axis compare equal when the player looks for a shared channel.
    std::string param(parameter);
    if (property == anim_property::main_texture_offset_x || property == anim_property::main_texture_offset_y)
        param = "_MainTex";
    tracks_.push_back({{}, ref<engine::material>(m), std::move(param), property, std::move(c)});
    return *this;
}

animation_clip& animation_clip::add_event(float time, std::string_view event_name,
                                          std::function<void(animation_player&)> callback) {
    if (!std::isfinite(time)) {
        log_warning("animation: clip '", name, "': event '", event_name, "' has no valid time; ignored");
        return *this;
    }
    // An event at 3 in a clip of length 2 moves to 2, where the play head can still reach it.
    time = std::clamp(time, 0.0f, length_);
    auto at = std::upper_bound(events_.begin(), events_.end(), time,
                               [](float t, const animation_event& e) { return t < e.time; });
    events_.insert(at, {time, std::string(event_name), std::move(callback)});
    return *this;
}

} // namespace engine
