#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace game {

// Makes its object pop out toward the camera and float: a random throw and
// spin on every activation, then slowing, spinning down, wobbling and staying
// in a band around the view.
class impact_show : public engine::component_of<impact_show> {
public:
    // None means the component's own object.
    engine::ref<engine::transform> TR;
    bool use_POSVEL = true;
    engine::vec3 POSVEL{0.0f};
    engine::vec3 ANGVEL{0.0f};
    bool reset_z_on_show = false;
    engine::vec3 EULMUL{1.0f, 1.0f, 1.0f};
    // z is the fixed speed toward the camera.
    engine::vec3 VELMUL{1.0f, 1.0f, -30.0f};
    // Wobble amplitudes about x and z (times 30 degrees) and the fixed angle about y.
    engine::vec3 EULER{0.0f, 180.0f, 0.0f};
    float x_border = 0.5f;
    float y_border = 10;

    void on_enable() override;
    void fixed_update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    // -1 or +1 from the shared generator.
    float side();
    // For event lists.
    void hide();

private:
    engine::transform& moved() const;
};

} // namespace game
