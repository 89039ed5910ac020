#pragma once

namespace engine {
class transform;
}

namespace game {

// Replace one coordinate of a position and keep the other two.
struct TransformExtensions {
    static void position_x(engine::transform& t, float x);
    static void position_y(engine::transform& t, float y);
    static void position_z(engine::transform& t, float z);
    static void local_position_x(engine::transform& t, float x);
    static void local_position_y(engine::transform& t, float y);
    static void local_position_z(engine::transform& t, float z);
};

} // namespace game
