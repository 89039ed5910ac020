#pragma once

#include "engine/core/component.h"
#include "engine/core/task.h"
#include "engine/core/transform.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {
class text_label;
}

namespace game {

class gate;
class garbage_collector;
class player;
class pool_controller;
class world_controller;

// One segment of the course. Every activation rebuilds it: reset, reseed from
// the level number, then the stepped layout task.
class world_part : public engine::component_of<world_part> {
public:
    // What the layout keeps of a ray or sphere cast.
    struct hit_record {
        engine::vec3 point{0.0f};
        float distance = 0;
    };

    int ID = 0;
    engine::ref<engine::transform> TR;
    engine::ref<engine::text_label> IDtxt;
    engine::ref<gate> GATE;
    engine::ref<engine::transform> back_root;
    engine::ref<engine::scene_object> border_L;
    engine::ref<engine::scene_object> border_R;
    std::vector<engine::ref<engine::scene_object>> temp;
    std::vector<engine::ref<engine::scene_object>> pool;
    std::vector<engine::vec3> way_points;
    std::vector<engine::vec3> vel_points;
    std::vector<engine::vec3> platform_points;
    std::vector<engine::vec3> coins;
    int total_coins = 0;
    int garbage_count = 0;
    int obstacle_coint = 0;
    int obstacle_limit = 149;
    std::vector<engine::ref<engine::transform>> garbage;
    std::vector<engine::ref<engine::transform>> walls;
    float bottom_offset = 4;
    float top_offset = 3;
    int cur_platform = 0;
    engine::ref<engine::scene_object> parcelGO;
    float w_offset = 0.49f;
    engine::ref<garbage_collector> GCOL;
    engine::ref<engine::scene_object> tGO;
    bool BONUS = false;
    bool add = false;
    hit_record hit1, hit2, hit3;
    std::vector<engine::ref<engine::transform>> ttr;
    std::int32_t nature_seed = 0;
    engine::vec3 tpos{0.0f};
    engine::ref<engine::transform> tTR;

    void on_enable() override; // runs build
    void on_disable() override;
    void remap(const engine::ref_remapper& r) override;

    void build();
    engine::task delay_add_nature();
    // Awaited inside the layout task: n frames, none for n <= 0.
    static engine::frames Frames(int frameCount) { return engine::frames(frameCount); }
    // Whether level L is a hard level. While a part builds, L is the level
    // before the part's own (the player's `cur_lvl` then); the registry's
    // `dbg_only_hard_lvls` is the second argument.
    static bool is_hard_lvl(int L, bool only_hard_lvls = false);
    void next_cur_platform();
    engine::transform* add_pool_go(int pool_index, engine::vec3 pos);
    engine::transform* add_pool_go(std::string_view pool_name, engine::vec3 pos);
    engine::transform* add_pool_go(int pool_index, const engine::transform& copy_TR);
    engine::scene_object* add_temp_go(const engine::scene_object& template_GO, engine::vec3 pos);
    static engine::vec3 Npoint(const engine::transform& TR, engine::vec3 world_offset);

private:
    friend struct world_part_seam;

    // Bookkeeping of the running build; a copy of the part starts without it.
    struct run_state {
        engine::task_id layout = 0;
        float height = 0; // the part's height, kept for parts without a back_root
        bool side_collider_off = false;
        bool hard = false; // decided once, when the part builds

        run_state() = default;
        run_state(const run_state&) {}
        run_state& operator=(const run_state&) { return *this; }
    };
    run_state run_;
    // Nothing reports a broken dome until the vessel exists; tests stand in
    // for it here.
    bool dome_broken_without_vessel_ = false;

    static player* the_player();
    static world_controller* the_world();
    static pool_controller* the_pools();
    engine::transform& root_tr() const;
    float part_height() const;
    void set_part_height(float h);
    bool restart_mode() const;
    bool dome_broken() const;
    void stop_layout();
    void side_collider(bool on);
    void run_step(int step);

    // The layout steps, in the order the task runs them.
    void lay_path();
    void lay_platforms();
    void lay_rocks(int step);
    void lay_garbage();
    void lay_extras();
    void lay_coin_spots();
    void lay_obstacles();
    void lay_coins();
    void grow_mushrooms();
    void grow_plants();

    bool place_piece();
    bool place_grab_target(int pool_index, engine::vec3 pos);
    bool place_heal(engine::vec3 pos);
};

} // namespace game
