#pragma once

// Box2D's own objects behind the physics components, for the physics layer
// itself, its tests and debug drawing. Game and content code never include
// this (the layering check refuses it): everything they need is on
// rigid_body, the colliders and physics_world.

class b2World;
class b2Body;
class b2Fixture;

namespace engine {

class physics_world;
class rigid_body;
class collider;

struct box2d_access {
    // None while the component has no Box2D object (disabled, inactive, or a
    // collider waiting for its body or scaled to nothing).
    static b2Body* body(const rigid_body& b);
    static b2Fixture* fixture(const collider& c);
    static b2World& world(physics_world& w);
};

} // namespace engine
