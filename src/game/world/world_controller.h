#pragma once

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/task.h"
#include "engine/core/transform.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class particle_emitter;
}

namespace game {

class world_part;
class particle_decor;
class gate_fader;
class reset_jiggle_bones;
class garbage;
struct atmosphere_preset;

// The chain of two world parts that leapfrog upward, the shift back toward
// the origin, parcels, fish schools and the registers of pieces that follow
// a shift.
class world_controller : public engine::component_of<world_controller> {
public:
    bool decor_V2 = false;
    std::vector<engine::ref<particle_decor>> particle_decors;
    engine::ref<engine::scene_object> sideColliderGO;
    engine::ref<engine::particle_emitter> back_fishes;
    atmosphere_preset* atmosphere_old = nullptr;
    atmosphere_preset* atmosphere_cur = nullptr;
    atmosphere_preset* atmosphere_new = nullptr;
    float atmosphere_phase = 1;
    engine::curve atmosphere_blend;
    float phase = 0;
    engine::vec3 fishpos_from{0.0f};
    engine::vec3 fishpos_to{0.0f};
    float front_fish_timer = 0;
    float front_fish_timer_limit = 2;
    float world_coin_offset = 0;
    engine::curve V3inTR_offset;
    std::vector<engine::ref<world_part>> parts;
    engine::ref<engine::scene_object> way_template;
    engine::ref<engine::transform> builder;
    engine::ref<engine::scene_object> coin_burstGO;
    engine::ref<engine::transform> coin_burstTR;
    std::vector<engine::ref<gate_fader>> faders;
    int coin_index = -1;
    int extracoin_index = -1;
    int garbage_index = -1;
    int garbage_collector_index = -1;
    std::vector<int> platforms; // the designers set its length
    int platforms_count = 0;
    std::vector<engine::ref<reset_jiggle_bones>> reset_jiggle_boneses;
    engine::ref<engine::transform> background_tr;
    std::vector<engine::ref<garbage>> GARBAGE;
    // Unsigned: a layer mask may use all 32 bits.
    std::uint32_t world_mask = 0;

    void awake() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    // A copy gets blend presets of its own when it wakes; it never points at ours.
    std::unique_ptr<engine::component> clone() const override;

    void add_part(bool immediately);
    engine::task delayed_add_part();
    void add_part_fin(bool check_parcel);
    void offset_world();
    int parcel_lvl() const;
    bool wait_parcel() const;
    void open_parcel();
    void add_forward_fishes();
    void RESET_BB();

    // The blend toward the player's atmosphere, two seconds of game time.
    void update_atmosphere();
    // The nine colours; the texture and the music stay with `to`.
    void copy_atmosphere(atmosphere_preset* to, const atmosphere_preset* from);
    // A level start: the player's atmosphere at once, no blend running, and
    // its music. The level restart calls it.
    void start_atmosphere();

private:
    void settle_atmosphere(atmosphere_preset* target);

    // The colour-blend presets made on creation; a copy starts without them.
    struct blend_presets {
        std::unique_ptr<atmosphere_preset> old_preset;
        std::unique_ptr<atmosphere_preset> cur_preset;
        blend_presets();
        blend_presets(const blend_presets&);
        blend_presets& operator=(const blend_presets&) = delete;
        ~blend_presets();
    };
    blend_presets owned_presets_;
};

} // namespace game
