#pragma once

#include <glm/vec2.hpp>

namespace content::autopilot {

// The numbers the boat flies by. The defaults are the vessel's own; the
// gravity and drag come from the scene (`from` fills them in).
struct boat_rules {
    float dt = 1.0f / 60.0f;
    glm::vec2 gravity{0.0f, -9.81f};
    float drag = 0;         // the rigid body's linear damping
    float border = 2;       // |x| the boat is held within
    float side_ease = 1.5f; // rate at which sideways speed eases to rest
    float sink_limit = -2;  // the fastest it sinks
    float rise_limit = 50;
    float push_blend = 0.75f;           // how much of the motion a push replaces
    glm::vec2 push_target{3.75f, 7.5f}; // for a push toward +x
    float control_side = -1;            // the vessel's sign on every push side
    // The spin and the lean. They move the boat when the mass sits off the
    // root (a held cargo weighs on the colliders' centre): the body turns
    // about the centre of mass, while the vessel rights it about the root.
    // And they decide what a touch hurts: the game judges the glass in the
    // leaning frame, at the rim's own speed.
    glm::vec2 center_of_mass{0.0f}; // in the boat's own frame
    float push_spin = 45;           // rad/s a push spins toward, times -side
    float max_spin = 8;             // the body's limit
    float spin_ease = 1;            // rate at which the vessel slows the spin
    float upright_ease = 10;        // rate at which it turns the boat upright
    float angular_drag = 0.05f;
};

// What the planner knows of the boat between two fixed steps.
struct boat_state {
    glm::vec2 p{0.0f}; // the root
    glm::vec2 v{0.0f}; // the centre of mass's velocity, as the body reports it
    // The lean as half-angle cosine and sine (a turn about z as a unit
    // quaternion): the steps turn and right it without trigonometry.
    glm::vec2 turn{1.0f, 0.0f};
    float spin = 0;       // rad/s, counter-clockwise
    bool gravity = false; // off until the level's first push
};

// The half-angle pair of a lean of `radians`.
glm::vec2 turn_of(float radians);
float angle_of(glm::vec2 turn);

// A push as the vessel's `add_force(side)` makes it: the Left key is side +1,
// which goes toward -x with the default `control_side`.
void push(boat_state& s, const boat_rules& r, float side);

// One fixed step: the vessel's physics tick (borders, righting the boat,
// then the speed limits) followed by the physics world's own integration of
// gravity, drag and the move.
void step(boat_state& s, const boat_rules& r);

// An offset of the boat's own frame in the world, and back.
glm::vec2 to_world(const boat_state& s, glm::vec2 local);
glm::vec2 to_local(const boat_state& s, glm::vec2 world);

} // namespace content::autopilot
