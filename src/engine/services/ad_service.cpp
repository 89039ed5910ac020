/*
 * Answers advertisement requests locally and reports the results through one queue of callbacks.
 * Requests only post a result; listeners hear of it when `deliver()` runs, which the local service
 * does at the end of `begin_frame`. Delivery also moves the state: the service becomes initialised
 * and a placement becomes ready as the callback is handed out, so initialize, load and show each
 * need a delivery in between. One service answers by a fixed outcome or by a panel it times and
 * draws itself, the other replays scripted answers and records the calls. Listeners are held by
 * plain pointer and must be forgotten before they die.
 */
#include "engine/services/ad_service.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/render_world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <glm/ext/matrix_transform.hpp>

namespace engine {

namespace {

// The order must match the enumerators of `ad_outcome`, because both lookups below convert between
// index and value: index 3 is `fail_init` and "fail-init".
constexpr std::array<std::string_view, 6> outcome_names{"panel",     "complete",  "skip",
                                                        "fail-init", "fail-load", "silent"};

// Points on the edges count as inside, on all four sides.
bool inside(const screen_rect& r, glm::vec2 p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// Draws after every canvas.
constexpr int panel_overlay_order = 1 << 20;

} // namespace

std::string_view ad_outcome_name(ad_outcome o) {
    const auto i = static_cast<std::size_t>(o);
    return i < outcome_names.size() ? outcome_names[i] : "?";
}

std::optional<ad_outcome> ad_outcome_from_name(std::string_view name) {
    // The match is exact and case-sensitive; anything else gives no value, so the caller decides
    // what an unknown name means.
    for (std::size_t i = 0; i < outcome_names.size(); ++i)
        if (outcome_names[i] == name) return static_cast<ad_outcome>(i);
    return std::nullopt;
}

std::string_view ad_error_name(ad_init_error e) {
    // Without a default label, compilers that check enum switches can point out an enumerator
    // added later. `unknown` and values outside the enum share the return at the end.
    switch (e) {
    case ad_init_error::internal_error:
        return "INTERNAL_ERROR";
    case ad_init_error::invalid_argument:
        return "INVALID_ARGUMENT";
    case ad_init_error::ad_blocker_detected:
        return "AD_BLOCKER_DETECTED";
    case ad_init_error::unknown:
        break;
    }
    return "UNKNOWN";
}

std::string_view ad_error_name(ad_load_error e) {
    switch (e) {
    case ad_load_error::not_initialized:
        return "NOT_INITIALIZED";
    case ad_load_error::internal_error:
        return "INTERNAL_ERROR";
    case ad_load_error::invalid_argument:
        return "INVALID_ARGUMENT";
    case ad_load_error::no_fill:
        return "NO_FILL";
    case ad_load_error::timeout:
        return "TIMEOUT";
    case ad_load_error::unknown:
        break;
    }
    return "UNKNOWN";
}

std::string_view ad_error_name(ad_show_error e) {
    switch (e) {
    case ad_show_error::not_initialized:
        return "NOT_INITIALIZED";
    case ad_show_error::not_ready:
        return "NOT_READY";
    case ad_show_error::video_player_error:
        return "VIDEO_PLAYER_ERROR";
    case ad_show_error::invalid_argument:
        return "INVALID_ARGUMENT";
    case ad_show_error::no_connection:
        return "NO_CONNECTION";
    case ad_show_error::already_showing:
        return "ALREADY_SHOWING";
    case ad_show_error::internal_error:
        return "INTERNAL_ERROR";
    case ad_show_error::unknown:
        break;
    }
    return "UNKNOWN";
}

std::string_view ad_completion_name(ad_show_completion c) {
    switch (c) {
    case ad_show_completion::completed:
        return "COMPLETED";
    case ad_show_completion::skipped:
        return "SKIPPED";
    case ad_show_completion::unknown:
        break;
    }
    return "UNKNOWN";
}

// --- queued_ad_service ---------------------------------------------------------

queued_ad_service::queued_ad_service() {
    // Both lists get room because `deliver()` swaps them, so each buffer takes turns at collecting
    // new callbacks.
    pending_.reserve(16);
    delivering_.reserve(16);
}

bool queued_ad_service::is_ready(std::string_view placement) const {
    return std::find(ready_.begin(), ready_.end(), placement) != ready_.end();
}

// One load pays for one show: afterwards the placement has to be loaded again. A placement that is
// not ready is left as it is.
void queued_ad_service::use_up(std::string_view placement) {
    auto it = std::find(ready_.begin(), ready_.end(), placement);
    if (it != ready_.end()) ready_.erase(it);
}

// Clears the pointer rather than erasing the entry. That keeps the indices of a running delivery
// valid, and the entry's effect on the service still happens: a forgotten listener does not stop
// initialisation from taking hold. Both lists are searched because the callback may be waiting or
// already in the batch being handed out.
void queued_ad_service::forget(const ad_init_listener* listener) {
    for (auto* list : {&pending_, &delivering_})
        for (ad_callback& c : *list)
            if (c.init == listener) c.init = nullptr;
}

void queued_ad_service::forget(const ad_load_listener* listener) {
    for (auto* list : {&pending_, &delivering_})
        for (ad_callback& c : *list)
            if (c.load == listener) c.load = nullptr;
}

void queued_ad_service::forget(const ad_show_listener* listener) {
    for (auto* list : {&pending_, &delivering_})
        for (ad_callback& c : *list)
            if (c.show == listener) c.show = nullptr;
}

void queued_ad_service::deliver() {
    // A filled `delivering_` marks a delivery in progress, so a call from inside a callback
    // returns here and leaves the new entries for a later call.
    if (pending_.empty() || !delivering_.empty()) return; // a delivery is already running
    // Swapping first means requests made by callbacks land in the other list. They neither move
    // the entries being walked nor extend this batch, so a listener that loads again after every
    // failure cannot keep this loop going forever.
    delivering_.swap(pending_);
    // By index: a callback may forget a listener further down the batch.
    for (std::size_t i = 0; i < delivering_.size(); ++i) {
        ad_callback& c = delivering_[i];
        using k = ad_callback::kind;
        switch (c.what) {
        case k::init_complete:
            // Set before the listener is told, so it can call `load()` straight from the callback.
            initialized_ = true;
            if (c.init) c.init->on_initialization_complete();
            break;
        case k::init_failed:
            if (c.init) c.init->on_initialization_failed(c.init_error, c.message);
            break;
        case k::loaded:
            // Also set before the callback, so a listener may show the placement at once. A
            // placement loaded twice is listed once, which lets a single `use_up` clear it.
            if (!is_ready(c.placement)) ready_.push_back(c.placement);
            if (c.load) c.load->on_ad_loaded(c.placement);
            break;
        case k::load_failed:
            if (c.load) c.load->on_ad_failed_to_load(c.placement, c.load_error, c.message);
            break;
        case k::show_failure:
            if (c.show) c.show->on_ad_show_failure(c.placement, c.show_error, c.message);
            break;
        case k::show_start:
            if (c.show) c.show->on_ad_show_start(c.placement);
            break;
        case k::show_click:
            if (c.show) c.show->on_ad_show_click(c.placement);
            break;
        case k::show_complete:
            if (c.show) c.show->on_ad_show_complete(c.placement, c.completion);
            break;
        }
    }
    // Besides dropping the batch, this lets the next `deliver()` run.
    delivering_.clear();
}

// --- local_ad_service ----------------------------------------------------------

local_ad_service::local_ad_service(context& ctx) : local_ad_service(ctx, ctx.ad_answers) {}

local_ad_service::local_ad_service(context& ctx, ad_outcome outcome) : ctx_(ctx), outcome_(outcome) {
    overlay_order = panel_overlay_order;
    if (outcome_ != ad_outcome::panel)
        log_info("ads: the local service answers every request with '", ad_outcome_name(outcome_), "'");
}

local_ad_service::~local_ad_service() {
    // The render world refers to this object by address, so it has to be taken off the list before
    // it goes. The context must still be alive at this point.
    detach_from_scene();
}

void local_ad_service::initialize(std::string_view game_id, bool test_mode, bool per_placement_mode,
                                  ad_init_listener* listener) {
    log_info("ads: initialise '", game_id, "'", test_mode ? " in test mode" : "",
             per_placement_mode ? ", loading per placement" : "");
    ad_callback c{.init = listener};
    // Returns before anything is posted, so the listener waits without an answer; `load` and
    // `show` do the same.
    if (outcome_ == ad_outcome::silent) return;
    // Checked ahead of the outcome: an empty identifier reports `invalid_argument` even when the
    // service is set to refuse initialisation.
    if (game_id.empty()) {
        c.what = ad_callback::kind::init_failed;
        c.init_error = ad_init_error::invalid_argument;
        c.message = "no game identifier";
    } else if (outcome_ == ad_outcome::fail_init) {
        c.what = ad_callback::kind::init_failed;
        c.init_error = ad_init_error::internal_error;
        c.message = "the local service refuses to start (--ad-outcome fail-init)";
    } else {
        // This queues the success but does not initialise yet. A `load()` made right after this
        // call, before a delivery, still fails with `not_initialized`.
        c.what = ad_callback::kind::init_complete;
    }
    post(std::move(c));
}

void local_ad_service::load(std::string_view placement, ad_load_listener* listener) {
    // Starts out as a failure, so the refusing branches fill in just the reason and the last one
    // turns it into a success. The placement is copied because the view may be gone by the time
    // the callback is delivered.
    ad_callback c{
        .what = ad_callback::kind::load_failed, .load = listener, .placement = std::string(placement)};
    if (outcome_ == ad_outcome::silent) return;
    // The first refusal that applies wins, so an uninitialised service reports that even for an
    // empty placement.
    if (!is_initialized()) {
        c.load_error = ad_load_error::not_initialized;
        c.message = "the service is not initialised";
    } else if (placement.empty()) {
        c.load_error = ad_load_error::invalid_argument;
        c.message = "no placement";
    } else if (outcome_ == ad_outcome::fail_load) {
        c.load_error = ad_load_error::no_fill;
        c.message = "nothing to show (--ad-outcome fail-load)";
    } else {
        c.what = ad_callback::kind::loaded;
    }
    post(std::move(c));
}

void local_ad_service::show(std::string_view placement, ad_show_listener* listener) {
    ad_callback c{
        .what = ad_callback::kind::show_failure, .show = listener, .placement = std::string(placement)};
    if (outcome_ == ad_outcome::silent) return;
    if (!is_initialized()) {
        c.show_error = ad_show_error::not_initialized;
        c.message = "the service is not initialised";
    } else if (open_) {
        c.show_error = ad_show_error::already_showing;
        c.message = "an advertisement is on screen already";
    } else if (!is_ready(placement)) {
        c.show_error = ad_show_error::not_ready;
        c.message = "the placement is not loaded";
    } else {
        // Given up at once rather than on delivery, so a second show in the same frame cannot use
        // the same load twice.
        use_up(placement);
        c.what = ad_callback::kind::show_start;
        // Posts a copy, because the fixed answers reuse `c` for the completion below.
        post(c);
        // With a panel the completion comes later, from `close_panel`, when the player closes it
        // or its time runs out.
        if (outcome_ == ad_outcome::panel) {
            open_panel(placement, listener);
            return;
        }
        // Start and completion wait in the same queue in this order, so the listener gets both in
        // one delivery.
        c.what = ad_callback::kind::show_complete;
        c.completion =
            outcome_ == ad_outcome::skip ? ad_show_completion::skipped : ad_show_completion::completed;
    }
    post(std::move(c));
}

void local_ad_service::forget(const ad_show_listener* listener) {
    // The base clears callbacks already queued. The open panel keeps the listener as well, for the
    // click and completion it has yet to post, so that pointer must go too. The panel itself stays
    // open and its later callbacks reach nobody.
    queued_ad_service::forget(listener);
    if (listener_ == listener) listener_ = nullptr;
}

int local_ad_service::countdown_left() const {
    // Rounds up so the number shown reaches 0 only when the time is really over: with 2.1 seconds
    // left it says 3. Past the end it stays at 0.
    return std::max(0, static_cast<int>(std::ceil(countdown_seconds - shown_)));
}

void local_ad_service::open_panel(std::string_view placement, ad_show_listener* listener) {
    open_ = true;
    shown_ = 0;
    placement_ = placement;
    listener_ = listener;
    // Does nothing when there is no current scene; `begin_frame` tries again each frame while the
    // panel is open.
    attach_to_scene();
    log_info("ads: the advertisement panel opens for '", placement, "'");
}

void local_ad_service::close_panel(bool watched) {
    // Cleared before the completion is delivered, so the listener may start another show from its
    // callback if a placement is ready.
    open_ = false;
    detach_from_scene();
    post({.what = ad_callback::kind::show_complete,
          .show = listener_,
          .placement = placement_,
          .completion = watched ? ad_show_completion::completed : ad_show_completion::skipped});
    // Let go only after the post above has taken the pointer along.
    listener_ = nullptr;
    log_info("ads: the advertisement panel closes after ", shown_, " s, ", watched ? "watched" : "skipped");
}

// Asked again each frame while open: a scene loaded meanwhile has a render
// world of its own, which has never heard of the panel.
void local_ad_service::attach_to_scene() {
    scene* s = ctx_.current_scene();
    if (!s) return;
    render_world& world = s->system<render_world>();
    auto layers = world.overlays();
    // Looked up first, because this runs every frame and a second entry would list the panel
    // twice.
    if (std::find(layers.begin(), layers.end(), this) == layers.end()) world.add(*this);
}

// A scene left behind took its render world, and our place in it, along.
void local_ad_service::detach_from_scene() {
    // Uses the lookup that can come back empty, so a missing scene or render world simply means
    // there is nothing to remove.
    if (scene* s = ctx_.current_scene())
        if (render_world* world = s->find_system<render_world>()) world->remove(*this);
}

void local_ad_service::begin_frame(float unscaled_dt) {
    if (open_) {
        attach_to_scene();
        // A long stall counts for no more than the maximum step, so a hitch cannot run down the
        // countdown: with a maximum of 0.1 s, a 5 s pause adds 0.1 s. Negative steps add nothing.
        shown_ += std::clamp(unscaled_dt, 0.0f, ctx_.time.maximum_delta_time);
        const input_state& in = ctx_.input;
        bool close = in.went_down(key::enter) || in.went_down(key::space) || in.went_down(key::escape) ||
                     in.pad_went_down(pad_button::a) || in.pad_went_down(pad_button::b);
        // The drawing code asks the same function for its rectangles, which keeps what is pressed
        // in step with what is seen.
        const layout l =
            layout_for({static_cast<float>(ctx_.screen.width), static_cast<float>(ctx_.screen.height)});
        bool clicked = false;
        for (glm::vec2 p : in.presses()) {
            if (inside(l.close_area, p))
                close = true;
            else if (inside(l.card, p))
                clicked = true;
        }
        // Several presses on the card in one frame make one click, and closing in the same frame
        // outranks it.
        if (clicked && !close)
            post({.what = ad_callback::kind::show_click, .show = listener_, .placement = placement_});
        // Closing before the countdown is over reports a skip, afterwards a completion. Left
        // alone, the panel closes itself `auto_close_after` seconds past the countdown and counts
        // as watched.
        if (close)
            close_panel(countdown_over());
        else if (shown_ >= countdown_seconds + auto_close_after)
            close_panel(true);
    }
    // Runs with the panel closed too, since answers to initialize and load wait in the same queue.
    // Being last, it hands out a click or completion posted above within the same frame.
    deliver();
}

local_ad_service::layout local_ad_service::layout_for(glm::vec2 screen) {
    layout l;
    // At least one pixel each way, so an empty window still gives a unit above zero.
    const float w = std::max(1.0f, screen.x), h = std::max(1.0f, screen.y);
    // The layout is designed on 540 by 960 and scaled by the tighter direction. At 1080 by 1920
    // the unit is 2: the card is 920 by 1200 at (80, 360), the button 152 wide at (880, 1720), and
    // its press area starts 28 further out on each side.
    l.unit = std::min(w / 540.0f, h / 960.0f);
    const float u = l.unit;
    const float card_w = std::min(w - 40 * u, 460 * u), card_h = std::min(h - 200 * u, 600 * u);
    l.card = {(w - card_w) / 2, (h - card_h) / 2, card_w, card_h};
    const float size = 76 * u, margin = 24 * u;
    l.close_button = {w - margin - size, h - margin - size, size, size};
    const float grow = 14 * u; // a finger needs a little more than the drawn button
    l.close_area = {l.close_button.x - grow, l.close_button.y - grow, size + 2 * grow, size + 2 * grow};
    return l;
}

// Reads the state and changes none of it. All motion is a function of `shown_`, so the picture
// follows the same clamped time as the countdown.
void local_ad_service::draw_overlay(overlay_painter& p) {
    if (!open_) return;
    const glm::vec2 screen = p.screen_size();
    const layout l = layout_for(screen);
    const float u = l.unit, t = static_cast<float>(shown_);
    const screen_rect& card = l.card;

    p.draw_rect({0, 0, screen.x, screen.y}, {.fill = {0.01f, 0.04f, 0.08f, 0.94f}});
    p.draw_rect(card, {.fill = {0.05f, 0.27f, 0.40f, 1.0f},
                       .corner_radius = 36 * u,
                       .shadow = {0, 0, 0, 0.5f},
                       .shadow_softness = 24 * u,
                       .shadow_offset = {0, -10 * u}});

    // The little scene on the card: water light, rising bubbles, the boat
    // rocking under its dome, coins winking.
    // From the bottom up: the countdown bar and its words, two lines, the
    // title, then the little scene; the label at the top.
    const screen_rect water{card.x + 24 * u, card.y + 290 * u, card.width - 48 * u,
                            std::max(0.0f, card.height - 360 * u)};
    p.draw_rect(water, {.fill = {0.10f, 0.45f, 0.60f, 1.0f}, .corner_radius = 24 * u});
    // Bubbles begin and end outside the water, so they rely on this clip to slide in and out at
    // its edges.
    p.set_clip(water);
    for (int i = 0; i < 9; ++i) {
        // Each bubble takes about 4.5 seconds (1 / 0.22) to rise, and the offset per index keeps
        // the nine from moving as one row.
        const float phase = std::fmod(t * 0.22f + static_cast<float>(i) * 0.137f, 1.0f);
        const float size = (8.0f + static_cast<float>(i % 4) * 5.0f) * u;
        const float x = water.x + water.width * (0.08f + 0.1f * static_cast<float>(i)) +
                        std::sin(t * 2.1f + static_cast<float>(i)) * 8 * u;
        // Phase 0 puts the bubble just under the water and phase 1 just above it, so the jump back
        // to the start happens out of sight.
        const float y = water.y + phase * (water.height + size) - size;
        p.draw_rect({x, y, size, size}, {.fill = {0.85f, 0.95f, 1.0f, 0.35f}, .corner_radius = size / 2});
    }
    for (int i = 0; i < 3; ++i) {
        // Swings between 0.2 and 1, so a coin shrinks from 22 to 4.4 units. Taking off half the
        // current size below keeps its centre still.
        const float wink = 0.6f + 0.4f * std::sin(t * 4.0f + static_cast<float>(i) * 2.1f);
        const float size = 22 * u * wink;
        const float x = water.x + water.width * (0.25f + 0.25f * static_cast<float>(i)) - size / 2;
        const float y = water.y + water.height * 0.8f - size / 2;
        p.draw_rect({x, y, size, size}, {.fill = {1.0f, 0.81f, 0.19f, 1.0f}, .corner_radius = size / 2});
    }
    // The bob runs at twice the rate of the sideways drift, which makes the boat trace a flat
    // figure of eight.
    const glm::vec2 boat{water.x + water.width / 2 + std::sin(t * 1.3f) * 60 * u,
                         water.y + water.height * 0.38f + std::sin(t * 2.6f) * 10 * u};
    const float tilt = std::sin(t * 1.3f + 0.6f) * 0.25f;
    // Read from right to left: move the boat to the origin, tilt it, move it back. Rotating alone
    // would swing it around the screen's corner. The tilt peaks at 0.25 radians, about 14 degrees.
    p.set_transform(
        glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(boat, 0)), tilt, glm::vec3(0, 0, 1)) *
        glm::translate(glm::mat4(1.0f), glm::vec3(-boat, 0)));
    const float dome = 96 * u;
    p.draw_rect({boat.x - dome / 2, boat.y - dome * 0.2f, dome, dome},
                {.fill = {0.8f, 0.95f, 1.0f, 0.28f}, .corner_radius = dome / 2});
    p.draw_rect({boat.x - 26 * u, boat.y + 8 * u, 52 * u, 44 * u},
                {.fill = {0.98f, 0.62f, 0.25f, 1.0f}, .corner_radius = 20 * u});
    p.draw_rect({boat.x - 60 * u, boat.y - 28 * u, 120 * u, 44 * u},
                {.fill = {0.93f, 0.30f, 0.28f, 1.0f}, .corner_radius = 22 * u});
    // The words and bar below stand upright and lie outside the water, so both the tilt and the
    // clip have to be dropped first.
    p.set_transform(glm::mat4(1.0f));
    p.set_clip({});

