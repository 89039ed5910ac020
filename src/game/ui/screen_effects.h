#pragma once

#include "engine/core/component.h"
#include "engine/core/scene_object.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {
class material;
class ui_image;
} // namespace engine

namespace game {

class screen_effects_preset;

// The flash manager (the registry's SCREENFX): plays one full-screen colour
// flash at a time on a screen-covering image and fires the flash's events as
// its phase passes them. It ticks on its own object, so it keeps counting
// while the flash's object is switched off.
class screen_effects : public engine::component_of<screen_effects> {
public:
    // A frame advances a flash by this much time at most, so a slow frame
    // never skips the cover a level change hides behind.
    static constexpr float max_step = 0.02f;

    std::vector<screen_effects_preset*> se_presets;
    screen_effects_preset* se_preset = nullptr;
    engine::ref<const engine::material> additive_mat;
    engine::ref<engine::ui_image> IM;
    engine::ref<engine::scene_object> GO;
    float phase = 0;
    float old_phase = 0;

    // The first preset of that name; an unknown name does nothing.
    void show_se(std::string_view preset_name);
    void show_se(screen_effects_preset* preset);
    // Plays the current preset again from the start.
    void show_se();
    // While the flash shows: moves it to that phase and colours the image.
    void set_color(float new_phase);

    void update() override;
    void remap(const engine::ref_remapper& r) override;

private:
    std::uint32_t starts_ = 0; // lets a tick notice an event that started a flash
};

} // namespace game
