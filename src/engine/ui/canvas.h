#pragma once

#include "engine/core/component.h"

#include <glm/vec2.hpp>

namespace engine {

class camera;

// The root of a UI: scales a portrait reference resolution to the screen.
// In overlay mode its rectangle covers the screen in pixels, centred, so a
// child at the centre sits at the screen's centre.
class canvas : public component_of<canvas> {
public:
    enum class mode { screen_overlay, screen_camera, world };
    mode render_mode = mode::screen_overlay;
    ref<camera> world_camera; // for screen_camera
    glm::vec2 reference_resolution{1080.0f, 1920.0f};
    float match_width_or_height = 0.5f; // 0 matches width, 1 height, blended logarithmically

    float scale_factor() const { return scale_factor_; }
    // Recomputes scale and rectangle from the screen; runs every late tick.
    void refresh();

    void awake() override { refresh(); }
    void late_update() override { refresh(); }
    void remap(const ref_remapper& r) override;

private:
    float scale_factor_ = 1;
};

} // namespace engine
