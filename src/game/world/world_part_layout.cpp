// The course layout of a world part: platforms, rocks, garbage and its
// collector, extras, coin spots, hard-level obstacles and coins.

#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_world.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/vessel/garbage_collector.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <vector>

namespace game {

namespace {

using engine::vec3;

const vec3 on_platform{0.0f, 0.15f, 0.0f};

// Turns and sizes the builder for a probe; the caller draws its position after.
void shape_probe(engine::random& rnd, engine::transform& builder, float lo, float hi) {
    const auto angle = static_cast<float>(rnd.range(0, 360));
    const float sx = rnd.range(lo, hi);
    const float sy = rnd.range(lo, hi);
    builder.set_euler_angles({0.0f, 0.0f, angle});
    builder.set_local_scale({sx, sy, 1.0f});
}

// The registry's widened-box test for every point, with the builder's inverse
// pose taken once per probe rather than once per point: the same arithmetic,
// so the same answers. A builder under a parent goes point by point.
bool clear_of(const engine::transform& box, const std::vector<vec3>& points, float margin) {
    if (box.parent())
        return std::none_of(points.begin(), points.end(),
                            [&](const vec3& q) { return G::V3inTRoffset(&box, q, margin); });
    const engine::quat inverse = glm::inverse(box.local_rotation());
    const vec3 at = box.local_position();
    const vec3 scale = box.local_scale();
    const float half_x = margin / scale.x + 0.5f;
    const float half_y = margin / scale.y + 0.5f;
    for (const vec3& q : points) {
        const vec3 local = (inverse * (q - at)) / scale;
        if (std::abs(local.x) < half_x && std::abs(local.y) < half_y) return false;
    }
    return true;
}

bool any_closer(const std::vector<vec3>& points, vec3 to, float limit) {
    return std::any_of(points.begin(), points.end(),
                       [&](const vec3& q) { return glm::distance(q, to) < limit; });
}

} // namespace

bool world_part::place_piece() {
    world_controller* world = the_world();
    if (!world || !world->builder) return false;
    if (cur_platform < 0 || static_cast<std::size_t>(cur_platform) >= world->platforms.size()) return false;
    engine::transform* piece =
        add_pool_go(world->platforms[static_cast<std::size_t>(cur_platform)], *world->builder);
    if (!piece) return false;
    walls.push_back(piece);
    return true;
}

bool world_part::place_grab_target(int pool_index, vec3 pos) {
    engine::transform* t = add_pool_go(pool_index, pos);
    if (t) garbage.push_back(t);
    return t != nullptr;
}

bool world_part::place_heal(vec3 pos) {
    engine::transform* t = add_pool_go(std::string_view("heal"), pos);
    if (t) garbage.push_back(t);
    return t != nullptr;
}

// Step 2: a platform 0.75 below every point where the simulated boat was pushed.
void world_part::lay_platforms() {
    world_controller* world = the_world();
    engine::transform* builder = world ? world->builder.get() : nullptr;
    if (!builder) return;
    engine::random& rnd = ctx().random;
    for (const vec3& v : vel_points) {
        const float h = rnd.range(0.5f, 1.0f);
        next_cur_platform();
        const float sx = rnd.range(1.1f, 1.5f);
        builder->set_euler_angles({0.0f, 0.0f, 0.0f});
        builder->set_local_scale({sx, h, 1.0f});
        builder->set_position({v.x, v.y - (0.5f * h + 0.75f), v.z});
        if (!clear_of(*builder, way_points, 0.49f) || !clear_of(*builder, platform_points, 0.49f)) continue;
        const bool placed = place_piece();
        if (placed) ++obstacle_coint;
        next_cur_platform();
        if (placed) platform_points.push_back({v.x, v.y - 0.75f, v.z});
    }
}

// Steps 3 to 8: rocks beside the path, each kept clear of it by w_offset.
void world_part::lay_rocks(int step) {
    world_controller* world = the_world();
    engine::transform* builder = world ? world->builder.get() : nullptr;
    if (!builder || way_points.empty()) return;
    if (BONUS && step != 4) return;
    engine::random& rnd = ctx().random;
    const vec3 origin = root_tr().position();
    const float rise = way_points.back().y - origin.y;

    auto attempt = [&](vec3 at) {
        builder->set_position(at);
        if (!clear_of(*builder, way_points, w_offset)) return;
        if (place_piece()) ++obstacle_coint;
        // On even when a pool had nothing to give, so one broken pool does
        // not stall the pieces after it.
        next_cur_platform();
    };
    auto full = [&] { return obstacle_coint >= obstacle_limit; };
    auto side = [&] { return static_cast<float>(2 * rnd.range(0, 2) - 1); };

    switch (step) {
    case 3: {
        const int end = static_cast<int>(rise - 3.0f);
        for (int k = 4; k < end; ++k) {
            shape_probe(rnd, *builder, 4.0f, 6.0f);
            const float x = origin.x + (rnd.range(0, 2) != 0 ? 2.5f : -2.5f);
            attempt({x, origin.y + static_cast<float>(k), origin.z});
            if (full()) break;
        }
        break;
    }
    case 4: {
        const int end = static_cast<int>(rise - 1.0f);
        for (int k = 4; k < end && !full(); ++k) {
            shape_probe(rnd, *builder, 1.0f, 1.5f);
            const float x = origin.x + rnd.range(-2.0f, 2.0f);
            attempt({x, origin.y + static_cast<float>(k), origin.z});
        }
        break;
    }
    case 5:
        for (std::size_t i = 0; i < vel_points.size() && !full(); ++i) {
            const vec3 v = vel_points[i];
            shape_probe(rnd, *builder, 2.0f, 4.0f);
            const float s = side();
            const float d = rnd.range(2.5f, 4.5f);
            attempt({v.x + d * s, v.y, v.z});
        }
        break;
    case 6:
        // 2r - 1 lies in [-1, 2]: these rocks favour the +x side two to one.
        for (std::size_t i = 0; i < vel_points.size() && !full(); ++i) {
            const vec3 v = vel_points[i];
            shape_probe(rnd, *builder, 1.5f, 2.5f);
            const float r = rnd.range(0.0f, 1.5f);
            const float d = rnd.range(2.5f, 4.5f);
            attempt({v.x + d * (2.0f * r - 1.0f), v.y, v.z});
        }
        break;
    case 7:
        for (std::size_t i = 0; i < way_points.size() && !full(); i += 5) {
            const vec3 w = way_points[i];
            shape_probe(rnd, *builder, 2.0f, 4.0f);
            const float s = side();
            const float d = rnd.range(2.5f, 4.5f);
            attempt({w.x + d * s, w.y, w.z});
        }
        break;
    case 8:
        for (std::size_t i = 0; i < way_points.size() && !full(); i += 5) {
            const vec3 w = way_points[i];
            shape_probe(rnd, *builder, 1.5f, 2.5f);
            const float r = rnd.range(0.0f, 1.5f);
            const float d = rnd.range(2.0f, 4.0f);
            attempt({w.x + d * (2.0f * r - 1.0f), w.y, w.z});
        }
        break;
    default:
        break;
    }
}

// Step 9: one garbage piece on the first platform, its collector on the last.
// Only what was really placed counts toward the goal, so a missing pool can
// never leave the door shut on garbage that is not there.
void world_part::lay_garbage() {
    if (platform_points.size() < 2 || BONUS) return;
    world_controller* world = the_world();
    const player* pl = the_player();
    const G* g = G::AME.get();
    if (!world || !pl || !g) return;
    if (g->dbg_only_extracoins) {
        for (std::size_t i = 0; i < 2; ++i)
            if (place_grab_target(world->extracoin_index, platform_points[i] + on_platform))
                total_coins = G::coins_add(total_coins, pl->coins4extracoin);
        return;
    }
    if (place_grab_target(world->garbage_index, platform_points.front() + on_platform)) {
        ++garbage_count;
        total_coins = G::coins_add(total_coins, pl->coins4trash);
    }
    if (engine::transform* machine = add_pool_go(world->garbage_collector_index, platform_points.back()))
        GCOL = machine->object().get_component<garbage_collector>();
}

// Step 10: extra coins, or healing while the dome is broken.
void world_part::lay_extras() {
    world_controller* world = the_world();
    const player* pl = the_player();
    if (!world || !pl) return;
    auto extra_coin = [&](vec3 at) {
        if (place_grab_target(world->extracoin_index, at + on_platform))
            total_coins = G::coins_add(total_coins, pl->coins4extracoin);
    };
    engine::random& rnd = ctx().random;
    const std::size_t n = platform_points.size();
    if (BONUS) {
        for (const vec3& p : platform_points)
            extra_coin(p);
    } else if (n == 1) {
        if (rnd.range(0, 3) != 0)
            extra_coin(platform_points[0]);
        else if (dome_broken())
            place_heal(platform_points[0] + on_platform);
    }
    // Bonus parts too: a middle platform there may carry a second extra coin.
    if (n == 3) {
        if (rnd.range(0, 3) == 0)
            extra_coin(platform_points[1]);
        else if (dome_broken())
            place_heal(platform_points[1] + on_platform);
    }
}

// Step 11: coin spots along the path, at least 1 apart and 2 from platforms.
void world_part::lay_coin_spots() {
    const G* g = G::AME.get();
    const world_controller* world = the_world();
    const engine::scene_object* marker =
        g && g->dbg_show_coins && world ? world->way_template.get() : nullptr;
    for (const vec3& w : way_points) {
        if (any_closer(coins, w, 1.0f) || any_closer(platform_points, w, 2.0f)) continue;
        coins.push_back(w);
        if (marker) add_temp_go(*marker, w);
    }
}

// Step 12: on hard levels, obstacles in the middle of the corridor on the
// coin line, at least 2.5 apart in height.
void world_part::lay_obstacles() {
    if (!run_.hard) return;
    world_controller* world = the_world();
    engine::transform* builder = world ? world->builder.get() : nullptr;
    if (!builder) return;
    engine::physics_world* physics = owner_scene().find_system<engine::physics_world>();
    const auto mask = static_cast<std::uint32_t>(world->world_mask);
    engine::random& rnd = ctx().random;
    float minY = -100.0f;
    std::vector<vec3> cut;
    cut.reserve(16);

    for (const vec3& c : coins) {
        if (obstacle_coint >= obstacle_limit) break;
        vec3 at = c;
        if (!BONUS && physics) {
            engine::raycast_hit h;
            if (physics->circle_cast({c.x - 1.0f, c.y, c.z}, 1.0f, {1.0f, 0.0f, 0.0f},
                                     engine::physics_world::no_limit, mask, h)) {
                hit1 = {h.point, h.distance};
                if (physics->circle_cast({c.x + 1.0f, c.y, c.z}, 1.0f, {-1.0f, 0.0f, 0.0f},
                                         engine::physics_world::no_limit, mask, h)) {
                    hit2 = {h.point, h.distance};
                    if (glm::distance(hit1.point, hit2.point) < 4.0f) continue;
                    at = (hit1.point + hit2.point) * 0.5f;
                }
            }
        }
        if (at.y < minY) continue;
        builder->set_euler_angles({0.0f, 0.0f, static_cast<float>(rnd.range(0, 360))});
        builder->set_local_scale({1.0f, 1.0f, 1.0f});
        builder->set_position(at);
        if (BONUS && std::any_of(walls.begin(), walls.end(), [&](const engine::ref<engine::transform>& wall) {
                return G::V3inTRoffset(wall.get(), at, 1.75f);
            }))
            continue;
        if (any_closer(platform_points, at, 3.0f)) continue;
        const bool placed = place_piece();
        if (placed) {
            for (const vec3& spot : coins)
                if (glm::distance(spot, at) < 0.85f) cut.push_back(spot);
            minY = at.y + 2.5f;
        }
        next_cur_platform();
        if (placed) ++obstacle_coint;
    }
    for (const vec3& spot : cut) {
        auto it = std::find(coins.begin(), coins.end(), spot);
        if (it != coins.end()) coins.erase(it);
    }
}

// Step 13: whether the part gets coins, then runs of 4 to 9 along the spots.
void world_part::lay_coins() {
    world_controller* world = the_world();
    if (!world) return;
    engine::random& rnd = ctx().random;
    bool lay = false;
    if (w_offset > 1.0f || BONUS) {
        lay = true;
    } else if (garbage_count >= 1 && rnd.range(0, 2) == 0) {
        lay = true;
    } else if (garbage_count >= 1 && part_height() > 20.0f && rnd.range(0, 10) != 0) {
        lay = true;
    } else if (platform_points.empty()) {
        lay = true;
    } else if (garbage_count >= 1) {
        lay = false;
    } else {
        lay = rnd.range(0, 10) != 0;
    }
    if (!lay) return;

    const int a = rnd.range(0, 5);
    int gap = BONUS ? 0 : a;
    int run = BONUS ? 50 : 0;
    const int m = static_cast<int>(coins.size());
    for (int i = 0; i < m; ++i) {
        if (gap <= 0 && run != 0) {
            --run;
            if (add_pool_go(world->coin_index, coins[static_cast<std::size_t>(i)]))
                total_coins = G::coins_add(total_coins, 1);
            if (run == 0 && !BONUS) gap = rnd.range(4, 15);
        } else {
            --gap;
            if (gap == 0 && i < m - 5) run = rnd.range(4, 10);
        }
    }
}

} // namespace game
