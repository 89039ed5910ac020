/*
 * Runs an eye's blink and glance timers and shifts the material's texture to match. A blink ends
 * the tick early, so the glance and its smoothing stand still while the eye is shut.
 */
#include "game/world/npc_eye.h"

#include "engine/core/context.h"
#include "engine/core/random.h"
#include "engine/render/material.h"

#include <algorithm>

namespace game {

npc_eye::npc_eye(const npc_eye& other)
    : component_of(other), eyemat(other.eyemat), close_pos(other.close_pos) {}

void npc_eye::update() {
    const float dt = ctx().time.delta_time;
    // The glances and blinks draw from the game's one shared generator, as
    // every other random choice of the game does.
    engine::random& rnd = ctx().random;
    engine::material* mat = eyemat.get();

    blink_timer -= dt;
    // The last 0.1 s of the period show the closed eye; passing zero then draws the next period.
    if (blink_timer < shut_time) {
        if (mat) mat->set_texture_offset("_MainTex", close_pos);
        if (blink_timer < 0) {
            blink_timer = rnd.range(0.5f, 3.0f);
            move_timer += 0.2f;
        }
        return;
    }

    move_timer -= dt;
    if (move_timer < 0) {
        const float x = rnd.range(-0.035f, 0.035f);
        const float y = rnd.range(-0.02f, 0.02f);
        move1 = {x, y};
        move_timer = rnd.range(0.8f, 2.0f);
    }

    // Clamped so a long frame lands on the target instead of overshooting: at rate 50, a 0.02 s
    // frame already gives k = 1.
    const float k = std::clamp(dt * smoothing_rate, 0.0f, 1.0f);
    move2 += (move1 - move2) * k;
    move3 += (move2 - move3) * k;
    if (mat) mat->set_texture_offset("_MainTex", move3);
}

} // namespace game
