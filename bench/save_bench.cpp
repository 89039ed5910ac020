// save_progress of the real catalogue padded to 30 shop items, on a file
// store (WAL, synchronous=FULL: one fsync'd transaction per save).
#include "content/catalogue.h"
#include "content/game_scene.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/save_load.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>

namespace {

void BM_SaveProgress30Items(benchmark::State& state) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wd-bench-" + std::to_string(std::random_device{}()));
    {
        engine::context ctx(engine::preference_store::open(dir / "prefs.db"));
        content::register_scenes(ctx);
        ctx.load_scene("game");
        game::G* g = game::G::AME.get();
        game::items_list& items = content::shared_assets().items;
        std::size_t shop = items.head_line.size() + items.body_line.size() + items.boat_line.size();
        // Pad the lines with copies of their templates up to 30 shop items.
        for (std::size_t i = shop; i < 30; ++i) {
            engine::scene_object& extra = ctx.current_scene()->create_template("extra_" + std::to_string(i));
            items.boat_line.push_back(&extra.add_component<game::item>());
        }
        for (auto& it : items.head_line)
            it->purchased = true;
        state.counters["items"] =
            static_cast<double>(items.head_line.size() + items.body_line.size() + items.boat_line.size());
        for (auto _ : state) {
            g->PL->coins.count += 1;
            g->SL->save_progress();
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveProgress30Items)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
