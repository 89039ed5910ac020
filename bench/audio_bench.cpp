// The audio engine's per-frame work with 16 playing sources on the silent
// backend: delays, play positions, clip ends and loops, and the listener.
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Times the engine's end-of-frame pass by calling end_frame directly instead of running whole
// frames. The scene callback creates the sources and records their pointers, so load_scene has to
// come before the clips are assigned and played. The timed loop then alternates one pass with a
// check that starts stopped sources again.
void BM_AudioEndFrame16Sources(benchmark::State& state) {
    engine::context ctx(engine::preference_store::open_in_memory());
    ctx.audio_disabled = true;
    // One second of mono sound: 22050 samples at 22050 Hz.
    const engine::audio_clip clip("noise", std::vector<std::int16_t>(22050, 1000), 1, 22050);
    std::vector<engine::audio_source*> sources;
    ctx.register_scene("bench", [&](engine::scene& s) {
        s.create("camera").add_component<engine::audio_listener>();
        for (int i = 0; i < 16; ++i) {
            engine::scene_object& o = s.create("speaker");
            o.transform().set_position({static_cast<float>(i) * 0.5f, 1.0f, 0.0f});
            auto& src = o.add_component<engine::audio_source>();
            src.spatial_blend = 1;
            src.loop = i % 2 == 0; // half loop, half end and are started again
            // Pitches run from 1.0 to 1.75, a different one for each source, so they do not go
            // through the shared clip in step.
            src.pitch = 1.0f + 0.05f * static_cast<float>(i);
            sources.push_back(&src);
        }
    });
    ctx.load_scene("bench");
    engine::audio_engine& audio = ctx.service<engine::audio_engine>();
    for (engine::audio_source* s : sources) {
        s->clip = &clip;
        s->play();
    }
    audio.set_mixer_float("timescale", 0.9f);
    for (auto _ : state) {
        // No run_frame here, so the frame number is moved on by hand.
        ++ctx.time.frame_count;
        audio.end_frame(1.0f / 60.0f);
        // A stopped source gets a delay of 0.05 s, three steps of 1/60 s, which keeps delayed
        // starts in the measurement.
        for (engine::audio_source* s : sources)
            if (!s->is_playing()) s->play_delayed(0.05f);
    }
    state.counters["sources"] = static_cast<double>(audio.source_count());
}
BENCHMARK(BM_AudioEndFrame16Sources)->Unit(benchmark::kNanosecond);

} // namespace
