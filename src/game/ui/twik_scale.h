#pragma once

#include "engine/core/curve.h"
#include "game/ui/nui_twik.h"

namespace game {

// Adds the curves at the driver's phase to the scale its object started
// with, so a curve at 0 leaves that axis alone. The switches make Y and Z
// follow the X curve.
class twik_scale : public engine::component_of<twik_scale, nui_twik> {
public:
    engine::curve Xscale;
    engine::curve Yscale;
    engine::curve Zscale;
    bool scale_Y_by_X = false;
    bool scale_Z_by_X = false;

    void prepare() override;
    void update_prop() override;

private:
    engine::vec3 start_scale{1.0f};
};

} // namespace game
