#pragma once

#include "engine/core/component.h"
#include "engine/core/task.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace engine {
struct mesh;
class ui_text;
} // namespace engine

namespace game {

class item;
struct items_list;
struct atmosphere_preset;

// Progress and economy: the level, the coins, the bonus meter, the worn
// items, the water colours, the garbage look, the settings and the prices.
class player : public engine::component_of<player> {
public:
    struct _coins {
        int count = 0;
        // -1 so the first comparison always sees a change.
        int count_old = -1;
        float phase = 0;
        engine::ref<engine::ui_text> TXT;
        // Every change of `count` goes through here: it stops at the 32-bit limits.
        void add(int n);
    };

    int cur_lvl = 0;
    int rewardID = 0;
    int skip_timer = 0;
    int last_parcel_lvl = -1;
    int bonus_id = 0;
    int bonus_coin_queue = 0;
    bool BONUS = false;
    std::vector<int> rate_ask_at_rewardID;
    int bonus_progress = 0;
    std::vector<int> bonus_ids;
    _coins coins;
    _coins coins_temp;
    engine::ref<item> head;
    engine::ref<item> body;
    engine::ref<item> boat;
    atmosphere_preset* atmosphere = nullptr;
    engine::mesh* garbage = nullptr;
    bool enable_sound = true;
    bool enable_music = true;
    bool enable_VIBRO = true;
    bool enable_HD = false;
    items_list* ITEMS = nullptr;
    glm::vec4 coin_color{0.0f};
    int coins4ad = 100;
    int coins4trash = 10;
    int coins4extracoin = 25;
    std::vector<int> coins4parcel;
    int skip4coins_start = 100;
    int skip4coins_step = 20;
    int skip4coins_mul = 10;
    int skip4coins_max = 250;

private:
    glm::vec2 resolution{0.0f};

public:
    bool restart_world_mode = false;
    bool TEMP_BONUS = false;
    int save_stars_used = 0;
    bool glas_broken = false;

    void start() override;

    // The spine of every level start: rebuilds the current level's two parts
    // and puts the vessel, the camera and the interface back to its start.
    void restart_world(bool set_bonus, bool save_bonus_progress, bool save_glass_condition);
    void skip_lvl(bool for_coins);
    engine::task restart_world_modeOFF();

    int skip4coins() const;
    int save_stars4coins() const;
    int bonus_progress_req() const;
    void next_atmosphere();
    void next_garbage();
    // Every garbage piece in the world takes the current look.
    void update_garbage();
    void set_custom_item(item* it);
    glm::vec2 default_resolution() const;
    void update_resolution();
    void prepare_camera();
    // A pending rating request (the store's "request_rate_ask") opens the
    // first rating question and is used up; true when it did.
    bool check_rate_ask();

    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

private:
    // The first level start waits a frame so that every other first-frame
    // step (the menu switching its buttons off, the buttons taking their
    // rest places) has run before it.
    engine::task first_frame();
};

} // namespace game
