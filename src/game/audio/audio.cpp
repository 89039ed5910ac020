/*
 * Plays one-shot sounds from a pool of sources and cross-fades music over a second ring of
 * sources. A one-shot request finds its unit, takes the first free source and leaves the rest to
 * the unit's own play. Music requests only pick the next ring slot and start it silent; update()
 * then raises that slot and lowers the others frame by frame. Mute state comes from the player's
 * two switches, one for the registered sources and one for the ring.
 */
#include "game/audio/audio.h"

#include "engine/audio/audio_engine.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "game/core/G.h"
#include "game/core/player.h"

#include <algorithm>

namespace game {

namespace {

engine::ref<audio> named_manager;

player* the_player() {
    G* g = G::AME.get();
    return g ? g->PL.get() : nullptr;
}

engine::transform* camera_transform() {
    G* g = G::AME.get();
    return g ? g->cam_t.get() : nullptr;
}

engine::vec3 camera_position() {
    engine::transform* cam = camera_transform();
    return cam ? cam->position() : engine::vec3{0.0f};
}

// The negated test also sends NaN to 0.
float clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

} // namespace

void audio::awake() {
    // If several objects carry this name, the last one to wake is the one named() returns.
    if (object().name() == "AUDIO") named_manager = this;
    if (start_on_creation) ManualStart();
}

void audio::start() {
    update_sound_enable();
    update_music_enable();
}

void audio::ManualStart() {
    // Sources come and go with their objects; room for them all up front
    // keeps registering off the heap during play.
    ASS.reserve(ASS.size() + AScontrollers.size() + ambientAS.size() + 64);
    // Controllers may have registered themselves already; ASS_add skips duplicates, so the overlap
    // does no harm.
    for (const auto& c : AScontrollers)
        if (c) ASS_add(c->AS.get());
    std::erase(sUnits, nullptr);
    // Null units must be gone before this loop, which calls through each pointer unchecked.
    // Passing this manager spares the units the lookup through AUDIO().
    for (soundUnit* su : sUnits)
        su->reset_time(this);
    started = true;
}

void audio::update() {
    const engine::time_state& time = ctx().time;
    // A scale of 0 is not passed on, so during a pause the mixer keeps the last running value.
    // old_timescale starts at 0, so the first non-zero scale is sent.
    if (AUDIO_MIXER && time.time_scale != 0.0f && time.time_scale != old_timescale) {
        AUDIO_MIXER->set_mixer_float("timescale", time.time_scale);
        old_timescale = time.time_scale;
    }

    const float dt = G::unscaledDeltaTime(time);
    for (std::size_t i = 0; i < ambientAS.size(); ++i) {
        audio_source_controller* c = ambientAS[i].get();
        engine::audio_source* AS = c ? c->AS.get() : nullptr;
        if (!AS) continue;
        if (static_cast<int>(i) == cur_ambient && currentAMBIENT) {
            const engine::audio_clip* clip = AS->clip.get();
            // Until the source really plays, for instance during a start delay, its volume stays
            // put and the fade-in does not run ahead. The check for empty units guards get_unit,
            // which falls back to the first variant.
            if (!clip || !AS->is_playing() || currentAMBIENT->units.empty()) continue;
            const float target = currentAMBIENT->get_unit(clip).volume;
            // Only raises: at speed 0.5 a target of 0.8 is reached after 1.6 seconds, and a volume
            // already above the target is left alone.
            if (AS->volume < target)
                AS->volume = std::max(0.0f, std::min(AS->volume + dt * fade_ambient_speed, target));
        } else if (AS->volume > 0.0f || AS->is_playing()) {
            AS->volume = clamp01(AS->volume - dt * fade_ambient_speed);
            if (AS->volume <= 0.0f) AS->stop();
        }
    }
}

void audio::remap(const engine::ref_remapper& r) {
    r(ambientAS);
    r(AScontrollers);
    r(ASS);
}

void audio::play_ambient(soundUnit* SU, float speed) {
    play_ambient(SU, speed, true);
}

void audio::play_ambient(soundUnit* SU, float speed, bool random_place) {
    // A repeated request neither restarts the music nor changes the fade speed.
    if (SU == currentAMBIENT) return;
    if (SU && SU->units.empty()) {
        // Nothing to play: switching to it would only fade the music out.
        if (!warned_no_variants) {
            warned_no_variants = true;
            engine::log_warning("audio: music '", SU->name, "' has no clip; the music stays as it was");
        }
        return;
    }
    fade_ambient_speed = speed;
    // The slot left behind keeps playing and update() fades it out. With two sources the index
    // goes 0, 1, 0; with a single one the new music takes over the same source at once.
    ++cur_ambient;
    if (cur_ambient >= static_cast<int>(ambientAS.size()) || cur_ambient < 0) cur_ambient = 0;
    currentAMBIENT = SU;
    audio_source_controller* c = cur_ambient < static_cast<int>(ambientAS.size())
                                     ? ambientAS[static_cast<std::size_t>(cur_ambient)].get()
                                     : nullptr;
    engine::audio_source* AS = c ? c->AS.get() : nullptr;
    if (!AS) {
        if (!warned_no_ambient) {
            warned_no_ambient = true;
            engine::log_warning("audio: '", object().name(), "' has no ambient source to play music on");
        }
        return;
    }
    // Silence was asked for: this slot stops now, while the previous one fades because
    // currentAMBIENT is null.
    if (!SU) {
        AS->stop();
        return;
    }
    SU->play(c, camera_transform());
    if (random_place) {
        // One draw whether or not the clip is there yet, so a late music clip
        // never shifts the shared sequence.
        const engine::audio_clip* clip = AS->clip.get();
        const float length = clip ? clip->length() : 0.0f;
        // Has to follow play(), which rewinds an undelayed start to 0. A draw of 0.25 on a 60
        // second clip starts it at 15 seconds.
        AS->set_time(ctx().random.value() * length);
    }
    // play() has just set the variant's full volume, so the fade-in must be prepared after it.
    AS->volume = 0;
}

audio_source_controller* audio::free_source() const {
    for (const auto& c : AScontrollers)
        if (audio_source_controller* found = c.get(); found && found->is_free()) return found;
    return nullptr;
}

void audio::play(soundUnit* sU, engine::vec3 pos, engine::transform* TR) {
    // With every source busy free_source() gives null, and the unit drops the request.
    if (sU) sU->play(free_source(), pos, TR);
}

void audio::play(soundUnit* sU) {
    play(sU, engine::vec3{0.0f}, nullptr);
}

void audio::play(soundUnit* sU, engine::vec3 pos) {
    play(sU, pos, nullptr);
}

void audio::play(soundUnit* sU, engine::transform* TR) {
    play(sU, engine::vec3{0.0f}, TR);
}

void audio::play(std::string_view STR) {
    // Placed where the camera is now; the sound does not follow it afterwards.
    play(get_soundUnit(STR), camera_position(), nullptr);
}

void audio::play(std::string_view STR, engine::transform* TR) {
    play(get_soundUnit(STR), engine::vec3{0.0f}, TR);
}

void audio::play(std::string_view STR, engine::vec3 pos) {
    play(get_soundUnit(STR), pos, nullptr);
}

soundUnit* audio::get_soundUnit(std::string_view name) const {
    // The first unit wins when names repeat. An unknown name gives null, which play() ignores.
    for (soundUnit* su : sUnits)
        if (su && su->name == name) return su;
    return nullptr;
}

void audio::click() {
    play(click_sound);
}

void audio::mute(bool mute_all) {
    // Unmuting goes back to the player's switches, so a sound turned off there stays off.
    if (!mute_all) {
        update_sound_enable();
        update_music_enable();
        return;
    }
    for (const auto& s : ASS)
        if (s) s->mute = true;
    for (const auto& c : ambientAS)
        if (c && c->AS) c->AS->mute = true;
}

void audio::update_audio_enable() {
    update_sound_enable();
    update_music_enable();
}

void audio::update_sound_enable() {
    player* pl = the_player();
    // Without a player there is no setting to apply, and the mute flags stay as they are.
    if (!pl) return;
    for (const auto& s : ASS)
        if (s) s->mute = !pl->enable_sound;
}

void audio::update_music_enable() {
    player* pl = the_player();
    if (!pl) return;
    for (const auto& c : ambientAS)
        if (c && c->AS) c->AS->mute = !pl->enable_music;
}

void audio::ASS_add(engine::audio_source* source) {
    if (!source) return;
    for (const auto& s : ASS)
        if (s.get() == source) return;
    // A source that joins late takes the current switch here, as update_sound_enable() reaches
    // only those already registered.
    if (player* pl = the_player()) source->mute = !pl->enable_sound;
    ASS.emplace_back(source);
}

void audio::ASS_remove(engine::audio_source* source) {
    // Entries whose source is gone go too, so the register never fills with the dead.
    std::erase_if(ASS,
                  [source](const engine::ref<engine::audio_source>& s) { return !s || s.get() == source; });
}

void audio::set_audio_filter(engine::audio_reverb_preset preset) {
    for (const auto& c : AScontrollers)
        if (c && c->AS) c->AS->reverb = preset;
}

std::vector<soundUnit::_units> audio::shuffle_soundUnits(std::vector<soundUnit::_units>& list) {
    return G::shuffle_list(ctx().random, list);
}

audio* audio::named() {
    return named_manager.get();
}

} // namespace game
