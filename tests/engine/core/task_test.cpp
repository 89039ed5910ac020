#include "../core_fixture.h"
#include "engine/core/event_list.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct runner : component_of<runner> {
    std::vector<std::string> steps;
    void late_update() override { steps.push_back("late"); }
};

test::core_fixture& fixture_with(test::core_fixture& f, runner*& r) {
    f.load([&](scene& s) { r = &s.create("runner").add_component<runner>(); });
    return f;
}

} // namespace

TEST(Tasks, TaskWithoutWaitsFinishesInsideItsStarter) {
    test::core_fixture f;
    runner* r = nullptr;
    fixture_with(f, r);
    auto body = [](runner& self) -> task {
        self.steps.push_back("ran");
        co_return;
    };
    EXPECT_EQ(r->start_task(body(*r)), 0u);
    EXPECT_EQ(r->steps, (std::vector<std::string>{"ran"}));
    EXPECT_FALSE(f.ctx.current_scene()->tasks().has_tasks(*r));
}

TEST(Tasks, FramesZeroContinuesAtOnceAndFramesNWaitsNFrames) {
    test::core_fixture f;
    runner* r = nullptr;
    fixture_with(f, r);
    auto body = [](runner& self) -> task {
        co_await frames(0);
        self.steps.push_back("after 0");
        co_await frames(-3);
        self.steps.push_back("after -3");
        co_await frames(2);
        self.steps.push_back("after 2");
    };
    r->start_task(body(*r));
    EXPECT_EQ(r->steps, (std::vector<std::string>{"after 0", "after -3"}));
    f.frames(1);
    EXPECT_EQ(r->steps.back(), "late");
    f.frames(1);
    // Timed waits resume after the updates, before the late updates.
    EXPECT_EQ(r->steps, (std::vector<std::string>{"after 0", "after -3", "late", "after 2", "late"}));
}

TEST(Tasks, SecondsRunOnGameTimeAndStandStillAtTimeScaleZero) {
    test::core_fixture f;
    runner* r = nullptr;
    fixture_with(f, r);
    int done_at = -1;
    int frame = 0;
    auto body = [](int& done, int& now) -> task {
        co_await seconds(0.5);
        done = now;
    };
    r->start_task(body(done_at, frame));
    f.ctx.time.time_scale = 0;
    for (; frame < 100; ++frame)
        f.ctx.run_frame(1.0 / 60);
    EXPECT_EQ(done_at, -1);
    f.ctx.time.time_scale = 1;
    for (frame = 1; frame <= 40 && done_at < 0; ++frame)
        f.ctx.run_frame(0.1);
    EXPECT_EQ(done_at, 5);
}

TEST(Tasks, SecondsZeroWaitsForTheNextFrame) {
    test::core_fixture f;
    runner* r = nullptr;
    fixture_with(f, r);
    bool resumed = false;
    auto body = [](bool& flag) -> task {
        co_await seconds(0);
        flag = true;
    };
    r->start_task(body(resumed));
    EXPECT_FALSE(resumed);
    f.frames(1);
    EXPECT_TRUE(resumed);
}

TEST(Tasks, EndOfFrameResumesAfterTheLateUpdatesOfThatFrame) {
    test::core_fixture f;
    runner* r = nullptr;
    fixture_with(f, r);
    auto body = [](runner& self) -> task {
        for (int i = 0; i < 2; ++i) {
            co_await end_of_frame();
            self.steps.push_back("eof");
        }
    };
    r->start_task(body(*r));
    f.frames(2);
    EXPECT_EQ(r->steps, (std::vector<std::string>{"late", "eof", "late", "eof"}));
}

TEST(Tasks, DeactivationStopsTasksButDisablingTheComponentDoesNot) {
    test::core_fixture f;
    runner* r = nullptr;
    fixture_with(f, r);
    int ticks = 0;
    auto body = [](int& n) -> task {
        for (;;) {
            co_await frames(1);
            ++n;
        }
    };
    r->start_task(body(ticks));
    r->set_enabled(false);
    f.frames(3);
    EXPECT_EQ(ticks, 3);
    r->object().set_active(false);
    f.frames(3);
    EXPECT_EQ(ticks, 3);
    r->object().set_active(true);
    f.frames(3);
    EXPECT_EQ(ticks, 3); // stopped for good, not paused
    EXPECT_EQ(r->start_task(body(ticks)) != 0, true);
    r->object().set_active(false);
    EXPECT_EQ(r->start_task(body(ticks)), 0u); // nothing starts on an inactive object
}

TEST(Tasks, ATaskMayDeactivateItsOwnObjectAndStopOrStartOthers) {
    test::core_fixture f;
    runner* r = nullptr;
    fixture_with(f, r);
    int inner_runs = 0;
    auto inner = [](int& n) -> task {
        for (;;) {
            ++n;
            co_await frames(1);
        }
    };
    auto outer = [&](runner& self) -> task {
        co_await frames(1);
        self.start_task(inner(inner_runs));
        co_await frames(1);
        self.object().set_active(false); // stops this very task
        self.steps.push_back("still running until the next wait");
        co_await frames(1);
        self.steps.push_back("never");
    };
    r->start_task(outer(*r));
    f.frames(5);
    EXPECT_EQ(inner_runs, 1); // the outer task resumes first (started first) and stops it
    EXPECT_EQ(r->steps.back(), "still running until the next wait");
    EXPECT_EQ(f.ctx.current_scene()->tasks().running_count(), 0u);
}

TEST(Tasks, StopTaskByIdLeavesTheOthers) {
    test::core_fixture f;
    runner* r = nullptr;
    fixture_with(f, r);
    int a = 0, b = 0;
    auto body = [](int& n) -> task {
        for (;;) {
            co_await frames(1);
            ++n;
        }
    };
    task_id ta = r->start_task(body(a));
    r->start_task(body(b));
    f.frames(1);
    r->stop_task(ta);
    f.frames(2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
}

TEST(EventList, InvokesInOrderAndAdditionsWaitForTheNextInvoke) {
    event_list events;
    std::vector<int> seen;
    events.add([&] { seen.push_back(1); });
    events.add([&] {
        seen.push_back(2);
        events.add([&] { seen.push_back(3); });
    });
    events.add({}); // an empty binding is dropped
    events.invoke();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    events.invoke();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 2, 3}));
}
