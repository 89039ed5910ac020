/*
 * Tests coroutine tasks run by a scene, from single waits to tasks awaiting other tasks, together
 * with the event list and the pool that holds task frames. A test starts a task on a component,
 * steps the fixture frame by frame, and compares recorded steps or counters. A started task runs
 * at once up to its first real wait; frame and time waits resume between the updates and the late
 * updates, and end-of-frame waits after the late updates. Much of the checking therefore rests on
 * the order of entries within a single frame.
 */
#include "../core_fixture.h"
#include "engine/core/event_list.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct runner : component_of<runner> {
    std::vector<std::string> steps;
    // Marks the late update in the same list the tasks write to, which shows on which side of it a
    // task resumed.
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
    // State is passed as parameters because they are stored in the coroutine frame. Captures stay
    // in the lambda object, which would have to outlive the task.
    auto body = [](runner& self) -> task {
        self.steps.push_back("ran");
        co_return;
    };
    // The id 0 means no task was left behind to stop: the body ran to its end inside the call.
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
        // A negative count acts like 0 and does not suspend, so both entries are there before any
        // frame has run.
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
    // A hundred frames at 1/60 add up to about 1.67 real seconds, well past the 0.5 waited for,
    // yet game time has not moved.
    for (; frame < 100; ++frame)
        f.ctx.run_frame(1.0 / 60);
    EXPECT_EQ(done_at, -1);
    f.ctx.time.time_scale = 1;
    // The task reads this same loop variable through its reference. With steps of 0.1 the clock
    // has advanced 0.5 on the fifth pass, so 5 is stored and the loop ends long before its cap of
    // 40.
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
        // Unlike frames(0), a wait of zero seconds does suspend.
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
            // The second wait begins at the end of the first frame and must not be served in that
            // same phase, or two "eof" entries would follow one "late".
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
    // The object takes new tasks after being reactivated. A nonzero id shows that this one is
    // waiting; the 0 returned further down means it was refused.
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
    // Frame 1: this task resumes and starts the inner one, which runs at once and counts 1. Frame
    // 2: this task resumes first and deactivates the object, so the inner loop does not get to
    // count 2.
    auto outer = [&](runner& self) -> task {
        co_await frames(1);
        self.start_task(inner(inner_runs));
        co_await frames(1);
        // A coroutine cannot be destroyed while it is executing, so the stop takes hold at its
        // next wait.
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
    // The first task ticked in frame 1 and was then stopped; the second went on through frames 2
    // and 3.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
}

TEST(EventList, InvokesInOrderAndAdditionsWaitForTheNextInvoke) {
    event_list events;
    std::vector<int> seen;
    events.add([&] { seen.push_back(1); });
    events.add([&] {
        // Adds to the list while it is being invoked, and does so on each invoke.
        seen.push_back(2);
        events.add([&] { seen.push_back(3); });
    });
    events.add({}); // an empty binding is dropped
    events.invoke();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    events.invoke();
    // The second round runs the one binding added during the first. The one added during this
    // round waits again, so a single 3 appears.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 2, 3}));
}

namespace {

// Counts how many of its kind are destroyed, so a test sees a frame's locals go.
struct guard {
    int* destroyed;
    explicit guard(int& n) : destroyed(&n) {}
    // With copying ruled out, each guard counts its end exactly once.
    guard(const guard&) = delete;
    ~guard() { ++*destroyed; }
};

// Tags a step with the current frame number, as in "child seconds@2", so one comparison covers
// both order and timing.
std::string at(const char* what, const test::core_fixture& f) {
    return std::string(what) + "@" + std::to_string(f.ctx.time.frame_count);
}

} // namespace

TEST(TaskAwait, TheChildRunsAtOnceAndTheParentContinuesInItsOwnPlaceAmongTheTasks) {
    test::core_fixture f;
    runner* r = nullptr;
    fixture_with(f, r);
    std::vector<std::string> log;
    auto child = [](std::vector<std::string>& out) -> task {
        out.push_back("child start");
        co_await frames(1);
        out.push_back("child end");
    };
    auto parent = [&](std::vector<std::string>& out) -> task {
        out.push_back("parent before");
        // The child runs inside this expression up to its first wait, which is why "child start"
        // is logged before start_task returns.
        co_await child(out);
        out.push_back("parent after");
        co_await frames(1);
        out.push_back("parent last");
    };
    auto other = [](std::vector<std::string>& out) -> task {
        for (;;) {
            co_await frames(1);
            out.push_back("other");
        }
    };
    EXPECT_NE(r->start_task(parent(log)), 0u);
    r->start_task(other(log));
    EXPECT_EQ(log, (std::vector<std::string>{"parent before", "child start"}));
    f.frames(1);
    // The parent goes on in the same resume in which its child ended, ahead of the other task that
    // was started after it.
    EXPECT_EQ(log, (std::vector<std::string>{"parent before", "child start", "child end", "parent after",
                                             "other"}));
    f.frames(1);
    EXPECT_EQ(log.back(), "other");
    EXPECT_EQ(log[log.size() - 2], "parent last");
    // The endless task is the one still counted; parent and child are both finished.
    EXPECT_EQ(f.ctx.current_scene()->tasks().running_count(), 1u);
}

