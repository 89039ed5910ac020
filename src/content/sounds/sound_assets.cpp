#include "content/sounds/sound_assets.h"

#include "content/sounds/effects.h"
#include "content/sounds/music.h"
#include "content/sounds/music_handover.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/particle_emitter.h"
#include "game/audio/audio.h"
#include "game/audio/audio_source_controller.h"
#include "game/audio/kill_particle_trigger.h"
#include "game/core/G.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace content {

namespace {

using sounds::effect;

// The designer values of every sound unit. Pickup chimes rise in just steps
// (see effects.h), so a quick run of coins climbs a chord; world sounds sit
// half way between the boat and the camera, so they pan a little with the
// boat and keep their level; interface sounds are plain stereo.
struct unit_row {
    std::string_view name;
    effect clip;
    float volume;
    float pitch_min, pitch_max;
    float spatial;
    float culldown;
    float pitch_culldown, rise, rise_max;
    float start_delay;
    bool shuffle_playback;
    bool randomize_on_start;
};

constexpr float step = sounds::chime_rise_step;
constexpr float steps = sounds::chime_rise_steps;

// Columns: name, clip, volume, pitch from and to, spatial, cooldown; pitch rise: window,
// step, cap; start delay; shuffle on play; shuffle once at start.
constexpr unit_row unit_rows[] = {
    {"push", effect::push, 0.75f, 0.94f, 1.06f, 0.5f, 0.06f, 0, 0, 0, 0, true, false},
    {"wall_hit", effect::wall_hit, 0.9f, 0.95f, 1.05f, 0.5f, 0.15f, 0, 0, 0, 0, true, false},
    {"glass_break", effect::glass_break, 1.0f, 0.97f, 1.03f, 0.5f, 0.3f, 0, 0, 0, 0, true, false},
    {"claw_catch", effect::claw_catch, 0.85f, 0.96f, 1.04f, 0.5f, 0.1f, 0, 0, 0, 0, true, false},
    {"coin", effect::coin, 0.7f, 1.0f, 1.0f, 0.5f, 0.03f, 0.45f, step, steps, 0, true, false},
    {"extra_coin", effect::extra_coin, 0.8f, 1.0f, 1.0f, 0.5f, 0.05f, 0.6f, step, steps, 0, true, false},
    {"garbage_take", effect::collector_take, 0.9f, 0.97f, 1.03f, 0.5f, 0.2f, 0, 0, 0, 0, true, false},
    // The bubbles follow the gulp.
    {"garbage_bubbles", effect::collector_bubbles, 0.7f, 0.9f, 1.1f, 0.5f, 0.2f, 0, 0, 0, 0.15f, true, false},
    {"gate_close", effect::gate_close, 0.85f, 0.97f, 1.03f, 0.5f, 0.3f, 0, 0, 0, 0, true, false},
    {"star_progress", effect::star_label, 0.85f, 1.0f, 1.0f, 0.0f, 0.2f, 0, 0, 0, 0, true, false},
    {"star_progress_collect", effect::star_meter, 0.9f, 1.0f, 1.0f, 0.0f, 0.2f, 0, 0, 0, 0, true, false},
    {"new_parcel", effect::new_parcel, 0.9f, 1.0f, 1.0f, 0.0f, 0.3f, 0, 0, 0, 0, true, false},
    {"heal", effect::heal, 0.85f, 1.0f, 1.0f, 0.0f, 0.3f, 0, 0, 0, 0, true, false},
    {"purchase_item", effect::purchase, 0.85f, 1.0f, 1.0f, 0.0f, 0.1f, 0, 0, 0, 0, true, false},
    {"click", effect::click, 0.6f, 0.98f, 1.02f, 0.0f, 0.04f, 0, 0, 0, 0, true, false},
    {"save_timer", effect::countdown_tick, 0.7f, 1.0f, 1.0f, 0.0f, 0.2f, 0, 0, 0, 0, true, false},
    // Pops step through their variants in an order shuffled per scene.
    {"particle_pop", effect::particle_pop, 0.35f, 0.85f, 1.2f, 0.5f, 0.08f, 0, 0, 0, 0, false, true},
};

constexpr int pooled_sources = 16;
constexpr int music_sources = 2;
// The camera hangs about 9 units in front of the course; world sounds are
// placed half way, so nothing the player sees is quieted by distance.
constexpr float source_min_distance = 10.0f;

int worker_count() {
    const unsigned hw = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hw > 1 ? hw - 1 : 1u, 1u, 3u));
}

} // namespace

sound_library::sound_library() {
    make_effect_clips();
    make_effect_units();
    make_music_units();
    for (const auto& u : units_)
        named_.push_back(u.get());
}

sound_library::~sound_library() {
    stop_.store(true);
    for (std::thread& w : workers_)
        if (w.joinable()) w.join();
}

