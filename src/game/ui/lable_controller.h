#pragma once

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/transform.h"

namespace engine {
class material;
}

namespace game {

// The title label (the registry's LABLE): fades in while the level waits in
// the menu state and out once the run starts, the shop opens or the settings
// panel shows, then switches its object off. It rides with the course so it
// looks fixed in the world while the camera climbs.
class lable_controller : public engine::component_of<lable_controller> {
public:
    engine::ref<engine::transform> TR;
    engine::ref<engine::material> MAT;
    engine::curve AC; // opacity over the phase

    void on_enable() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    void set_alpha();

    float fade_phase() const { return phase; }
    float alpha() const { return alpha_go; }

private:
    // True while the run, the shop or the settings panel hides the title.
    bool menu_hides() const;

    float phase = 0;
    float alpha_go = 0;
};

} // namespace game
