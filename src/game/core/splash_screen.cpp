#include "game/core/splash_screen.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/material.h"
#include "engine/render/shader_globals.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/cat_items.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/vessel/cat_controller.h"
#include "game/world/atmosphere_preset.h"

#include <algorithm>
#include <vector>

namespace game {

namespace {

constexpr float phase_rate = 0.5f;
constexpr float notice_phase = 0.75f;
constexpr float fade_phase = 2.5f;
constexpr float skipped_phase = 3;
constexpr float presentation_phase = 2;

// One uniform draw from the list; an empty list draws nothing at all, so
// the draws after it stay where they were.
template <class T> T* pick(engine::random& rnd, const std::vector<T*>& list) {
    if (list.empty()) return nullptr;
    return list[static_cast<std::size_t>(rnd.range(0, static_cast<std::int32_t>(list.size())))];
}

item* pick(engine::random& rnd, const std::vector<engine::ref<item>>& list) {
    if (list.empty()) return nullptr;
    return list[static_cast<std::size_t>(rnd.range(0, static_cast<std::int32_t>(list.size())))].get();
}

} // namespace

void splash_screen::remap(const engine::ref_remapper& r) {
    r(CAT);
    r(GDPR);
    r(MAT);
    r(PL);
    r(FADER);
}

void splash_screen::digest(engine::state_digest& d) const {
    d.add(cat_timer);
    d.add(phase);
    d.add(alpha_go);
}

bool splash_screen::notice_shown() const {
    return GDPR && GDPR->active_self();
}

void splash_screen::start() {
    ctx().time.target_frame_rate = 60;
    keep_display_resolution();
    if (GDPR) GDPR->set_active(false);
    if (FADER) FADER->set_active(false);
    phase = 0;
    cat_timer = 0.1f;
    set_alpha();
    dress_demo();
}

void splash_screen::keep_display_resolution() {
    engine::context& c = ctx();
    // The display's own mode: the window (or an image already lowered by an
    // earlier launch) would halve the kept size at every start.
    const int w = c.screen.display_width, h = c.screen.display_height;
    if (w < 1 || h < 1) {
        engine::log_warning("splash: the display's size is unknown (", w, "x", h,
                            "); the full resolution kept from before stays");
        return;
    }
    engine::preference_store& prefs = c.prefs();
    {
        engine::preference_batch batch(prefs);
        prefs.set_float("default_resolution_x", static_cast<float>(w));
        prefs.set_float("default_resolution_y", static_cast<float>(h));
        batch.commit();
    }
    const bool full_resolution = prefs.has("enable_HD") && prefs.get_int("enable_HD", 0) == 1;
    if (w > large_display_width && !full_resolution)
        c.request_resolution(static_cast<int>(static_cast<float>(w) * 0.5f),
                             static_cast<int>(static_cast<float>(h) * 0.5f), true);
}

void splash_screen::dress_demo() {
    engine::random& rnd = ctx().random;
    if (ITEMS) {
        if (atmosphere_preset* a = pick(rnd, ITEMS->atmospheres))
            a->show_this(ctx().service<engine::shader_globals>());
    }
    if (PL && ITEMS) {
        // Head, body, boat: the order of the draws is part of the screen.
        if (!ITEMS->head_line.empty()) PL->head = pick(rnd, ITEMS->head_line);
        if (!ITEMS->body_line.empty()) PL->body = pick(rnd, ITEMS->body_line);
        if (!ITEMS->boat_line.empty()) PL->boat = pick(rnd, ITEMS->boat_line);
    }
    if (cat_controller* cat = CAT.get(); cat && cat->ITEMS) cat->ITEMS->reload();
}

void splash_screen::update() {
    engine::context& c = ctx();
    const engine::input_state& in = c.input;
    phase += G::deltaTime(c.time) * phase_rate;
    set_alpha();

    if (infinity_wait) {
        phase = std::min(phase, presentation_phase);
        if (in.went_down(engine::key::space)) c.load_scene("splash");
    }

    // The keyboard's way to the accept button, focus shown or not; a focused
    // button takes Enter first and uses it up.
    if (notice_shown() && in.went_down(engine::key::enter)) press_accept();

    bool skipped = false;
    if (phase > notice_phase) {
        if (!notice_shown() && !c.prefs().has("GDPR")) {
            if (GDPR) GDPR->set_active(true);
        } else if (in.pointer_went_down()) {
            phase = skipped_phase;
            skipped = true;
        }
    }
    // Asked every frame from here on; switching on what is on does nothing.
    if ((skipped || phase > fade_phase) && !notice_shown() && FADER) FADER->set_active(true);

    steer_cat(c.time.delta_time);
}

void splash_screen::steer_cat(float dt) {
    cat_controller* cat = CAT.get();
    if (!cat) return;
    cat_timer -= dt;
    const engine::transform& tr = cat->TR ? *cat->TR : cat->transform();
    const engine::vec3 at = tr.position();
    const float vx = cat->RB ? cat->RB->velocity().x : 0.0f;
    const float x = at.x;
    if (cat_timer >= 0) {
        // Turned back at the edges of the view between the pushes.
        if (x < -2 && vx < 0) cat->add_force(-1);
        if (x > 2 && vx > 0) cat->add_force(1);
        return;
    }
    if (x > -1 && x < 1)
        cat->add_force(cat->side());
    else if (x < -1)
        cat->add_force(-1);
    else if (x > 1)
        cat->add_force(1);
    // High up it drifts down a while; low down it pushes again soon.
    engine::random& rnd = ctx().random;
    cat_timer = at.y > 4 ? rnd.range(3.0f, 4.0f) : rnd.range(0.5f, 0.75f);
}

void splash_screen::press_accept() {
    engine::preference_store& prefs = ctx().prefs();
    {
        engine::preference_batch batch(prefs);
        prefs.set_int("GDPR", 1);
        batch.commit();
    }
    if (GDPR) GDPR->set_active(false);
}

void splash_screen::start_game() {
    ctx().load_scene("game");
}

void splash_screen::set_alpha() {
    alpha_go = AC.evaluate(phase);
    if (engine::material* m = MAT.get()) {
        m->set_float("_Fade", alpha_go);
        m->set_float("_UnscaledTime", static_cast<float>(ctx().time.unscaled_time * 0.2));
    }
}

} // namespace game
