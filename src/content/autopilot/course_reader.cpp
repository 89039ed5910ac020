/*
 * Feeds a course map from the colliders of two world parts. update takes a snapshot of both parts,
 * compares it with the one kept from its last call, and either resets the map and adds everything
 * again or appends just the new walls. set_doors works apart from that snapshot and replaces the
 * doors on each call. Both get their shapes from collider_outline, which gives points already in
 * world units.
 */
#include "content/autopilot/course_reader.h"

#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/polygon_collider.h"
#include "game/vessel/garbage_collector.h"
#include "game/world/gate.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <cmath>

namespace content::autopilot {
namespace {

// The point goes through the whole transform at local z 0; the depth that comes out is dropped.
glm::vec2 world_xy(const engine::transform& t, glm::vec2 local) {
    const engine::vec3 w = t.transform_point({local.x, local.y, 0.0f});
    return {w.x, w.y};
}

// A part with no back_root reports 0, which update covers with its minimum height.
float part_height(const game::world_part& p) {
    return p.back_root ? p.back_root->local_scale().y : 0.0f;
}

// The leaves of a gate: the box of the collider on each sliding door.
int door_leaves(const game::gate& g, std::array<outline, 2>& out) {
    int n = 0;
    for (const auto& slide : {g.gateL, g.gateR}) {
        if (!slide) continue;
        // Each slide gives at most one leaf, from its first child with a usable collider, so two
        // slides never overfill the array.
        for (const engine::transform* child : slide->children())
            if (child && n < 2 && collider_outline(child->object(), out[static_cast<std::size_t>(n)])) {
                ++n;
                break;
            }
    }
    return n;
}

// A door that is not wide open stands across the whole corridor, as high as
// its leaves are.
outline door_at(const game::gate& g, const std::array<outline, 2>& leaves, int count) {
    const engine::vec3 c = g.transform().position();
    // Used as it stands when no leaf was found: a gate at y 10 then gets a strip from 9.8 to 10.2.
    float lo = c.y - 0.2f, hi = c.y + 0.2f;
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < leaves[static_cast<std::size_t>(k)].count; ++i) {
            const float y = leaves[static_cast<std::size_t>(k)].points[static_cast<std::size_t>(i)].y;
            // The first leaf point throws the fallback strip away, so leaves from 9.5 to 11 give
            // just that span.
            if (i == 0 && k == 0) lo = hi = y;
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
    outline o;
    o.count = 4;
    const float hx = 2.8f;
    o.points[0] = {c.x - hx, lo};
    o.points[1] = {c.x + hx, lo};
    o.points[2] = {c.x + hx, hi};
    o.points[3] = {c.x - hx, hi};
    return o;
}

} // namespace

// Polygon goes before box and box before circle; a disabled collider lets the next kind be tried.
// An enabled polygon settles the answer, even when it has too few points. Only a circle sets the
// radius, so readers must look at the circle flag first.
bool collider_outline(const engine::scene_object& o, outline& out) {
    if (!o.active_in_hierarchy()) return false;
    const engine::transform& t = o.transform();
    if (auto* poly = o.get_component<engine::polygon_collider>(); poly && poly->enabled()) {
        const auto pts = poly->points();
        out.circle = false;
        // Capped to the outline's array so that the loop below cannot write past its end.
        out.count = static_cast<int>(std::min<std::size_t>(pts.size(), out.points.size()));
        for (int k = 0; k < out.count; ++k)
            out.points[static_cast<std::size_t>(k)] =
                world_xy(t, poly->offset() + pts[static_cast<std::size_t>(k)]);
        return out.count >= 3;
    }
    if (auto* box = o.get_component<engine::box_collider>(); box && box->enabled()) {
        // A negative size would swap the corners; with abs, a size of (2, -4) gives half extents
        // (1, 2).
        const glm::vec2 h = 0.5f * glm::abs(box->size());
        const glm::vec2 c = box->offset();
        out.circle = false;
        out.count = 4;
        out.points[0] = world_xy(t, c + glm::vec2(-h.x, -h.y));
        out.points[1] = world_xy(t, c + glm::vec2(h.x, -h.y));
        out.points[2] = world_xy(t, c + glm::vec2(h.x, h.y));
        out.points[3] = world_xy(t, c + glm::vec2(-h.x, h.y));
        return true;
    }
    if (auto* circle = o.get_component<engine::circle_collider>(); circle && circle->enabled()) {
        const engine::vec3 s = t.lossy_scale();
        out.circle = true;
        out.count = 1;
        out.points[0] = world_xy(t, circle->offset());
        // An outline holds one radius, so the larger scale wins: radius 0.5 under scale (2, -3)
        // becomes 1.5.
        out.radius = circle->radius() * std::max(std::abs(s.x), std::abs(s.y));
        return true;
    }
    return false;
}

course_reader::part_seen course_reader::look(const game::world_part& p) {
    part_seen s;
    s.part = &p;
    s.id = p.ID;
    s.y = p.TR ? p.TR->position().y : p.transform().position().y;
    s.height = part_height(p);
    // Counts empty slots too, so the number can serve later as the index of the first new wall.
    s.walls = p.walls.size();
    s.border_l = p.border_L && p.border_L->active_in_hierarchy();
    s.border_r = p.border_R && p.border_R->active_in_hierarchy();
    s.collector = static_cast<bool>(p.GCOL);
    return s;
}

// Adds walls from index from_wall on. Growth passes extras as false because the last refill
// already added the borders and the collector; adding them again would double them.
void course_reader::add_part(course_map& map, const game::world_part& p, std::size_t from_wall, bool extras) {
    outline o;
    for (std::size_t k = from_wall; k < p.walls.size(); ++k)
        if (const engine::transform* w = p.walls[k].get(); w && collider_outline(w->object(), o)) map.add(o);
    if (!extras) return;
    for (const auto& b : {p.border_L, p.border_R})
        if (b && collider_outline(*b, o)) map.add(o);
    if (p.GCOL && collider_outline(p.GCOL->object(), o)) map.add(o);
}

bool course_reader::update(course_map& map, const game::world_controller& world) {
    // Leaves the map, the snapshot and the version as they were.
    if (world.parts.size() < 2 || !world.parts[0] || !world.parts[1]) return false;
    const game::world_part& lower = *world.parts[0];
    const game::world_part& upper = *world.parts[1];
    const std::array<part_seen, 2> now{look(lower), look(upper)};
    bool refill = false, grew = false;
    for (std::size_t k = 0; k < 2; ++k) {
        const part_seen& a = seen_[k];
        const part_seen& b = now[k];
        // The heights are compared exactly, so the smallest move refills. The first call refills
        // as well, since seen_ starts with null parts.
        if (a.part != b.part || a.id != b.id || a.y != b.y || a.height != b.height || b.walls < a.walls ||
            a.border_l != b.border_l || a.border_r != b.border_r || a.collector != b.collector)
            refill = true;
        else if (b.walls > a.walls)
            grew = true;
    }
    // A refill starts at wall 0 and so takes in growth of the other part too.
    if (refill) {
        // With parts at y 100 and 148 and an upper height of 0, the map runs from 97 to 199, 102
        // units high.
        const float bottom = now[0].y - 3.0f;
        // The upper part may not know its height yet: room for the tallest.
        const float top = now[1].y + std::max(now[1].height, 48.0f) + 3.0f;
        map.reset(bottom, top - bottom);
        add_part(map, lower, 0, true);
        add_part(map, upper, 0, true);
    } else if (grew) {
        // seen_ still holds the old counts here: going from 5 walls to 8 adds indices 5, 6 and 7,
        // and a part that did not grow adds none.
        add_part(map, lower, seen_[0].walls, false);
        add_part(map, upper, seen_[1].walls, false);
    }
    seen_ = now;
    if (refill || grew) ++version_;
    return refill || grew;
}

// Door changes do not raise version_, so version() tells of walls only.
void course_reader::set_doors(course_map& map, const game::world_controller& world) const {
    map.clear_doors();
    for (std::size_t k = 0; k < world.parts.size() && k < 2; ++k) {
        const game::world_part* p = world.parts[k].get();
        if (!p || !p->GATE) continue;
        const game::gate& g = *p->GATE;
        const bool shut = g.COL && g.COL->enabled();
        std::array<outline, 2> leaves{};
        // Needed either way: a closed door takes its height from the leaves, an open one is the
        // leaves. A gate at phase 0.9 still counts as closed, even with its collider off.
        const int count = door_leaves(g, leaves);
        // A door that is not wide open is a wall to us, whether or not
        // anything would stop the boat there; a wide open one still has its
        // leaves at the corridor's sides.
        if (shut || g.gate_phase < 0.97f)
            map.add_door(door_at(g, leaves, count));
        else
            for (int n = 0; n < count; ++n)
                map.add_door(leaves[static_cast<std::size_t>(n)]);
    }
}

} // namespace content::autopilot
