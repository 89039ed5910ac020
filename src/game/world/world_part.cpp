#include "game/world/world_part.h"

#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/text_label.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/vessel/cat_controller.h"
#include "game/vessel/push_force.h"
#include "game/world/gate.h"
#include "game/world/pool_controller.h"
#include "game/world/world_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace game {

namespace {

constexpr int seed_range = 1000000;
constexpr int max_path_iterations = 1000;

// The level number plus the debug offset, wrapping instead of overflowing.
std::int32_t level_seed(int id, int offset) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(id) + static_cast<std::uint32_t>(offset));
}

// A bonus part takes its seed from the clock; after long play the product no
// longer fits 32 bits, so it wraps like the level seed does.
std::int32_t clock_seed(double game_time) {
    double scaled = std::nearbyint(game_time * 101.0);
    if (!std::isfinite(scaled)) return 0;
    scaled = std::fmod(scaled, 4294967296.0);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled)));
}

} // namespace

player* world_part::the_player() {
    return G::AME ? G::AME->PL.get() : nullptr;
}

world_controller* world_part::the_world() {
    return G::AME ? G::AME->WORLD.get() : nullptr;
}

pool_controller* world_part::the_pools() {
    return G::AME ? G::AME->POOL.get() : nullptr;
}

void world_part::on_enable() {
    build();
}

// Only a deactivation stops the layout (the engine does it); a part whose
// component is merely switched off keeps building.
void world_part::on_disable() {
    if (!object().active_in_hierarchy()) stop_layout();
}

void world_part::remap(const engine::ref_remapper& r) {
    r(TR);
    r(IDtxt);
    r(GATE);
    r(back_root);
    r(border_L);
    r(border_R);
    r(temp);
    r(pool);
    r(garbage);
    r(walls);
    r(parcelGO);
    r(GCOL);
    r(tGO);
    r(ttr);
    r(tTR);
}

engine::transform& world_part::root_tr() const {
    return TR ? *TR : transform();
}

float world_part::part_height() const {
    return back_root ? back_root->local_scale().y : run_.height;
}

void world_part::set_part_height(float h) {
    run_.height = h;
    if (back_root) back_root->set_local_scale({1.0f, h, 1.0f});
}

bool world_part::restart_mode() const {
    const player* pl = the_player();
    return pl && pl->restart_world_mode;
}

// Healing items are laid only for a cracked dome: the worn boat's crack
// overlay is on. Without a vessel (tools, tests) the part's own switch says.
bool world_part::dome_broken() const {
    const G* g = G::AME.get();
    const cat_controller* cat = g ? g->catS.get() : nullptr;
    if (!cat) return dome_broken_without_vessel_;
    return cat->dome_cracked();
}

void world_part::side_collider(bool on) {
    world_controller* world = the_world();
    engine::scene_object* side = world ? world->sideColliderGO.get() : nullptr;
    if (side && !side->is_destroy_pending()) side->set_active(on);
    run_.side_collider_off = !on;
}

// A layout cut off between the mushrooms and the plants would leave the side
// colliders switched off for good, and the boat could leave the course.
void world_part::stop_layout() {
    if (run_.layout != 0) {
        stop_task(run_.layout);
        run_.layout = 0;
    }
    if (run_.side_collider_off) side_collider(true);
}

