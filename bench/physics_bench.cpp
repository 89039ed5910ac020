// The physics layer on a course-like scene: about 60 static pieces (walls,
// ledges, turned blocks and round rocks) and a few dynamic bodies bouncing
// between them. One fixed step, and a frame's worth of queries: 100 ray casts
// and 20 circle casts, with and without the transform check queries make first.
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/polygon_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

using engine::vec3;

constexpr int static_pieces = 60;
constexpr int dynamic_bodies = 6;

struct course {
    engine::context ctx{engine::preference_store::open_in_memory()};
    std::vector<engine::rigid_body*> bodies;

    course() {
        ctx.register_scene("bench", [](engine::scene&) {});
        ctx.load_scene("bench");
        engine::scene& s = *ctx.current_scene();
        // A shaft 12 m wide and 40 m high, pieces grouped under level parts
        // the way the game's world parts hold them.
        for (int level = 0; level < 4; ++level) {
            engine::scene_object& part = s.create("part");
            part.transform().set_position({0, 10.0f * static_cast<float>(level), 0});
            for (int i = 0; i < static_pieces / 4; ++i) {
                engine::scene_object& o = s.create("piece", &part.transform());
                const float fi = static_cast<float>(i);
                o.transform().set_local_position({-5.5f + std::fmod(fi * 3.7f, 11.0f), 0.6f * fi, 0});
                o.transform().set_local_euler_angles({0, 0, fi * 23.0f});
                if (i == 0 || i == 1) { // the walls of this level
                    o.transform().set_local_position({i == 0 ? -6.5f : 6.5f, 5, 0});
                    o.transform().set_local_euler_angles({0, 0, 0});
                    o.add_component<engine::box_collider>().set_size({1, 10});
                } else if (i % 3 == 0) {
                    o.add_component<engine::circle_collider>().set_radius(0.4f);
                } else if (i % 3 == 1) {
                    o.add_component<engine::box_collider>().set_size({1.6f, 0.3f});
                } else {
                    o.add_component<engine::polygon_collider>().set_points(
                        {{-0.5f, -0.3f}, {0.6f, -0.2f}, {0.1f, 0.5f}});
                }
            }
        }
        engine::scene_object& floor = s.create("floor");
        floor.transform().set_position({0, -1, 0});
        floor.add_component<engine::box_collider>().set_size({14, 1});
        for (int i = 0; i < dynamic_bodies; ++i) {
            engine::scene_object& o = s.create("ball");
            auto& rb = o.add_component<engine::rigid_body>();
            auto& c = o.add_component<engine::circle_collider>();
            c.set_radius(0.35f);
            c.set_bounciness(0.8f);
            bodies.push_back(&rb);
        }
        drop();
    }
    // Back to the top so they keep falling through the pieces, never asleep.
    void drop() {
        for (std::size_t i = 0; i < bodies.size(); ++i)
            bodies[i]->set_position({-4.0f + 1.6f * static_cast<float>(i), 38.0f, 0});
    }
    engine::physics_world& world() { return ctx.current_scene()->system<engine::physics_world>(); }
};

void BM_PhysicsStep(benchmark::State& state) {
    course c;
    engine::physics_world& w = c.world();
    int steps = 0;
    for (auto _ : state) {
        w.fixed_step(1.0f / 60.0f);
        if (++steps % 240 == 0) c.drop();
    }
    state.counters["bodies"] = static_cast<double>(w.body_count());
    state.counters["fixtures"] = static_cast<double>(w.fixture_count());
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

// 100 rays fanning up from the bottom and 20 circle casts across the shaft.
void BM_PhysicsQueries(benchmark::State& state) {
    course c;
    engine::physics_world& w = c.world();
    w.auto_sync_transforms = state.range(0) != 0;
    w.fixed_step(1.0f / 60.0f);
    int hits = 0;
    for (auto _ : state) {
        engine::raycast_hit hit;
        for (int i = 0; i < 100; ++i) {
            const float a = 0.3f + 2.5f * static_cast<float>(i) / 100.0f;
            hits += w.raycast({0, 0.5f, 0}, {std::cos(a), std::sin(a), 0}, hit);
        }
        for (int i = 0; i < 20; ++i) {
            const float y = 2.0f * static_cast<float>(i);
            hits += w.circle_cast({-5.8f, y, 0}, 0.3f, {1, 0.1f, 0}, 20.0f, hit);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["queries"] =
        benchmark::Counter(120.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hit_share"] =
        static_cast<double>(hits) / (120.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PhysicsQueries)->Arg(1)->Arg(0)->ArgName("auto_sync")->Unit(benchmark::kMicrosecond);

} // namespace
