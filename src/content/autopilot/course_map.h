#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

namespace content::autopilot {

// A convex outline in the course plane, world units.
struct outline {
    std::array<glm::vec2, 8> points{};
    int count = 0;
    bool circle = false; // then points[0] is the centre and `radius` counts
    float radius = 0;
};

// Where the boat must get to for the game to move on (the claw's reach
// above a target, the machine's mouth, past a gate): a box in the plane.
struct goal_zone {
    glm::vec2 lo{0.0f};
    glm::vec2 hi{0.0f};
    // And within this disc, when its radius is set.
    glm::vec2 disc{0.0f};
    float radius = 0;
    bool contains(glm::vec2 p) const {
        if (p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y) return false;
        const glm::vec2 d = p - disc;
        return radius <= 0 || d.x * d.x + d.y * d.y < radius * radius;
    }
    glm::vec2 center() const { return 0.5f * (lo + hi); }
};

// Signed distance from p to the outline: negative inside.
float signed_distance(const outline& o, glm::vec2 p);

// How far the corridor is free around each point: the distance to the
// nearest wall on a grid of nodes, kept up to `reach` (farther counts as
// `reach`), plus a few outlines that come and go (doors) checked exactly.
// Everything is sized once; filling and asking allocate nothing.
class course_map {
public:
    static constexpr float cell = 0.1f;
    static constexpr float x_min = -2.8f;
    static constexpr int cols = 57; // nodes from x_min to +2.8
    static constexpr int max_rows = 1400;
    static constexpr float reach = 2.0f;
    static constexpr int max_doors = 4;

    course_map();

    // Starts an empty map whose lowest node row is at y_min.
    void reset(float y_min, float height);
    void add(const outline& o);
    void clear_doors() { door_count_ = 0; }
    void add_door(const outline& o);

    // The free distance at p: walls and doors; beyond the map's ends the
    // corridor counts as walled.
    float distance(glm::vec2 p) const { return nearer_door(p, static_distance(p)); }
    float static_distance(glm::vec2 p) const;

    float y_min() const { return y_min_; }
    float y_max() const { return y_min_ + static_cast<float>(rows_ - 1) * cell; }
    int rows() const { return rows_; }
    glm::vec2 node(int i, int j) const {
        return {x_min + static_cast<float>(i) * cell, y_min_ + static_cast<float>(j) * cell};
    }
    float node_distance(int i, int j) const;
    float door_distance(glm::vec2 p) const { return nearer_door(p, reach); }
    // The way out of the nearest wall at p, a unit vector down the distance's
    // slope (up where the slope is flat). The grid smooths the slope less
    // than a rim of samples would miss a corner.
    glm::vec2 outward(glm::vec2 p) const;

private:
    // The lesser of d and the distance to the nearest door.
    float nearer_door(glm::vec2 p, float d) const;

    std::vector<float> d_; // cols x max_rows
    float y_min_ = 0;
    int rows_ = 0;
    std::array<outline, max_doors> doors_{};
    // Each door's bounding circle, so a far door costs a few multiplies:
    // the bot asks for distances thousands of times a frame.
    std::array<glm::vec2, max_doors> door_centres_{};
    std::array<float, max_doors> door_radii_{};
    int door_count_ = 0;
};

// The cost of getting from every node to a goal around obstacles (Dijkstra
// over free nodes), dearer downward than upward: the boat rises fast and only
// sinks slowly.
class nav_field {
public:
    static constexpr float unreachable = 1e9f;
    // Below what a crash costs the planner: leaving the field is bad, hitting
    // a wall to get back on it is worse.
    static constexpr float off_field = 300.0f;

    struct costs {
        float up = 1.0f;
        float down = 2.0f;
        float side = 1.2f;
        float clearance = 0.58f; // a node is free when this far from every wall
        float comfort = 1.0f;    // nearer than this costs extra
        float crowding = 3.0f;   // per unit length, at the wall
        // The boat is held within |x| <= border: the corridor beyond is no
        // way on, however free it is.
        float border = 1e9f;
        // A held cargo hangs this far from the boat and needs this much room
        // too (0: no cargo): a way the hull fits but the cargo catches on,
        // beside the machine's roof, is no way to its mouth.
        glm::vec2 cargo_offset{0.0f};
        float cargo_clearance = 0;
    };

    nav_field();

    // Goal nodes are the free ones in the zone (or the free one nearest its
    // centre when none is); rows outside [y_lo, y_hi] are left out.
    void solve(const course_map& map, const goal_zone& zone, float y_lo, float y_hi, const costs& c);
    // The cost to go from p; a point off the reachable nodes gets a large
    // cost plus its straight distance to the goal, so it still points home.
    float cost(glm::vec2 p) const;
    bool reachable(glm::vec2 p) const { return cost(p) < off_field; }
    glm::vec2 goal() const { return goal_; }
    bool solved() const { return solved_; }

private:
    struct entry {
        float cost;
        int index;
    };
    std::vector<float> cost_;
    std::vector<entry> heap_;
    const course_map* map_ = nullptr;
    glm::vec2 goal_{0.0f};
    float y_min_ = 0;
    int rows_ = 0;
    bool solved_ = false;
};

// Inline: the bot's planner asks for tens of thousands of distances a frame.
inline float course_map::static_distance(glm::vec2 p) const {
    const float fx = std::clamp((p.x - x_min) / cell, 0.0f, static_cast<float>(cols - 1) - 1e-3f);
    const float fy = (p.y - y_min_) / cell;
    if (!(fy >= 0) || fy >= static_cast<float>(rows_ - 1)) return 0;
    const int i = static_cast<int>(fx), j = static_cast<int>(fy);
    const float tx = fx - static_cast<float>(i), ty = fy - static_cast<float>(j);
    const float* row0 = &d_[static_cast<std::size_t>(j) * cols + static_cast<std::size_t>(i)];
    const float* row1 = row0 + cols;
    const float a = row0[0] + (row0[1] - row0[0]) * tx;
    const float b = row1[0] + (row1[1] - row1[0]) * tx;
    return a + (b - a) * ty;
}

inline float course_map::nearer_door(glm::vec2 p, float d) const {
    for (int k = 0; k < door_count_; ++k) {
        const auto n = static_cast<std::size_t>(k);
        // No point of the door, inside or out, is nearer than its bounding
        // circle's rim.
        const glm::vec2 off = p - door_centres_[n];
        const float bound = d + door_radii_[n];
        if (bound <= 0 || off.x * off.x + off.y * off.y >= bound * bound) continue;
        d = std::min(d, signed_distance(doors_[n], p));
    }
    return d;
}

} // namespace content::autopilot
