/*
 * Searches the boat's simulated motion, best score first, for pushes that bring it into the goal
 * zone. find takes the most promising state, flies each possible move for one decision with
 * fly_step, drops knocks on the dome and states visit has already seen, and queues the rest. Once
 * a state lands in the zone, the parent links are walked back into moves_ and expected_, which
 * move_at and expects read by frame offset. Each find wipes the previous route, even when it
 * fails.
 */
#include "content/autopilot/route_finder.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace content::autopilot {
namespace {

// A power of two, as the mask and shift in visit need. The 262144 slots stay under half full at
// the default capacity, which makes at most 120001 states.
constexpr int seen_bits = 18;
constexpr std::size_t seen_size = std::size_t{1} << seen_bits;

// Moves a circle at p + offset out of the wall it sank into and takes its
// speed into the wall away. Returns whether it touched.
bool rest_on(boat_state& s, const course_map& map, glm::vec2 offset, float radius) {
    const float d = map.distance(s.p + offset);
    if (d >= radius) return false;
    const glm::vec2 n = map.outward(s.p + offset);
    // With radius 0.5 and distance 0.3 the circle moves 0.2 along n.
    s.p += (radius - d) * n;
    // Only the part of the speed going into the wall is removed, so the boat can slide: (1, -2) on
    // a floor with n (0, 1) becomes (1, 0).
    const float into = glm::dot(s.v, n);
    if (into < 0) s.v -= into * n;
    return true;
}

} // namespace

route_finder::route_finder(int capacity)
    : seen_(seen_size, 0), seen_stamp_(seen_size, 0), capacity_(std::max(capacity, 1)) {
    // One start node plus at most three children per expansion; with this reserved, a search never
    // reallocates.
    const auto nodes = static_cast<std::size_t>(capacity_) * 3 + 1;
    nodes_.reserve(nodes);
    open_.reserve(nodes);
    moves_.reserve(max_decisions);
    expected_.reserve(max_decisions);
}

route_finder::step_result route_finder::fly_step(boat_state& s, bool& touching, const boat_rules& rules,
                                                 const course_map& map, const route_settings& rs) {
    step(s, rules);
    step_result r;
    const float d = map.distance(s.p);
    // Saved before touching is overwritten; without it a boat sliding along a wall would be hurt
    // again on each step.
    const bool was_touching = touching;
    touching = d < rs.boat_radius + rs.contact_slack;
    if (touching) {
        // Only the dome hurts, the upper half; a wall beside the boat is on
        // the dome's side too.
        const glm::vec2 n = map.outward(s.p);
        // n points away from the wall. A side wall, n (1, 0), passes as 0 < 0.1, while a floor, n
        // (0, 1), does not. A centre closer than half the radius counts as the dome from any
        // direction.
        const bool dome = n.y < 0.1f * std::abs(n.x) || d < 0.5f * rs.boat_radius;
        if (dome && !was_touching && glm::length(s.v) > rs.hurt_speed) {
            r.hurt = true;
            return r;
        }
        // The slack is left out here: at distance 0.52, with radius 0.5 and slack 0.05, the boat
        // touches but is neither moved nor charged for resting.
        r.rested = rest_on(s, map, glm::vec2(0.0f), rs.boat_radius);
    }
    // rest_on stands first in the or, so the cargo is pushed out even when the hull already
    // rested.
    if (rs.cargo) r.rested = rest_on(s, map, rs.cargo_offset, rs.cargo_radius) || r.rested;
    return r;
}

bool route_finder::visit(const boat_state& s) {
    // Coarse enough that the search does not crawl through near-copies,
    // fine enough to tell a boat that can still clear a ledge from one
    // that cannot.
    const auto ix = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::lround(s.p.x * 10.0f)) & 0xFFF);
    const auto iy =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(std::lround(s.p.y * 10.0f)) & 0xFFFFF);
    const auto ivx = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::lround(s.v.x * 2.0f)) & 0xFF);
    const auto ivy = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::lround(s.v.y * 2.0f)) & 0xFF);
    // The fields do not overlap: vertical speed in bits 0 to 7, horizontal speed 8 to 15, y 16 to
    // 35, x from 36 up.
    const std::uint64_t key = (ix << 36) | (iy << 16) | (ivx << 8) | ivy;
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - seen_bits));
    for (std::size_t probes = 0; probes < seen_size; ++probes) {
        // A stamp from an earlier search marks the slot as free, which spares clearing the table
        // each time.
        if (seen_stamp_[slot] != stamp_) {
            seen_stamp_[slot] = stamp_;
            seen_[slot] = key;
            return true;
        }
        if (seen_[slot] == key) return false;
        slot = (slot + 1) & (seen_size - 1);
    }
    // With the table full, a new state is treated as seen and dropped.
    return false;
}

