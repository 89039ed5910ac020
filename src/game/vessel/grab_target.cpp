/*
 * Handles what the claw can take, from its resting pose to being claimed, released or collected.
 * Enabling resets a pooled object and draws its stack depth; update then sinks it once and, while
 * its collider is on, lets it compete for the vessel's single CARGO slot, which the targets share.
 * Once the collider is off and the piece is still the cargo with no stack left, a timer leads to
 * release_ev. The collect operations pay or heal, then switch the object off.
 */
#include "game/vessel/grab_target.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/audio/soundUnit.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/cat_items.h"
#include "game/ui/fx_controller.h"
#include "game/ui/item.h"
#include "game/vessel/cat_controller.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace game {

namespace {

cat_controller* vessel() {
    return G::AME ? G::AME->catS.get() : nullptr;
}

engine::transform* vessel_root() {
    return G::AME ? G::AME->catTR.get() : nullptr;
}

bool vessel_alive() {
    const cat_controller* cat = vessel();
    return cat && cat->alive();
}

bool collider_on(const engine::collider* c) {
    return c && c->enabled();
}

float ease_factor(float rate, float dt) {
    return std::clamp(rate * dt, 0.0f, 1.0f);
}

} // namespace

void grab_target::remap(const engine::ref_remapper& r) {
    r(GO);
    r(RB);
    r(TR);
    r(COL);
    r(ANIM);
    release_ev.remap(r);
    update_ev.remap(r);
}

void grab_target::digest(engine::state_digest& d) const {
    d.add(stack);
    d.add(release_ev_timerGO);
    d.add(set_stack);
    d.add(eulerFROM);
    d.add(eulerTO);
}

void grab_target::awake() {
    (GO ? *GO : object()).set_layer(layer);
    rest_scale_ = transform().local_scale();
}

void grab_target::on_enable() {
    transform().set_local_scale(rest_scale_);
    release_ev_timerGO = release_ev_timer;
    if (RB) RB->set_is_kinematic(true);
    TR = &transform();
    if (COL) COL->set_enabled(true);

    engine::random& rnd = ctx().random;
    // Half the time the stack is min_stack outright, which favours shallow pieces. The other draw
    // excludes its upper end, so with 1 and 5 it gives 1 to 4.
    if (rnd.range(0, 2) == 1)
        stack = min_stack;
    else
        stack = rnd.range(min_stack, max_stack);

    set_stack = false;
    rnd_turn();
}

void grab_target::on_disable() {
    cat_controller* cat = vessel();
    // Gives the claim up only if it is ours; another target may hold the slot by now.
    if (cat && cat->CARGO.get() == this) cat->CARGO = nullptr;
}

void grab_target::start() {
    TR = &transform();
}

void grab_target::rnd_turn() {
    engine::random& rnd = ctx().random;
    // One draw per statement: the axes take the draws in order.
    const float u1 = rnd.range(-1.0f, 1.0f);
    const float u2 = rnd.range(-1.0f, 1.0f);
    const float u3 = rnd.range(-1.0f, 1.0f);
    eulerTO = 20.0f * engine::vec3(u1, u2, u3);
}

void grab_target::update() {
    if (!TR) return;
    const float dt = ctx().time.delta_time;
    cat_controller* cat = vessel();
    const bool mine = cat && cat->CARGO.get() == this;

    if (RB && RB->is_kinematic() && stack > 0) {
        eulerFROM += (eulerTO - eulerFROM) * ease_factor(10, dt);
        TR->set_euler_angles(eulerFROM);
    }

    // Only the step that crosses zero fires, so the release comes once.
    if (!collider_on(COL.get()) && mine && stack <= 0 && release_ev_timerGO > 0) {
        // A release_ev_timer of 0 or less never gets here, so such a target does not fire
        // release_ev.
        release_ev_timerGO -= dt;
        if (release_ev_timerGO <= 0) release_ev.invoke();
    }

    const engine::transform* R = vessel_root();
    // A true vessel_alive() also means cat is not null, which the block relies on when it uses cat
    // unchecked.
    if (vessel_alive() && R) {
        if (!set_stack) {
            engine::vec3 p = TR->position();
            // The default step of 0.03 puts a stack of 4 lower by 0.12. The set_stack flag makes
            // this happen once per enabling, or the piece would sink further every frame.
            p.y -= stack_deep_step * static_cast<float>(stack);
            TR->set_position(p);
            set_stack = true;
        }

        const engine::vec3 root = R->position();
        const engine::vec3 here = TR->position();
        const float dist = glm::length(here - root);

        if (collider_on(COL.get())) {
            const grab_target* other = cat->CARGO.get();
            // A cargo the claw has closed on is never traded; only a claim
            // still reaching out gives way to a closer target.
            const bool candidate = !other || (other != this && collider_on(other->COL.get()) && other->TR &&
                                              glm::length(other->TR->position() - root) > dist);
            if (candidate && dist < find_dist && root.y > here.y + 0.85f) {
                cat->CARGO = this;
                cat->show_gripper();
            }
        }

        if (collider_on(COL.get()) && cat->CARGO.get() == this) {
            // Looser than the claim test by 0.5 in distance and 0.1 in height, so a claim at the
            // edge does not flip: with find_dist 2.5 it is taken below 2.5 and dropped beyond 3.
            if (dist > find_dist + 0.5f || root.y < here.y + 0.75f) cat->CARGO = nullptr;
        }

        update_ev.invoke();
    }

    // A cargo dropped by the broken dome sinks slowly instead of falling.
    if (!vessel_alive() && RB && !RB->is_kinematic()) {
        const float k = ease_factor(1, dt);
        RB->set_angular_velocity(RB->angular_velocity() * (1.0f - k));
        const engine::vec3 v = RB->velocity();
        RB->set_velocity(v + (engine::vec3(0.0f, -2.5f, 0.0f) - v) * k);
    }
}

void grab_target::collect_coin() {
    const engine::vec3 at = transform().position();
    if (SOUND) SOUND->play(at);
    if (G::AME && G::AME->FX) G::AME->FX->add_effect("extracoin_part", at, 25);
    if (player* pl = G::AME ? G::AME->PL.get() : nullptr)
        pl->coins_temp.count = G::coins_add(pl->coins_temp.count, pl->coins4extracoin);
    (GO ? *GO : object()).set_active(false);
}

void grab_target::collect_heal() {
    if (SOUND) SOUND->play(transform().position());
    cat_controller* cat = vessel();
    if (cat) cat->set_broken_glass(false);
    const engine::transform* R = vessel_root();
    // A vessel root can only come from a non-null G::AME, so G::AME needs no test of its own here.
    if (R && G::AME->FX)
        G::AME->FX->add_effect("heal_fx", R->position() + engine::vec3(0.0f, 0.0f, -1.0f), 10);
    if (cat) cat->hit_culldown = 1;
    (GO ? *GO : object()).set_active(false);
}

void grab_target::hide_if_alive() {
    const cat_controller* cat = vessel();
    // Keeps the pickup only while the dome shows a crack; without a vessel it is hidden too.
    if (!(cat && cat->dome_cracked())) (GO ? *GO : object()).set_active(false);
}

} // namespace game
