// One headless frame of a scene with 1,000 ticking components, each with a
// little work in its update and late update and a running stepped task.
#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"

#include <benchmark/benchmark.h>

namespace {

class spinner : public engine::component_of<spinner> {
public:
    float speed = 90;
    float angle = 0;
    int waits = 0;
    void start() override { start_task(pulse()); }
    void update() override {
        angle += speed * ctx().time.delta_time;
        transform().set_local_euler_angles({0, 0, angle});
    }
    void late_update() override { benchmark::DoNotOptimize(transform().position()); }

private:
    engine::task pulse() {
        for (;;) {
            co_await engine::frames(1);
            ++waits;
        }
    }
};

void BM_HeadlessFrame1000Components(benchmark::State& state) {
    engine::context ctx(engine::preference_store::open_in_memory());
    ctx.register_scene("bench", [](engine::scene& s) {
        for (int i = 0; i < 100; ++i) {
            engine::scene_object& group = s.create("group");
            for (int j = 0; j < 10; ++j) {
                auto& sp = s.create("spinner", &group.transform()).add_component<spinner>();
                sp.speed = static_cast<float>(10 + j);
            }
        }
    });
    ctx.load_scene("bench");
    for (int i = 0; i < 10; ++i)
        ctx.run_frame(1.0 / 60);
    for (auto _ : state)
        ctx.run_frame(1.0 / 60);
    state.counters["components"] = static_cast<double>(ctx.current_scene()->component_count());
}
BENCHMARK(BM_HeadlessFrame1000Components)->Unit(benchmark::kMicrosecond);

} // namespace
