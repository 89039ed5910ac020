// The UI's share of a headless frame: a canvas the size of the game's (a HUD
// of 20 buttons, a shop of three lines of 20 slots, two closed dialogs and an
// open settings panel with its own focus scope), laid out and walked for the
// focus every frame; once with no key, once with a Tab every frame.
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_focus_scope.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_text.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// Measures whole headless frames of a large canvas, with and without keyboard focus moving.
// build() creates the canvas, its panels and buttons, and run() loads it, lets it settle and times
// the frames. The input source here is polled by the context and is the only difference between
// the two benchmarks: its flag stays off while the scene settles and is then set to the variant's
// value.
class tab_every_frame : public engine::input_source {
public:
    bool on = false;
    void poll(engine::input_state& in, std::int64_t) override {
        // Released before it is pressed, so that each poll makes a new press instead of leaving
        // the key held down.
        in.release(engine::key::tab);
        if (on) in.press(engine::key::tab);
    }
};

const std::string hint = "S", caption = "BUY";

// Makes 88 buttons: 20 on the canvas, 60 in the shop, 2 in each of the two dialogs and 4 in the
// settings.
void build(engine::scene& s) {
    engine::scene_object& c = s.create("canvas");
    auto& root = c.add_component<engine::rect_transform>();
    c.add_component<engine::canvas>();
    auto button = [&](engine::transform& parent, float x, float y) {
        engine::scene_object& o = s.create("button", &parent);
        auto& rt = o.add_component<engine::rect_transform>();
        // Both anchors on one point, so size_delta is the button's full size and anchored_position
        // its offset from that point.
        rt.anchor_min = rt.anchor_max = {0, 0};
        rt.anchored_position = {x, y};
        rt.size_delta = {120, 120};
        o.add_component<engine::ui_image>().corner_radius = 24;
        o.add_component<engine::ui_button>().key_hint = hint;
        engine::scene_object& label = s.create("label", &o.transform());
        label.add_component<engine::rect_transform>();
        label.add_component<engine::ui_text>().text = caption;
    };
    auto panel = [&](const char* name, bool scope, bool active) -> engine::transform& {
        engine::scene_object& p = s.create(name, &root.transform());
        auto& rt = p.add_component<engine::rect_transform>();
        // Anchors at opposite corners with no size_delta stretch the panel over the whole canvas.
        rt.anchor_min = {0, 0};
        rt.anchor_max = {1, 1};
        rt.size_delta = {0, 0};
        p.add_component<engine::ui_image>().blocks_presses = true;
        if (scope) p.add_component<engine::ui_focus_scope>();
        p.set_active(active);
        return p.transform();
    };
    // Spaced 50 apart but 120 wide, so neighbours overlap; x runs from 60 to 1010.
    for (int i = 0; i < 20; ++i)
        button(root.transform(), 60.0f + 50.0f * static_cast<float>(i), 150);
    engine::transform& shop = panel("shop", true, true);
    // Three lines at y 600, 900 and 1200, with x running from 100 to 3140.
    for (int line = 0; line < 3; ++line)
        for (int i = 0; i < 20; ++i)
            button(shop, 100.0f + 160.0f * static_cast<float>(i), 600.0f + 300.0f * static_cast<float>(line));
    // The dialogs are inactive before their buttons are added, so these four sit under closed
    // panels.
    for (const char* d : {"exit dialog", "rate dialog"}) {
        engine::transform& t = panel(d, true, false);
        button(t, 340, 900);
        button(t, 740, 900);
    }
    engine::transform& settings = panel("settings", true, true);
    for (int i = 0; i < 4; ++i)
        button(settings, 540, 700.0f + 200.0f * static_cast<float>(i));
}

void run(benchmark::State& state, bool tab) {
    engine::context ctx(engine::preference_store::open_in_memory());
    tab_every_frame keys;
    ctx.set_input_source(&keys);
    ctx.register_scene("bench", build);
    ctx.load_scene("bench");
    // Ten frames without a key leave start-up and the first layout out of the timing.
    for (int i = 0; i < 10; ++i)
        ctx.run_frame(1.0 / 60);
    keys.on = tab;
    for (auto _ : state)
        ctx.run_frame(1.0 / 60);
    engine::ui_input& ui = ctx.current_scene()->system<engine::ui_input>();
    // Uses the focus result, so the compiler cannot discard the query.
    benchmark::DoNotOptimize(ui.focused());
    state.counters["components"] = static_cast<double>(ctx.current_scene()->component_count());
}

void BM_UiFrame88Buttons(benchmark::State& state) {
    run(state, false);
}
BENCHMARK(BM_UiFrame88Buttons)->Unit(benchmark::kMicrosecond);

// The same scene and loop as the run without a key, so the difference between the two results is
// the cost of handling Tab.
void BM_UiFrame88ButtonsTabEveryFrame(benchmark::State& state) {
    run(state, true);
}
BENCHMARK(BM_UiFrame88ButtonsTabEveryFrame)->Unit(benchmark::kMicrosecond);

} // namespace
