#include "game/ui/screen_effects.h"

#include "engine/core/context.h"
#include "engine/render/material.h"
#include "engine/ui/ui_image.h"
#include "game/ui/screen_effects_preset.h"

#include <algorithm>

namespace game {

void screen_effects::show_se(std::string_view preset_name) {
    for (screen_effects_preset* p : se_presets)
        if (p && p->name == preset_name) {
            show_se(p);
            return;
        }
}

void screen_effects::show_se(screen_effects_preset* preset) {
    if (!preset) return;
    se_preset = preset;
    phase = 0;
    old_phase = -1; // events at phase 0 fire on the first tick
    ++starts_;
    if (IM) IM->material = preset->additive_mat ? additive_mat : nullptr;
    if (GO) GO->set_active(true);
    // Coloured now, not at the next tick: a flash started after this frame's
    // tick would otherwise show the last flash's final colour for a frame.
    set_color(0);
}

void screen_effects::show_se() {
    show_se(se_preset);
}

void screen_effects::set_color(float new_phase) {
    if (!GO || !GO->active_self()) return;
    phase = new_phase;
    if (se_preset && IM) IM->color = se_preset->color.evaluate(new_phase);
}

void screen_effects::update() {
    screen_effects_preset* playing = se_preset;
    if (!playing) return;
    set_color(phase);

    const engine::time_state& t = ctx().time;
    float dt = playing->unscaled_time ? t.unscaled_delta_time : t.delta_time;
    dt = std::clamp(dt, 0.0f, max_step);
    phase += playing->hide_speed * dt;

    const std::uint32_t run = starts_;
    for (std::size_t i = 0; i < playing->events.size(); ++i) {
        const screen_effects_preset::_event& e = playing->events[i];
        // Open below: an event sitting exactly on a frame's phase fires once,
        // not on that frame and again on the next.
        if (old_phase < e.phase && e.phase <= phase) {
            e.EV.invoke();
            // The event started a flash: that one owns the phase now, and the
            // rest of this one's events never fire.
            if (starts_ != run) return;
        }
    }
    if (phase > 1 && GO) GO->set_active(false);
    old_phase = phase;
}

void screen_effects::remap(const engine::ref_remapper& r) {
    r(additive_mat);
    r(IM);
    r(GO);
}

} // namespace game
