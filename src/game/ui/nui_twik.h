#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace game {

class twik;

// Base of the property components a `twik` drives. On creation each one
// registers with the driver on its own object; the driver prepares it before
// the first frame and then calls `update_prop` whenever its phase moves.
class nui_twik : public engine::component {
public:
    bool active = true;
    engine::ref<twik> TW;
    engine::ref<engine::transform> TR;

    nui_twik() = default;
    // Found again when the copy wakes, so a copy never drives the original.
    nui_twik(const nui_twik& other) : component(other), active(other.active) {}

    void awake() override;
    virtual void prepare() {}
    virtual void update_prop() {}

protected:
    // The driver's phase, unclamped (below 0 while it waits).
    float driver_phase() const;
};

} // namespace game
