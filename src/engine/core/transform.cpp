/*
 * Stores each object's pose relative to its parent and works out world values on demand by walking
 * up the parent chain, so moving an ancestor needs no update below it. Setting a world position or
 * rotation goes the other way: the value is converted through the parent and stored as a local
 * one. Reparenting must keep three things in step: the parent link, the parent's child list and,
 * for live objects without a parent, the scene's root list. set_parent does this, restores the
 * world pose if asked, and then refreshes activation.
 */
#include "engine/core/transform.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {
namespace {

float wrap_degrees(float d) {
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 below.
    float w = std::fmod(d, 360.0f);
    if (w < 0) w += 360.0f;
    // fmod of a tiny negative can round up to exactly 360
    return w >= 360.0f ? 0.0f : w;
}

} // namespace

const tracked* transform::life_owner() const {
    return owner_;
}

// Rotation matrix R = Ry * Rx * Rz; the angles come back from its entries.
vec3 transform::euler_from_quat(quat q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q)); // m[col][row]
    auto at = [&](int row, int col) { return m[col][row]; };
    // Entry (1, 2) of R is -sin x. Rounding can push it just past 1, where asin would give NaN.
    float sx = std::clamp(-at(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Both atan2 calls rely on entries scaled by cos x, which vanish near the poles; the limit is
    // reached at about 89.74 degrees.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else { // looking straight up or down: put all the turn into y
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0;
    }
    return {wrap_degrees(glm::degrees(x)), wrap_degrees(glm::degrees(y)), wrap_degrees(glm::degrees(z))};
}

quat transform::quat_from_euler(vec3 degrees) {
    vec3 r = glm::radians(degrees);
    quat qx = glm::angleAxis(r.x, vec3{1, 0, 0});
    quat qy = glm::angleAxis(r.y, vec3{0, 1, 0});
    quat qz = glm::angleAxis(r.z, vec3{0, 0, 1});
    // The rightmost factor applies first: z, then x, then y, the same order euler_from_quat takes
    // apart.
    return glm::normalize(qy * qx * qz);
}

glm::mat4 transform::local_matrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), local_position_);
    m *= glm::mat4_cast(local_rotation_);
    return glm::scale(m, local_scale_);
}

glm::mat4 transform::local_to_world() const {
    glm::mat4 m = local_matrix();
    // Each ancestor multiplies from the left, so the root's matrix is applied last.
    for (const transform* p = parent_; p; p = p->parent_)
        m = p->local_matrix() * m;
    return m;
}

glm::mat4 transform::world_to_local() const {
    return glm::inverse(local_to_world());
}

vec3 transform::position() const {
    return parent_ ? parent_->transform_point(local_position_) : local_position_;
}

void transform::set_position(vec3 p) {
    local_position_ = parent_ ? parent_->inverse_transform_point(p) : p;
}

quat transform::rotation() const {
    return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_;
}

void transform::set_rotation(quat q) {
    q = glm::normalize(q);
    // World rotation is parent * local, so the parent's inverse goes on the left.
    local_rotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
}

vec3 transform::lossy_scale() const {
    return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_;
}

vec3 transform::transform_point(vec3 local) const {
    vec3 p = local_position_ + local_rotation_ * (local_scale_ * local);
    return parent_ ? parent_->transform_point(p) : p;
}

// Undoes transform_point in reverse, from the root down: move, turn, then scale. It divides by the
// scales, so each one on the chain must be nonzero.
vec3 transform::inverse_transform_point(vec3 world) const {
    vec3 p = parent_ ? parent_->inverse_transform_point(world) : world;
    vec3 unrotated = glm::inverse(local_rotation_) * (p - local_position_);
    return unrotated / local_scale_;
}

vec3 transform::transform_direction(vec3 local) const {
    return rotation() * local;
}

vec3 transform::inverse_transform_direction(vec3 world) const {
    return glm::inverse(rotation()) * world;
}

// Unlike a direction, a vector is scaled as well as turned; unlike a point, it is not moved.
vec3 transform::transform_vector(vec3 local) const {
    vec3 v = local_rotation_ * (local_scale_ * local);
    return parent_ ? parent_->transform_vector(v) : v;
}

vec3 transform::inverse_transform_vector(vec3 world) const {
    vec3 v = parent_ ? parent_->inverse_transform_vector(world) : world;
    return (glm::inverse(local_rotation_) * v) / local_scale_;
}

