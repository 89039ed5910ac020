#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {
class scene;
class scene_object;
} // namespace engine

namespace content {

// The star gift's display: the parcel places it where it burst and stands
// the won item on it. It comes forward out of the course toward the camera
// and sways slowly, always facing the player; a head or a body is worn by a
// cat of the display's own, a boat stands alone.
class gift_stand : public engine::component_of<gift_stand> {
public:
    float toward_camera = 9; // units in front of the course when it has settled
    float come_rate = 3;     // the ease toward there, per second
    float sway = 28;         // degrees either way about the vertical
    float sway_speed = 0.9f; // radians of the sway per second
    engine::ref<engine::transform> figure;

    void awake() override;
    void on_enable() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;

private:
    engine::vec3 rest_{0.0f}; // where the parcel placed it, in its parent's frame
    float forward_ = 0;
    float clock_ = 0;
};

// Dresses the pooled template "bonus_parcel": the box with its glow, its
// idle and opening clips, its sound, the gift display and the coin label.
void build_bonus_parcel(engine::scene& s, engine::scene_object& t);

} // namespace content
