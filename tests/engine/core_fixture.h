/*
 * Gives engine tests a context to run scenes in and a component that logs its hooks in the order
 * they arrive. A test calls load first, which registers its builder under a fixed name, loads that
 * scene and returns it, then calls frames to step time.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"

#include <functional>
#include <string>
#include <vector>

namespace test {

// A context with an in-memory store and a scene built by the test.
struct core_fixture {
    engine::context ctx{engine::preference_store::open_in_memory()};

    engine::scene& load(std::function<void(engine::scene&)> build) {
        ctx.register_scene("test", std::move(build));
        ctx.load_scene("test");
        // Relies on load_scene making the scene current before it returns, not at the next frame.
        return *ctx.current_scene();
    }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i)
            ctx.run_frame(dt);
    }
};

// Writes "name:hook" for every hook it receives.
class recorder : public engine::component_of<recorder> {
public:
    // Not owned: the vector must outlive the recorder. While it is null, hooks are dropped.
    std::vector<std::string>* log = nullptr;
    std::string tag;

    void awake() override { note("awake"); }
    void on_enable() override { note("on_enable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void fixed_update() override { note("fixed_update"); }
    void late_update() override { note("late_update"); }
    void on_disable() override { note("on_disable"); }
    void on_destroy() override { note("on_destroy"); }

private:
    void note(const char* hook) {
        if (log) log->push_back(tag + ":" + hook);
    }
};

} // namespace test