void sound_library::make_effect_clips() {
    for (const sounds::effect_info& e : sounds::effect_table())
        for (int v = 0; v < e.variants; ++v)
            clips_.push_back(std::make_unique<engine::audio_clip>(
                engine::audio_clip::of_length(std::string(e.name) + "_" + std::to_string(v),
                                              sounds::effect_frames(e.id), 1, sounds::effect_rate)));
}

void sound_library::make_sounds() {
    if (made_) return;
    made_ = true;
    // The music starts first, so the first loop is under way while the
    // short clips are made.
    start_music();
    const auto t0 = std::chrono::steady_clock::now();
    std::size_t at = 0;
    for (const sounds::effect_info& e : sounds::effect_table())
        for (int v = 0; v < e.variants; ++v, ++at) {
            const std::vector<float> samples = sounds::render_effect(e.id, v);
            std::vector<std::int16_t> pcm(samples.size());
            sounds::to_pcm16(samples, pcm);
            clips_[at]->set_samples(std::move(pcm));
        }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    engine::log_info("sounds: ", clips_.size(), " clips made in ", static_cast<int>(ms), " ms; ",
                     jobs_.size(), " music loops under way on ", workers_.size(), " threads");
}

std::vector<const engine::audio_clip*> sound_library::clips_of(sounds::effect id) const {
    // Clips are made in table order, each effect's variants together.
    std::vector<const engine::audio_clip*> found;
    std::size_t at = 0;
    for (const sounds::effect_info& e : sounds::effect_table()) {
        const auto n = static_cast<std::size_t>(e.variants);
        if (e.id == id)
            for (std::size_t v = 0; v < n && at + v < clips_.size(); ++v)
                found.push_back(clips_[at + v].get());
        at += n;
    }
    return found;
}

void sound_library::make_effect_units() {
    for (const unit_row& row : unit_rows) {
        auto u = std::make_unique<game::soundUnit>();
        u->name = row.name;
        for (const engine::audio_clip* clip : clips_of(row.clip)) {
            game::soundUnit::_units variant;
            variant.clip = clip;
            variant.volume = row.volume;
            variant.pitch_min = row.pitch_min;
            variant.pitch_max = row.pitch_max;
            u->units.push_back(variant);
        }
        u->spatial = row.spatial;
        u->culldown = row.culldown;
        u->pitch_culldown = row.pitch_culldown;
        u->pitch_culldown_add = row.rise;
        u->pitch_culldown_multiply_max = row.rise_max;
        u->start_delay = row.start_delay;
        u->shuffle_playback = row.shuffle_playback;
        u->randomize_on_start = row.randomize_on_start;
        units_.push_back(std::move(u));
    }
}

void sound_library::make_music_units() {
    // One variant each, plain stereo, its clip as long as its loop from the start.
    for (const sounds::music_recipe& r : sounds::music_table()) {
        auto job = std::make_unique<music_job>();
        job->recipe = &r;
        job->clip = std::make_unique<engine::audio_clip>(
            engine::audio_clip::of_length(r.name, sounds::music_frames(r), 2, sounds::music_rate));
        auto u = std::make_unique<game::soundUnit>();
        u->name = r.name;
        u->units.resize(1);
        u->units.front().clip = job->clip.get();
        u->spatial = 0;
        job->unit = u.get();
        jobs_.push_back(std::move(job));
        units_.push_back(std::move(u));
    }
}

void sound_library::start_music() {
    // Every buffer a worker writes is taken here, on the main thread, so the
    // workers allocate nothing while the game runs; only reserved, so their
    // pages are first touched on the workers, not during start-up.
    for (auto& job : jobs_)
        job->pcm.reserve(2 * sounds::music_frames(*job->recipe));
    const std::size_t longest = sounds::longest_music_frames();
    for (int i = 0; i < worker_count(); ++i) {
        worker_slot slot;
        slot.renderer = std::make_unique<sounds::music_renderer>(longest);
        slot.mix.reserve(2 * longest);
        workers_.emplace_back(&sound_library::work, this, std::move(slot));
    }
}

game::soundUnit* sound_library::unit(std::string_view name) const {
    for (const auto& u : units_)
        if (u->name == name) return u.get();
    return nullptr;
}

game::soundUnit* sound_library::music(std::string_view atmosphere) const {
    for (const auto& job : jobs_)
        if (job->recipe->name == atmosphere) return job->unit;
    return nullptr;
}

bool sound_library::is_music(const game::soundUnit* u) const {
    return job_of(u) != nullptr;
}

sound_library::music_job* sound_library::job_of(const game::soundUnit* u) const {
    for (const auto& job : jobs_)
        if (job->unit == u) return job.get();
    return nullptr;
}

