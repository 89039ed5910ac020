// The game's own simulation per frame while the autopilot plays real levels,
// headless at 60 Hz: each frame's wall time less the time the bot spent
// choosing its keys (its planning is a tool, not the game). Reported as the
// median and the 99th percentile over about two minutes of play from level 0.
#include "content/autopilot/autopilot.h"
#include "content/game_scene.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// Times the bot's share of a frame: all of it happens while it is polled.
struct timed_bot : engine::input_source {
    content::autopilot::autopilot* bot = nullptr;
    double seconds = 0;
    void poll(engine::input_state& in, std::int64_t frame) override {
        const auto t0 = clock_type::now();
        bot->poll(in, frame);
        seconds += std::chrono::duration<double>(clock_type::now() - t0).count();
    }
};

void BM_PlayFrameWithTheAutopilot(benchmark::State& state) {
    engine::log_set_min_level(engine::log_level::warning);
    engine::context ctx(engine::preference_store::open_in_memory());
    ctx.headless = true;
    ctx.audio_disabled = true;
    content::autopilot::options o;
    o.play = true;
    o.start_level = 0;
    content::autopilot::autopilot bot(o);
    bot.begin(ctx);
    timed_bot timed;
    timed.bot = &bot;
    ctx.set_input_source(&timed);
    content::register_scenes(ctx);
    ctx.load_scene("game");

    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        timed.seconds = 0;
        const auto t0 = clock_type::now();
        ctx.run_frame(1.0 / 60);
        const double total = std::chrono::duration<double>(clock_type::now() - t0).count();
        bot.frame_done(ctx, total - timed.seconds);
        ms.push_back((total - timed.seconds) * 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
    state.counters["levels_done"] = bot.levels_done();
}
// Two minutes of play at 60 Hz.
BENCHMARK(BM_PlayFrameWithTheAutopilot)->Iterations(7200)->Unit(benchmark::kMicrosecond);

} // namespace
