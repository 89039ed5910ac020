/*
 * Runs the machine that takes garbage off the claw and pays coins for it. Each update measures the
 * vessel's distance, lights the beam when garbage is carried near, and starts a swallow when it is
 * close enough; from then on grab_phase runs from 1 down to 0, and the payment comes at the end.
 * The machine takes the cargo over by moving the reference from the vessel's CARGO to its own GT.
 * The light has its own phase and fades back once the vessel leaves or holds nothing.
 */
#include "game/vessel/garbage_collector.h"

#include "engine/anim/animation_player.h"
#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_emitter.h"
#include "game/audio/soundUnit.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/vessel/cat_controller.h"
#include "game/vessel/grab_target.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace game {

namespace {

float ease_factor(float rate, float dt) {
    return std::clamp(rate * dt, 0.0f, 1.0f);
}

engine::quat nlerp(engine::quat from, engine::quat to, float t) {
    if (glm::dot(from, to) < 0) to = -to;
    return glm::normalize(from * (1.0f - t) + to * t);
}

// The boat is held still above `target` while the machine works.
void hold_boat(engine::rigid_body& rb, engine::vec3 target, float dt) {
    // Each quantity closes a fraction of its gap per call, so the boat is drawn in without a jump:
    // at dt 0.02 the position moves 8% of the remaining way, while spin loses 6% and speed 16%.
    rb.set_rotation(nlerp(rb.orientation(), engine::quat(1.0f, 0.0f, 0.0f, 0.0f), ease_factor(5, dt)));
    rb.set_angular_velocity(rb.angular_velocity() * (1.0f - ease_factor(3, dt)));
    rb.set_velocity(rb.velocity() * (1.0f - ease_factor(8, dt)));
    const engine::vec3 p = rb.position();
    rb.set_position(p + (target - p) * ease_factor(4, dt));
}

} // namespace

void garbage_collector::remap(const engine::ref_remapper& r) {
    r(TR);
    r(lightTR);
    r(lightPS);
    r(GT);
    r(ANIM);
}

void garbage_collector::digest(engine::state_digest& d) const {
    d.add(phase);
    d.add(grab_phase);
    d.add(delta);
}

void garbage_collector::light_out() {
    if (lightPS) lightPS->set_emission(false);
    if (lightTR) lightTR->object().set_active(false);
    phase = 0;
    grab_phase = 0;
    GT = nullptr;
}

void garbage_collector::on_enable() {
    // A pooled machine placed anew must not carry on a swallow from its last place.
    light_out();
}

void garbage_collector::start() {
    TR = &transform();
    light_out();
}

void garbage_collector::set_light() {
    if (lightTR) lightTR->set_local_scale({AC.evaluate(phase), 1.0f, 1.0f});
}

void garbage_collector::update() {
    if (!TR) return;
    const float dt = ctx().time.delta_time;
    G* g = G::AME.get();
    cat_controller* cat = g ? g->catS.get() : nullptr;
    const engine::transform* R = g ? g->catTR.get() : nullptr;
    const engine::vec3 here = TR->position();
    // Measured from a point 1.2 below the vessel's root, so delta is 0 when the root is exactly
    // 1.2 above the machine, not when the two coincide.
    delta = R ? glm::length(here - R->position() + engine::vec3(0.0f, 1.2f, 0.0f)) : 0.0f;
    const bool holding = cat && cat->CARGO_COL && cat->CARGO_COL->enabled();

    if (cat && R && cat->alive()) {
        const grab_target* cargo = cat->CARGO.get();
        // The light comes on below 3.5, while the fade further down needs more than 4.5; the gap
        // keeps it from flickering when the boat hovers at the edge.
        const bool carrying = holding && cargo && cargo->is_garbage && delta < 3.5f;
        if (carrying || grab_phase > 0) {
            if (grab_phase != 0) {
                swallow(*cat, dt);
            } else if (delta < 0.65f) {
                // Only arms the swallow; its first step runs on the next update, when grab_phase
                // is no longer 0.
                grab_phase = 1;
                if (ANIM) {
                    ANIM->stop();
                    ANIM->play();
                }
                GT = cat->CARGO.get();
                cat->CARGO = nullptr;
                cat->hit_culldown = 2;
                if (collect_soundSU) collect_soundSU->play(here);
            }
            if (phase < 1) {
                if (lightPS) lightPS->set_emission(true);
                phase = std::clamp(phase + 3 * dt, 0.0f, 1.0f);
                set_light();
                if (lightTR) lightTR->object().set_active(true);
            }
            return;
        }
    } else if (grab_phase > 0) {
        // The dome broke while the garbage went down: the run is over, so the
        // swallow is dropped and nothing is paid, even after the restart.
        grab_phase = 0;
        GT = nullptr;
    }

    if (phase > 0 && (delta > 4.5f || !holding)) {
        if (lightPS) lightPS->set_emission(false);
        phase = std::clamp(phase - 3 * dt, 0.0f, 1.0f);
        set_light();
        if (phase == 0 && lightTR) lightTR->object().set_active(false);
    }
}

void garbage_collector::swallow(cat_controller& cat, float dt) {
    // At 3 per second the swallow lasts about a third of a second. The value in done runs the
    // other way, 0 to 1, and feeds both curves.
    grab_phase = std::clamp(grab_phase - 3 * dt, 0.0f, 1.0f);
    const engine::vec3 here = TR->position();
    if (cat.RB) hold_boat(*cat.RB, here + engine::vec3(0.0f, 2.0f, 0.0f), dt);
    const float done = 1 - grab_phase;
    if (GT && GT->TR) {
        const engine::vec3 from = cat.gripperPOS;
        GT->TR->set_position(from + (here - from) * std::clamp(grab_pos.evaluate(done), 0.0f, 1.0f));
        const float s = grab_scale.evaluate(done);
        GT->TR->set_local_scale({s, s, s});
    }
    // What follows runs once per swallow, on the step that reaches 0, because update calls in here
    // only while grab_phase is not 0.
    if (grab_phase > 0) return;

    G* g = G::AME.get();
    world_controller* world = g ? g->WORLD.get() : nullptr;
    if (world && !world->parts.empty() && world->parts[0]) world->parts[0]->garbage_count -= 1;
    if (collect_bubbles_soundSU) collect_bubbles_soundSU->play(here);
    if (!cat.alive()) return;
    if (world && world->coin_burstGO) {
        // Off, moved, then on again: a burst still active from an earlier payment is enabled
        // afresh at the new place.
        world->coin_burstGO->set_active(false);
        if (world->coin_burstTR) world->coin_burstTR->set_position(here + engine::vec3(0.0f, 0.0f, 0.5f));
        world->coin_burstGO->set_active(true);
    }
    if (player* pl = g->PL.get()) pl->coins_temp.count = G::coins_add(pl->coins_temp.count, pl->coins4trash);
}

} // namespace game
