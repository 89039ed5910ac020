// One frame of spring bones: a model with two ears and a tail of four, its
// root swaying as the boat does. What the cat costs per frame.
#include "engine/anim/spring_bone_chain.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/preference_store.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// Times simulate() alone on three chains that hang from one moving root. The scene callback builds
// the bones and fills the component's chains, so the scene must be loaded before the loop moves
// the root and simulates.
void BM_SpringBonesFrame(benchmark::State& state) {
    engine::context ctx(engine::preference_store::open_in_memory());
    engine::scene_object* cat = nullptr;
    engine::spring_bone_chain* springs = nullptr;
    ctx.register_scene("bench", [&](engine::scene& s) {
        cat = &s.create("cat");
        springs = &cat->add_component<engine::spring_bone_chain>();
        for (int length : {1, 1, 4}) {
            engine::spring_bone_chain::chain c;
            // The root comes first in each chain, so lengths 1, 1 and 4 give 2, 2 and 5 entries.
            c.bones.emplace_back().target = &cat->transform();
            engine::transform* parent = &cat->transform();
            for (int i = 0; i < length; ++i) {
                engine::scene_object& b = s.create("bone", parent);
                b.transform().set_local_position({0.1f, 0.3f, 0.0f});
                c.bones.emplace_back().target = &b.transform();
                // The next bone hangs from this one, which makes the tail a nested line rather
                // than four siblings.
                parent = &b.transform();
            }
            springs->chains.push_back(c);
        }
    });
    ctx.load_scene("bench");
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        // Sways one unit to each side about every 2.1 s while rising one unit per second, so the
        // springs keep getting new motion.
        cat->transform().set_position({std::sin(t * 3.0f), t, 0.0f});
        springs->simulate(1.0f / 60.0f);
        // Makes the compiler treat the simulated poses as observed, so their writes are kept.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SpringBonesFrame)->Unit(benchmark::kMicrosecond);

} // namespace
