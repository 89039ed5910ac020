#pragma once

#include "engine/ui/ui_graphic.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace engine {

class material;
class texture;

// A filled rectangle: a colour over an optional texture, with rounded corners
// and a soft drop shadow for the game's buttons.
class ui_image : public component_of<ui_image, ui_graphic> {
public:
    ref<const texture> sprite;            // none: plain colour
    glm::vec4 uv_rect{0, 0, 1, 1};        // min x, min y, max x, max y of the sprite
    ref<const engine::material> material; // none: the image's default look
    float corner_radius = 0;              // in the element's units
    engine::color shadow_color{0.0f};     // alpha 0: no shadow
    float shadow_softness = 8;
    glm::vec2 shadow_offset{0, -4};
    // Takes presses that land on it, so what lies under it (the push
    // controls, other buttons) never sees them: dialog backgrounds.
    bool blocks_presses = false;

    // The colour drawn: `color` times the material's "_TintColor", its
    // alpha times "_Fade".
    engine::color final_color() const;
    // The sprite, else the material's main texture, else none.
    const texture* final_texture() const;

    void draw(overlay_painter& painter, const engine::rect& area, engine::color tint) const override;
    void remap(const ref_remapper& r) override;
};

} // namespace engine
