/*
 * Presents a Box2D body as a component and keeps it in step with the object's transform. Settings
 * and velocities are stored in members and also forwarded when body_ exists, so they can be set
 * without one. Pose setters first take in any move the game made through the transform, then write
 * transform and body together and record the result as seen. The move_ methods only queue a target
 * while there is a body.
 */
#include "engine/physics/rigid_body.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/plane_pose.h"

#include <algorithm>
#include <box2d/box2d.h>
#include <cmath>
#include <initializer_list>

namespace engine {
namespace {

// One NaN handed to Box2D spreads to everything its body touches.
bool refused(const rigid_body& b, const char* what, std::initializer_list<float> values) {
    // Infinities are refused as well as NaN. Callers pass only the components they use:
    // set_velocity leaves out z, which it replaces with 0 anyway.
    for (float v : values)
        if (!std::isfinite(v)) {
            log_warning("physics: ", what, " that is not a finite number ignored on '", b.object().name(),
                        "'");
            return true;
        }
    return false;
}

} // namespace

// Copies the settings only. Velocities, queued moves and the body and world pointers are left out,
// so two components never share one Box2D body.
rigid_body::rigid_body(const rigid_body& other)
    : component_of(other), kinematic_(other.kinematic_), use_gravity_(other.use_gravity_), mass_(other.mass_),
      drag_(other.drag_), angular_drag_(other.angular_drag_),
      max_angular_velocity_(other.max_angular_velocity_) {}

// The body normally goes in on_disable; this covers a component freed some
// other way while its world still stands.
rigid_body::~rigid_body() {
    if (world_) world_->remove_body(*this);
}

void rigid_body::on_enable() {
    owner_scene().system<physics_world>().add_body(*this);
    owner_scene().poses().track(transform()); // drawn between steps
}

void rigid_body::on_disable() {
    owner_scene().poses().untrack(transform());
    if (world_) world_->remove_body(*this);
}

// Colliders that waited for this body look for another home, or turn static.
void rigid_body::on_destroy() {
    // find_system can come back null, unlike the system call in on_enable, so a scene without a
    // physics world is simply skipped.
    if (physics_world* w = owner_scene().find_system<physics_world>()) w->orphan_colliders(*this, true);
}

void rigid_body::set_is_kinematic(bool kinematic) {
    if (kinematic_ == kinematic) return;
    kinematic_ = kinematic;
    // A kinematic body ignores forces but keeps moving at its velocity, so any motion left from
    // its dynamic time would carry on for ever.
    if (kinematic) {
        velocity_ = vec3{0.0f};
        angular_velocity_ = 0;
    }
    if (!body_) return;
    body_->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    if (kinematic) {
        body_->SetLinearVelocity({0, 0});
        body_->SetAngularVelocity(0);
    }
    // Must follow SetType, which makes Box2D recompute the mass from the fixtures and would
    // overwrite a mass applied earlier.
    world_->apply_mass(*this);
    body_->SetAwake(true);
}

void rigid_body::set_use_gravity(bool use) {
    use_gravity_ = use;
    if (!body_) return;
    body_->SetGravityScale(use ? 1.0f : 0.0f);
    // Box2D does not integrate a sleeping body, so one at rest would not react to the new setting
    // until something else woke it.
    body_->SetAwake(true);
}

void rigid_body::set_mass(float mass) {
    // Zero and negative masses become 0.0001; NaN and infinity become 1.
    mass_ = std::isfinite(mass) ? std::max(mass, 1e-4f) : 1.0f;
    if (body_) world_->apply_mass(*this);
}

void rigid_body::set_drag(float drag) {
    // With 0 as the first argument, std::max also turns a NaN into 0.
    drag_ = std::max(0.0f, drag);
    if (body_) body_->SetLinearDamping(drag_);
}

void rigid_body::set_angular_drag(float drag) {
    angular_drag_ = std::max(0.0f, drag);
    if (body_) body_->SetAngularDamping(angular_drag_);
}

void rigid_body::set_max_angular_velocity(float limit) {
    max_angular_velocity_ = std::max(0.0f, limit);
    // Passing the current spin back through the setter clamps it: 10 under a new limit of 7
    // becomes 7. A kinematic body keeps its spin, as the setter does not clamp it.
    if (std::abs(angular_velocity()) > max_angular_velocity_) set_angular_velocity(angular_velocity());
}

// Pose setters call this first because each pushes only half of the pose and then records the
// transform as seen. Without it, a rotation the game had just set on the transform could be lost
// in a call to set_position.
void rigid_body::take_pending_move() {
    if (moved_by_game() && world_) world_->sync_body(*this);
}

// z always comes from the transform, as Box2D has none. Comparing with seen_position_ means that a
// transform which was only rotated still reports the body's position.
vec3 rigid_body::position() const {
    const float z = transform().position().z;
    // A move not yet taken into the body is where the body is about to be.
    if (!body_ || (moved_by_game() && transform().position() != seen_position_))
        return {vec2(transform().position()), z};
    const b2Vec2 p = body_->GetPosition();
    return {p.x, p.y, z};
}

vec2 rigid_body::local_center_of_mass() const {
    if (!body_) return vec2{0.0f};
    const b2Vec2 c = body_->GetLocalCenter();
    return {c.x, c.y};
}

void rigid_body::set_position(vec3 p) {
    if (refused(*this, "position", {p.x, p.y, p.z})) return;
    take_pending_move();
    engine::transform& t = transform();
    t.set_position(p);
    if (!body_) return;
    // A direct placement cancels a move queued by move_position, which would otherwise pull the
    // body away again.
    moving_position_ = false;
    body_->SetTransform({p.x, p.y}, body_->GetAngle());
    body_->SetAwake(true);
    // SetTransform does not wake the neighbours, so a body asleep on top of this one would stay
    // hanging where it was.
    world_->wake_touching(*body_);
    written_position_ = {p.x, p.y};
    // Read back from the transform rather than copied from p, because position() compares the two
    // exactly.
    seen_position_ = t.position();
    watch_.take(t);
}

float rigid_body::rotation() const {
    if (!body_ || (moved_by_game() && transform().rotation() != seen_rotation_))
        return glm::degrees(plane::angle_of(transform().rotation()));
    // The body's angle is not wrapped: after a turn and a quarter this gives 450, while the
    // transform branch above stays within -180 to 180.
    return glm::degrees(body_->GetAngle());
}

void rigid_body::set_rotation(float degrees) {
    if (refused(*this, "rotation", {degrees})) return;
    take_pending_move();
    engine::transform& t = transform();
    const float radians = glm::radians(degrees);
    plane::set_angle(t, radians);
    if (!body_) return;
    moving_rotation_ = false;
    // The angle goes in as given, full turns included, unlike in the quaternion overload.
    body_->SetTransform(body_->GetPosition(), radians);
    body_->SetAwake(true);
    world_->wake_touching(*body_);
    written_angle_ = radians;
    seen_rotation_ = t.rotation();
    watch_.take(t);
}

quat rigid_body::orientation() const {
    const quat q = transform().rotation();
    if (!body_ || (moved_by_game() && q != seen_rotation_)) return q;
    const float angle = body_->GetAngle();
    // The body knows only the angle about z, so a tilt about x or y is taken from the transform
    // and just its Euler z is replaced.
    if (std::abs(q.x) < 1e-6f && std::abs(q.y) < 1e-6f) return glm::angleAxis(angle, vec3{0.0f, 0.0f, 1.0f});
    vec3 e = engine::transform::euler_from_quat(q);
    e.z = glm::degrees(angle);
    return engine::transform::quat_from_euler(e);
}

void rigid_body::set_rotation(quat q) {
    if (refused(*this, "rotation", {q.x, q.y, q.z, q.w})) return;
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion describes no rotation and cannot be normalised, so it is ignored.
    if (!(len > 1e-12f)) return;
    q = q * (1.0f / len);
    take_pending_move();
    engine::transform& t = transform();
    t.set_rotation(q);
    if (!body_) return;
    moving_rotation_ = false;
    const float current = body_->GetAngle();
    // Keeps the full turns the body has made. At 725 degrees, a q of 10 differs by -715, which
    // wraps to 5, so the body goes to 730 and not back to 10.
    const float angle = current + plane::wrap_pi(plane::angle_of(q) - current);
    body_->SetTransform(body_->GetPosition(), angle);
    body_->SetAwake(true);
    world_->wake_touching(*body_);
    written_angle_ = angle;
    seen_rotation_ = t.rotation();
    watch_.take(t);
}

vec3 rigid_body::velocity() const {
    if (!body_) return {velocity_.x, velocity_.y, 0.0f};
    const b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y, 0.0f};
}

void rigid_body::set_velocity(vec3 v) {
    if (refused(*this, "velocity", {v.x, v.y})) return;
    velocity_ = {v.x, v.y, 0.0f};
    if (body_) body_->SetLinearVelocity({v.x, v.y});
}

float rigid_body::angular_velocity() const {
    return body_ ? body_->GetAngularVelocity() : angular_velocity_;
}

void rigid_body::set_angular_velocity(float w) {
    if (refused(*this, "angular velocity", {w})) return;
    // std::clamp needs its lower bound not above the upper one, which holds because
    // set_max_angular_velocity never stores a negative limit.
    if (!kinematic_) w = std::clamp(w, -max_angular_velocity_, max_angular_velocity_);
    angular_velocity_ = w;
    if (body_) body_->SetAngularVelocity(w);
}

void rigid_body::move_position(vec3 target) {
    if (refused(*this, "move target", {target.x, target.y})) return;
    // Without a body there is nothing to carry out a queued move, so the object jumps there at
    // once, z included. With a body, z is dropped.
    if (!body_) {
        set_position(target);
        return;
    }
    moving_position_ = true;
    move_target_ = {target.x, target.y};
}

void rigid_body::move_rotation(float degrees) {
    if (refused(*this, "move rotation", {degrees})) return;
    if (!body_) {
        set_rotation(degrees);
        return;
    }
    moving_rotation_ = true;
    // The short way round from where the body is now.
    const float current = body_->GetAngle();
    // From 170 degrees to a target of -170, the difference of -340 wraps to 20, so the stored
    // target is 190.
    move_angle_ = current + plane::wrap_pi(glm::radians(degrees) - current);
}

bool rigid_body::is_sleeping() const {
    return body_ && !body_->IsAwake();
}

void rigid_body::wake_up() {
    if (body_) body_->SetAwake(true);
}

void rigid_body::add_force(vec3 force) {
    if (refused(*this, "force", {force.x, force.y})) return;
    // Without a body the force is dropped, not kept for later as a velocity is. Box2D gathers
    // forces until the next step and applies them to dynamic bodies only.
    if (body_) body_->ApplyForceToCenter({force.x, force.y}, true);
}

void rigid_body::add_impulse(vec3 impulse) {
    if (refused(*this, "impulse", {impulse.x, impulse.y})) return;
    // Changes the velocity at once, by impulse over mass: 6 on a body of mass 2 adds 3.
    if (body_) body_->ApplyLinearImpulseToCenter({impulse.x, impulse.y}, true);
}

void rigid_body::add_torque(float torque) {
    if (refused(*this, "torque", {torque})) return;
    if (body_) body_->ApplyTorque(torque, true);
}

void rigid_body::digest(state_digest& d) const {
    // Goes through the getters, so a component without a body contributes its stored velocities.
    d.add(velocity());
    d.add(angular_velocity());
    d.add(kinematic_);
    d.add(use_gravity_);
}

} // namespace engine
