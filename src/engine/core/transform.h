#pragma once

#include "engine/core/ref.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class scene_object;

using vec2 = glm::vec2;
using vec3 = glm::vec3;
using quat = glm::quat;

// Position, rotation and scale of one scene object relative to its parent.
// Euler angles are in degrees and apply z first, then x, then y, the order
// the designers' tools use; read back they lie in [0, 360).
class transform {
public:
    explicit transform(scene_object& owner) : owner_(&owner) {}
    transform(const transform&) = delete;
    transform& operator=(const transform&) = delete;

    scene_object& object() const { return *owner_; }
    const tracked* life_owner() const; // its object

    // Local pose.
    vec3 local_position() const { return local_position_; }
    void set_local_position(vec3 p) { local_position_ = p; }
    quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(quat q) { local_rotation_ = glm::normalize(q); }
    vec3 local_scale() const { return local_scale_; }
    void set_local_scale(vec3 s) { local_scale_ = s; }
    vec3 local_euler_angles() const { return euler_from_quat(local_rotation_); }
    void set_local_euler_angles(vec3 degrees) { local_rotation_ = quat_from_euler(degrees); }

    // World pose.
    vec3 position() const;
    void set_position(vec3 p);
    quat rotation() const;
    void set_rotation(quat q);
    vec3 euler_angles() const { return euler_from_quat(rotation()); }
    void set_euler_angles(vec3 degrees) { set_rotation(quat_from_euler(degrees)); }
    // World scale, exact when no rotated parent scales unevenly.
    vec3 lossy_scale() const;

    glm::mat4 local_matrix() const;
    glm::mat4 local_to_world() const;
    glm::mat4 world_to_local() const;

    vec3 transform_point(vec3 local) const;
    vec3 inverse_transform_point(vec3 world) const;
    // Directions turn with the rotation only; vectors also scale.
    vec3 transform_direction(vec3 local) const;
    vec3 inverse_transform_direction(vec3 world) const;
    vec3 transform_vector(vec3 local) const;
    vec3 inverse_transform_vector(vec3 world) const;

    vec3 right() const { return transform_direction({1, 0, 0}); }
    vec3 up() const { return transform_direction({0, 1, 0}); }
    vec3 forward() const { return transform_direction({0, 0, 1}); }

    // Hierarchy. Re-parenting keeps the world pose unless asked not to; it may
    // activate or deactivate the subtree. Cycles, a parent in another scene and
    // mixing templates with the live tree are refused with a log line.
    transform* parent() const { return parent_; }
    bool set_parent(transform* new_parent, bool keep_world_pose = true);
    int child_count() const { return static_cast<int>(children_.size()); }
    transform* child(int index) const;
    const std::vector<transform*>& children() const { return children_; }
    // Room for n children, for a holder that borrows many objects in play.
    void reserve_children(std::size_t n) { children_.reserve(n); }
    transform* find(std::string_view child_name) const; // direct children only
    int sibling_index() const;
    void set_sibling_index(int index);
    bool is_child_of(const transform& ancestor) const;
    transform& root();

    static vec3 euler_from_quat(quat q);
    static quat quat_from_euler(vec3 degrees);

private:
    friend class scene;
    friend class scene_object;
    friend class pose_interpolation; // swaps drawn poses in and out bit for bit
    void detach_from_parent();
    bool lossy_scale_is_exact() const;
    vec3 own_axes_scale(const glm::mat3& world, quat world_rot) const;
    void keep_world_scale(const glm::mat3& world, vec3 own_scale);

    scene_object* owner_;
    transform* parent_ = nullptr;
    std::vector<transform*> children_;
    vec3 local_position_{0.0f};
    quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 local_scale_{1.0f};
};

} // namespace engine
