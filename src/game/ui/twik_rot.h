#pragma once

#include "engine/core/curve.h"
#include "game/ui/nui_twik.h"

namespace game {

// Turns its object about its local z by the curve (degrees) at the driver's
// phase, on top of the angles it started with.
class twik_rot : public engine::component_of<twik_rot, nui_twik> {
public:
    engine::curve angle;

    void prepare() override;
    void update_prop() override;

private:
    engine::vec3 start_angle{0.0f};
};

} // namespace game
