#pragma once

#include "engine/core/curve.h"
#include "game/ui/nui_twik.h"

namespace game {

// Moves its object by the curves at the driver's phase: an offset from where
// it started, or (without `use_startpos`) a velocity in units per second.
class twik_move : public engine::component_of<twik_move, nui_twik> {
public:
    engine::curve Xmove;
    engine::curve Ymove;
    engine::vec3 start_pos{0.0f};
    bool use_startpos = true;

    void prepare() override;
    void update_prop() override;
};

} // namespace game