void world_part::build() {
    stop_layout();
    player* pl = the_player();
    world_controller* world = the_world();
    const G* g = G::AME.get();
    engine::random& rnd = ctx().random;

    BONUS = pl && pl->TEMP_BONUS;
    rnd.seed(level_seed(ID, g ? g->dbg_lvls_seed_offset : 0));
    if (BONUS) rnd.seed(clock_seed(ctx().time.time));
    if (ID == 2) rnd.seed(-3);

    for (engine::ref<engine::scene_object>* border : {&border_L, &border_R}) {
        bool shown = rnd.range(0, 10) >= 7 && !BONUS;
        if (*border) (*border)->set_active(shown);
    }
    if (IDtxt) IDtxt->text = BONUS ? std::string("BONUS") : std::to_string(ID);
    set_part_height(BONUS ? 40.0f : static_cast<float>(rnd.range(15, 40)));

    for (const auto& t : temp)
        if (t) owner_scene().destroy(*t);
    if (GATE) GATE->reset_coin_progress();
    GCOL = nullptr;
    temp.clear();
    vel_points.clear();
    way_points.clear();
    platform_points.clear();
    garbage.clear();
    walls.clear();
    coins.clear();

    // An object the pool has since lent to the other part is not ours to hide.
    engine::transform& root = root_tr();
    for (const auto& o : pool)
        if (o && o->transform().parent() == &root) o->set_active(false);
    pool.clear();
    // The pools lend in turn, so any number of their objects may hang under
    // the part at once; room for all keeps a layout from growing the list in play.
    if (const pool_controller* pools = the_pools()) root.reserve_children(pools->object_count() + 64);

    parcelGO = nullptr;
    garbage_count = 0;
    total_coins = 0;
    cur_platform = 0;
    obstacle_coint = 0;
    w_offset = 0.49f;
    run_.hard = false;

    // Without the player and the world controller there is nothing to lay out from.
    if (!pl || !world) return;

    // The level is read once here: a layout spread over frames keeps the
    // rule it started with, whatever happens to the player's number meanwhile.
    const int L = pl->cur_lvl;
    run_.hard = is_hard_lvl(L, g && g->dbg_only_hard_lvls);
    w_offset = world->V3inTR_offset.evaluate(static_cast<float>(L));
    if (run_.hard) {
        w_offset = rnd.range(0.49f, 1.0f);
        int pick = rnd.range(0, 7);
        if (pick == 1) w_offset = 0.49f;
        if (pick == 0) w_offset = 1.0f;
    }
    nature_seed = rnd.range(-seed_range, seed_range);

    way_points.reserve(256);
    vel_points.reserve(64);
    platform_points.reserve(64);
    coins.reserve(256);
    // A designer's huge limit must not reserve the memory for it.
    walls.reserve(static_cast<std::size_t>(std::clamp(obstacle_limit, 0, 512)) + 64);
    pool.reserve(walls.capacity() + 256);
    garbage.reserve(8);

    run_.layout = start_task(delay_add_nature());
}

engine::task world_part::delay_add_nature() {
    if (!restart_mode()) co_await Frames(2);
    for (int step = 1; step <= 15; ++step) {
        // The registry or the world may go away while the layout is spread
        // over frames; the part then stays as far as it got.
        if (!the_player() || !the_world()) co_return;
        ctx().random.seed(nature_seed);
        run_step(step);
        if (step == 15) break;
        nature_seed = ctx().random.range(-seed_range, seed_range);
        if (!restart_mode()) co_await Frames(2);
    }
    run_.layout = 0;
}

void world_part::run_step(int step) {
    switch (step) {
    case 1:
        lay_path();
        break;
    case 2:
        lay_platforms();
        break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        lay_rocks(step);
        break;
    case 9:
        lay_garbage();
        break;
    case 10:
        lay_extras();
        break;
    case 11:
        lay_coin_spots();
        break;
    case 12:
        lay_obstacles();
        break;
    case 13:
        lay_coins();
        break;
    case 14:
        grow_mushrooms();
        break;
    case 15:
        grow_plants();
        break;
    default:
        break;
    }
}

bool world_part::is_hard_lvl(int L, bool only_hard_lvls) {
    if (only_hard_lvls) return true;
    if (L == 20 || L == 31) return true;
    if (L >= 701 && L % 9 != 0) return true;
    if (L >= 601 && L % 8 != 0) return true;
    if (L >= 501 && L % 7 != 0) return true;
    if (L >= 401 && L % 6 != 0) return true;
    if (L >= 351 && L % 5 != 0) return true;
    if (L >= 221 && L % 4 != 0) return true;
    if (L >= 181 && L % 3 != 0) return true;
    if (L >= 121 && L % 2 != 0) return true;
    if (L >= 91 && L % 3 == 0) return true;
    if (L >= 61 && L % 4 == 0) return true;
    if (L >= 36 && L % 5 == 0) return true;
    return false;
}

void world_part::next_cur_platform() {
    const world_controller* world = the_world();
    ++cur_platform;
    if (!world || cur_platform >= world->platforms_count) cur_platform = 0;
}

engine::transform* world_part::add_pool_go(int pool_index, engine::vec3 pos) {
    pool_controller* pools = the_pools();
    engine::scene_object* go = pools ? pools->get(pool_index) : nullptr;
    if (!go) return nullptr;
    go->set_active(false);
    go->transform().set_position(pos);
    go->transform().set_parent(&root_tr());
    go->set_active(true);
    pool.push_back(go);
    tGO = go;
    tTR = &go->transform();
    return &go->transform();
}

