/*
 * Builds small headless scenes with colliders and bodies for the physics tests, and supplies plain
 * geometry to check the engine's answers against. The helpers in physics_fixture place objects in
 * world space and hand back the component a test works with. contact_log and fixed_driver are
 * components that let a test listen to collisions and act inside fixed_update. The reference
 * functions build on each other: world_outline gives a counter-clockwise outline, and the ray and
 * circle casts rely on that order to tell outside from inside.
 */
#pragma once

#include "../core_fixture.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box2d_access.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/polygon_collider.h"
#include "engine/physics/rigid_body.h"

#include <algorithm>
#include <box2d/box2d.h>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

namespace test {

using engine::vec2;
using engine::vec3;

// An empty headless scene; the test makes its objects live, so they wake at once.
struct physics_fixture : core_fixture {
    engine::scene* s = nullptr;

    physics_fixture() {
        s = &load([](engine::scene&) {});
    }
    engine::physics_world& world() { return s->system<engine::physics_world>(); }

    // The position and angle are set in world space after parenting, so `at` is where the object
    // stands even under a moved or scaled parent.
    engine::scene_object& object(const std::string& name, vec2 at, float degrees = 0,
                                 engine::transform* parent = nullptr) {
        engine::scene_object& o = s->create(name, parent);
        o.transform().set_position({at.x, at.y, 0.0f});
        o.transform().set_euler_angles({0.0f, 0.0f, degrees});
        return o;
    }
    engine::box_collider& box(const std::string& name, vec2 at, vec2 size, float degrees = 0,
                              engine::transform* parent = nullptr) {
        auto& c = object(name, at, degrees, parent).add_component<engine::box_collider>();
        c.set_size(size);
        return c;
    }
    engine::circle_collider& circle(const std::string& name, vec2 at, float radius) {
        auto& c = object(name, at).add_component<engine::circle_collider>();
        c.set_radius(radius);
        return c;
    }
    // A dynamic body with a box collider.
    engine::rigid_body& falling_box(const std::string& name, vec2 at, vec2 size = {1, 1}) {
        // The body goes on before the collider, so the collider finds a body on its own object
        // when it is added. Only the body is returned; tests reach the collider through
        // object().get_component.
        engine::scene_object& o = object(name, at);
        auto& rb = o.add_component<engine::rigid_body>();
        o.add_component<engine::box_collider>().set_size(size);
        return rb;
    }
};

// Keeps every collision it hears of, and runs an optional reaction.
class contact_log : public engine::component_of<contact_log> {
public:
    std::vector<engine::collision> hits;
    std::function<void(const engine::collision&)> react;
    // Sticky: one callback made while the Box2D world is locked keeps it true for the rest of the
    // test.
    bool world_was_locked = false;

