#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/physics/transform_watch.h"

#include <array>
#include <cstddef>
#include <cstdint>

class b2Body;
class b2Fixture;

namespace engine {

class physics_world;
class rigid_body;

// The common part of the box, circle and polygon colliders. A collider is one
// Box2D fixture while it is active and enabled: on the nearest rigid body at or
// above its object, or else on a static body of its own that follows its
// transform. Its size follows the object's world scale (x and y).
class collider : public component {
public:
    static constexpr int max_points = 8; // Box2D's polygon limit

    collider() = default;
    collider(const collider& other); // the designer's fields only
    ~collider() override;

    // A trigger reports overlaps (`collision::is_trigger`) and stops nothing.
    bool is_trigger() const { return trigger_; }
    void set_is_trigger(bool trigger);
    float friction() const { return friction_; }
    void set_friction(float friction);
    float bounciness() const { return bounciness_; }
    void set_bounciness(float bounciness);
    vec2 offset() const { return offset_; } // in the object's own frame, before its scale
    void set_offset(vec2 offset);

    // The body this collider is a fixture of; none for a static collider.
    rigid_body* attached_body() const { return home_; }

    void on_enable() override;
    void on_disable() override;

protected:
    // Where the collider's own frame sits in the frame of the Box2D body that
    // carries it: scale, rotate, move, then the scale of the body's object.
    struct placement {
        vec2 position{0.0f};
        float angle = 0; // radians
        vec2 scale{1.0f};
        vec2 frame_scale{1.0f};

        vec2 apply(vec2 local) const;
        float radius_scale() const; // a circle stays a circle: the larger scale
    };
    // A convex outline (counter-clockwise or not) or a circle, in body frame.
    struct shape_data {
        bool circle = false;
        vec2 center{0.0f};
        float radius = 0;
        std::array<vec2, max_points> points{};
        int count = 0;
    };
    // False when there is no usable shape (e.g. scaled to nothing).
    virtual bool make_shape(const placement& where, shape_data& out) const = 0;
    // The size changed: the fixture is made again.
    void shape_changed();

private:
    friend class physics_world;
    friend struct box2d_access;

    // Designer's fields.
    bool trigger_ = false;
    float friction_ = 0.4f;
    float bounciness_ = 0.0f;
    vec2 offset_{0.0f};

    // Run-time state.
    physics_world* world_ = nullptr;
    rigid_body* home_ = nullptr;    // the body above, when there is one
    b2Body* static_body_ = nullptr; // its own, when there is none
    b2Fixture* fixture_ = nullptr;
    std::size_t index_ = 0;
    // The pose the fixture was made for: the world pose for a static collider,
    // the pose relative to the body's object for one on a child of it.
    vec3 seen_position_{0.0f};
    quat seen_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 seen_scale_{1.0f};
    vec3 seen_frame_scale_{1.0f};
    transform_watch watch_;     // up to the root, or up to the body's object
    std::size_t chain_key_ = 0; // the chain of parents, to notice re-parenting
    int layer_ = 0;
    // Counts the times the fixture left the world (disabled, deactivated,
    // destroyed, its body gone): a contact from before is stale.
    std::uint32_t generation_ = 0;
};

} // namespace engine