    p.draw_text("Whisker Deep", {card.x, card.y + 214 * u, card.width, 60 * u}, {.font_size = 46 * u});
    text_style line{.font_size = 19 * u, .tint = {0.85f, 0.95f, 1.0f, 1.0f}, .wrap = true};
    p.draw_text("A cat, a round boat, the deep blue.\nPush left and right. Mind the dome!",
                {card.x + 12 * u, card.y + 112 * u, card.width - 24 * u, 90 * u}, line);

    // The countdown: a bar that fills, and the seconds left.
    const float done = static_cast<float>(std::min(1.0, shown_ / countdown_seconds));
    const screen_rect bar{card.x + 40 * u, card.y + 32 * u, card.width - 80 * u, 12 * u};
    p.draw_rect(bar, {.fill = {0.0f, 0.0f, 0.0f, 0.35f}, .corner_radius = 6 * u});
    p.draw_rect({bar.x, bar.y, bar.width * done, bar.height},
                {.fill = {1.0f, 0.81f, 0.19f, 1.0f}, .corner_radius = 6 * u});
    char text[48];
    if (countdown_over())
        std::snprintf(text, sizeof text, "Reward earned \u03A5");
    else
        std::snprintf(text, sizeof text, "Reward in %d", countdown_left());
    p.draw_text(text, {card.x, bar.y + bar.height + 10 * u, card.width, 40 * u}, {.font_size = 24 * u});
    p.draw_text("\u039E Advertisement", {card.x, card.y + card.height - 54 * u, card.width, 40 * u},
                {.font_size = 20 * u, .tint = {0.85f, 0.95f, 1.0f, 0.8f}});

