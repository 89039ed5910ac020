// A steady-state frame must not touch the heap. This executable replaces the
// global allocation functions with counting ones and runs the real game scene
// plus a crowd of ticking components with running tasks.
#include "content/game_scene.h"

#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

class busy : public engine::component_of<busy> {
public:
    int ticks = 0;
    void start() override {
        start_task(waiter());
        start_task(end_waiter());
    }
    void update() override {
        ++ticks;
        transform().set_local_position({static_cast<float>(ticks % 7), 0, 0});
    }

private:
    engine::task waiter() {
        for (;;) {
            co_await engine::seconds(0.05);
            co_await engine::frames(2);
        }
    }
    engine::task end_waiter() {
        for (;;) co_await engine::end_of_frame();
    }
};

TEST(FrameAllocation, SteadyStateFramesOfTheGameSceneAllocateNothing) {
    engine::context ctx(engine::preference_store::open_in_memory());
    content::register_scenes(ctx);
    ctx.register_scene("game+crowd", [](engine::scene& s) {
        content::build_game_scene(s);
        for (int i = 0; i < 200; ++i) s.create("busy").add_component<busy>();
    });
    ASSERT_TRUE(ctx.load_scene("game+crowd"));
    for (int i = 0; i < 120; ++i) ctx.run_frame(1.0 / 60);

    long before = g_allocations.load();
    for (int i = 0; i < 300; ++i) ctx.run_frame(1.0 / 60);
    EXPECT_EQ(g_allocations.load() - before, 0);

    // The counter itself works: a deliberate allocation is seen.
    before = g_allocations.load();
    int* volatile probe = new int(1); // volatile: the pair may not be optimised away
    delete probe;
    EXPECT_EQ(g_allocations.load() - before, 1);
}

} // namespace
