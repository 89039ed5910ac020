#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {
class animation_player;
class text_label;
} // namespace engine

namespace game {

class item;
struct soundUnit;

// The gift at the top of a bonus level: it catches the boat that rises to
// it, opens, and hands out a cosmetic item from the bonus catalogue, or
// coins every other time. The menu's gift buttons close an item gift.
class bonus_parcel : public engine::component_of<bonus_parcel> {
public:
    static constexpr const char* idle_clip = "idle_parcel_bonus";
    static constexpr const char* open_clip = "open_parcel_bonus";

    engine::ref<engine::animation_player> ANIM;
    engine::ref<engine::transform> root;
    engine::ref<engine::transform> TR;
    bool wait4open = false;
    float open_phase = 0;
    engine::ref<engine::transform> impactTR;
    engine::ref<engine::scene_object> temp_garbage1;
    engine::ref<engine::scene_object> temp_garbage2;
    engine::ref<engine::scene_object> glowGO;
    soundUnit* SOUND = nullptr;
    engine::ref<engine::scene_object> impact_infoGO;
    engine::ref<engine::text_label> impact_infoTM;
    int add_coins_count = 0;
    engine::ref<item> BONUS;

    void on_enable() override;
    void update() override;
    void fixed_update() override;
    void late_update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    void star_bang();
    void add_coins();
    // The coin label has faded: the parcel goes back to its pool.
    void fin_coin();

private:
    engine::transform& parcel() const { return TR ? *TR : transform(); }
    // A display copy taken from the pool and stood on the gift display.
    engine::scene_object* show_copy(engine::scene_object& source);
    // Display copies a parcel still holds from an earlier gift go back to
    // the pool, so a clone is never shown twice or lost under a hidden parcel.
    void release_copies();
};

} // namespace game
