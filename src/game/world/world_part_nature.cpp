// The decoration of a finished world part: mushrooms on vertical wall faces
// beside the coin line, plants and corals on the floors below it. Each piece
// is one particle, so decoration costs no scene object.

#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "game/core/G.h"
#include "game/ui/fx_controller.h"
#include "game/world/gate.h"
#include "game/world/particle_decor.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <string_view>

namespace game {

namespace {

using engine::vec3;

bool ray(engine::physics_world* physics, vec3 from, vec3 direction, std::uint32_t mask,
         world_part::hit_record& out) {
    engine::raycast_hit h;
    if (!physics || !physics->raycast(from, direction, engine::physics_world::no_limit, mask, h))
        return false;
    out = {h.point, h.distance};
    return true;
}

fx_controller* the_fx() {
    return G::AME ? G::AME->FX.get() : nullptr;
}

void emit(fx_controller* fx, std::string_view name, vec3 at) {
    if (fx) fx->add_effect(name, at, 1);
}

} // namespace

// Step 14. The side colliders stay off until the plants are done, so the rays
// only see the part's own walls.
void world_part::grow_mushrooms() {
    side_collider(false);
    add = false;
    engine::physics_world* physics = owner_scene().find_system<engine::physics_world>();
    const std::uint32_t layers = physics ? physics->default_ray_layers() : 0;
    fx_controller* fx = the_fx();
    engine::random& rnd = ctx().random;

    for (std::size_t i = 0; i < coins.size(); i += 2) {
        const vec3 c = coins[i];
        tpos = {static_cast<float>(2 * rnd.range(0, 2) - 1), 0.0f, 0.0f};
        if (!ray(physics, {c.x, c.y + 0.2f, c.z}, tpos, layers, hit1)) continue;
        if (!ray(physics, {c.x, c.y - 0.2f, c.z}, tpos, layers, hit2)) continue;
        if (std::abs(hit1.distance - hit2.distance) >= 0.2f) continue;
        tpos = (hit1.point + hit2.point) * 0.5f;
        add = true;
        bool on_platform = false;
        for (const vec3& p : platform_points)
            on_platform = on_platform || glm::distance(p, tpos) < 0.75f;
        if (on_platform) continue;
        char name[] = "nature_mushrooms_v1";
        name[sizeof name - 2] = static_cast<char>('0' + rnd.range(1, 4));
        emit(fx, std::string_view(name, sizeof name - 1), tpos + vec3{0.0f, 0.0f, -0.75f});
    }
}

// Step 15, the end of the layout: plants and corals on flat floors.
void world_part::grow_plants() {
    world_controller* world = the_world();
    engine::physics_world* physics = owner_scene().find_system<engine::physics_world>();
    const auto mask = static_cast<std::uint32_t>(world ? world->world_mask : 0);
    fx_controller* fx = the_fx();
    engine::random& rnd = ctx().random;
    const float lowest = root_tr().position().y + 1.0f;

    for (const vec3& c : coins) {
        const float a = rnd.range(-1.0f, 1.0f);
        tpos = {a, -2.5f, 0.0f};
        if (!ray(physics, c, {a + 0.2f, -2.5f, 0.0f}, mask, hit1) || !(hit1.point.y > lowest)) continue;
        if (!ray(physics, c, {a - 0.2f, -2.5f, 0.0f}, mask, hit2) ||
            std::abs(hit1.distance - hit2.distance) >= 0.4f)
            continue;
        if (!ray(physics, c, tpos, mask, hit3) ||
            glm::distance((hit1.point + hit2.point) * 0.5f, hit3.point) >= 0.4f)
            continue;
        if (rnd.range(0, 2) != 0) {
            const float depth = rnd.range(1.1f, 1.3f);
            emit(fx, "nature_plant", hit3.point + vec3{0.0f, -0.025f, depth});
        } else {
            emit(fx, "nature_coral", hit3.point + vec3{0.0f, -0.025f, 0.85f});
        }
    }
    if (world)
        for (const auto& decor : world->particle_decors)
            if (decor) decor->relife();
    side_collider(true);
    if (GATE) GATE->update_coin_progress();
}

} // namespace game