bool route_finder::find(const boat_state& now, const boat_rules& rules, const course_map& map,
                        const nav_field& nav, const goal_zone& zone, const route_settings& rs) {
    const int budget = std::clamp(rs.max_expansions, 1, capacity_);
    // Slots start with stamp 0, so 0 must never be a live stamp; after the counter wraps, old
    // stamps could match again and are wiped.
    if (++stamp_ == 0) {
        std::fill(seen_stamp_.begin(), seen_stamp_.end(), 0u);
        stamp_ = 1;
    }
    nodes_.clear();
    open_.clear();
    moves_.clear();
    expected_.clear();
    steps_ = std::max(1, rs.decision_steps);
    expansions_ = 0;

    const auto greater = [](const open_entry& a, const open_entry& b) { return a.score > b.score; };
    // At greed 2 and speed 2.5 this is 0.8, so a cost to go of 10 adds 8 to the score.
    const float promise = rs.greed / rs.heuristic_speed;
    const int max_depth =
        std::min(max_decisions, static_cast<int>(rs.max_seconds / (rules.dt * static_cast<float>(steps_))));
    // Parent -1 ends the walk back. The touch is worked out here so that a boat already against a
    // wall is not hurt by its first step.
    nodes_.push_back({now, -1, 0.0f, promise * nav.cost(now.p), 0, move::none,
                      map.distance(now.p) < rs.boat_radius + rs.contact_slack});
    visit(now);
    open_.push_back({nodes_[0].score, 0});
    int reached = -1;
    while (!open_.empty() && reached < 0 && expansions_ < budget) {
        std::pop_heap(open_.begin(), open_.end(), greater);
        const int at = open_.back().index;
        open_.pop_back();
        ++expansions_;
        if (nodes_[static_cast<std::size_t>(at)].depth >= max_depth) continue;
        for (move m : {move::none, move::left, move::right}) {
            node child = nodes_[static_cast<std::size_t>(at)];
            child.parent = at;
            child.m = m;
            ++child.depth;
            bool hurt = false, there = false;
            for (int k = 0; k < steps_ && !hurt; ++k) {
                // A frame's fixed step comes before its push.
                const step_result r = fly_step(child.boat, child.touching, rules, map, rs);
                hurt = r.hurt;
                if (r.rested) child.flown += rs.rest_cost;
                if (k == 0 && m != move::none) push(child.boat, rules, push_side(m));
                if (!hurt && zone.contains(child.boat.p)) {
                    there = true;
                    break;
                }
            }
            if (hurt) continue;
            // A state in the zone skips visit, or a near-copy seen earlier could discard the
            // finished route.
            if (!there && !visit(child.boat)) continue;
            child.flown += static_cast<float>(steps_) * rules.dt;
            child.score = child.flown + promise * nav.cost(child.boat.p);
            nodes_.push_back(child);
            const int index = static_cast<int>(nodes_.size()) - 1;
            // The first arrival ends the search, without checking whether a queued state would
            // score better.
            if (there) {
                reached = index;
                break;
            }
            open_.push_back({child.score, index});
            std::push_heap(open_.begin(), open_.end(), greater);
        }
    }
    if (reached < 0) return false;
    // Each move is paired with its parent's boat, the state before that move. For nodes 0, 4, 9
    // the moves come from 4 and 9, the boats from 0 and 4.
    for (int n = reached; nodes_[static_cast<std::size_t>(n)].parent >= 0;
         n = nodes_[static_cast<std::size_t>(n)].parent) {
        moves_.push_back(nodes_[static_cast<std::size_t>(n)].m);
        expected_.push_back(
            nodes_[static_cast<std::size_t>(nodes_[static_cast<std::size_t>(n)].parent)].boat);
    }
    std::reverse(moves_.begin(), moves_.end());
    std::reverse(expected_.begin(), expected_.end());
    return true;
}

move route_finder::move_at(int offset) const {
    // With 6 steps per decision, offset 12 gives the third move and 13 gives none.
    if (offset < 0 || offset % steps_ != 0) return move::none;
    const auto k = static_cast<std::size_t>(offset / steps_);
    return k < moves_.size() ? moves_[k] : move::none;
}

// state is written only when the result is true.
bool route_finder::expects(int offset, boat_state& state) const {
    if (offset < 0 || offset % steps_ != 0) return false;
    const auto k = static_cast<std::size_t>(offset / steps_);
    if (k >= expected_.size()) return false;
    state = expected_[k];
    return true;
}

} // namespace content::autopilot
