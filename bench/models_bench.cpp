// Building every model of the game, as the first call to library() does at
// start-up. The budget is well under 50 ms in a release build.
#include "content/models/models.h"

#include <benchmark/benchmark.h>

namespace {

void BM_BuildAllModels(benchmark::State& state) {
    std::size_t meshes = 0, triangles = 0, vertices = 0;
    for (auto _ : state) {
        content::models::model_library lib = content::models::build_library();
        meshes = triangles = vertices = 0;
        for (const engine::mesh* m : lib.all()) {
            ++meshes;
            triangles += m->triangle_count();
            vertices += m->positions.size();
        }
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["meshes"] = static_cast<double>(meshes);
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_BuildAllModels)->Unit(benchmark::kMillisecond);

} // namespace
