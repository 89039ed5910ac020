// One headless frame of a scene with 1,000 ticking components, each with a
// little work in its update and late update and a running stepped task.
#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/pose_interpolation.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Measures two per-frame costs of the engine core. The first benchmark fills a scene with
// spinners, whose update turns a transform, whose late update reads the position back and whose
// coroutine wakes each frame, and runs whole frames. The second leaves run_frame out and drives
// the scene's pose interpolation directly, in the order step, draw, restore.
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
    // The position is not used, so DoNotOptimize keeps the compiler from dropping the read.
    void late_update() override { benchmark::DoNotOptimize(transform().position()); }

private:
    // Never returns: each pass suspends for one frame, and the count goes up only after the task
    // is resumed.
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
                // Replaces the default of 90 with 10 to 19 degrees per second, by place in the
                // group.
                sp.speed = static_cast<float>(10 + j);
            }
        }
    });
    ctx.load_scene("bench");
    // Ten untimed frames take start() and the first run of the tasks out of the measurement.
    for (int i = 0; i < 10; ++i)
        ctx.run_frame(1.0 / 60);
    for (auto _ : state)
        ctx.run_frame(1.0 / 60);
    state.counters["components"] = static_cast<double>(ctx.current_scene()->component_count());
}
BENCHMARK(BM_HeadlessFrame1000Components)->Unit(benchmark::kMicrosecond);

// Swapping the drawn poses in and out around a render, for 200 transforms
// that the fixed steps move (what a busy scene of bodies would track).
void BM_DrawnPoses200(benchmark::State& state) {
    engine::context ctx(engine::preference_store::open_in_memory());
    std::vector<engine::transform*> moved;
    ctx.register_scene("bench", [&](engine::scene& s) {
        for (int i = 0; i < 200; ++i) {
            engine::transform& t = s.create("moved").transform();
            t.set_position({static_cast<float>(i), 0, 0});
            s.poses().track(t);
            moved.push_back(&t);
        }
    });
    ctx.load_scene("bench");
    engine::pose_interpolation& poses = ctx.current_scene()->poses();
    float y = 0;
    for (auto _ : state) {
        poses.before_step();
        y += 0.01f;
        // Only y changes; x is read back so that each transform stays in its own column.
        for (engine::transform* t : moved)
            t->set_local_position({t->local_position().x, y, 0});
        poses.after_step();
        poses.begin_draw(0.4f);
        // Read between begin_draw and end_draw, the span in which the drawn poses are swapped in.
        benchmark::DoNotOptimize(moved.front()->position());
        poses.end_draw();
    }
    state.counters["tracked"] = static_cast<double>(poses.tracked_count());
}
BENCHMARK(BM_DrawnPoses200)->Unit(benchmark::kMicrosecond);

} // namespace
