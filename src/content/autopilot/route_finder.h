#pragma once

#include "content/autopilot/boat_model.h"
#include "content/autopilot/course_map.h"
#include "content/autopilot/planner.h"

#include <cstdint>
#include <vector>

namespace content::autopilot {

struct route_settings {
    int decision_steps = 6;     // fixed steps between two decisions
    int max_expansions = 40000; // states looked at before the search gives up (at most the capacity)
    float max_seconds = 12.0f;  // the longest route it looks for, game time
    float boat_radius = 0.5f;
    float hurt_speed = 2.0f;      // faster than this a knock on the dome hurts
    float contact_slack = 0.05f;  // the model leaves the lean out: keep the dome this much clearer
    float heuristic_speed = 2.5f; // the cost to go over this is the time it promises
    float greed = 2.0f;           // how much the promise outweighs the time flown
    float rest_cost = 0.05f;      // per step of the hull or cargo leaning on a wall
    bool cargo = false;
    glm::vec2 cargo_offset{0.0f, -0.5f};
    float cargo_radius = 0.3f;
};

// The search the bot falls back on when its planner stalls: where the cost to
// go promises a way the boat cannot fly (sideways under a ledge, into a
// pocket) the planner's short horizon only bobs about under it. This one
// searches the boat's own motion, decision after decision, for a sequence of
// pushes that gets into the zone without a knock on the dome, as far ahead
// as it takes. Unlike the planner's model, its boat rests and slides on what
// it touches, as the real one does, so a route may lean on a roof or a
// ledge. Its storage is made up front, for searches of up to `capacity`
// expansions: a search allocates nothing.
class route_finder {
public:
    explicit route_finder(int capacity = 40000);
    // The most decisions a route holds, whatever its settings.
    static constexpr int max_decisions = 600;

    // Looks for a route from the boat's state at the start of a frame.
    // Returns whether one was found; the moves are then `move_at`.
    bool find(const boat_state& now, const boat_rules& rules, const course_map& map, const nav_field& nav,
              const goal_zone& zone, const route_settings& settings);

    // The move for the frame `offset` frames after the one the route was
    // found in, and where the route expects the boat at the start of it
    // (only at decisions: offsets that are multiples of the decision steps).
    move move_at(int offset) const;
    bool expects(int offset, boat_state& state) const;
    int decision_steps() const { return steps_; }
    int frames() const { return static_cast<int>(moves_.size()) * steps_; }
    int expansions() const { return expansions_; }

    // One fixed step of the boat as the search flies it: the model's step,
    // then the hull and the cargo pushed out of what they sank into, their
    // speed into it taken away. `touching` carries whether the dome was
    // already against a wall: as in the game, only a new touch hurts, and
    // only a fast one.
    struct step_result {
        bool rested = false; // the hull or the cargo leans on a wall
        bool hurt = false;
    };
    static step_result fly_step(boat_state& s, bool& touching, const boat_rules& rules, const course_map& map,
                                const route_settings& settings);

private:
    struct node {
        boat_state boat;
        int parent = -1;
        float flown = 0; // seconds, plus what resting cost
        float score = 0;
        std::uint16_t depth = 0;
        move m = move::none;
        bool touching = false;
    };
    struct open_entry {
        float score;
        int index;
    };
    bool visit(const boat_state& s);

    std::vector<node> nodes_;
    std::vector<open_entry> open_;
    std::vector<std::uint64_t> seen_; // a hash set of coarse states, stamped per search
    std::vector<std::uint32_t> seen_stamp_;
    std::uint32_t stamp_ = 0;
    std::vector<move> moves_;
    std::vector<boat_state> expected_;
    int capacity_ = 0;
    int steps_ = 6;
    int expansions_ = 0;
};

} // namespace content::autopilot
