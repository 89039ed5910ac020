#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {
class animation_player;
class text_label;
} // namespace engine

namespace game {

class world_part;

// A gift parcel laid at the foot of a part. The world opens it when the
// vessel enters that part; its burst hands out the next reward of the cycle
// (coins or healing, a new atmosphere, a new garbage look) and the reward's
// display ends it with `finish`.
class parcels : public engine::component_of<parcels> {
public:
    engine::ref<engine::transform> TR;
    engine::vec3 pos{0.0f};
    engine::ref<engine::transform> root;
    engine::ref<engine::transform> meshTR;
    engine::ref<engine::transform> prtsTR;
    engine::ref<world_part> WP;
    engine::ref<engine::scene_object> impact_infoGO;
    engine::ref<engine::text_label> impact_infoTM;
    engine::ref<engine::scene_object> impactGO;
    engine::ref<engine::transform> impactTR;
    engine::ref<engine::scene_object> paintGO;
    engine::ref<engine::animation_player> ANIM;
    int add_coins_count = 0;
    engine::ref<engine::scene_object> temp_garbage;

    void on_enable() override;
    void on_disable() override;
    void update() override;
    void late_update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    // For the opening animation's events.
    void open_sound();
    void parcel_fin();
    void get_reward();
    // The end of the reward display; the healing reward calls it at once.
    void finish();

private:
    engine::transform& moved() const;
    // Gives the garbage copy back to its pool and lets the fish swim again:
    // the end of every display, also one cut short by the part being rebuilt.
    void end_display();
    // Only this parcel's own mark: a part may meanwhile wait on another one.
    void release_parts();

    bool fishes_stopped_ = false;
};

} // namespace game