TEST(TaskAwait, EveryKindOfWaitInsideAChildIsTheParentsWait) {
    test::core_fixture f;
    runner* r = nullptr;
    fixture_with(f, r);
    std::vector<std::string>& steps = r->steps;
    auto grandchild = [&]() -> task {
        co_await end_of_frame();
        steps.push_back(at("grandchild end of frame", f));
    };
    auto child = [&]() -> task {
        co_await seconds(0.5);
        steps.push_back(at("child seconds", f));
        co_await grandchild();
        steps.push_back(at("child after grandchild", f));
        co_await frames(2);
        steps.push_back(at("child frames", f));
    };
    auto parent = [&]() -> task {
        co_await child();
        steps.push_back(at("parent", f));
    };
    r->start_task(parent());
    f.frames(5, 0.25); // exact in binary, so 0.5 s is exactly two frames
    // The 0.5 s end in frame 2 before its late update, and the grandchild's wait ends after it in
    // the same frame. The two-frame wait begun there ends in frame 4, and the parent follows
    // directly. Each "late" closes one of the five frames.
    EXPECT_EQ(steps, (std::vector<std::string>{"late", "child seconds@2", "late", "grandchild end of frame@2",
                                               "child after grandchild@2", "late", "child frames@4",
                                               "parent@4", "late", "late"}));
    EXPECT_FALSE(f.ctx.current_scene()->tasks().has_tasks(*r));
}

TEST(TaskAwait, StoppingTheParentStopsTheChildAndFreesBoth) {
    test::core_fixture f;
    runner* r = nullptr;
    fixture_with(f, r);
    int child_ticks = 0, destroyed = 0, after_child = 0;
    auto child = [](int& ticks, int& gone) -> task {
        // One guard in the child and one in the parent share a counter, so a value of 2 means that
        // both frames were released.
        guard g(gone);
        for (;;) {
            co_await frames(1);
            ++ticks;
        }
    };
    auto parent = [&]() -> task {
        guard g(destroyed);
        co_await child(child_ticks, destroyed);
        ++after_child;
    };
    // Stopped from outside by id.
    task_id id = r->start_task(parent());
    f.frames(2);
    EXPECT_EQ(child_ticks, 2);
    r->stop_task(id);
    // Checked with no frame in between: stopping by id destroys both coroutine frames before it
    // returns.
    EXPECT_EQ(destroyed, 2);
    f.frames(2);
    EXPECT_EQ(child_ticks, 2);
    EXPECT_EQ(after_child, 0);

    // Stopped from inside the child: it deactivates its own object.
    destroyed = 0;
    auto self_stopping = [](runner& self, int& gone) -> task {
        guard g(gone);
        co_await frames(1);
        // The object's tasks are stopped while the child is executing. It reaches its next wait,
        // and then it and the waiting parent are released together.
        self.object().set_active(false);
        self.steps.push_back("child goes on until its next wait");
        co_await frames(1);
        self.steps.push_back("never");
    };
    auto outer = [&]() -> task {
        guard g(destroyed);
        co_await self_stopping(*r, destroyed);
        r->steps.push_back("never either");
    };
    r->start_task(outer());
    f.frames(3);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(r->steps.back(), "child goes on until its next wait");
    EXPECT_EQ(f.ctx.current_scene()->tasks().running_count(), 0u);
}

TEST(TaskAwait, AChildThatFinishesAtOnceHandsStraightBack) {
    test::core_fixture f;
    runner* r = nullptr;
    fixture_with(f, r);
    auto at_once = [](int& n) -> task {
        ++n;
        co_return;
    };
    int runs = 0;
    auto parent = [&]() -> task {
        for (int i = 0; i < 100000; ++i) // long chains must not grow the stack
            co_await at_once(runs);
        co_await task{}; // an empty task is done already
        r->steps.push_back("parent done");
    };
    EXPECT_EQ(r->start_task(parent()), 0u) << "never waited, so finished inside the call";
    EXPECT_EQ(runs, 100000);
    EXPECT_EQ(r->steps, (std::vector<std::string>{"parent done"}));
}