engine::transform* world_part::add_pool_go(std::string_view pool_name, engine::vec3 pos) {
    pool_controller* pools = the_pools();
    engine::scene_object* go = pools ? pools->get(pool_name) : nullptr;
    if (!go) return nullptr;
    go->transform().set_position(pos);
    go->transform().set_parent(&root_tr());
    go->set_active(true);
    pool.push_back(go);
    tGO = go;
    tTR = &go->transform();
    return &go->transform();
}

engine::transform* world_part::add_pool_go(int pool_index, const engine::transform& copy_TR) {
    pool_controller* pools = the_pools();
    engine::scene_object* go = pools ? pools->get(pool_index) : nullptr;
    if (!go) return nullptr;
    engine::transform& t = go->transform();
    t.set_position(copy_TR.position());
    t.set_euler_angles(copy_TR.euler_angles());
    t.set_local_scale(copy_TR.local_scale());
    t.set_parent(&root_tr());
    go->set_active(true);
    pool.push_back(go);
    tGO = go;
    tTR = &t;
    return &t;
}

engine::scene_object* world_part::add_temp_go(const engine::scene_object& template_GO, engine::vec3 pos) {
    engine::scene_object& made = owner_scene().instantiate(template_GO, &root_tr());
    made.transform().set_position(pos);
    temp.push_back(&made);
    return &made;
}

engine::vec3 world_part::Npoint(const engine::transform& TR, engine::vec3 world_offset) {
    engine::vec3 local = TR.inverse_transform_point(TR.position() + world_offset);
    glm::vec2 flat{local.x, local.y};
    float length = std::sqrt(flat.x * flat.x + flat.y * flat.y);
    // No direction to go in: the origin itself.
    engine::vec3 at = length > 0.0f && std::isfinite(length)
                          ? TR.transform_point({flat.x / length * 0.35f, flat.y / length * 0.35f, 0.0f})
                          : TR.position();
    at.z = -0.75f;
    return at;
}

// Step 1: the flight of a simulated vessel pushed left and right at intervals.
void world_part::lay_path() {
    engine::random& rnd = ctx().random;
    const G* g = G::AME.get();
    const world_controller* world = the_world();
    const engine::scene_object* marker = g && g->dbg_show_way && world ? world->way_template.get() : nullptr;

    const engine::vec3 origin = root_tr().position();
    const float start_y = origin.y + bottom_offset;
    engine::vec3 p{origin.x + rnd.range(-1.85f, 1.85f), start_y, origin.z};
    engine::vec3 v{0.0f};
    int hold = 0, segment = 0, spacing = 0, long_countdown = 0;
    bool pushed = false;

    for (int iterations = 1;; ++iterations) {
        --hold;
        --segment;
        const bool outside = p.x > 1.8f || p.x < -1.8f;
        if (hold <= 0 && (outside || segment < 1)) {
            float side = outside ? (p.x > 0.0f ? -1.0f : 1.0f) : static_cast<float>(rnd.range(0, 2) * 2 - 1);
            v += 0.75f * (force(side) - v);
            --long_countdown;
            segment = long_countdown < 0 ? rnd.range(10, 80) : rnd.range(10, 60);
            if (segment >= 61) long_countdown = 4;
            hold = 5;
            pushed = true;
        }
        v.x += (0.0f - v.x) * 0.013f;
        v.y = std::clamp(v.y - 0.18f, -3.0f, 50.0f);
        p.x += v.x * 0.0166f;
        p.y += v.y * 0.0166f;
        p.z += v.z * 0.0166f;
        --spacing;
        if (pushed || spacing < 0) {
            way_points.push_back(p);
            if (marker) add_temp_go(*marker, p);
            if (pushed && p.y > start_y + 0.5f) vel_points.push_back(p);
            spacing = 4;
            pushed = false;
        }
        if (p.y + 2.0f > origin.y + part_height() || iterations >= max_path_iterations) break;
    }

    const int n = static_cast<int>(way_points.back().y - origin.y);
    set_part_height(top_offset + static_cast<float>(n) + (BONUS ? 5.0f : 0.0f));
}

} // namespace game
