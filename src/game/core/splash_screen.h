#pragma once

#include "engine/core/component.h"
#include "engine/core/curve.h"

namespace engine {
class material;
class scene_object;
} // namespace engine

namespace game {

class cat_controller;
class player;
struct items_list;

// The title screen the program opens on: it keeps the display's own size as
// the game's full resolution (and lowers a large display at once unless the
// player chose full resolution), dresses the demo cat at random under a
// random water colour and keeps it bobbing, fades the title in, asks for
// data consent once, and fades out into the game. There is no registry in
// its scene: everything it touches is wired to it.
class splash_screen : public engine::component_of<splash_screen> {
public:
    // Presentation mode: the title stays and the game never starts by
    // itself; Space starts the title screen over.
    bool infinity_wait = false;
    engine::ref<cat_controller> CAT;

private:
    float cat_timer = 1;

public:
    engine::ref<engine::scene_object> GDPR;
    engine::ref<engine::material> MAT;
    engine::curve AC; // title opacity by phase

private:
    float phase = 0;
    float alpha_go = 0;

public:
    items_list* ITEMS = nullptr;
    // Only the holder of the demo cat's worn items.
    engine::ref<player> PL;
    engine::ref<engine::scene_object> FADER;

    void start() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    // The notice's accept button (and Enter while it shows).
    void press_accept();
    // The end of the fade-out.
    void start_game();
    void set_alpha();

    float splash_phase() const { return phase; }
    float alpha() const { return alpha_go; }
    float next_push_in() const { return cat_timer; }
    // The notice is up, waiting for the player.
    bool notice_shown() const;

    // Wider than this, the title screen lowers the resolution at once.
    static constexpr int large_display_width = 800;

private:
    // Before the first frame, in this order: the resolution, the notice and
    // the fader hidden, the water colour, the demo cat's items.
    void keep_display_resolution();
    void dress_demo();
    void steer_cat(float dt);
};

} // namespace game
