/*
 * Runs a short timed effect on a set of tinted meshes. Enabling resets the clock and shows the
 * first moment; each update then advances the time, applies scale and alpha through `show`, and
 * fires `done` when the alpha curve has run out. Tint and fade share one material colour, so each
 * step must preserve the other's part.
 */
#include "content/paint_splash.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/world/atmosphere_preset.h"

#include <algorithm>

namespace content {

namespace {

// Water colours are muted; paint is not.
engine::color as_paint(engine::color c) {
    const float top = std::max({c.x, c.y, c.z, 0.05f});
    // Brightens until the strongest channel is 1, but by 2.5 at most: (0.2, 0.3, 0.4) becomes
    // (0.5, 0.75, 1). Darker colours stay below full, and the 0.05 floor keeps black from dividing
    // by zero.
    const float k = std::min(1.0f / top, 2.5f);
    return {std::min(c.x * k, 1.0f), std::min(c.y * k, 1.0f), std::min(c.z * k, 1.0f), 1.0f};
}

} // namespace

void paint_splash::awake() {
    // Taken once, so replays scale from the original size.
    rest_scale_ = transform().local_scale();
    // Each blob's own material, made while loading, so a splash in play
    // never allocates one.
    for (const blob& b : blobs)
        if (b.MR) b.MR->instance_material().set_color("_TintColor", {1.0f, 1.0f, 1.0f, 0.0f});
}

void paint_splash::on_enable() {
    time_ = 0;
    tinted_ = false;
    finished_ = false;
    show(0);
}

void paint_splash::update() {
    if (finished_) return;
    if (!tinted_) {
        tinted_ = true;
        const game::player* pl = game::G::AME ? game::G::AME->PL.get() : nullptr;
        const game::atmosphere_preset* water = pl ? pl->atmosphere : nullptr;
        for (blob& b : blobs) {
            if (!b.MR || b.from == tint::own) continue;
            engine::color c{1.0f};
            if (water) c = as_paint(b.from == tint::lit_water ? water->atm_color3 : water->atm_color4);
            b.MR->instance_material().set_color("_TintColor", c);
        }
    }
    time_ += game::G::deltaTime(ctx().time);
    show(time_);
    // Without an alpha curve the splash ends on its first update.
    const float end = alpha.empty() ? 0.0f : alpha.keys().back().time;
    if (time_ < end) return;
    // Set before the call, so a listener that enables the splash again does not have its reset
    // overwritten.
    finished_ = true;
    done.invoke();
}

void paint_splash::show(float t) {
    const float s = grow.empty() ? 1.0f : grow.evaluate(t);
    transform().set_local_scale(rest_scale_ * s);
    const float a = std::clamp(alpha.empty() ? 1.0f : alpha.evaluate(t), 0.0f, 1.0f);
    for (const blob& b : blobs) {
        if (!b.MR) continue;
        engine::material& m = b.MR->instance_material();
        engine::color c = m.get_color("_TintColor");
        c.w = a;
        m.set_color("_TintColor", c);
    }
}

void paint_splash::remap(const engine::ref_remapper& r) {
    for (blob& b : blobs)
        r(b.MR);
    done.remap(r);
}

void paint_splash::digest(engine::state_digest& d) const {
    d.add(time_);
    d.add(finished_);
}

} // namespace content