    const screen_rect& b = l.close_button;
    // Lights the button up once closing it counts as watched. It works before that as well, but
    // then reports a skip.
    const bool ready = countdown_over();
    p.draw_rect(b, {.fill = ready ? color{1.0f, 0.81f, 0.19f, 1.0f} : color{1.0f, 1.0f, 1.0f, 0.16f},
                    .corner_radius = b.width / 2,
                    .shadow = {0, 0, 0, 0.4f},
                    .shadow_softness = 10 * u});
    p.draw_text("\u03A7", b,
                {.font_size = 40 * u, .tint = ready ? color{0.1f, 0.1f, 0.1f, 1.0f} : color{1.0f}});
    p.draw_text("Esc", {b.x, b.y - 30 * u, b.width, 26 * u},
                {.font_size = 20 * u, .tint = {0.85f, 0.95f, 1.0f, 0.7f}});
}

// --- scripted_ad_service -------------------------------------------------------

void scripted_ad_service::initialize(std::string_view game_id, bool test_mode, bool per_placement_mode,
                                     ad_init_listener* listener) {
    // Recorded before the answers are looked at, so calls that get no answer are counted too.
    // `count()` matches on the start of this text, for example "initialize demo test=1
    // per_placement=0".
    calls.push_back("initialize " + std::string(game_id) + " test=" + (test_mode ? "1" : "0") +
                    " per_placement=" + (per_placement_mode ? "1" : "0"));
    // With no answer left the call stays silent; otherwise each call uses up one answer, oldest
    // first.
    if (init_answers.empty()) return;
    init_answer a = std::move(init_answers.front());
    init_answers.pop_front();
    post({.what = a.ok ? ad_callback::kind::init_complete : ad_callback::kind::init_failed,
          .init = listener,
          .init_error = a.error,
          .message = std::move(a.message)});
}

