#pragma once

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/transform.h"

namespace game {

// The bonus star: released by a gate when the part's coin goal was met, it
// flies from the course to its target, spinning and shrinking, and fills one
// step of the bonus meter.
class collecting_star : public engine::component_of<collecting_star> {
public:
    // Flight progress over the seconds since release; the star lands once it reaches 0.8.
    engine::curve AC;
    engine::ref<engine::scene_object> GO;
    engine::ref<engine::transform> TR;
    engine::ref<engine::transform> TARGET;
    engine::vec3 VEl_pos{0.0f};
    engine::vec3 ANGVEL{0.0f};
    engine::vec3 POS{0.0f};
    float phase = 0;
    engine::vec3 start_scale{0.5f};
    bool WAIT = false;
    engine::ref<engine::transform> glowTR;

    void on_enable() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    // -1 or +1 from the shared generator.
    float side();

private:
    void arrive(engine::vec3 at);
};

} // namespace game
