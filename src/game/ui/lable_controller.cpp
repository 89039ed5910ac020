/*
 * Fades a title in and out by driving two material floats and moves it against the camera's climb.
 * on_enable picks the starting phase, then update steps the phase on unscaled time, so the fade
 * also runs while the game is paused. set_alpha turns the phase into a smoothed opacity.
 */
#include "game/ui/lable_controller.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/render/material.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/menu.h"
#include "game/vessel/cat_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <glm/common.hpp>

namespace game {

namespace {

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

void lable_controller::on_enable() {
    // A start at -0.5 takes about 0.67 seconds to reach 0 at the rising rate of 0.75 per second.
    phase = 0;
    const G* g = G::AME.get();
    if (const player* pl = g ? g->PL.get() : nullptr; pl && pl->restart_world_mode)
        // A bonus level waits for its banner before the title comes in.
        phase = pl->BONUS ? -0.5f : 0.25f;
    alpha_go = 0;
    set_alpha();
}

bool lable_controller::menu_hides() const {
    const G* g = G::AME.get();
    if (!g) return false;
    if (const cat_controller* cat = g->catS.get(); cat && cat->start_playing) return true;
    const menu* ui = g->MENU.get();
    return ui && (ui->shop_mode || (ui->setsGO && ui->setsGO->active_self()));
}

void lable_controller::update() {
    const G* g = G::AME.get();
    const world_controller* world = g ? g->WORLD.get() : nullptr;
    const world_part* here = world && !world->parts.empty() ? world->parts[0].get() : nullptr;
    if (TR && g && g->cam_t && here) {
        const engine::transform& part = here->TR ? *here->TR : here->transform();
        // Each unit of climb lowers the label by 70: level with the part it sits at 275, two units
        // up at 135.
        const float climb = g->cam_t->position().y - part.position().y;
        TR->set_local_position({0.0f, climb * -70.0f + 275.0f, 0.0f});
    }

    const float rate = menu_hides() ? -0.825f : 0.75f;
    phase = std::clamp(phase + ctx().time.unscaled_delta_time * rate, -1.0f, 1.0f);
    set_alpha();
    // Only a label on its way out switches off: one waiting below 0 to come
    // in (a bonus level's start) would otherwise vanish before it showed.
    if (rate < 0 && alpha_go <= 0.01f && phase <= 0.0f) object().set_active(false);
}

void lable_controller::set_alpha() {
    const engine::time_state& t = ctx().time;
    // The opacity closes part of its gap each frame, about 8% at 60 frames per second; the clamp
    // keeps a long frame from overshooting.
    alpha_go = glm::mix(alpha_go, AC.evaluate(phase), clamp01(t.unscaled_delta_time * 5.0f));
    if (engine::material* m = MAT.get()) {
        m->set_float("_Fade", alpha_go);
        m->set_float("_UnscaledTime", static_cast<float>(t.unscaled_time * 0.2));
    }
}

void lable_controller::remap(const engine::ref_remapper& r) {
    r(TR);
    r(MAT);
}

void lable_controller::digest(engine::state_digest& d) const {
    d.add(phase);
    d.add(alpha_go);
}

} // namespace game
