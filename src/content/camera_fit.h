#pragma once

#include "engine/core/component.h"

namespace content {

// The course is framed for a portrait phone: 25.1 degrees up and down from 24
// in front of the boat shows about 6 × 10.7 units. The camera stands well
// back so that what floats toward it (a wrecked cat at z -15, markers that
// pop out, the fish that swim in front) stays in view in front of the lens.
// A wider window keeps that height and sees more rock at the sides; a
// narrower one widens the view until the same width fits, so the corridor
// and its borders always stay in.
inline constexpr float designed_camera_distance = 24;
inline constexpr float designed_field_of_view = 25.09f;
inline constexpr float designed_aspect = 9.0f / 16.0f;

// The vertical field of view, in degrees, for a screen of this width ÷ height.
float fit_field_of_view(float aspect);

// On the game camera: sets its field of view for the screen's shape when it
// starts and whenever the window changes shape, and hands that value to the
// shop's zoom (`menu::shop_base_fov`). While the shop's blend is away from
// rest the zoom owns the camera's field of view.
class camera_fit : public engine::component_of<camera_fit> {
public:
    void on_enable() override;
    void late_update() override;

private:
    void apply();
    int fitted_width_ = 0;
    int fitted_height_ = 0;
};

} // namespace content
