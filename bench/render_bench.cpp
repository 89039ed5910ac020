// Frame time of a course-like scene drawn offscreen at 540x960: about 300
// meshes (rocks, coins, plants), 500 particles and a few labels, through the
// real window and renderer. Skips when no GL context can be made.
#include "engine/app/sdl_window.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/particle_system.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/render/text_label.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <epoxy/gl.h>
#include <memory>

namespace {

// Measures whole frames, simulation and drawing together, of a randomly scattered scene. The
// assets here are shared: build() hands their addresses to the mesh renderers, so they must stay
// in place while frames are drawn. The benchmark opens the window first, then makes the renderer,
// loads the scene, fills the particle emitters and draws a few untimed frames before the timed
// loop.
struct course_assets {
    engine::mesh rock = engine::make_sphere(0.6f, 10, 6, {0.55f, 0.6f, 0.62f, 1});
    engine::mesh slab = engine::make_box({1.6f, 0.4f, 1.0f}, {0.6f, 0.62f, 0.6f, 1});
    engine::mesh coin = engine::make_sphere(0.25f, 16, 8, {1.0f, 0.81f, 0.19f, 1});
    engine::mesh kelp = engine::make_box({0.12f, 1.2f, 0.05f}, {0.3f, 0.7f, 0.35f, 1});
    engine::material stone{"stone"};
    engine::material gold{"gold"};
    engine::material plant{"plant"};

    course_assets() {
        gold.set_float("_Rim", 0.6f);
        gold.set_float("_Emission", 0.35f);
        plant.set_float("_Sway", 0.08f);
        // With culling off, both sides of the plant's faces are drawn.
        plant.cull = engine::cull_mode::off;
    }
};

// Places 140 rocks, 40 platforms, 70 coins and 50 kelp blades, 300 meshes from four shared shapes
// and three materials, then adds the emitters and labels.
void build(engine::scene& s, course_assets& a) {
    auto& cam = s.create("Main Camera");
    cam.add_component<engine::camera>();
    cam.transform().set_position({0, 0.8f, -9.25f});
    // Stores pointers to the mesh and material, not copies, so objects placed with the same pair
    // share it.
    auto place = [&](const char* name, const engine::mesh& m, engine::material& mat, glm::vec3 at,
                     glm::vec3 euler) {
        auto& o = s.create(name);
        o.transform().set_position(at);
        o.transform().set_euler_angles(euler);
        auto& r = o.add_component<engine::mesh_renderer>();
        r.mesh = &m;
        r.material = &mat;
    };
    auto& rnd = s.ctx().random;
    for (int i = 0; i < 140; ++i) {
        // Even rocks go right and odd ones left, at least 2 units out, which leaves the middle to
        // the platforms and coins, whose centres stay within 1.6.
        float side = i % 2 ? -1.0f : 1.0f;
        place("rock", a.rock, a.stone,
              {side * rnd.range(2.0f, 4.5f), rnd.range(-5.0f, 7.0f), rnd.range(-1.0f, 4.0f)},
              {rnd.range(0.0f, 360.0f), rnd.range(0.0f, 360.0f), 0});
    }
    for (int i = 0; i < 40; ++i)
        place("platform", a.slab, a.stone, {rnd.range(-1.5f, 1.5f), rnd.range(-5.0f, 7.0f), 0},
              {0, 0, rnd.range(-10.0f, 10.0f)});
    for (int i = 0; i < 70; ++i)
        place("coin", a.coin, a.gold, {rnd.range(-1.6f, 1.6f), rnd.range(-4.0f, 6.0f), 0},
              {90, rnd.range(0.0f, 360.0f), 0});
    for (int i = 0; i < 50; ++i)
        place("kelp", a.kelp, a.plant,
              {rnd.range(-3.0f, 3.0f), rnd.range(-5.0f, 1.0f), rnd.range(0.5f, 5.0f)}, {0, 0, 0});

    // One emitter for each blend material, 250 particles apiece, 500 in all.
    for (const char* material : {"particles/alpha", "particles/additive"}) {
        auto& o = s.create("bubbles");
        o.transform().set_position({0, -2, 0});
        auto& e = o.add_component<engine::particle_emitter>();
        e.max_particles = 250;
        // At 1/60 s a frame, 50 s is 3000 frames, so the burst does not thin out early in the run.
        e.start_lifetime = {50, 50};
        e.start_speed = {0.1f, 0.4f};
        e.start_size = {0.1f, 0.4f};
        e.shape = engine::emitter_shape::box;
        e.box_size = {4, 10, 4};
        // No steady emission: the particles come from the explicit emit(250) after the scene is
        // loaded.
        e.emission_rate = 0;
        e.material_name = material;
        e.texture_name = "bubble";
    }
    for (int i = 0; i < 3; ++i) {
        auto& o = s.create("label");
        // The labels sit at heights -2, 1 and 4.
        o.transform().set_position({0, static_cast<float>(i) * 3 - 2, 0.4f});
        auto& l = o.add_component<engine::text_label>();
        // Mixes plain text, a colour tag and a non-ASCII character, so the label covers more than
        // one run of simple glyphs.
        l.text = "3/12 <color=#FFCF31>\u03D5</color>";
        l.font_size = 60;
    }
}

void BM_RenderCourseScene540x960(benchmark::State& state) {
    // Has to come before the window opens, as SDL picks its video driver when video starts. A
    // driver set in the environment wins over the offscreen one.
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    engine::context ctx(engine::preference_store::open_in_memory());
    ctx.headless = false;
    auto window = std::make_unique<engine::sdl_window>(ctx);
    std::string error;
    // A failed open reports the benchmark as skipped with the reason and returns before any GL
    // work.
    if (!window->open("render bench", 540, 960, false, error)) {
        state.SkipWithError(("no OpenGL context: " + error).c_str());
        return;
    }
    ctx.screen.width = 540;
    ctx.screen.height = 960;
    // The renderer needs the window's GL context, so it is made only after open() has succeeded.
    auto& gfx = ctx.set_service(std::make_unique<engine::renderer>(ctx));
    if (!gfx.ok()) {
        state.SkipWithError(gfx.error().c_str());
        return;
    }
    course_assets assets;
    ctx.register_scene("bench", [&](engine::scene& s) { build(s, assets); });
    ctx.load_scene("bench");
    // Fills each emitter up to its max_particles in one go, before the first frame is drawn.
    for (auto* e : ctx.current_scene()->system<engine::particle_system>().emitters())
        e->emit(250);
    // Five untimed frames take first-use work out of the result; glFinish keeps their drawing from
    // running on into the timed loop.
    for (int i = 0; i < 5; ++i) {
        ctx.run_frame(1.0 / 60, [&] { gfx.render(ctx.current_scene()); });
        glFinish();
    }
    for (auto _ : state) {
        ctx.run_frame(1.0 / 60, [&] { gfx.render(ctx.current_scene()); });
        // The software rasterizer works behind the call; wait for the pixels.
        glFinish();
    }
    const engine::render_stats& st = gfx.stats();
    state.counters["draw_calls"] = st.draw_calls;
    state.counters["instances"] = st.instances;
    state.counters["particles"] = st.particles;
    state.counters["triangles"] = st.triangles;
    // A rate counter divides the iterations by the elapsed time, which gives frames per second.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    window.reset();
}
// Wall time, because drawing done on other threads or on the GPU would not show in this thread's
// CPU time.
BENCHMARK(BM_RenderCourseScene540x960)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace
