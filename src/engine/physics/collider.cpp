/*
 * Keeps a collider's settings and its Box2D fixture in step. Enabling registers it with the
 * scene's physics_world, which calls make_shape and creates the fixture; disabling takes it out. A
 * new trigger flag or offset rebuilds the fixture, while friction and bounciness are written to
 * the live one.
 */
#include "engine/physics/collider.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <box2d/box2d.h>
#include <cmath>

namespace engine {

vec2 collider::placement::apply(vec2 local) const {
    // With scale (2, 1), a quarter turn and position (5, 0), local (1, 0) becomes (2, 0), then (0,
    // 2), then (5, 2) before frame_scale.
    const vec2 s = scale * local;
    const float c = std::cos(angle);
    const float n = std::sin(angle);
    return frame_scale * (position + vec2{c * s.x - n * s.y, n * s.x + c * s.y});
}

float collider::placement::radius_scale() const {
    return std::max(std::abs(scale.x), std::abs(scale.y)) *
           std::max(std::abs(frame_scale.x), std::abs(frame_scale.y));
}

// The run-time state keeps its defaults, so a copy has no world or fixture until it is enabled.
collider::collider(const collider& other)
    : component(other), trigger_(other.trigger_), friction_(other.friction_), bounciness_(other.bounciness_),
      offset_(other.offset_) {}

// The fixture normally goes in on_disable; this covers a collider freed some
// other way while its world still stands.
collider::~collider() {
    if (world_) world_->remove_collider(*this);
}

void collider::set_is_trigger(bool trigger) {
    if (trigger_ == trigger) return;
    trigger_ = trigger;
    shape_changed(); // a sensor switch is cleanest as a new fixture: contacts begin afresh
}

void collider::set_friction(float friction) {
    friction_ = std::max(0.0f, friction);
    if (!fixture_) return;
    fixture_->SetFriction(friction_);
    // Box2D stores the mixed friction when a contact is created, so existing contacts need a reset
    // to take the new value.
    for (b2ContactEdge* e = fixture_->GetBody()->GetContactList(); e; e = e->next)
        if (e->contact->GetFixtureA() == fixture_ || e->contact->GetFixtureB() == fixture_)
            e->contact->ResetFriction();
}

void collider::set_bounciness(float bounciness) {
    bounciness_ = std::max(0.0f, bounciness);
    if (!fixture_) return;
    fixture_->SetRestitution(bounciness_);
    for (b2ContactEdge* e = fixture_->GetBody()->GetContactList(); e; e = e->next)
        if (e->contact->GetFixtureA() == fixture_ || e->contact->GetFixtureB() == fixture_)
            e->contact->ResetRestitution();
}

void collider::set_offset(vec2 offset) {
    if (offset == offset_) return;
    offset_ = offset;
    shape_changed();
}

void collider::shape_changed() {
    if (world_) world_->build_fixture(*this);
}

void collider::on_enable() {
    owner_scene().system<physics_world>().add_collider(*this);
}

void collider::on_disable() {
    // remove_collider clears world_, so the destructor then does nothing more.
    if (world_) world_->remove_collider(*this);
}

} // namespace engine