TEST(TaskAwait, AFailingChildStopsItsParent) {
    test::core_fixture f;
    runner* r = nullptr;
    fixture_with(f, r);
    auto failing = [](runner& self) -> task {
        co_await frames(1);
        self.steps.push_back("child fails");
        // The exception ends the child, and the parent is dropped instead of resumed. It does not
        // leave the frame loop: the late update of that frame and the whole next frame still run.
        throw std::runtime_error("broken step");
    };
    auto parent = [&]() -> task {
        co_await failing(*r);
        r->steps.push_back("never");
    };
    r->start_task(parent());
    f.frames(2);
    EXPECT_EQ(r->steps, (std::vector<std::string>{"child fails", "late", "late"}));
    EXPECT_FALSE(f.ctx.current_scene()->tasks().has_tasks(*r));
}

TEST(TaskFrames, ComeFromThePoolAndReuseItsBlocks) {
    test::core_fixture f;
    runner* r = nullptr;
    fixture_with(f, r);
    auto small = [](int& n) -> task {
        co_await frames(1);
        ++n;
    };
    int done = 0;
    r->start_task(small(done));
    // A first run to completion warms the pool, so the figures taken next already include a block
    // that fits this coroutine.
    f.frames(1);
    const task_frame_stats warm = task_frame_pool_stats();
    // One task at a time, each finished before the next starts, so a single block is enough for
    // all fifty.
    for (int i = 0; i < 50; ++i) {
        r->start_task(small(done));
        f.frames(1);
    }
    const task_frame_stats after = task_frame_pool_stats();
    EXPECT_EQ(done, 51);
    EXPECT_EQ(after.blocks_made, warm.blocks_made) << "a finished task's block serves the next";
    EXPECT_EQ(after.blocks_in_use, warm.blocks_in_use);
    EXPECT_EQ(after.heap_frames, warm.heap_frames);

    // A frame bigger than any block is a heap allocation of its own, counted.
    auto big = [](int& n) -> task {
        // The array is read again after the wait, so it has to live in the coroutine frame, and
        // volatile keeps the compiler from removing it.
        volatile char scratch[task_frame_largest_block + 512];
        scratch[0] = 1;
        co_await frames(1);
        n += scratch[0];
    };
    r->start_task(big(done));
    // Measured while the task is suspended, when its frame is sure to exist.
    EXPECT_EQ(task_frame_pool_stats().heap_frames, warm.heap_frames + 1);
    f.frames(1);
    EXPECT_EQ(done, 52);
    EXPECT_EQ(task_frame_pool_stats().blocks_in_use, warm.blocks_in_use);
}

namespace {

// Starts its wait from inside its update of the given frame (0: the test starts it between frames).
struct timed_starter : component_of<timed_starter> {
    std::int64_t start_frame = 0;
    double wait = 0;
    // Stays at -1 if the wait does not end within the frames that are run.
    std::int64_t resumed_at = -1;
    void update() override {
        // The equality lets the wait start once, in the update of that one frame.
        if (start_frame > 0 && ctx().time.frame_count == start_frame) start_task(waiting());
    }
    task waiting() {
        // The length is read when the body first runs, so it must be set before the task is
        // started.
        co_await seconds(wait);
        resumed_at = ctx().time.frame_count;
    }
};

} // namespace

TEST(Tasks, SecondsResumeOnTheFirstFrameWhoseClockReachesTheEnd) {
    struct row {
        double wait, dt;
        std::int64_t start_frame, want;
    };
    // Frame times that are exact in binary, so a boundary is exactly met.
    for (const row& r : std::vector<row>{
             {0, 1.0 / 60, 2, 3}, // never in the frame it began
             {0, 0.25, 0, 1},     // between frames: the next one
             {0.25, 0.25, 2, 3},  // one frame time: exactly the next frame
             {0.5, 0.25, 2, 4},   // the clock reaches start + 0.5 at frame 4, not later
             {0.5, 0.25, 0, 2},   // the same from between frames
             {0.375, 0.25, 2, 4}, // between two boundaries: the later one
             {0.5, 0.125, 3, 7},  // four frames of an eighth
         }) {
        test::core_fixture f;
        timed_starter* t = nullptr;
        f.load([&](scene& s) { t = &s.create("t").add_component<timed_starter>(); });
        t->wait = r.wait;
        t->start_frame = r.start_frame;
        if (r.start_frame == 0) t->start_task(t->waiting());
        // Ten frames leave room beyond the latest expected resume, which is frame 7.
        f.frames(10, r.dt);
        EXPECT_EQ(t->resumed_at, r.want) << "wait " << r.wait << " dt " << r.dt << " from " << r.start_frame;
    }
}
