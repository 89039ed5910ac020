/*
 * Makes the cat's two clips from keyed curves. The push plays once and, through an event at its
 * end, cross-fades into the idle, which loops. Position and angle keys are absolute local values,
 * so they are written as offsets from cat_rest, the same pose the figure is built in; a change to
 * the rest pose then carries over to both clips.
 */
#include "content/cat_clips.h"

#include "content/cat_figure.h"
#include "engine/anim/animation_player.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace content {

namespace {

using P = engine::anim_property;

// Keys of (time, value) that ease in and out of each one: a wiggle settles
// on every key instead of overshooting it.
engine::curve keys(std::initializer_list<std::pair<float, float>> tv) {
    engine::curve c;
    for (auto [t, v] : tv)
        c.add_key({t, v, 0, 0});
    return c;
}

} // namespace

std::shared_ptr<engine::animation_clip> make_cat_push_clip() {
    constexpr float length = 0.5f;
    auto clip = std::make_shared<engine::animation_clip>(cat_push_clip, length, engine::wrap_mode::once);
    // The whole cat squashes as the jet fires and stretches as it lifts off;
    // the worn items are on the root, so they squash with it.
    clip->animate("", P::local_scale_y,
                  keys({{0, 1}, {0.07f, 0.86f}, {0.19f, 1.1f}, {0.32f, 0.97f}, {0.45f, 1}}));
    // Width moves against height so the cat seems to keep its volume: at 0.07 s the scales
    // multiply to 0.86 * 1.1 * 1.1, about 1.04.
    for (P axis : {P::local_scale_x, P::local_scale_z})
        clip->animate("", axis, keys({{0, 1}, {0.07f, 1.1f}, {0.19f, 0.94f}, {0.32f, 1.02f}, {0.45f, 1}}));
    // Paws paddle, out of step with each other.
    const float lift = 0.025f;
    // The left paw peaks at 0.1 s and again at 0.34 s, the second time at 0.6 of the lift, or
    // 0.015.
    clip->animate(cat_paths::paw_L, P::local_position_y,
                  keys({{0, cat_rest::paw_L.y},
                        {0.1f, cat_rest::paw_L.y + lift},
                        {0.22f, cat_rest::paw_L.y},
                        {0.34f, cat_rest::paw_L.y + lift * 0.6f},
                        {0.46f, cat_rest::paw_L.y}}));
    // The same paddle 0.06 s later; the extra key at 0.04 s holds the paw at rest until its turn
    // comes.
    clip->animate(cat_paths::paw_R, P::local_position_y,
                  keys({{0, cat_rest::paw_R.y},
                        {0.04f, cat_rest::paw_R.y},
                        {0.16f, cat_rest::paw_R.y + lift},
                        {0.28f, cat_rest::paw_R.y},
                        {0.4f, cat_rest::paw_R.y + lift * 0.6f},
                        {0.5f, cat_rest::paw_R.y}}));
    // The tilts use the times of the lifts, so each paw is tipped furthest when it is highest.
    clip->animate(cat_paths::paw_L, P::local_euler_x,
                  keys({{0, 0}, {0.1f, -22}, {0.22f, 6}, {0.34f, -12}, {0.46f, 0}}));
    clip->animate(cat_paths::paw_R, P::local_euler_x,
                  keys({{0, 0}, {0.16f, -22}, {0.28f, 6}, {0.4f, -12}, {0.5f, 0}}));
    // Ears flick back from the rush of water; the springs carry the flaps.
    clip->animate(
        cat_paths::ear_L, P::local_euler_z,
        keys({{0, cat_rest::ear_tilt}, {0.08f, cat_rest::ear_tilt + 22}, {0.3f, cat_rest::ear_tilt}}));
    clip->animate(
        cat_paths::ear_R, P::local_euler_z,
        keys({{0, -cat_rest::ear_tilt}, {0.08f, -cat_rest::ear_tilt - 22}, {0.3f, -cat_rest::ear_tilt}}));
    clip->animate(cat_paths::tail, P::local_euler_z,
                  keys({{0, cat_rest::tail_turn},
                        {0.12f, cat_rest::tail_turn - 25},
                        {0.3f, cat_rest::tail_turn + 12},
                        {0.48f, cat_rest::tail_turn}}));
    // The push does not loop, so this event is what brings the cat back to idling. The player must
    // hold both clips for the name to be found. All curves are back at rest by now, where the idle
    // also begins, so the fade has no pose to jump across.
    clip->add_event(length, "to_idle",
                    [](engine::animation_player& p) { p.cross_fade(cat_idle_clip, 0.3f); });
    return clip;
}

// Each curve starts and ends at rest, which hides the seam of the loop. The movements peak at
// different times, so the cat does not seem to move all at once.
std::shared_ptr<engine::animation_clip> make_cat_idle_clip() {
    constexpr float length = 3.2f;
    auto clip = std::make_shared<engine::animation_clip>(cat_idle_clip, length, engine::wrap_mode::loop);
    clip->animate("", P::local_scale_y, keys({{0, 1}, {1.6f, 1.025f}, {3.2f, 1}}));
    clip->animate("", P::local_scale_x, keys({{0, 1}, {1.6f, 0.99f}, {3.2f, 1}}));
    clip->animate(cat_paths::tail, P::local_euler_z,
                  keys({{0, cat_rest::tail_turn},
                        {0.9f, cat_rest::tail_turn + 12},
                        {2.1f, cat_rest::tail_turn - 8},
                        {3.2f, cat_rest::tail_turn}}));
    // The repeated rest key at 2.2 s keeps the ear still until then. Without it the ear would
    // drift toward the flick from the start of the loop.
    clip->animate(cat_paths::ear_R, P::local_euler_z,
                  keys({{0, -cat_rest::ear_tilt},
                        {2.2f, -cat_rest::ear_tilt},
                        {2.28f, -cat_rest::ear_tilt - 16},
                        {2.42f, -cat_rest::ear_tilt}}));
    // Held at rest until 1 s in the same way, then a tap of 0.22 s.
    clip->animate(cat_paths::paw_L, P::local_position_y,
                  keys({{0, cat_rest::paw_L.y},
                        {1.0f, cat_rest::paw_L.y},
                        {1.1f, cat_rest::paw_L.y + 0.014f},
                        {1.22f, cat_rest::paw_L.y}}));
    return clip;
}

std::vector<std::shared_ptr<const engine::animation_clip>> make_cat_clips() {
    return {make_cat_push_clip(), make_cat_idle_clip()};
}

} // namespace content
