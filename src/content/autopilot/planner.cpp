#include "content/autopilot/planner.h"

#include "content/autopilot/course_map.h"

#include <algorithm>

namespace content::autopilot {

float push_side(move m) {
    return m == move::left ? 1.0f : m == move::right ? -1.0f : 0.0f;
}

float planner::clearance(const course_map& map, glm::vec2 p, const plan_settings& s) {
    float d = map.distance(p) - s.boat_radius;
    if (s.cargo) d = std::min(d, map.distance(p + s.cargo_offset) - s.cargo_radius);
    return d;
}

plan_result planner::choose(const boat_state& now, const boat_rules& rules, const course_map& map,
                            const nav_field& nav, const plan_settings& s) {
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
                if (c.dead) {
                    if (m != move::none) --made; // one copy of a wreck is enough
                    continue;
                }
                if (m != move::none) {
                    push(c.boat, rules, push_side(m));
                    c.penalty += s.push_cost;
                }
                for (int k = 0; k < s.decision_steps; ++k) {
                    step(c.boat, rules);
                    const float d = clearance(map, c.boat.p, s);
                    if (d < 0) {
                        const int t = steps_done + k;
                        c.penalty +=
                            s.crash * (2.0f - static_cast<float>(t) / static_cast<float>(total_steps));
                        c.dead = true;
                        break;
                    }
                    if (d < s.margin) c.penalty += s.margin_weight * (s.margin - d) / s.margin;
                }
                const float here = nav.cost(c.boat.p);
                c.path_cost += here;
                c.score = c.penalty + here + 0.5f * c.path_cost / static_cast<float>(layer + 1);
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

    // The tail: a plan that ends where only a push at once, or none, keeps
    // the boat off the walls is fine; one that ends in a corner is not.
    for (int b = 0; b < count; ++b) {
        node& n = beam_[static_cast<std::size_t>(b)];
        if (n.dead) continue;
        bool ok = false;
        for (move m : {move::none, move::left, move::right}) {
            boat_state t = n.boat;
            if (m != move::none) push(t, rules, push_side(m));
            bool hit = false;
            for (int k = 0; k < s.tail_steps && !hit; ++k) {
                step(t, rules);
                hit = clearance(map, t.p, s) < 0;
            }
            if (!hit) {
                ok = true;
                break;
            }
        }
        if (!ok) n.score += s.tail_crash;
    }
    const node* best = &beam_[0];
    for (int b = 1; b < count; ++b)
        if (beam_[static_cast<std::size_t>(b)].score < best->score)
            best = &beam_[static_cast<std::size_t>(b)];
    return {best->first, best->score, !best->dead};
}

} // namespace content::autopilot