bool sound_library::claim(music_job& job) {
    int expected = pending;
    return job.state.compare_exchange_strong(expected, running, std::memory_order_acq_rel);
}

void sound_library::render(music_job& job, worker_slot& slot) {
    const std::size_t frames = sounds::music_frames(*job.recipe);
    // Both within what was reserved.
    slot.mix.resize(2 * frames);
    const bool made = slot.renderer->render(*job.recipe, slot.mix, &stop_);
    if (made) {
        job.pcm.resize(2 * frames);
        sounds::to_pcm16(slot.mix, job.pcm);
    }
    job.state.store(made ? done : abandoned, std::memory_order_release);
    job.state.notify_all();
}

void sound_library::work(worker_slot slot) {
    for (auto& job : jobs_) {
        if (stop_.load(std::memory_order_relaxed)) break;
        if (claim(*job)) render(*job, slot);
    }
}

bool sound_library::install_music(const game::soundUnit* u, bool wait) {
    music_job* job = job_of(u);
    if (!job || !made_) return false;
    if (job->clip->has_samples()) return true;
    int state = job->state.load(std::memory_order_acquire);
    if (state == pending && wait && claim(*job)) {
        // No worker has reached it yet: the caller is waiting anyway.
        const std::size_t frames = sounds::music_frames(*job->recipe);
        worker_slot slot;
        slot.renderer = std::make_unique<sounds::music_renderer>(frames);
        slot.mix.reserve(2 * frames);
        render(*job, slot);
        state = job->state.load(std::memory_order_acquire);
    }
    while (wait && state == running) {
        job->state.wait(running, std::memory_order_acquire);
        state = job->state.load(std::memory_order_acquire);
    }
    if (state != done) return false;
    if (!job->clip->set_samples(std::move(job->pcm))) return false;
    ++installed_;
    return true;
}

bool sound_library::install_ready_music() {
    if (!made_) return false;
    if (installed_ == static_cast<int>(jobs_.size())) return true;
    for (auto& job : jobs_)
        if (!job->clip->has_samples() && job->state.load(std::memory_order_acquire) == done)
            install_music(job->unit, false);
    return installed_ == static_cast<int>(jobs_.size());
}

bool sound_library::music_installed(const game::soundUnit* u) const {
    const music_job* job = job_of(u);
    return job && job->clip->has_samples();
}

void sound_library::finish_music() {
    make_sounds();
    for (auto& job : jobs_)
        install_music(job->unit, true);
}

sound_library& sound_assets() {
    static sound_library library;
    return library;
}

void build_audio(engine::scene& s, game::G& registry) {
    sound_library& lib = sound_assets();
    engine::audio_engine& engine = s.ctx().service<engine::audio_engine>();
    // Runs that cannot be heard never pay for the samples.
    if (engine.backend() == engine::audio_backend::openal) lib.make_sounds();
    engine::scene_object& obj = s.create("AUDIO");
    auto& manager = obj.add_component<game::audio>();
    manager.AUDIO_MIXER = &engine;
    manager.click_sound = lib.unit("click");
    manager.sUnits = lib.named_units();

    auto add_source = [&](const std::string& name, bool music) -> game::audio_source_controller& {
        engine::scene_object& o = s.create(name, &obj.transform());
        auto& src = o.add_component<engine::audio_source>();
        src.min_distance = source_min_distance;
        auto& c = o.add_component<game::audio_source_controller>();
        c.AS = &src;
        c.TR = &o.transform();
        if (music) {
            // Music keeps its key whatever the game's clock does, and only the
            // music switch silences it.
            src.loop = true;
            src.output_group = engine::audio_output_group::none;
            c.ignore_add_to_ASlist = true;
        }
        return c;
    };
    for (int i = 0; i < pooled_sources; ++i)
        manager.AScontrollers.push_back(&add_source("sfx_" + std::to_string(i), false));
    for (int i = 0; i < music_sources; ++i)
        manager.ambientAS.push_back(&add_source("music_" + std::to_string(i), true));

    // The ears go on the camera, so positioned sounds pan with the boat.
    if (engine::transform* cam = registry.cam_t.get();
        cam && !cam->object().get_component<engine::audio_listener>())
        cam->object().add_component<engine::audio_listener>();

    auto& handover = obj.add_component<music_handover>();
    handover.AUDIO = &manager;
    handover.library = &lib;
    registry.AUDIO = &manager;

    // Bubbles pop as they die.
    for (const char* emitter : {"buble_bang", "buble_gate"}) {
        engine::scene_object* o = s.find(emitter);
        if (!o || !o->get_component<engine::particle_emitter>()) {
            engine::log_info("audio: no '", emitter, "' emitter in the scene; its bubbles pop silently");
            continue;
        }
        o->add_component<game::kill_particle_trigger>().killSU = lib.unit("particle_pop");
    }
}

} // namespace content
