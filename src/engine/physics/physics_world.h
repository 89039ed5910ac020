#pragma once

#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class b2World;
class b2Body;
class b2Fixture;

namespace engine {

class collider;
class rigid_body;
class layer_table;

// What a ray or circle cast hit first.
struct raycast_hit {
    vec3 point{0.0f};   // on the collider's surface, z = the cast origin's z
    vec3 normal{0.0f};  // the surface normal there, towards the caster
    float distance = 0; // along the cast, in the plane; 0 for a circle cast that starts touching
    ref<engine::collider> collider;
};

// The 2D physics of one scene (Box2D 2.4, metres, the plane z = 0). Made by the
// first body or collider with `scene.system<physics_world>()`, destroyed after
// every object of the scene.
//
// Each fixed step: transforms moved by game code are pushed to Box2D, the world
// steps, the contacts that began are delivered (`component::on_collision`),
// then bodies are written back to their transforms. Queries first push moved
// transforms too (`auto_sync_transforms`), so a collider placed by game code is
// seen by a cast in the same frame, before any step.
class physics_world : public scene_system {
public:
    // "No limit" for a cast distance: far beyond any course, small enough for
    // Box2D's float maths.
    static constexpr float no_limit = 100000.0f;
    static constexpr std::uint32_t all_layers = 0xffffffffu;
    // A circle cast counts a start this close to a surface (either side of it)
    // as touching rather than overlapping: Box2D's linear slop, the depth a
    // resting contact settles at.
    static constexpr float touch_tolerance = 0.005f;

    explicit physics_world(scene& owner);
    ~physics_world() override;
    physics_world(const physics_world&) = delete;
    physics_world& operator=(const physics_world&) = delete;

    vec2 gravity() const;
    void set_gravity(vec2 g);

    int velocity_iterations = 8;
    int position_iterations = 3;
    // Casts and overlaps push moved transforms first. Turning it off saves the
    // check when a caller knows nothing moved; `sync_transforms` does it by hand.
    bool auto_sync_transforms = true;
    bool queries_hit_triggers = true;

    // Every layer except one named "Ignore Raycast", if a layer has that name.
    std::uint32_t default_ray_layers() const;

    // The closest hit of a ray from `origin` along `direction` (its z is
    // ignored, the xy part normalised; a zero xy part misses). A ray starting
    // inside a collider does not hit that collider.
    bool raycast(vec3 origin, vec3 direction, raycast_hit& hit);
    bool raycast(vec3 origin, vec3 direction, float distance, raycast_hit& hit);
    bool raycast(vec3 origin, vec3 direction, float distance, std::uint32_t layer_mask, raycast_hit& hit);

    // The game's "sphere cast": a circle swept along `direction`. Like a ray, it
    // does not see a collider it already overlaps at the start, and finds what
    // lies beyond. A circle that only touches a collider (within
    // `touch_tolerance`) hits it at distance 0 when moving into it and passes
    // it when moving along or away.
    bool circle_cast(vec3 origin, float radius, vec3 direction, raycast_hit& hit);
    bool circle_cast(vec3 origin, float radius, vec3 direction, float distance, raycast_hit& hit);
    bool circle_cast(vec3 origin, float radius, vec3 direction, float distance, std::uint32_t layer_mask,
                     raycast_hit& hit);

    // A collider overlapping the circle, or nullptr.
    engine::collider* overlap_circle(vec3 center, float radius);
    engine::collider* overlap_circle(vec3 center, float radius, std::uint32_t layer_mask);

    // Pushes transforms moved by game code to Box2D now.
    void sync_transforms();

    void fixed_step(float dt) override;

    std::size_t body_count() const; // Box2D bodies, static ones included
    std::size_t fixture_count() const;

private:
    friend class rigid_body;
    friend class collider;
    friend struct box2d_access;
    struct listener;
    struct filter;
    struct pending_contact;

    // Components register while they are active and enabled.
    void add_body(rigid_body& b);
    void remove_body(rigid_body& b);
    void add_collider(collider& c);
    void remove_collider(collider& c);

    // Where a collider's fixture belongs: the nearest rigid body at or above its
    // object (not `exclude`), or none for a static collider.
    rigid_body* find_home(const collider& c, const rigid_body* exclude) const;
    void place_collider(collider& c, const rigid_body* exclude = nullptr);
    void release_collider(collider& c);
    void build_fixture(collider& c);
    void adopt_colliders(rigid_body& b);
    void orphan_colliders(rigid_body& b, bool rehome);
    void apply_mass(rigid_body& b);
    void wake_touching(b2Body& body);
    void wake_overlapping(const b2Fixture& fixture);

    void sync(bool before_step);
    void drop_destroyed();
    void sync_body(rigid_body& b);
    void sync_collider(collider& c, bool before_step);
    void write_back(rigid_body& b);
    void deliver_contacts();
    void refilter_if_matrix_changed();
    bool accepts(const b2Fixture& f, std::uint32_t mask) const;

    scene* scene_;
    const layer_table* layers_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<listener> listener_;
    std::unique_ptr<filter> filter_;
    std::vector<rigid_body*> bodies_;
    std::vector<collider*> colliders_;
    std::vector<pending_contact> contacts_;
    std::vector<pending_contact> delivering_;
    std::vector<b2Fixture*> candidates_;
    std::array<std::uint32_t, 32> matrix_{};
};

} // namespace engine
