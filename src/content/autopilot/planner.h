#pragma once

#include "content/autopilot/boat_model.h"
#include "content/autopilot/course_map.h"

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>

namespace content::autopilot {

// What the bot may do in a frame: nothing, or tap one of the push keys.
enum class move : std::uint8_t { none, left, right };

// The vessel's push side for a key: Left is +1, Right is -1.
float push_side(move m);

struct plan_settings {
    int decision_steps = 6; // fixed steps between two decisions of a plan
    int depth = 10;         // decisions looked ahead
    int beam = 24;          // plans kept after each decision
    float boat_radius = 0.5f;
    float margin = 0.25f;        // the dome closer than this to a wall costs
    float margin_weight = 0.08f; // per step, at the wall
    float crash = 1000.0f;       // the dome hits a wall
    float hurt_speed = 2.0f;     // faster than this a knock on the dome hurts
    float contact_slack = 0.04f; // the grid rounds corners off: a touch comes this much sooner
    float rest_cost = 0.4f;      // per step leaning on something: the model flies through it
    float push_cost = 0.01f;
    float time_weight = 3.0f; // cost per second until the zone is reached
    int coast_steps = 90;     // after the plan: where the boat sinks to unpushed
    int tail_steps = 24;      // and whether a push must come at once
    float tail_crash = 120.0f;
    // The held cargo hangs under the boat and hits walls too.
    bool cargo = false;
    glm::vec2 cargo_offset{0.0f, -0.5f};
    float cargo_radius = 0.3f;
};

struct plan_result {
    move first = move::none;
    float score = 0;
    bool safe = false;               // the best plan touches no wall
    bool reaches = false;            // and gets into the zone
    std::array<float, 3> by_first{}; // the best score for each first move
    boat_state end;                  // where the best plan ends
};

// Looks ahead from the boat's state at the start of a frame (its fixed step
// runs before the frame's push) and picks this frame's move: a beam search
// over push sequences, scored by crashes, closeness to walls and the cost to
// go at the end. Works in storage of its own; allocates nothing.
class planner {
public:
    plan_result choose(const boat_state& now, const boat_rules& rules, const course_map& map,
                       const nav_field& nav, const goal_zone& zone, const plan_settings& settings);

    enum class touch : std::uint8_t { none, rest, hurt };
    // Whether the boat touches a wall, and whether that hurts.
    static touch contact(const course_map& map, const boat_state& b, const boat_rules& r,
                         const plan_settings& s);
    // The clearance of a boat at p: how far its hull (and cargo) is from
    // the nearest wall.
    static float clearance(const course_map& map, glm::vec2 p, const plan_settings& s);

private:
    struct node {
        boat_state boat;
        move first = move::none;
        float penalty = 0;
        float path_cost = 0;
        float score = 0;
        bool dead = false;
        bool reached = false;
    };
    static constexpr int max_beam = 48;
    std::array<node, max_beam> beam_{};
    std::array<node, max_beam * 3> children_{};
};

} // namespace content::autopilot
