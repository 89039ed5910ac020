#include "engine/anim/spring_bone_chain.h"

#include "engine/core/context.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

namespace engine {

namespace {

bool finite(vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finite(quat q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// A designer's number made safe to integrate with: not negative, not NaN.
float at_least_zero(float v) {
    return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f;
}

// The turn that carries `from` onto `to`, as axis times angle (radians), the short way.
vec3 turn_between(quat from, quat to) {
    quat d = to * glm::conjugate(from);
    if (d.w < 0.0f) d = -d;
    const vec3 v(d.x, d.y, d.z);
    const float s = glm::length(v);
    if (s < 1e-7f) return 2.0f * v;
    return v * (2.0f * std::atan2(s, d.w) / s);
}

// How many bones of a chain run: up to the first that is gone.
std::size_t live_bones(const spring_bone_chain::chain& c) {
    std::size_t n = 0;
    while (n < c.bones.size() && c.bones[n].target)
        ++n;
    return n;
}

void capture_bone(spring_bone_chain::chain& c, std::size_t i) {
    spring_bone_chain::bone& b = c.bones[i];
    const transform& t = *b.target;
    if (i > 0) {
        const transform& parent = *c.bones[i - 1].target;
        b.rest_position = parent.inverse_transform_point(t.position());
        b.rest_rotation = glm::normalize(glm::conjugate(parent.rotation()) * t.rotation());
    }
    const transform* next = i + 1 < c.bones.size() ? c.bones[i + 1].target.get() : nullptr;
    if (next)
        b.arm = t.inverse_transform_point(next->position());
    else if (i > 0)
        // The last bone carries on the way the chain runs into it.
        b.arm = glm::conjugate(b.rest_rotation) * b.rest_position;
    b.position.reset(t.position());
    b.rotation.reset(t.rotation());
    b.has_rest = true;
}

} // namespace

spring_bone_chain::spring_bone_chain(const spring_bone_chain& other)
    : component_of<spring_bone_chain>(other), chains(other.chains) {
    for (chain& c : chains)
        for (bone& b : c.bones) {
            b.position = {};
            b.rotation = {};
        }
}

void spring_bone_chain::reset() {
    for (chain& c : chains) {
        if (c.missing()) break;
        const std::size_t n = live_bones(c);
        for (std::size_t i = 0; i < n; ++i) {
            bone& b = c.bones[i];
            b.position.reset(b.target->position());
            b.rotation.reset(b.target->rotation());
        }
    }
}

void spring_bone_chain::capture_rest() {
    for (chain& c : chains) {
        if (c.missing()) break;
        const std::size_t n = live_bones(c);
        for (std::size_t i = 0; i < n; ++i)
            capture_bone(c, i);
    }
}

void spring_bone_chain::awake() {
    // Rest poses come from the model as designed; a copy brings its original's.
    for (chain& c : chains) {
        if (c.missing()) break;
        const std::size_t n = live_bones(c);
        for (std::size_t i = 0; i < n; ++i)
            if (!c.bones[i].has_rest) capture_bone(c, i);
    }
}

void spring_bone_chain::on_enable() {
    // Whatever moved the model while it was off (a pool, a re-parenting) is
    // not motion the springs should answer.
    reset();
}

void spring_bone_chain::late_update() {
    simulate(ctx().time.delta_time);
}

void spring_bone_chain::remap(const ref_remapper& r) {
    for (chain& c : chains)
        for (bone& b : c.bones)
            r(b.target);
}

void spring_bone_chain::simulate(float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    dt = std::min(dt, max_frame_time);
    // The small allowance keeps a frame of exactly k substeps at k in float.
    const int substeps =
        dt > 0.0f ? std::clamp(static_cast<int>(std::ceil(dt / max_substep - 1e-3f)), 1, 64) : 0;
    const float h = substeps > 0 ? dt / static_cast<float>(substeps) : 0.0f;
    for (chain& c : chains) {
        if (c.missing()) break;
        const std::size_t n = live_bones(c);
        for (std::size_t i = 0; i < n; ++i)
            if (!c.bones[i].has_rest) capture_bone(c, i);
        step_chain(c, h, substeps);
    }
}

void spring_bone_chain::step_chain(chain& c, float h, int substeps) {
    const std::size_t n = live_bones(c);
    bone& root = c.bones[0];
    const vec3 root_to = root.target->position();
    const quat root_to_turn = root.target->rotation();
    if (!finite(root_to) || !finite(root_to_turn)) return;
    const vec3 root_from = root.position.position;
    const quat root_from_turn = root.rotation.rotation;
    const vec3 root_scale = root.target->lossy_scale();
    const bool moving = substeps > 0 && h > 0.0f;
    const float dt = h * static_cast<float>(substeps);

    // The root's motion over the frame, spread evenly over the substeps. What
    // changed since the last frame is the kick the bones feel; right after a
    // reset nothing did.
    vec3 root_velocity = root.position.velocity;
    vec3 root_spin = root.rotation.angular_velocity;
    if (moving) {
        root_velocity = (root_to - root_from) / dt;
        root_spin = turn_between(root_from_turn, root_to_turn) / dt;
    }
    const vec3 velocity_change = root.position.fresh ? vec3(0.0f) : root_velocity - root.position.velocity;
    const vec3 spin_change = root.position.fresh ? vec3(0.0f) : root_spin - root.rotation.angular_velocity;
    root.position.position = root_to;
    root.rotation.rotation = root_to_turn;
    if (moving) {
        root.position.velocity = root_velocity;
        root.rotation.angular_velocity = root_spin;
        root.position.fresh = false;
    }

    const float kp = at_least_zero(c.position_stiffness);
    const float kr = at_least_zero(c.rotation_stiffness);
    const float inertia = std::isfinite(c.inertia) ? c.inertia : 0.0f;
    const vec3 g = finite(c.gravity) ? c.gravity : vec3(0.0f);
    const float max_offset = at_least_zero(c.max_offset);
    const float max_angle = glm::radians(std::min(at_least_zero(c.max_angle), 180.0f));
    const float keep_p = std::exp(-at_least_zero(c.position_damping) * h);
    const float keep_r = std::exp(-at_least_zero(c.rotation_damping) * h);

    // A frame of no time still holds the limits against wherever the root went.
    const int passes = std::max(substeps, 1);
    for (int s = 1; s <= passes; ++s) {
        const float t = static_cast<float>(s) / static_cast<float>(passes);
        vec3 parent_at = glm::mix(root_from, root_to, t);
        quat parent_turn = glm::slerp(root_from_turn, root_to_turn, t);
        vec3 parent_scale = root_scale;
        for (std::size_t i = 1; i < n; ++i) {
            bone& b = c.bones[i];
            const vec3 home = parent_at + parent_turn * (parent_scale * b.rest_position);
            const quat home_turn = glm::normalize(parent_turn * b.rest_rotation);
            const vec3 scale = b.target->lossy_scale();
            vec3& x = b.position.position;
            vec3& v = b.position.velocity;
            quat& q = b.rotation.rotation;
            vec3& w = b.rotation.angular_velocity;

            if (moving) {
                // World velocity is v + root_velocity: when the root's changes,
                // the bone's own does not, so v takes the difference.
                const vec3 kick = s == 1 ? velocity_change : vec3(0.0f);
                const vec3 x_before = x;
                const vec3 v_before = v;
                // Carried along with the root first, so the spring only
                // answers what the bone did not follow.
                x += root_velocity * h;
                v = (v - kick + (kp * (home - x) + g) * h) * keep_p;
                x += v * h;
                const vec3 off = x - home;
                const float len = glm::length(off);
                if (len > max_offset) {
                    x = home + (len > 0.0f ? off * (max_offset / len) : vec3(0.0f));
                    v = (x - x_before) / h - root_velocity;
                }
                const vec3 pivot_acceleration = (v - v_before + kick) / h;

                vec3 alpha = kr * turn_between(q, home_turn);
                const vec3 arm = q * (scale * b.arm);
                const float arm2 = glm::dot(arm, arm);
                // A pendulum hung from a moving pivot: its own weight and the
                // pivot's acceleration turn it about the base.
                if (arm2 > 1e-10f) alpha += inertia * glm::cross(arm, g - pivot_acceleration) / arm2;
                w = (w - (s == 1 ? spin_change : vec3(0.0f)) + alpha * h) * keep_r;
                const vec3 turn = (w + root_spin) * h;
                const float angle = glm::length(turn);
                if (angle > 1e-9f) q = glm::normalize(glm::angleAxis(angle, turn / angle) * q);
            } else {
                const vec3 off = x - home;
                const float len = glm::length(off);
                if (len > max_offset) x = home + (len > 0.0f ? off * (max_offset / len) : vec3(0.0f));
            }

            const vec3 back = turn_between(q, home_turn);
            const float off_angle = glm::length(back);
            if (off_angle > max_angle) {
                const vec3 axis = back / off_angle;
                q = glm::normalize(glm::inverse(glm::angleAxis(max_angle, axis)) * home_turn);
                const float away = glm::dot(w, axis);
                if (away < 0.0f) w -= away * axis;
            }
            // One bad number (a NaN pose handed in) would otherwise stay for good.
            if (!finite(x) || !finite(v) || !finite(q) || !finite(w)) {
                b.position.reset(home);
                b.rotation.reset(home_turn);
            }
            parent_at = x;
            parent_turn = q;
            parent_scale = scale;
        }
    }

    for (std::size_t i = 1; i < n; ++i) {
        bone& b = c.bones[i];
        if (!finite(b.position.position) || !finite(b.rotation.rotation)) continue;
        b.target->set_position(b.position.position);
        b.target->set_rotation(b.rotation.rotation);
    }
}

} // namespace engine
