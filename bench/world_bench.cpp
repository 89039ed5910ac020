// Building one world part in restart mode (the whole layout inside `build`)
// for a few levels, and the part move with the world shift.
#include "content/game_scene.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <benchmark/benchmark.h>

namespace {

struct game_scene {
    engine::context ctx{engine::preference_store::open_in_memory()};
    game::G* g = nullptr;
    game_scene() {
        engine::log_set_min_level(engine::log_level::warning);
        content::register_scenes(ctx);
        ctx.load_scene("game");
        g = game::G::AME.get();
        g->PL->restart_world_mode = true;
        g->PL->cur_lvl = 0;
        g->WORLD->add_part(true);
        g->WORLD->add_part(true);
        ctx.run_frame(1.0 / 60);
    }
};

void BM_BuildPartInRestartMode(benchmark::State& state) {
    game_scene s;
    game::world_part& part = *s.g->WORLD->parts[1];
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        s.g->PL->restart_world_mode = true; // the opening level start has ended it
        s.g->PL->cur_lvl = level - 1;
        part.ID = level;
        part.object().set_active(false);
        part.object().set_active(true); // builds, the whole layout at once
        state.PauseTiming();
        s.ctx.run_frame(1.0 / 60); // play always has a frame between builds
        state.ResumeTiming();
    }
    state.counters["pieces"] = static_cast<double>(part.obstacle_coint);
    state.counters["hard"] = game::world_part::is_hard_lvl(level - 1);
}
BENCHMARK(BM_BuildPartInRestartMode)
    ->Arg(1)
    ->Arg(50)
    ->Arg(200)
    ->Arg(65) // a hard level: laid out after level 64
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("median",
                        [](const std::vector<double>& v) {
                            std::vector<double> s = v;
                            std::nth_element(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(s.size() / 2),
                                             s.end());
                            return s[s.size() / 2];
                        })
    ->Repetitions(5);

void BM_AddPartFinWithWorldShift(benchmark::State& state) {
    game_scene s;
    for (auto _ : state) {
        s.g->PL->restart_world_mode = true;
        s.g->WORLD->add_part_fin(true);
        state.PauseTiming();
        s.ctx.run_frame(1.0 / 60);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddPartFinWithWorldShift)->Unit(benchmark::kMicrosecond);

} // namespace
