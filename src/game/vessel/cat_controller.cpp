/*
 * Drives the player's boat. Key presses become pushes in add_force; fixed_update damps and bounds
 * the motion, then moves the claw, the arrow and the camera. on_collision turns hard knocks on the
 * glass into add_hit: the first cracks the dome, the next breaks it loose. From then on alive() is
 * false and update runs wreck_steps, which ends in the end fader. No field stores that state:
 * alive() reads the dome's kinematic flag, so changing the flag switches the whole controller
 * over. SPLASH turns off keys, hits, claw, arrow and camera.
 */
#include "game/vessel/cat_controller.h"

#include "engine/anim/animation_player.h"
#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/shader_globals.h"
#include "game/audio/soundUnit.h"
#include "game/core/G.h"
#include "game/core/ease.h"
#include "game/core/player.h"
#include "game/services/analytic.h"
#include "game/ui/cat_items.h"
#include "game/ui/fx_controller.h"
#include "game/ui/item.h"
#include "game/ui/menu.h"
#include "game/vessel/drift.h"
#include "game/vessel/garbage_collector.h"
#include "game/vessel/grab_target.h"
#include "game/vessel/push_force.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string_view>

namespace game {

namespace {

// The share of the gap to the target speed and spin that one push closes: from 0 towards 4, a push
// gives 3.
constexpr float push_blend = 0.75f;
// In the rigid body's own unit, radians per second; the body's limit on
// angular speed (designer data) cuts it down in the next step.
constexpr float push_spin = 45.0f;
// Seconds a jet keeps emitting after its push.
constexpr float jet_time = 0.35f;
// A collision has to be faster than this to count as a hit.
constexpr float hit_speed = 2.0f;
// Seconds after a hit during which on_collision ignores contacts.
constexpr float hit_pause = 0.5f;
// Nearer than this, the target needs no arrow.
constexpr float arrow_min_dist = 2.5f;

G* registry() {
    return G::AME.get();
}
menu* the_menu() {
    return G::AME ? G::AME->MENU.get() : nullptr;
}
world_controller* the_world() {
    return G::AME ? G::AME->WORLD.get() : nullptr;
}
player* the_player() {
    return G::AME ? G::AME->PL.get() : nullptr;
}
bool waiting_for_parcel() {
    world_controller* w = the_world();
    return w && w->wait_parcel();
}
world_part* current_part() {
    world_controller* w = the_world();
    return w && !w->parts.empty() ? w->parts[0].get() : nullptr;
}
void set_active(const engine::ref<engine::scene_object>& go, bool on) {
    if (go) go->set_active(on);
}
void add_effect(std::string_view name, engine::vec3 pos, int count) {
    if (G* g = registry(); g && g->FX) g->FX->add_effect(name, pos, count);
}
// A zero vector stays zero, where a plain division would give NaN and spoil the positions built
// from it.
engine::vec3 normalized(engine::vec3 v) {
    const float len = glm::length(v);
    return len > 0.0f ? v / len : engine::vec3{0.0f};
}
engine::quat z_turn(float degrees) {
    return engine::transform::quat_from_euler({0.0f, 0.0f, degrees});
}
engine::transform& cargo_tr(grab_target& c) {
    return c.TR ? *c.TR : c.transform();
}

} // namespace

void cat_controller::remap(const engine::ref_remapper& r) {
    r(RB);
    r(CAM);
    r(TR);
    r(ANIM);
    r(ITEMS);
    r(arrowTR);
    r(boatglowMR);
    for (auto& p : PS)
        r(p);
    r(brokenFX);
    r(gripperGO);
    r(gripperTR);
    r(gripper_ropeTR);
    r(CARGO);
    r(CARGO_COL);
    r(catTR);
}

void cat_controller::digest(engine::state_digest& d) const {
    d.add(start_playing);
    d.add(hit_culldown);
    d.add(camYpos);
    d.add(camYvel);
    d.add(dead_timer);
    d.add(old_dead_timer);
    d.add(arrowPHASE);
    d.add(catVEL);
    d.add(catANGVEL);
    d.add(gripperPOS);
    d.add(gripperHIDE);
    d.add(gripperSHOW);
    d.add(gripperPHASE);
    for (float t : PStime)
        d.add(t);
}

engine::vec3 cat_controller::force(float side) {
    return game::force(side);
}

// The draw is 0 or 1, which becomes -1 or 1.
float cat_controller::side() {
    return static_cast<float>(ctx().random.range(0, 2) * 2 - 1);
}

// The dome is kinematic while it sits on the boat, and add_hit clears that flag when it breaks
// loose. A missing boat or dome also counts as not alive.
bool cat_controller::alive() const {
    const item* boat = ITEMS ? ITEMS->boat.get() : nullptr;
    return boat && boat->glassRB && boat->glassRB->is_kinematic();
}

bool cat_controller::dome_cracked() const {
    const item* boat = ITEMS ? ITEMS->boat.get() : nullptr;
    return boat && boat->crack_shown();
}

// Jumps the camera to one unit above the vessel and clears its lead, so fixed_update eases on from
// there and not from an old height. Only y changes.
void cat_controller::reset_CAM() {
    if (!TR) return;
    const float y = TR->position().y + 1;
    camYpos = y;
    camYvel = 0;
    if (CAM) {
        engine::vec3 p = CAM->position();
        p.y = y;
        CAM->set_position(p);
    }
}

// This is the registry's catTR, not the member of the same name that wreck_steps moves.
engine::transform& cat_controller::root() const {
    if (G* g = registry(); g && g->catTR) return *g->catTR;
    return transform();
}

// Applies one push, to the side given as 1 or -1; control_side can mirror it. On a wreck it moves
// nothing and can only bring the end fader forward.
void cat_controller::add_force(float side) {
    menu* m = the_menu();
    world_controller* w = the_world();
    // While wait_parcel holds, a push must not get through: it would switch gravity back on and
    // work against the pull towards the parcel.
    if (!SPLASH && ((m && m->shop_mode) || (w && w->wait_parcel()))) return;

    if (alive()) {
        if (!SPLASH) {
            if (RB) RB->set_use_gravity(true);
            if (w) w->front_fish_timer = 0;
        }
        if (add_forceSU && TR) add_forceSU->play(TR->position());
        if (!SPLASH && !start_playing) {
            start_playing = true;
            if (m) m->update_menu_btns();
        }
        if (ANIM) {
            ANIM->stop();
            ANIM->play();
        }

        const float s = control_side * side;
        if (RB) {
            const engine::vec3 v = RB->velocity();
            // Blending towards a target, not adding to the speed, keeps quick pushes from piling
            // up: a quarter of the old velocity survives each one.
            RB->set_velocity(v + push_blend * (force(s) - v));
            const float spin = RB->angular_velocity();
            RB->set_angular_velocity(spin + push_blend * (-push_spin * s - spin));
        }
        // A side of 1 lights jet 0 and a side of -1 lights jet 1.
        const auto jet = static_cast<std::size_t>(1 - static_cast<int>(std::clamp(s, 0.0f, 1.0f)));
        if (jet < PStime.size()) PStime[jet] = jet_time;

        // CARGO_COL is enabled only once the claw has closed, so stack counts down on held cargo
        // alone. Each push lifts it by one step; a stack of 3 takes three pushes, and the third
        // fires release_ev and shields the dome for a quarter second while the cargo comes free.
        if (grab_target* c = CARGO.get(); c && CARGO_COL && CARGO_COL->enabled() && c->stack >= 1) {
            --c->stack;
            gripperPOS.y += c->stack_deep_step;
            c->rnd_turn();
            if (c->stack == 0 && c->release_ev_timer <= 0) {
                c->release_ev.invoke();
                hit_culldown = 0.25f;
            }
        }
    }

    // Once a second has passed since the break, a push skips the rest of the wreck.
    if (!alive() && !SPLASH && dead_timer < 2) {
        if (m) {
            set_active(m->ENDFADER, true);
            set_active(m->save_starsGO, false);
        }
    }
}

void cat_controller::update() {
    const float dt = ctx().time.delta_time;
    if (hit_culldown > 0) hit_culldown -= dt;

    if (!SPLASH && !alive()) wreck_steps(dt);

    for (std::size_t i = 0; i < 2 && i < PStime.size(); ++i) {
        // Taken before the subtraction, so a jet whose time is shorter than the frame still emits
        // for one frame.
        const bool firing = PStime[i] > 0;
        if (firing) PStime[i] -= dt;
        if (i < PS.size() && PS[i]) {
            PS[i]->set_emission(firing);
            if (firing && !PS[i]->is_playing()) PS[i]->play();
        }
    }

    if (!SPLASH) {
        const engine::input_state& in = ctx().input;
        if (in.went_down(engine::key::left) || in.went_down(engine::key::a)) add_force(1);
        if (in.went_down(engine::key::right) || in.went_down(engine::key::d)) add_force(-1);
    }

    if (RB) {
        // The shaders get the position in each frame. In the splash, x 4 and y 8 become 1 and 0.
        const engine::vec3 p = RB->position();
        const glm::vec4 hero = SPLASH ? glm::vec4(0.25f * p.x, 0.25f * p.y - 2.0f, 0.25f, 0.0f)
                                      : glm::vec4(p.x, p.y, 1.0f, 0.0f);
        ctx().service<engine::shader_globals>().set_vector("_HeroPos", hero);
    }
}

// Plays out the wreck in frame time, for as long as the dome is off. dead_timer counts down and
// old_dead_timer keeps its value from before the step, so events fire when a mark is crossed,
// whatever the frame length.
void cat_controller::wreck_steps(float dt) {
    menu* m = the_menu();
    engine::scene_object* offer = m ? m->save_starsGO.get() : nullptr;

    old_dead_timer = dead_timer;
    dead_timer -= dt;

    // The run cannot end while the offer to keep the stars is open.
    if (offer && offer->active_self() && dead_timer <= 0) dead_timer = 0.01f;

    // Holding the timer at 0.01 above saves this crossing for later: once the offer closes, the
    // timer can pass zero and bring up the fader.
    if (ctx().input.went_down(engine::key::tab) || (dead_timer <= 0 && old_dead_timer >= 0)) {
        if (m) set_active(m->ENDFADER, true);
    }

    // A step from 2.41 to 2.39 crosses the mark, one from 2.39 to 2.37 does not. The crossing
    // gives the cat a lift and, with bonus progress of at least 1, opens the offer.
    if (old_dead_timer >= 2.4f && dead_timer <= 2.4f) {
        catVEL.y += 1;
        player* pl = the_player();
        if (offer && pl && pl->bonus_progress >= 1) offer->set_active(true);
    }

    catVEL = ease(catVEL, engine::vec3{0.0f}, 2, dt);
    catANGVEL = ease(catANGVEL, engine::vec3{0.0f}, 4, dt);
    if (catTR) {
        engine::vec3 p = catTR->position() + catVEL * dt;
        // The cat heads for z -15 while the dome below goes to 0.25, so the two part in depth.
        p.z = ease(p.z, -15.0f, 15, dt);
        catTR->set_position(p);
        const auto t = static_cast<float>(ctx().time.time);
        // A sway of up to 30 degrees about x and z. As the spin from add_hit dies away, the
        // rotation settles into it.
        const engine::quat wobble =
            engine::transform::quat_from_euler({30.0f * std::sin(t), 0.0f, 30.0f * std::cos(t)});
        catTR->set_rotation(ease(tumble(catTR->rotation(), catANGVEL, dt), wobble, 2, dt));
    }

    const item* boat = ITEMS ? ITEMS->boat.get() : nullptr;
    if (engine::rigid_body* dome = boat ? boat->glassRB.get() : nullptr) {
        dome->set_angular_velocity(ease(dome->angular_velocity(), 0.0f, 1, dt));
        // The loose dome slows or speeds up until it sinks at 2.5 units per second.
        dome->set_velocity(ease(dome->velocity(), engine::vec3{0.0f, -2.5f, 0.0f}, 1, dt));
        engine::vec3 p = dome->position();
        p.z = ease(p.z, 0.25f, 10, dt);
        dome->set_position(p);
    }

    if (catTR) {
        G* g = registry();
        const float cam_y = g && g->cam_t ? g->cam_t->position().y : 0.0f;
        // Comes after the move, so it works on this frame's position. The height is the registry
        // camera's, or 0 without one.
        catTR->set_position(keep_in_band(catTR->position(), 0.5f, cam_y, catYborder, dt));
    }
}

void cat_controller::fixed_update() {
    if (!RB) return;
    const float dt = ctx().time.fixed_delta_time;

    if (!SPLASH) {
        engine::vec3 p = RB->position();
        // Beyond the border the boat is put back on it and loses only outward speed, so a push the
        // other way still takes effect at once.
        if (p.x > border_pos) {
            RB->set_position({border_pos, p.y, 0.0f});
            const engine::vec3 v = RB->velocity();
            if (v.x > 0) RB->set_velocity({0.0f, v.y, 0.0f});
        }
        // Read again, since the right border may just have moved the body.
        p = RB->position();
        if (p.x < -border_pos) {
            RB->set_position({-border_pos, p.y, 0.0f});
            const engine::vec3 v = RB->velocity();
            if (v.x < 0) RB->set_velocity({0.0f, v.y, 0.0f});
        }
    }

    const float vy = RB->velocity().y;
    if (alive()) {
        // Turns the boat upright again after the tilt each push gives it.
        RB->set_rotation(ease(RB->orientation(), engine::quat{1.0f, 0.0f, 0.0f, 0.0f}, 10, dt));
        RB->set_angular_velocity(ease(RB->angular_velocity(), 0.0f, 1, dt));
        if (TR) camYpos = ease(camYpos, TR->position().y + 1, 10, dt);
        // Despite its name, camYvel is a lead in height, added to camYpos below. It eases towards
        // a tenth of the rising speed, so 20 gives 2, and falling gives none.
        camYvel = ease(camYvel, std::clamp(0.1f * vy, 0.0f, 1000.0f), 1, dt);
    } else {
        // The camera stops following the wreck.
        camYvel = ease(camYvel, 0.0f, 1, dt);
    }

    const engine::vec3 v = RB->velocity();
    // Sideways drift fades, sinking is capped at 2 and rising at 50: a fall at 5 becomes 2. A z
    // speed of 0 keeps the boat in its plane.
    RB->set_velocity({ease(v.x, 0.0f, 1.5f, dt), std::clamp(v.y, -2.0f, 50.0f), 0.0f});

    if (SPLASH) return;

    set_gripper();
    update_arrow(dt);
    if (CAM) {
        engine::vec3 c = CAM->position();
        c.y = camYpos + camYvel;
        CAM->set_position(c);
    }
}

// Points the way to the next goal: the part's first garbage while nothing is in the claw, or its
// GCOL once cargo is held and free. One case needs an empty CARGO and the other a set one, so they
// never compete for delta.
void cat_controller::update_arrow(float dt) {
    if (!arrowTR || !TR) return;
    world_part* part = current_part();
    const bool waiting = waiting_for_parcel();
    const engine::vec3 at = TR->position();
    grab_target* c = CARGO.get();
    const bool on = start_playing && alive() && !waiting && part;

    bool show = false;
    if (on && part->garbage_count >= 1 && !c && !part->garbage.empty() && part->garbage[0]) {
        delta = part->garbage[0]->position() - at;
        show = glm::length(delta) >= arrow_min_dist;
    }
    // A disabled cargo collider means the claw has closed on it, and a stack of 0 that it is no
    // longer stuck.
    if (on && c && c->COL && !c->COL->enabled() && c->stack == 0 && part->GCOL) {
        delta = part->GCOL->transform().position() - at;
        show = glm::length(delta) >= arrow_min_dist;
    }

    if (show) {
        arrowTR->set_position(at + 0.75f * normalized(delta));
        // Angle zero is straight up: a goal directly to the right gives -90 degrees, a goal to the
        // left 90.
        arrowTR->set_rotation(z_turn(glm::degrees(std::atan2(-delta.x, delta.y))));
        // Grows in over 0.2 seconds and shrinks over 0.1. At full size the scale is not written
        // again.
        if (arrowPHASE < 1) {
            arrowPHASE = std::clamp(arrowPHASE + 5 * dt, 0.0f, 1.0f);
            arrowTR->set_local_scale(engine::vec3{arrowSC.evaluate(arrowPHASE)});
        }
    } else if (arrowPHASE > 0) {
        arrowPHASE = std::clamp(arrowPHASE - 10 * dt, 0.0f, 1.0f);
        arrowTR->set_local_scale(engine::vec3{arrowSC.evaluate(arrowPHASE)});
    }
}

// Counts at most one hit per collision, however many points touch the glass, and then starts the
// pause that keeps a scrape along a wall from breaking the dome at once.
void cat_controller::on_collision(const engine::collision& c) {
    if (SPLASH || hit_culldown > 0 || !alive() || !TR) return;
    if (!(glm::length(c.relative_velocity) > hit_speed)) return;
    for (int i = 0; i < c.point_count; ++i) {
        const engine::vec3 point = c.point(i);
        // Only the upper half is glass; the hull takes any knock.
        if (TR->inverse_transform_point(point).y > 0) {
            add_hit();
            hit_culldown = hit_pause;
            add_effect("hit_fx", point + engine::vec3{0.0f, 0.0f, -1.0f}, 2);
            break;
        }
    }
}

// Takes one hit on the dome. With no crack showing it only adds one and returns; with a crack it
// breaks the boat up: unbanked coins are lost, dome and cat come loose, and held cargo is dropped.
void cat_controller::add_hit() {
    if (SPLASH) return;
    if (G* g = registry(); g && g->dbg_god_mod) return;
    if (waiting_for_parcel()) return;
    // A dome already off the boat has nothing left to break.
    if (!alive()) return;

    if (hit_wallSU && TR) hit_wallSU->play(TR->position());

    item* boat = ITEMS ? ITEMS->boat.get() : nullptr;
    if (!boat) return;
    if (!boat->crack_shown()) {
        set_broken_glass(true);
        return;
    }

    G* g = registry();
    if (g && g->ANALYT) g->ANALYT->report_crash();

    if (player* pl = the_player()) {
        const int count = pl->coins_temp.count;
        if (count > 0) {
            // One piece for three coins, between 1 and 7: 2 coins show 1, 10 show 3 and 60 show 7.
            const int n = std::clamp(count / 3, 1, 7);
            add_effect("coins_lose", (TR ? TR->position() : root().position()) + engine::vec3{0, 0, -2}, n);
        }
        // Every coin not yet banked at a gate goes.
        pl->coins_temp.count = 0;
    }

    if (item* head = ITEMS->head.get()) set_active(head->helmet, true);

    if (boat->glassCOL) boat->glassCOL->set_enabled(true);
    // From this line on alive() is false, so pushes, collisions and the camera treat the boat as a
    // wreck.
    if (boat->glassRB) boat->glassRB->set_is_kinematic(false);
    if (boat->glassTR) {
        boat->glassTR->set_parent(nullptr, true);
        boat->glassTR->set_local_scale(boat->local_glass.scl);
    }

    set_active(boat->broken_glass_backGO, true);
    if (item* body = ITEMS->body.get()) set_active(body->GO, true);
    if (menu* m = the_menu()) set_active(m->MIDFADER, true);

    // A disabled collider marks held cargo. It gets its collider and physics back before the claw
    // lets go, or it would hang in place; with CARGO empty, set_gripper draws the claw in.
    if (grab_target* c = CARGO.get(); c && c->COL && !c->COL->enabled()) {
        c->COL->set_enabled(true);
        if (c->RB) c->RB->set_is_kinematic(false);
        CARGO = nullptr;
        if (CARGO_COL) CARGO_COL->set_enabled(false);
    }

    engine::random& rnd = ctx().random;
    // The side of the centre line decides the throw: a cat at x 1.5 gets a speed between -2 and 0,
    // so it drifts back towards the middle.
    float cat_x = 0;
    if (catTR) {
        catTR->set_parent(nullptr, true);
        catTR->set_local_scale(engine::vec3{1.0f});
        cat_x = catTR->position().x;
    }
    // One draw per statement: the order of the draws is part of the game.
    const float vx = cat_x > 0 ? rnd.range(-2.0f, 0.0f) : rnd.range(0.0f, 2.0f);
    const float vy = rnd.range(-1.5f, 1.5f);
    catVEL = {vx, vy, 0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        // Each axis spins at 520 to 800, in either direction.
        const float magnitude = rnd.range(0.65f, 1.0f);
        const float sign = side();
        catANGVEL[axis] = 800.0f * magnitude * sign;
    }
}

// Shows or clears the crack and its particles; the dome itself stays on the boat.
void cat_controller::set_broken_glass(bool broken) {
    if (SPLASH) return;
    if (brokenFX) {
        brokenFX->set_emission(broken);
        if (broken && !brokenFX->is_playing()) brokenFX->play();
    }
    item* boat = ITEMS ? ITEMS->boat.get() : nullptr;
    if (broken) {
        // Every crack looks different.
        const int r = ctx().random.range(0, 360);
        // The angle is drawn with or without a boat, so the random sequence advances the same way
        // in both cases.
        if (boat && boat->broken_glassTR)
            boat->broken_glassTR->set_local_euler_angles({0.0f, 0.0f, static_cast<float>(r)});
    }
    if (boat) set_active(boat->broken_glassGO, broken);
}

void cat_controller::restart_lvl() {
    if (SPLASH) return;
    if (player* pl = the_player()) pl->restart_world(false, false, false);
}

// Brings the claw out at its tucked place under the boat. If it is already out nothing is reset,
// so a reach in progress goes on undisturbed.
void cat_controller::show_gripper() {
    if (SPLASH || !gripperGO || gripperGO->active_self()) return;
    const engine::vec3 p = root().transform_point({0.0f, -0.1f, 0.0f});
    if (gripperTR) gripperTR->set_position(p);
    gripperPOS = p;
    gripperGO->set_active(true);
    // 1 means fully out; set_gripper counts it down only when there is no cargo.
    gripperHIDE = 1;
    // Sets the rope now, so its first frame does not show the stretch of an earlier use.
    set_gripper_rope();
    gripperSHOW = 0;
    gripperPHASE = 0;
}

// Moves the claw through one of three states, told apart by CARGO and its collider: reaching while
// the collider is enabled, holding once it is disabled, and drawing in when there is no cargo.
// gripperPOS is the eased point that the claw, and held cargo, follow. It uses the fixed step and
// so belongs in fixed_update.
void cat_controller::set_gripper() {
    if (!gripperTR) return;
    const float dt = ctx().time.fixed_delta_time;
    engine::transform& R = root();
    grab_target* c = CARGO.get();
    engine::vec3 d{0.0f};
    if (c) {
        d = cargo_tr(*c).position() - R.position();
        d.z = 0;
    }
    const bool reaching = c && c->COL && c->COL->enabled();

    if (reaching) {
        // The distance as a share of find_dist: 2 out of 4 reads the curve at 0.5. A find_dist of
        // 0 reads it at 1 and avoids the division.
        const float reach = c->find_dist != 0 ? glm::length(d) / c->find_dist : 0.0f;
        const float k = gripperLength.evaluate(1 - reach);
        const engine::vec3 n = normalized(d);
        gripperPOS = ease(gripperPOS, R.transform_point({0.0f, -0.35f, 0.0f}) + k * n, 10, dt);
        gripperTR->set_rotation(ease(gripperTR->rotation(), z_turn(70 * n.x), 10, dt));
        gripperTR->set_position(gripperPOS);
        // The reach has to grow out fully before the claw may close.
        gripperSHOW = std::clamp(gripperSHOW + 10 * dt, 0.0f, 1.0f);
        const engine::vec3 at = cargo_tr(*c).position();
        // The exact test against 1 works because the clamp ends on exactly 1, after a tenth of a
        // second.
        if (glm::distance(gripperTR->position(), at) < 0.75f && gripperSHOW == 1) {
            gripperPOS = at;
            // Disabling this collider is what marks the cargo as held, here and in add_hit and
            // update_arrow.
            c->COL->set_enabled(false);
            if (CARGO_COL) CARGO_COL->set_enabled(true);
            if (magnit && TR) magnit->play(TR->position());
        }
    } else if (c) {
        if (gripperPHASE < 1) {
            gripperPHASE = std::clamp(gripperPHASE + 8 * dt, 0.0f, 1.0f);
            // The outer test fails once the phase is 1, so the clip starts a single time, an
            // eighth of a second after the catch.
            if (gripperPHASE == 1 && c->ANIM) c->ANIM->play();
        }
        if (c->stack != 0) {
            // Stuck: the boat is held above it until the pushes pull it free.
            if (RB) {
                // Here gripperPOS gets no easing; only the lift from each push in add_force raises
                // the stuck cargo.
                RB->set_rotation(ease(RB->orientation(), engine::quat{1.0f, 0.0f, 0.0f, 0.0f}, 5, dt));
                RB->set_angular_velocity(ease(RB->angular_velocity(), 0.0f, 3, dt));
                RB->set_velocity(ease(RB->velocity(), engine::vec3{0.0f}, 8, dt));
                RB->set_position(
                    ease(RB->position(), cargo_tr(*c).position() + engine::vec3{0.0f, 1.0f, 0.0f}, 5, dt));
            }
        } else {
            gripperPOS = ease(gripperPOS, R.transform_point({0.0f, -0.35f, 0.15f}), 10, dt);
            engine::vec3 local = R.inverse_transform_point(gripperPOS);
            // Freed cargo stays at least half a unit below the boat in the boat's own frame: a
            // local y of -0.3 becomes -0.5, so it cannot ride up into the hull.
            if (local.y > -0.5f) {
                local.y = -0.5f;
                gripperPOS = R.transform_point(local);
            }
        }
        engine::transform& ct = cargo_tr(*c);
        ct.set_position(gripperPOS);
        gripperTR->set_rotation(ease(gripperTR->rotation(), z_turn(70 * d.x), 10, dt));
        ct.set_rotation(ease(ct.rotation(), gripperTR->rotation(), 10, dt));
        const engine::vec3 p = gripperTR->position();
        // The claw closes part of the gap in each step, all of it once the phase is 1, and stops a
        // quarter unit short of the cargo's centre on the boat's side.
        gripperTR->set_position(p + (gripperPOS - 0.25f * normalized(d) - p) *
                                        std::clamp(gripperPHASE, 0.0f, 1.0f));
    } else {
        // Fully back: nothing moves, the rope included.
        if (gripperHIDE <= 0) return;
        if (CARGO_COL) CARGO_COL->set_enabled(false);
        // Drawing in takes a quarter second. At 0 the claw sits exactly at home with the boat's
        // rotation, and only then is it hidden.
        gripperHIDE = std::clamp(gripperHIDE - 4 * dt, 0.0f, 1.0f);
        gripperPOS = ease(gripperPOS, R.transform_point({0.0f, -0.35f, 0.0f}), 10, dt);
        gripperTR->set_rotation(blend(gripperTR->rotation(), R.rotation(), 1 - gripperHIDE));
        const engine::vec3 home = R.transform_point({0.0f, -0.1f, 0.0f});
        gripperTR->set_position(gripperPOS + (home - gripperPOS) * std::clamp(1 - gripperHIDE, 0.0f, 1.0f));
        if (gripperHIDE == 0 && gripperGO) gripperGO->set_active(false);
    }

    // Comes after the claw has moved, or the rope would trail a step behind it.
    set_gripper_rope();
}

// Stretches the rope between the claw's top and its own anchor. The length goes straight into the
// y scale, so the rope is taken to be one unit long at scale 1. Depth is ignored.
void cat_controller::set_gripper_rope() {
    if (!gripperTR || !gripper_ropeTR) return;
    const engine::vec3 top = gripperTR->transform_point({0.0f, 0.3f, 0.0f});
    engine::vec3 v = gripper_ropeTR->position() - top;
    v.z = 0;
    const float len = glm::length(v);
    gripper_ropeTR->set_rotation(z_turn(glm::degrees(std::atan2(-v.x, v.y))));
    // Thinner as it stretches.
    gripper_ropeTR->set_local_scale({std::clamp(1 - 0.5f * len, 0.5f, 1.5f), len, 1.0f});
}

} // namespace game
