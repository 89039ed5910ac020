#pragma once

#include "engine/core/component.h"

namespace engine {

// Marks a transform that fixed_update moves (a camera rig following a body in
// the physics tick, an arrow placed there) so that it is drawn between the last
// two steps, like a rigid body. Game code that teleports it inside a fixed tick
// calls `snap`; moves made outside the fixed steps snap by themselves.
class interpolated_pose : public component_of<interpolated_pose> {
public:
    void snap();

    void on_enable() override;
    void on_disable() override;
};

} // namespace engine
