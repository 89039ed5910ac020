// Sound synthesis and the audio manager: the time to make every short clip,
// each music loop, the sound library's share of start-up, and the audio
// manager's per-frame cost.
#include "content/sounds/effects.h"
#include "content/sounds/music.h"
#include "content/sounds/sound_assets.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/preference_store.h"
#include "game/audio/audio.h"
#include "game/core/G.h"
#include "game/core/player.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

namespace sounds = content::sounds;

void BM_SynthesizeAllShortClips(benchmark::State& state) {
    std::size_t samples = 0;
    for (auto _ : state) {
        samples = 0;
        for (const sounds::effect_info& e : sounds::effect_table())
            for (int v = 0; v < e.variants; ++v) {
                const std::vector<float> s = sounds::render_effect(e.id, v);
                engine::audio_clip clip = engine::audio_clip::from_float(e.name, s, 1, sounds::effect_rate);
                benchmark::DoNotOptimize(clip);
                samples += s.size();
            }
    }
    state.counters["seconds_of_sound"] = static_cast<double>(samples) / sounds::effect_rate;
}
BENCHMARK(BM_SynthesizeAllShortClips)->Unit(benchmark::kMillisecond);

void BM_SynthesizeMusicLoop(benchmark::State& state) {
    const sounds::music_recipe& r = sounds::music_table()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(r.name));
    sounds::music_renderer m(sounds::music_frames(r));
    std::vector<float> out(2 * sounds::music_frames(r));
    for (auto _ : state) {
        m.render(r, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["loop_seconds"] = sounds::music_seconds(r);
}
BENCHMARK(BM_SynthesizeMusicLoop)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// What the library adds to start-up. A run without a device (headless, the
// level tools, --no-audio) only makes the clips by their length; a run with
// one also makes the short clips (the workers start first), and with an
// argument of 2 waits for the first atmosphere's loop as well.
void BM_SoundLibraryStartUp(benchmark::State& state) {
    engine::log_set_min_level(engine::log_level::warning);
    const int mode = static_cast<int>(state.range(0));
    state.SetLabel(mode == 0   ? "silent: lengths only"
                   : mode == 1 ? "with a device: music arrives later"
                               : "with a device, waiting for the first loop");
    for (auto _ : state) {
        auto lib = std::make_unique<content::sound_library>();
        if (mode >= 1) lib->make_sounds();
        if (mode == 2) lib->install_music(lib->music(sounds::music_table()[0].name), true);
        // Its end stops the workers, which start-up never pays for.
        state.PauseTiming();
        lib.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SoundLibraryStartUp)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// The manager, its 16 pooled and 2 music sources and the music hand-over, as
// the game scene builds them: half the pooled sources busy (some following a
// moving transform), a cross-fade running, the time scale changing now and then.
void BM_AudioManagerFrame(benchmark::State& state) {
    engine::log_set_min_level(engine::log_level::warning);
    engine::context ctx(engine::preference_store::open_in_memory());
    game::audio* au = nullptr;
    engine::transform* mover = nullptr;
    ctx.register_scene("bench", [&](engine::scene& s) {
        engine::scene_object& game_obj = s.create("GAME");
        auto& g = game_obj.add_component<game::G>();
        g.PL = &game_obj.add_component<game::player>();
        engine::scene_object& cam = s.create("Main Camera");
        cam.transform().set_position({0, 0.8f, -9.25f});
        g.cam_t = &cam.transform();
        mover = &s.create("boat").transform();
        content::build_audio(s, g);
        au = g.AUDIO.get();
    });
    ctx.load_scene("bench");
    content::sound_library& lib = content::sound_assets();
    lib.finish_music();
    au->play_ambient(lib.music("sunny_lagoon"), 0.25f);
    ctx.run_frame(1.0 / 60);
    au->play_ambient(lib.music("kelp_forest"), 0.25f);
    for (int i = 0; i < 8; ++i) {
        lib.unit("push")->play(mover);
        lib.unit("glass_break")->play(engine::vec3{static_cast<float>(i), 0, 0});
    }
    std::vector<engine::component*> ticking;
    for (const auto& c : au->AScontrollers)
        ticking.push_back(c.get());
    for (const auto& c : au->ambientAS)
        ticking.push_back(c.get());
    for (const auto& c : au->object().components())
        ticking.push_back(c.get());
    float x = 0;
    int frame = 0;
    for (auto _ : state) {
        x += 0.01f;
        mover->set_position({std::sin(x), x, 0});
        ctx.time.time_scale = (++frame % 120) < 60 ? 1.0f : 0.5f;
        for (engine::component* c : ticking)
            c->update();
    }
    state.counters["components"] = static_cast<double>(ticking.size());
}
BENCHMARK(BM_AudioManagerFrame)->Unit(benchmark::kNanosecond);

} // namespace