void scripted_ad_service::load(std::string_view placement, ad_load_listener* listener) {
    calls.push_back("load " + std::string(placement));
    if (load_answers.empty()) return;
    load_answer a = std::move(load_answers.front());
    load_answers.pop_front();
    // The script alone decides: unlike the local service, nothing here asks whether the service is
    // initialised.
    post({.what = a.ok ? ad_callback::kind::loaded : ad_callback::kind::load_failed,
          .load = listener,
          .placement = std::string(placement),
          .load_error = a.error,
          .message = std::move(a.message)});
}

void scripted_ad_service::show(std::string_view placement, ad_show_listener* listener) {
    calls.push_back("show " + std::string(placement));
    // Remembered even when no answer follows, so `complete_last_show` can finish the show by hand.
    last_listener_ = listener;
    last_placement_ = placement;
    if (show_answers.empty()) return;
    show_answer a = std::move(show_answers.front());
    show_answers.pop_front();
    // A scripted answer may report a placement other than the one asked for; left empty, it
    // reports the requested one.
    const std::string answered = a.placement.empty() ? std::string(placement) : a.placement;
    if (a.what == show_answer::kind::failure) {
        post({.what = ad_callback::kind::show_failure,
              .show = listener,
              .placement = answered,
              .show_error = a.error,
              .message = std::move(a.message)});
        // Leaves before `use_up`, so a placement that failed to show remains ready.
        return;
    }
    // Uses up what was requested, even if the callbacks name something else.
    use_up(placement);
    post({.what = ad_callback::kind::show_start, .show = listener, .placement = answered});
    // Any other kind stops after the start, leaving the show unfinished until `complete_last_show`
    // posts its end.
    if (a.what == show_answer::kind::complete)
        post({.what = ad_callback::kind::show_complete,
              .show = listener,
              .placement = answered,
              .completion = a.completion});
}

