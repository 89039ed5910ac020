#include "engine/render/camera.h"

#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/render_world.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

int camera::pixel_width() const {
    return std::max(1, ctx().screen.width);
}
int camera::pixel_height() const {
    return std::max(1, ctx().screen.height);
}
float camera::aspect() const {
    return static_cast<float>(pixel_width()) / static_cast<float>(pixel_height());
}

// Camera space: x right, y up, looking down +z; the left-handed world of the
// course, so the view flips z into OpenGL's right-handed clip convention.
glm::mat4 camera::view_matrix() const {
    glm::mat4 world_to_cam = transform().world_to_local();
    glm::mat4 flip_z = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1));
    return flip_z * world_to_cam;
}

glm::mat4 camera::projection_matrix() const {
    return glm::perspective(glm::radians(field_of_view), aspect(), near_clip, far_clip);
}

glm::vec3 camera::world_to_screen_point(glm::vec3 world) const {
    glm::vec3 local = transform().inverse_transform_point(world);
    // Undo the camera's own scale: projection uses distances in world units.
    local *= transform().lossy_scale();
    float depth = local.z;
    float half_h = std::tan(glm::radians(field_of_view) * 0.5f);
    float half_w = half_h * aspect();
    float d = std::abs(depth) > 1e-6f ? depth : 1e-6f;
    float nx = local.x / (d * half_w); // -1..1 across the view
    float ny = local.y / (d * half_h);
    return {(nx + 1) * 0.5f * static_cast<float>(pixel_width()),
            (ny + 1) * 0.5f * static_cast<float>(pixel_height()), depth};
}

glm::vec3 camera::screen_to_world_point(glm::vec3 screen) const {
    float half_h = std::tan(glm::radians(field_of_view) * 0.5f);
    float half_w = half_h * aspect();
    float nx = screen.x / static_cast<float>(pixel_width()) * 2 - 1;
    float ny = screen.y / static_cast<float>(pixel_height()) * 2 - 1;
    glm::vec3 local{nx * half_w * screen.z, ny * half_h * screen.z, screen.z};
    return transform().transform_point(local / transform().lossy_scale());
}

ray camera::screen_point_to_ray(glm::vec2 screen) const {
    glm::vec3 origin = transform().position();
    glm::vec3 far_point = screen_to_world_point({screen.x, screen.y, 1.0f});
    return {origin, glm::normalize(far_point - origin)};
}

// The renderer draws through the first active, enabled camera it knows.
void camera::on_enable() {
    owner_scene().system<render_world>().add(*this);
}

void camera::on_disable() {
    if (auto* w = owner_scene().find_system<render_world>()) w->remove(*this);
}

} // namespace engine
