/*
 * Flies the bonus star from the second world part to its target, then advances the bonus meter.
 * Enabling places it and gives it a kick and a random spin; each update lets both die down while
 * the curve pulls the drawn position from the free drift in POS to the target. On arrival control
 * splits: a full meter starts the bonus screen effect and leaves the star waiting, otherwise the
 * star is switched off and the world opens the parcel.
 */
#include "game/vessel/collecting_star.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "game/audio/audio.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/menu.h"
#include "game/ui/screen_effects.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace game {

namespace {

float ease_factor(float rate, float dt) {
    // Capped at 1 so that a long frame lands on the goal and not past it: rate 6 with dt 0.2 gives
    // 1.2, taken as 1.
    return std::clamp(rate * dt, 0.0f, 1.0f);
}

engine::quat nlerp(engine::quat from, engine::quat to, float t) {
    // A quaternion and its negative are the same rotation; flipping one when the dot product is
    // negative makes the blend take the shorter way.
    if (glm::dot(from, to) < 0) to = -to;
    return glm::normalize(from * (1.0f - t) + to * t);
}

engine::quat about(engine::vec3 axis, float degrees) {
    return glm::angleAxis(glm::radians(degrees), axis);
}

} // namespace

void collecting_star::remap(const engine::ref_remapper& r) {
    r(GO);
    r(TR);
    r(TARGET);
    r(glowTR);
}

void collecting_star::digest(engine::state_digest& d) const {
    d.add(VEl_pos);
    d.add(ANGVEL);
    d.add(POS);
    d.add(phase);
    d.add(WAIT);
}

float collecting_star::side() {
    return static_cast<float>(ctx().random.range(0, 2) * 2 - 1);
}

void collecting_star::on_enable() {
    WAIT = false;
    engine::transform* t = TR ? TR.get() : &transform();
    const world_controller* world = G::AME ? G::AME->WORLD.get() : nullptr;
    if (world && world->parts.size() > 1 && world->parts[1])
        t->set_position(world->parts[1]->transform().position());
    t->set_rotation(engine::quat(1.0f, 0.0f, 0.0f, 0.0f));
    POS = t->position();
    t->set_local_scale(start_scale);
    VEl_pos = {0.0f, 20.0f, -10.0f};
    engine::random& rnd = ctx().random;
    // Draw by draw: size, then sign, for the tumble and then for the roll.
    float a = rnd.range(0.5f, 1.0f);
    a *= side();
    float b = rnd.range(0.5f, 1.0f);
    b *= side();
    ANGVEL = {400.0f * a, 0.0f, 2000.0f * b};
    phase = 0;
}

void collecting_star::update() {
    if (WAIT) return;
    engine::transform* t = TR ? TR.get() : &transform();
    const float dt = ctx().time.delta_time;
    phase += dt;

    VEl_pos -= VEl_pos * ease_factor(6, dt);
    POS += VEl_pos * dt;
    // c reaches 1 when the curve reaches 0.8. At a curve value of 0.4, k is 0.5: the star is
    // halfway to the target and its default scale of 0.5 is down to 0.275.
    const float c = 1.25f * AC.evaluate(phase);
    const float k = std::clamp(c, 0.0f, 1.0f);
    const engine::vec3 target = TARGET ? TARGET->position() : POS;
    t->set_position(POS + (target - POS) * k);
    t->set_local_scale(start_scale + (0.1f * start_scale - start_scale) * k);

    ANGVEL -= ANGVEL * ease_factor(6, dt);
    engine::quat q = t->rotation();
    q = q * about({0.0f, 1.0f, 0.0f}, ANGVEL.x * dt * 2);
    q = q * about({-1.0f, 0.0f, 0.0f}, ANGVEL.y * dt * 2);
    q = q * about({0.0f, 0.0f, 1.0f}, ANGVEL.z * dt * 2);
    const float clock = static_cast<float>(ctx().time.time);
    const engine::quat sway =
        engine::transform::quat_from_euler({30.0f * std::sin(clock), 0.0f, 30.0f * std::cos(clock)});
    t->set_rotation(nlerp(q, sway, ease_factor(4, dt)));

    const engine::vec3 at = t->position();
    if (c >= 1) arrive(at);
    if (glowTR) {
        glowTR->set_position(at + engine::vec3(0.0f, 0.0f, 0.5f));
        glowTR->set_rotation(engine::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}

void collecting_star::arrive(engine::vec3 at) {
    G* g = G::AME.get();
    if (!g) return;
    if (g->AUDIO) g->AUDIO->play("star_progress_collect", at);
    player* pl = g->PL.get();
    if (pl) pl->bonus_progress = G::coins_add(pl->bonus_progress, 1);
    if (g->MENU) g->MENU->update_bonus_score();
    if (pl && pl->bonus_progress == pl->bonus_progress_req()) {
        // Stops update, so the star, which stays active here, cannot arrive and score again on the
        // next frame; on_enable clears it.
        WAIT = true;
        if (g->SCREENFX) g->SCREENFX->show_se("bonus_lvl");
        return;
    }
    (GO ? *GO : object()).set_active(false);
    if (g->WORLD) g->WORLD->open_parcel();
}

} // namespace game