void scripted_ad_service::forget(const ad_show_listener* listener) {
    queued_ad_service::forget(listener);
    // Otherwise a later `complete_last_show` would call a listener that is gone.
    if (last_listener_ == listener) last_listener_ = nullptr;
}

void scripted_ad_service::complete_last_show(ad_show_completion state, std::string_view placement) {
    // Posts without checking that a show took place; with no listener remembered, the delivery
    // passes it over. An empty placement means the last one shown.
    post({.what = ad_callback::kind::show_complete,
          .show = last_listener_,
          .placement = placement.empty() ? last_placement_ : std::string(placement),
          .completion = state});
}

int scripted_ad_service::count(std::string_view call_prefix) const {
    // A plain prefix test: "load" counts every load, and "load a" also counts a load of "ab".
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& c) { return c.starts_with(call_prefix); }));
}

// --- access --------------------------------------------------------------------

ad_service& ads(context& ctx) {
    // The first call without a service installs the local one, which reads `ctx.ad_answers` at
    // that moment. To use another from the start, install it before anything calls this. The
    // context owns the service; callers get a reference.
    if (ad_service* installed = ctx.find_service<ad_service>()) return *installed;
    return ctx.set_service<ad_service>(std::make_unique<local_ad_service>(ctx));
}

} // namespace engine
