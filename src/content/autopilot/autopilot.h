#pragma once

#include "content/autopilot/boat_model.h"
#include "content/autopilot/course_map.h"
#include "content/autopilot/course_reader.h"
#include "content/autopilot/planner.h"
#include "content/autopilot/route_finder.h"
#include "content/autopilot/run_report.h"
#include "engine/app/app.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class context;
}
namespace game {
class G;
}

namespace content::autopilot {

struct options {
    bool play = false;              // the bot plays
    std::optional<int> levels;      // stop once this many levels are behind the bot
    std::optional<int> start_level; // a fresh store at this level
    // Play on the saves of a data folder named on the command line (demos
    // of a prepared save, crash tests); otherwise a fresh store in memory.
    bool on_named_data_dir = false;
    std::filesystem::path report; // JSON figures at the end
    std::filesystem::path keys;   // the bot's taps, as an --input script
    // Give a level up (skip it) after this many losses or seconds on it.
    int max_losses = 3;
    double max_level_seconds = 120;
};

// Where the boat has to get for each step of a level.
goal_zone claim_zone(glm::vec2 target);
goal_zone delivery_zone(glm::vec2 machine);
goal_zone gate_zone(float gate_y);
goal_zone bonus_zone(float parcel_y);

// What the bot is after in this frame.
enum class goal_kind : std::uint8_t { none, garbage, deliver, gate, bonus };

// The bot: it reads the game through the registry and plays only by tapping
// the push keys (and Tab to end a lost run), like a player at the keyboard,
// so its runs record and replay like anyone's. The one thing it does that a
// key cannot is the safety skip: a level it lost three times or flew for two
// minutes of game time is skipped through the player's own skip operation,
// so a run always ends.
//
// Without `play` it only gives the run a fresh store at the start level.
class autopilot final : public engine::run_driver {
public:
    explicit autopilot(options o);
    ~autopilot() override;

    void begin(engine::context& ctx) override;
    void frame_done(engine::context& ctx, double sim_seconds) override;
    int end(engine::context& ctx) override;
    bool wants_fresh_store() const override {
        return o_.start_level.has_value() || (o_.play && !o_.on_named_data_dir);
    }

    const run_tally& tally() const { return tally_; }
    goal_kind goal() const { return goal_; }
    // The levels behind the bot: cleared through their gate or skipped.
    int levels_done() const { return levels_done_; }

    // The frame budget a headless run of `levels` levels never needs more than.
    static std::int64_t frame_cap(int levels);

protected:
    void drive(engine::input_state& in, std::int64_t frame) override;

private:
    void tap(engine::input_state& in, engine::key k, std::int64_t frame);
    void keep_books(game::G& g, float dt);
    move choose_move(game::G& g, std::int64_t frame);
    bool find_goal(game::G& g, glm::vec2 boat, goal_zone& zone);
    bool answer_star_gift(game::G& g, engine::input_state& in, std::int64_t frame);
    bool answer_dialog(game::G& g, engine::input_state& in, std::int64_t frame);
    void watch_pause(engine::input_state& in, std::int64_t frame);

    options o_;
    engine::context* ctx_ = nullptr;

    // Play.
    std::array<engine::key, 4> held_{};
    int held_count_ = 0;
    bool tab_sent_ = false;
    move last_pull_ = move::none;
    move last_move_ = move::none;
    std::int64_t last_move_frame_ = -10;
    goal_kind goal_ = goal_kind::none;
    glm::vec2 goal_point_{0.0f};
    int nav_version_ = -1;
    std::int64_t nav_frame_ = -1000;
    float best_to_go_ = 1e30f;
    std::int64_t stuck_since_ = 0;
    std::int64_t forced_at_ = -1000;
    bool cargo_room_ = false; // the way to the machine keeps the garbage off walls too
    boat_rules rules_;
    float hull_radius_ = 0.5f;
    glm::vec2 cargo_offset_{0.0f, -0.5f};
    float cargo_radius_ = 0.3f;
    std::unique_ptr<course_map> map_;
    std::unique_ptr<nav_field> nav_;
    course_reader reader_;
    planner planner_;
    // A stalled bot's way out, searched over the boat's whole motion.
    std::unique_ptr<route_finder> route_;
    bool route_mode_ = false;
    bool on_route_ = false;
    std::int64_t route_mode_since_ = 0;
    std::int64_t route_banned_until_ = 0;
    std::int64_t route_frame_ = 0;

    // Books.
    bool started_ = false;
    int level_ = 0;
    int level_losses_ = 0;
    double level_seconds_ = 0;
    bool was_alive_ = true;
    bool skip_asked_ = false;
    bool skip_pending_ = false;
    int levels_done_ = 0;
    std::int64_t coins_at_start_ = 0;
    run_tally tally_;
    bool in_bonus_ = false;
    int last_parcel_lvl_ = 0;
    std::int64_t gift_shown_at_ = -1;
    std::int64_t dialog_shown_at_ = -1;
    double paused_seconds_ = 0;
    std::uint64_t gift_draw_ = 0x5EED5EEDull;
    std::unique_ptr<frame_time_histogram> sim_;
    std::string keys_text_;
};

} // namespace content::autopilot
