#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/physics/transform_watch.h"

class b2Body;

namespace engine {

class physics_world;

// One Box2D body in the plane z = 0, dynamic or kinematic. Colliders on its
// object and on its children (down to the next rigid body) are its fixtures.
// The body exists while the component is active and enabled; disabling it takes
// the body and its fixtures out of the world, and re-enabling starts it afresh
// at its transform with the velocity last set (zero after a disable).
//
// Positions are world positions; the rotation is about z in degrees, the same
// angle as the transform's Euler z (not wrapped, like Box2D's own angle).
class rigid_body : public component_of<rigid_body> {
public:
    rigid_body() = default;
    rigid_body(const rigid_body& other); // the designer's fields only
    ~rigid_body() override;
    void digest(state_digest& d) const override;

    bool is_kinematic() const { return kinematic_; }
    // Making a body kinematic also stops it where it is: a kinematic body goes
    // only where game code sends it (a position, move_position, or a velocity
    // set afterwards), never on with what it had while it fell.
    void set_is_kinematic(bool kinematic);
    bool use_gravity() const { return use_gravity_; }
    void set_use_gravity(bool use);
    float mass() const { return mass_; }
    void set_mass(float mass); // kg; kept above a tiny minimum
    float drag() const { return drag_; }
    void set_drag(float drag); // linear damping
    float angular_drag() const { return angular_drag_; }
    void set_angular_drag(float drag);
    // rad/s; dynamic bodies are clamped to it every step.
    float max_angular_velocity() const { return max_angular_velocity_; }
    void set_max_angular_velocity(float limit);

    // Setting the position or rotation teleports the body and its transform at
    // once. The body lives in the plane; z is the transform's own depth, which
    // the simulation keeps and set_position sets.
    vec3 position() const;
    void set_position(vec3 p);
    float rotation() const;
    void set_rotation(float degrees);
    // The same rotation as a quaternion, any tilt of the transform about x and
    // y included, for easing rotations the way transforms ease. Setting it
    // teleports like set_rotation: the body turns to its angle about z by the
    // short way, so its own unwrapped angle does not jump by whole turns.
    quat orientation() const;
    void set_rotation(quat q);
    // Where the mass sits in the body's own frame, spread over its colliders
    // by area: the body turns about it, and `velocity` is its velocity.
    vec2 local_center_of_mass() const;
    vec3 velocity() const; // z = 0
    void set_velocity(vec3 v);
    float angular_velocity() const; // rad/s, counter-clockwise
    void set_angular_velocity(float w);

    // Moves the body to the target during the next step by giving it the
    // velocity that gets there, so it pushes what is in the way; a kinematic
    // body then sits exactly on the target and gets its own velocity back.
    // The target's z is not used: the transform keeps its depth.
    void move_position(vec3 target);
    void move_rotation(float degrees);

    // Box2D lets a body that has come to rest sleep until something touches,
    // pushes or moves it; setting a velocity, a force or a pose wakes it.
    bool is_sleeping() const;
    void wake_up();

    void add_force(vec3 force);     // newtons, at the centre of mass
    void add_impulse(vec3 impulse); // N·s, at the centre of mass
    void add_torque(float torque);  // N·m

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class physics_world;
    friend struct box2d_access;

    // Game code may have moved the transform since physics last saw it (the
    // world's shift, a teleport). A pose setter takes that move into the body
    // first: recording the transform without it would drop the move, and the
    // next step would write the old pose back.
    void take_pending_move();
    bool moved_by_game() const { return body_ && !watch_.unchanged(transform()); }

    // Designer's fields.
    bool kinematic_ = false;
    bool use_gravity_ = true;
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angular_drag_ = 0.05f;
    float max_angular_velocity_ = 7.0f;

    // Run-time state.
    physics_world* world_ = nullptr;
    b2Body* body_ = nullptr;
    std::size_t index_ = 0;
    vec3 velocity_{0.0f}; // used when the body is made
    float angular_velocity_ = 0;
    // The transform as last read or written, to tell a teleport by game code.
    vec3 seen_position_{0.0f};
    quat seen_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 seen_scale_{1.0f};
    transform_watch watch_;
    // The Box2D pose last written to the transform.
    vec2 written_position_{0.0f};
    float written_angle_ = 0;
    bool moving_position_ = false;
    bool moving_rotation_ = false;
    vec2 move_target_{0.0f};
    float move_angle_ = 0; // radians
    vec2 kept_velocity_{0.0f};
    float kept_angular_velocity_ = 0;
};

} // namespace engine
