#pragma once

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/transform.h"

namespace engine {
class collider;
class text_label;
} // namespace engine

namespace game {

class twik;
class world_part;
struct soundUnit;

// The sliding door at a part's lower end. As the upper part's door it stays
// shut while the part below still holds garbage; once the vessel is through,
// it shuts behind it, banks the part's coins and asks for the next part.
class gate : public engine::component_of<gate> {
public:
    engine::ref<engine::collider> COL; // on: shut for good behind the vessel
    float gate_phase = 1;              // 0 shut, 1 open
    engine::ref<engine::transform> gateR;
    engine::ref<engine::transform> gateL;
    engine::curve gate_anim;
    engine::ref<world_part> WP;
    engine::ref<engine::scene_object> fade1;
    engine::ref<engine::scene_object> fade2;
    float open_dist = 4.5f;
    engine::ref<engine::text_label> IDTXT;
    engine::ref<engine::text_label> coin_progress;
    engine::ref<twik> coin_progressTWIK;
    engine::ref<engine::transform> coin_progressTR;
    soundUnit* gate_close = nullptr;

    void on_enable() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    void place_gate();
    void update_coin_progress();
    // The goal label as a fresh part shows it: empty, small and grey.
    void reset_coin_progress();

private:
    bool is_lower_part() const;
    void restart_label_tween();
    void pass_finished();
};

} // namespace game
