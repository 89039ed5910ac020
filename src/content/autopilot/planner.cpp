#include "content/autopilot/planner.h"

#include "content/autopilot/course_map.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace content::autopilot {

float push_side(move m) {
    return m == move::left ? 1.0f : m == move::right ? -1.0f : 0.0f;
}

planner::touch planner::contact(const course_map& map, const boat_state& b, const boat_rules& r,
                                const plan_settings& s) {
    const float d = map.distance(b.p);
    if (d >= s.boat_radius + s.contact_slack) return touch::none;
    // Only the dome hurts, and only a fast touch; the hull and the cargo may
    // rest on anything. As the game judges it: the upper half in the boat's
    // own, leaning frame (right after a push a wall a little under the middle
    // on the leading side is on the glass), at the speed of the rim where it
    // touches, the spin included (a push spins the boat at 8 rad/s, four
    // units a second at the rim).
    const glm::vec2 rim = -s.boat_radius * map.outward(b.p);
    const bool dome = to_local(b, rim).y > 0 || d < 0.5f * s.boat_radius;
    const glm::vec2 arm = rim - to_world(b, r.center_of_mass);
    const glm::vec2 speed = b.v + b.spin * glm::vec2(-arm.y, arm.x);
    if (dome && glm::length(speed) > s.hurt_speed) return touch::hurt;
    return touch::rest;
}

float planner::clearance(const course_map& map, glm::vec2 p, const plan_settings& s) {
    float d = map.distance(p) - s.boat_radius;
    if (s.cargo) d = std::min(d, map.distance(p + s.cargo_offset) - s.cargo_radius);
    return d;
}

plan_result planner::choose(const boat_state& now, const boat_rules& rules, const course_map& map,
                            const nav_field& nav, const goal_zone& zone, const plan_settings& s) {
    const int beam_size = std::clamp(s.beam, 1, max_beam);
    const int total_steps = std::max(1, s.depth * s.decision_steps);
    // The frame's own fixed step comes before its push.
    boat_state start = now;
    step(start, rules);

    int count = 0;
    for (move m : {move::none, move::left, move::right}) {
        node& n = beam_[static_cast<std::size_t>(count++)];
        n = node{};
        n.boat = start;
        n.first = m;
    }
    int steps_done = 0;
    for (int layer = 0; layer < s.depth; ++layer) {
        int made = 0;
        for (int b = 0; b < count; ++b) {
            const node& parent = beam_[static_cast<std::size_t>(b)];
            for (move m : {move::none, move::left, move::right}) {
                // The first layer's moves are the three first moves themselves.
                if (layer == 0 && m != parent.first) continue;
                node& c = children_[static_cast<std::size_t>(made++)];
                c = parent;
                if (c.dead || c.reached) {
                    if (m != move::none) --made; // one copy of a finished plan is enough
                    continue;
                }
                if (m != move::none) {
                    push(c.boat, rules, push_side(m));
                    c.penalty += s.push_cost;
                }
                for (int k = 0; k < s.decision_steps; ++k) {
                    step(c.boat, rules);
                    const touch t = contact(map, c.boat, rules, s);
                    // Room around the dome; what hangs below may brush by.
                    const float room = map.distance(c.boat.p + glm::vec2(0.0f, 0.15f)) - 0.45f;
                    if (t == touch::rest) c.penalty += s.rest_cost;
                    if (t == touch::hurt) {
                        const int when = steps_done + k;
                        c.penalty +=
                            s.crash * (2.0f - static_cast<float>(when) / static_cast<float>(total_steps));
                        c.dead = true;
                        break;
                    }
                    if (room < s.margin)
                        c.penalty += s.margin_weight * (s.margin - std::max(room, 0.0f)) / s.margin;
                    if (zone.contains(c.boat.p)) {
                        // Once there the game takes over: the claw, the machine or the gate.
                        c.reached = true;
                        c.score =
                            c.penalty + s.time_weight * static_cast<float>(steps_done + k + 1) * rules.dt;
                        break;
                    }
                }
                if (!c.reached) {
                    // Sooner is better: the ends of all the plan's legs count,
                    // so putting a push off is never free.
                    const float here =
                        nav.cost(c.boat.p) +
                        s.time_weight * static_cast<float>(steps_done + s.decision_steps) * rules.dt;
                    c.path_cost += here;
                    c.score = c.penalty + 0.5f * here + 0.5f * c.path_cost / static_cast<float>(layer + 1);
                }
            }
        }
        steps_done += s.decision_steps;
        // Keep the best; a plan for each first move survives as long as one is
        // good enough to be in the beam.
        const int keep = std::min(made, beam_size);
        std::partial_sort(children_.begin(), children_.begin() + keep, children_.begin() + made,
                          [](const node& a, const node& b) { return a.score < b.score; });
        std::copy(children_.begin(), children_.begin() + keep, beam_.begin());
        count = keep;
    }

    // The tail. Where the boat goes if no push follows, or just one: how it
    // sinks onto a target after a sideways push has died away, too far
    // ahead for the plan itself. And whether a plan ends where only a push
    // at once, or none, keeps it off the walls.
    const auto coast = [&](const node& n, move m, float& best) {
        boat_state t = n.boat;
        if (m != move::none) push(t, rules, push_side(m));
        for (int k = 0; k < s.coast_steps; ++k) {
            step(t, rules);
            if (contact(map, t, rules, s) == touch::hurt) return k;
            const float when = static_cast<float>(total_steps + k + 1) * rules.dt * s.time_weight;
            if (zone.contains(t.p)) {
                best = std::min(best, 0.5f * when);
                return s.coast_steps;
            }
            if ((k & 3) == 3) best = std::min(best, 0.5f * (nav.cost(t.p) + when));
        }
        return s.coast_steps;
    };
    for (int b = 0; b < count; ++b) {
        node& n = beam_[static_cast<std::size_t>(b)];
        if (n.dead || n.reached) continue;
        const float path = 0.5f * n.path_cost / static_cast<float>(s.depth);
        float best = n.score - n.penalty - path;
        bool safe = false;
        for (move m : {move::none, move::left, move::right}) {
            float value = 1e30f;
            const int hit_at = coast(n, m, value);
            if (m != move::none) value += s.push_cost;
            best = std::min(best, value);
            if (hit_at >= s.tail_steps) safe = true;
        }
        n.score = n.penalty + path + best + (safe ? 0.0f : s.tail_crash);
    }
    std::array<float, 3> by_first{1e30f, 1e30f, 1e30f};
    for (int b = 0; b < count; ++b) {
        const node& n = beam_[static_cast<std::size_t>(b)];
        float& f = by_first[static_cast<std::size_t>(n.first)];
        f = std::min(f, n.score);
    }
    const node* best = &beam_[0];
    for (int b = 1; b < count; ++b)
        if (beam_[static_cast<std::size_t>(b)].score < best->score)
            best = &beam_[static_cast<std::size_t>(b)];
    return {best->first, best->score, !best->dead, best->reached, by_first, best->boat};
}

} // namespace content::autopilot