transform* transform::child(int index) const {
    if (index < 0 || index >= child_count()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

// Looks at direct children only; the first of several with the same name wins.
transform* transform::find(std::string_view child_name) const {
    for (transform* c : children_)
        if (c->object().name() == child_name) return c;
    return nullptr;
}

int transform::sibling_index() const {
    if (parent_) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int>(it - parent_->children_.begin());
    }
    const auto& roots = owner_->owner_scene().roots();
    auto it = std::find(roots.begin(), roots.end(), owner_);
    return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
}

void transform::set_sibling_index(int index) {
    if (!parent_) return; // root order is creation order
    auto& list = parent_->children_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // The index counts among the remaining siblings: with four children, three are left after the
    // erase, so 9 becomes 3 and puts us last.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

// A transform counts as its own child here, which is how set_parent refuses to parent an object to
// itself.
bool transform::is_child_of(const transform& ancestor) const {
    for (const transform* p = this; p; p = p->parent_)
        if (p == &ancestor) return true;
    return false;
}

transform& transform::root() {
    transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

// Leaves the scene's root list and the local pose alone; set_parent takes care of those.
void transform::detach_from_parent() {
    if (!parent_) return;
    auto& list = parent_->children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    parent_ = nullptr;
}

namespace {

bool even(vec3 s) {
    return s.x == s.y && s.y == s.z;
}

} // namespace

// The product of the local scales is our world size along our own axes unless
// some ancestor scales unevenly with a turn below it, which mixes its axes.
bool transform::lossy_scale_is_exact() const {
    const quat none{1.0f, 0.0f, 0.0f, 0.0f};
    bool turned_below = local_rotation_ != none;
    for (const transform* p = parent_; p; p = p->parent_) {
        // Checked before p's own turn is counted, since that turn applies after p's scale and
        // matters only to ancestors above it. Example: under a parent scaled (2, 1, 1), a 90
        // degree turn about z lays our x along its y, so our real size is (1, 2, 1) while
        // lossy_scale says (2, 1, 1).
        if (turned_below && !even(p->local_scale_)) return false;
        if (p->local_rotation_ != none) turned_below = true;
    }
    return true;
}

vec3 transform::own_axes_scale(const glm::mat3& world, quat world_rot) const {
    if (lossy_scale_is_exact()) return lossy_scale();
    // With the world turn taken out, the diagonal is the size along our own axes; any skew sits
    // off the diagonal and is dropped.
    const glm::mat3 unturned = glm::mat3_cast(glm::inverse(world_rot)) * world;
    return {unturned[0][0], unturned[1][1], unturned[2][2]};
}

// The scale that keeps our world size under the new parent. Under an evenly
// scaled parent that is our size over its scale, axis by axis (exact, with
// the least rounding). An uneven one scales our axes by how we lie in it: then
// it is what remains of the wanted local matrix once our local turn is taken
// out, exact unless the parent would have to skew us.
void transform::keep_world_scale(const glm::mat3& world, vec3 own_scale) {
    const vec3 ps = parent_ ? parent_->lossy_scale() : vec3{1.0f};
    const glm::mat3 parent_m = parent_ ? glm::mat3(parent_->local_to_world()) : glm::mat3(1.0f);
    const bool plain = !parent_ || (even(ps) && parent_->lossy_scale_is_exact());
    if (plain || glm::determinant(parent_m) == 0.0f) { // a parent squashed flat cannot be undone
        // A size of 3 under a parent scale of 2 gives 1.5; an axis the parent scales to 0 takes
        // our own size unchanged.
        for (int i = 0; i < 3; ++i)
            local_scale_[i] = ps[i] != 0 ? own_scale[i] / ps[i] : own_scale[i];
        return;
    }
    // Uses local_rotation_, so the new local rotation must be set before this runs.
    const glm::mat3 local = glm::mat3_cast(glm::inverse(local_rotation_)) * glm::inverse(parent_m) * world;
    local_scale_ = {local[0][0], local[1][1], local[2][2]};
}

bool transform::set_parent(transform* new_parent, bool keep_world_pose) {
    if (new_parent == parent_) return true;
    if (new_parent && new_parent->is_child_of(*this)) {
        log_error("transform: cannot parent '", owner_->name(), "' under its own descendant '",
                  new_parent->object().name(), "'");
        return false;
    }
    if (new_parent && &new_parent->object().owner_scene() != &owner_->owner_scene()) {
        log_error("transform: cannot parent '", owner_->name(), "' under '", new_parent->object().name(),
                  "' of another scene");
        return false;
    }
    if (new_parent && new_parent->object().is_template() != owner_->is_template()) {
        log_error("transform: cannot mix a template and a live object ('", owner_->name(), "' under '",
                  new_parent->object().name(), "')");
        return false;
    }
    // Taken before relinking, because these values depend on the old parent chain.
    vec3 world_pos = position();
    quat world_rot = rotation();
    glm::mat3 world = glm::mat3(local_to_world());
    vec3 own_scale = own_axes_scale(world, world_rot);
    scene& s = owner_->owner_scene();
    if (!parent_ && !owner_->is_template()) s.remove_root(*owner_);
    detach_from_parent();
    parent_ = new_parent;
    if (parent_)
        parent_->children_.push_back(this);
    else if (!owner_->is_template())
        s.add_root(*owner_);
    // Without this the local values stay as they are, and the object lands wherever they put it
    // under the new parent.
    if (keep_world_pose) {
        set_position(world_pos);
        set_rotation(world_rot);
        keep_world_scale(world, own_scale);
    }
    // Comes last, so hooks run by a change of activation see the new parent and the final pose.
    owner_->refresh_activation();
    return true;
}

} // namespace engine
