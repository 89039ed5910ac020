/*
 * Sets a single coordinate of a transform by reading the whole position, replacing one component
 * and writing it back. The world and the local variants differ only in which position they read
 * and write.
 */
#include "game/core/TransformExtensions.h"

#include "engine/core/transform.h"

namespace game {

namespace {

// The axis indexes the vector directly, so it must be 0, 1 or 2 for x, y or z.
void set_world(engine::transform& t, int axis, float v) {
    engine::vec3 p = t.position();
    p[axis] = v;
    t.set_position(p);
}

void set_local(engine::transform& t, int axis, float v) {
    engine::vec3 p = t.local_position();
    p[axis] = v;
    t.set_local_position(p);
}

} // namespace

void TransformExtensions::position_x(engine::transform& t, float x) {
    set_world(t, 0, x);
}
void TransformExtensions::position_y(engine::transform& t, float y) {
    set_world(t, 1, y);
}
void TransformExtensions::position_z(engine::transform& t, float z) {
    set_world(t, 2, z);
}
void TransformExtensions::local_position_x(engine::transform& t, float x) {
    set_local(t, 0, x);
}
void TransformExtensions::local_position_y(engine::transform& t, float y) {
    set_local(t, 1, y);
}
void TransformExtensions::local_position_z(engine::transform& t, float z) {
    set_local(t, 2, z);
}

} // namespace game
