/*
 * Throws its object toward the camera and lets it float. Enabling draws a random speed and spin
 * from the shared generator; each fixed step then eases both toward zero, moves and tumbles the
 * object, blends its rotation toward a slow wobble, and eases it back into a band around the
 * camera's height.
 */
#include "game/vessel/impact_show.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "game/core/G.h"
#include "game/core/ease.h"
#include "game/vessel/drift.h"

#include <cmath>

namespace game {

void impact_show::remap(const engine::ref_remapper& r) {
    r(TR);
}

void impact_show::digest(engine::state_digest& d) const {
    d.add(POSVEL);
    d.add(ANGVEL);
}

engine::transform& impact_show::moved() const {
    return TR ? *TR : transform();
}

float impact_show::side() {
    return static_cast<float>(ctx().random.range(0, 2) * 2 - 1);
}

void impact_show::hide() {
    object().set_active(false);
}

void impact_show::on_enable() {
    engine::transform& t = moved();
    if (reset_z_on_show) {
        engine::vec3 p = t.position();
        p.z = 0;
        t.set_position(p);
    }
    // The sideways draw points back toward x = 0: an object at positive x gets a draw from -2 to
    // 0, any other from 0 to 2.
    engine::random& rnd = ctx().random;
    // One draw per statement: their order is part of the game. The throw is
    // drawn even when it is not used, so the sequence does not hang on it.
    const float r1 = t.position().x > 0 ? rnd.range(-2.0f, 0.0f) : rnd.range(0.0f, 2.0f);
    const float r2 = rnd.range(-1.5f, 1.5f);
    POSVEL = use_POSVEL ? engine::vec3{r1 * VELMUL.x, r2 * VELMUL.y, VELMUL.z}
                        : engine::vec3{0.0f, 0.0f, VELMUL.z};
    for (int axis = 0; axis < 3; ++axis) {
        const float magnitude = rnd.range(0.5f, 1.0f);
        const float sign = side();
        // A draw of 0.75 with sign -1 and EULMUL 1 gives -600, which tumble doubles to about 1200
        // degrees a second at first.
        ANGVEL[axis] = 800.0f * EULMUL[axis] * magnitude * sign;
    }
}

void impact_show::fixed_update() {
    const float dt = ctx().time.fixed_delta_time;
    engine::transform& t = moved();
    POSVEL = ease(POSVEL, engine::vec3{0.0f}, 2, dt);
    ANGVEL = ease(ANGVEL, engine::vec3{0.0f}, 4, dt);
    t.set_position(t.position() + POSVEL * dt);

    const auto time = static_cast<float>(ctx().time.time);
    const engine::quat wobble = engine::transform::quat_from_euler(
        {30.0f * std::sin(time) * EULER.x, EULER.y, 30.0f * std::cos(time) * EULER.z});
    t.set_rotation(ease(tumble(t.rotation(), ANGVEL, dt), wobble, 2, dt));

    G* g = G::AME.get();
    // Without a camera the band is centred on height 0.
    const float cam_y = g && g->cam_t ? g->cam_t->position().y : 0.0f;
    t.set_position(keep_in_band(t.position(), x_border, cam_y, y_border, dt));
}

} // namespace game