    void on_collision(const engine::collision& c) override {
        if (auto* w = owner_scene().find_system<engine::physics_world>())
            world_was_locked = world_was_locked || engine::box2d_access::world(*w).IsLocked();
        // Stored before the reaction runs, so `react` already finds this collision as the last
        // entry in `hits`.
        hits.push_back(c);
        if (react) react(c);
    }
};

// Calls `step` from fixed_update, before each physics step.
class fixed_driver : public engine::component_of<fixed_driver> {
public:
    std::function<void()> step;
    void fixed_update() override {
        if (step) step();
    }
};

// ---- reference geometry, written independently of Box2D ----

inline vec2 rotate(vec2 v, float degrees) {
    // Positive angles turn counter-clockwise: (1, 0) by 90 degrees gives (0, 1).
    const float a = glm::radians(degrees);
    return {std::cos(a) * v.x - std::sin(a) * v.y, std::sin(a) * v.x + std::cos(a) * v.y};
}
// Positive when b points to the left of a: (1, 0) with (0, 1) gives 1, the other way round gives
// -1.
inline float cross2(vec2 a, vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// A convex outline in world space, made counter-clockwise.
inline std::vector<vec2> world_outline(const std::vector<vec2>& local, vec2 at, float degrees) {
    std::vector<vec2> out;
    for (vec2 p : local)
        out.push_back(at + rotate(p, degrees));
    // Sums to twice the signed area. The clockwise triangle (0,0), (0,2), (2,0) gives -4 and is
    // reversed.
    float area = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
        area += cross2(out[i], out[(i + 1) % out.size()]);
    if (area < 0) std::reverse(out.begin(), out.end());
    return out;
}
inline std::vector<vec2> box_outline(vec2 size) {
    const vec2 h = size * 0.5f;
    return {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
}

// Default values mean a miss, which is why the casts return {} for one.
struct ref_hit {
    bool hit = false;
    float distance = 0;
    vec2 point{0};
    vec2 normal{0};
};

// Cyrus–Beck: the ray clipped by each edge's half plane.
inline ref_hit ref_ray(const std::vector<vec2>& poly, vec2 o, vec2 d, float max_distance) {
    // With a unit direction, the ray parameter is the distance itself.
    d = glm::normalize(d);
    // `leave` starts at the range limit, so a shape entered beyond it fails the final enter >
    // leave test like a plain miss.
    float enter = -1e30f, leave = max_distance;
    vec2 n_enter{0};
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        const vec2 n = glm::normalize(vec2{b.y - a.y, a.x - b.x}); // outward for CCW
        const float denom = glm::dot(n, d);
        const float num = glm::dot(n, a - o);
        // The ray runs parallel to this edge, so the edge cannot bound it. A negative num puts the
        // origin on the outer side, where the ray stays.
        if (std::abs(denom) < 1e-9f) {
            if (num < 0) return {};
        } else if (denom < 0) {
            // The last entry wins, since the ray is inside only once it has crossed every facing
            // edge. For a unit box at (5, 0) and a ray from the origin along x, the left edge
            // gives enter 4.5 and the right edge leave 5.5, so the hit is at 4.5 with normal (-1,
            // 0).
            if (num / denom > enter) {
                enter = num / denom;
                n_enter = n;
            }
        } else {
            leave = std::min(leave, num / denom);
        }
    }
    if (enter > leave || enter < 0) return {}; // a miss, or a start inside
    return {true, enter, o + enter * d, n_enter};
}

inline vec2 closest_on_segment(vec2 p, vec2 a, vec2 b) {
    const vec2 ab = b - a;
    // Clamping keeps the point between the ends. The two ends must differ, or the division is by
    // zero.
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return a + t * ab;
}
// Works for counter-clockwise outlines only; a point exactly on an edge counts as inside.
inline bool inside(const std::vector<vec2>& poly, vec2 p) {
    for (std::size_t i = 0; i < poly.size(); ++i)
        if (cross2(poly[(i + 1) % poly.size()] - poly[i], p - poly[i]) < 0) return false;
    return true;
}
// Searches the boundary only, so a point inside the shape still gets a point on an edge. The
// outline must not be empty.
inline vec2 closest_on_polygon(const std::vector<vec2>& poly, vec2 p) {
    vec2 best = poly[0];
    float best_d = 1e30f;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const vec2 c = closest_on_segment(p, poly[i], poly[(i + 1) % poly.size()]);
        const float dist = glm::length(p - c);
        if (dist < best_d) {
            best_d = dist;
            best = c;
        }
    }
    return best;
}

// The circle's distance to a convex shape along the ray is convex in t: find
// its lowest point, then the first time it comes within the radius. A start
// overlapping the shape by more than `touch` misses it; a start within `touch`
// of the surface hits at once if it moves inwards, else misses.
inline ref_hit ref_circle_cast(const std::vector<vec2>& poly, vec2 o, vec2 d, float r, float max_distance,
                               float touch = 0.005f) {
    d = glm::normalize(d);
    auto gap = [&](double t) {
        const vec2 p = o + static_cast<float>(t) * d;
        const double out = glm::length(p - closest_on_polygon(poly, p));
        return (inside(poly, p) ? -out : out) - r;
    };
    // The gap is the distance between the circle's rim and the shape, negative on overlap. Inside
    // the outline the centre's distance is negated, so the gap keeps falling as the centre goes
    // deeper.
    const double start = gap(0);
    if (start < -touch) return {};
    if (start <= touch) {
        const vec2 on = closest_on_polygon(poly, o);
        if (glm::dot(on - o, d) > 0) return {true, 0, on, glm::normalize(o - on)};
        return {};
    }
    // Ternary search: each round drops the third of the range that cannot hold the minimum. It
    // stays within max_distance, so a cast that is too short ends with a positive gap and misses.
    double lo = 0, hi = max_distance;
    for (int i = 0; i < 200; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (gap(m1) < gap(m2))
            hi = m2;
        else
            lo = m1;
    }
    double low = lo;
    if (gap(low) > 0) return {};
    // Bisection keeps the gap positive at a and not positive at b, so a closes in on the first
    // contact from the free side.
    double a = 0, b = low;
    for (int i = 0; i < 200; ++i) {
        const double m = (a + b) / 2;
        if (gap(m) > 0)
            a = m;
        else
            b = m;
    }
    const vec2 centre = o + static_cast<float>(a) * d;
    const vec2 on = closest_on_polygon(poly, centre);
    return {true, static_cast<float>(a), on, glm::normalize(centre - on)};
}

} // namespace test
