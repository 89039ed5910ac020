/*
 * Decides whether and how a sound is heard. The shorter play() forms fill in a source or a
 * position and end in the one that takes all three arguments; it checks the cooldown, places the
 * source, picks a variant and pitch, and starts it now or leaves the start to the controller's
 * delay. Clock, rotation and pitch rise live in the unit, so a play through one source affects the
 * next through another.
 */
#include "game/audio/soundUnit.h"

#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "game/audio/audio.h"
#include "game/audio/audio_source_controller.h"
#include "game/core/G.h"

#include <algorithm>
#include <cstdint>

namespace game {

namespace {

engine::vec3 camera_position() {
    G* g = G::AME.get();
    engine::transform* cam = g ? g->cam_t.get() : nullptr;
    return cam ? cam->position() : engine::vec3{0.0f};
}

float clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

} // namespace

void soundUnit::play() {
    if (audio* a = AUDIO()) play(a->free_source(), camera_position(), nullptr);
}

void soundUnit::play(engine::vec3 pos) {
    if (audio* a = AUDIO()) play(a->free_source(), pos, nullptr);
}

void soundUnit::play(engine::transform* TR) {
    if (audio* a = AUDIO()) play(a->free_source(), engine::vec3{0.0f}, TR);
}

void soundUnit::play(audio_source_controller* ASc) {
    play(ASc, engine::vec3{0.0f}, nullptr);
}

void soundUnit::play(audio_source_controller* ASc, engine::vec3 pos) {
    play(ASc, pos, nullptr);
}

void soundUnit::play(audio_source_controller* ASc, engine::transform* TR) {
    play(ASc, engine::vec3{0.0f}, TR);
}

void soundUnit::play(audio_source_controller* ASc, engine::vec3 pos, engine::transform* TR) {
    // No free source (or a unit without variants): dropped, and the unit's
    // clocks stay as they were, so the next request is not held back.
    if (!ASc || units.empty()) return;
    engine::audio_source* AS = ASc->AS.get();
    if (!AS) return;
    engine::context& ctx = ASc->ctx();
    const auto now = static_cast<float>(ctx.time.unscaled_time);

    // Zero means no limit, a positive value needs more than that many seconds since the last
    // accepted play, and a negative one blocks the unit entirely.
    if (culldown != 0.0f && !(culldown > 0.0f && now - TIME > culldown)) return;

    if (TR) {
        ASc->linkTR = TR;
        pos = TR->position();
    } else {
        // Sources are reused; without this the controller would keep moving this one after its
        // former target.
        ASc->linkTR = nullptr;
    }
    engine::transform* at = ASc->TR ? ASc->TR.get() : &ASc->transform();
    at->set_position(pos);

    const auto count = static_cast<std::int32_t>(units.size());
    if (shuffle_playback) {
        cur_playback = ctx.random.range(std::int32_t{0}, count);
    } else {
        // Steps before use, so after a reset three variants play as 1, 2, 0.
        ++cur_playback;
        if (cur_playback >= count || cur_playback < 0) cur_playback = 0;
    }
    const _units& u = units[static_cast<std::size_t>(cur_playback)];
    AS->clip = u.clip;
    AS->volume = u.volume;
    float pitch = ctx.random.range(u.pitch_min, u.pitch_max);

    if (pitch_culldown > 0.0f) {
        // With a step of 0.1 and a maximum of 5, quick repeats add 0.1, 0.2 and so on up to 0.5;
        // the sum added never exceeds 1. The first play after a long enough gap adds nothing.
        if (now - TIME < pitch_culldown) {
            pitch_culldown_multiply = std::min(pitch_culldown_multiply + 1.0f, pitch_culldown_multiply_max);
            pitch += clamp01(pitch_culldown_multiply * pitch_culldown_add);
        } else {
            pitch_culldown_multiply = 0;
        }
    }
    AS->pitch = pitch;
    AS->spatial_blend = spatial;

    // Written even when zero, which cancels a start still pending on this source. Otherwise the
    // controller's update() counts it down and calls play.
    ASc->delay = start_delay;
    if (start_delay > 0.0f) {
        AS->stop();
    } else {
        AS->set_time(0);
        AS->play();
    }
    // Both clocks run from the accepted request, not from the end of a start delay.
    TIME = now;
}

soundUnit::_units& soundUnit::get_unit(const engine::audio_clip* clip) {
    for (_units& u : units)
        if (u.clip.get() == clip) return u;
    return units.front();
}

const soundUnit::_units& soundUnit::get_unit(const engine::audio_clip* clip) const {
    // Both overloads share one search; the non-const one must go on changing nothing, since const
    // units pass through it.
    return const_cast<soundUnit*>(this)->get_unit(clip);
}

void soundUnit::reset_time(audio* manager) {
    if (randomize_on_start) {
        if (!manager) manager = AUDIO();
        // Without a manager the variants keep their order, but the state below is still reset.
        if (manager) units = manager->shuffle_soundUnits(units);
    }
    pitch_culldown_multiply = 0;
    TIME = 0;
    cur_playback = 0;
}

audio* soundUnit::AUDIO() {
    // An existing registry decides alone: if its AUDIO is null, the named manager is not tried.
    if (G* g = G::AME.get()) return g->AUDIO.get();
    return audio::named();
}

audio* soundUnit::AUDIO(const engine::scene& scene) {
    if (G* g = G::_AME(scene)) return g->AUDIO.get();
    engine::scene_object* o = scene.find("AUDIO");
    return o ? o->get_component<audio>() : nullptr;
}

} // namespace game
