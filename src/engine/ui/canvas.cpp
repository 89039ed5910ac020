#include "engine/ui/canvas.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

void canvas::refresh() {
    glm::vec2 screen{static_cast<float>(std::max(1, ctx().screen.width)),
                     static_cast<float>(std::max(1, ctx().screen.height))};
    float lw = std::log2(screen.x / std::max(1.0f, reference_resolution.x));
    float lh = std::log2(screen.y / std::max(1.0f, reference_resolution.y));
    scale_factor_ = std::exp2(lw + (lh - lw) * std::clamp(match_width_or_height, 0.0f, 1.0f));
    if (auto* rt = object().get_component<rect_transform>()) {
        rt->anchor_min = rt->anchor_max = glm::vec2{0.0f};
        rt->pivot = glm::vec2{0.5f};
        rt->size_delta = screen / scale_factor_;
    }
    if (render_mode == mode::screen_overlay) {
        transform().set_local_position({screen * 0.5f, 0.0f});
        transform().set_local_scale(glm::vec3{scale_factor_});
    }
}

} // namespace engine

namespace engine {
void canvas::remap(const ref_remapper& r) { r(world_camera); }
} // namespace engine
