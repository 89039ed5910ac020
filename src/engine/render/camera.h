#pragma once

#include "engine/core/component.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

struct ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

// A perspective camera looking along its transform's forward (+z). Screen
// points are in pixels from the bottom left; their z is the distance in front
// of the camera.
class camera : public component_of<camera> {
public:
    float field_of_view = 60; // vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 1000;
    // Bit i set: objects on layer i are drawn.
    std::uint32_t culling_mask = 0xffffffffu;

    // The camera renders to the whole screen.
    int pixel_width() const;
    int pixel_height() const;
    float aspect() const;

    glm::mat4 view_matrix() const;
    glm::mat4 projection_matrix() const;

    glm::vec3 world_to_screen_point(glm::vec3 world) const;
    glm::vec3 screen_to_world_point(glm::vec3 screen) const;
    ray screen_point_to_ray(glm::vec2 screen) const;

    void on_enable() override;
    void on_disable() override;
};

} // namespace engine
