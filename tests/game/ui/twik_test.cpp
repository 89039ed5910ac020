/*
 * Exercises the timing of a twik driver: how frame time becomes phase, when start and end events
 * fire, and what looping, hiding, freezing, disabling and copying do to a running tween. The tests
 * build a small scene, run a counted number of frames and read the phase, the position and the
 * event counters. Since the move maps phase 0 to 1 onto 10 units of x, the position also shows
 * whether the phase was applied. make() runs no frame, so the first frame a test asks for both
 * prepares the components and advances the phase.
 */
#include "../game_fixture.h"
#include "engine/core/curve.h"
#include "game/ui/twik.h"
#include "game/ui/twik_move.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using game::twik;
using game::twik_move;

namespace {

// Frames of 1/64 s keep every phase step a power of two, so phases land on 1
// exactly, the way they do in play when a step overshoots and is clamped.
constexpr double step = 1.0 / 64.0;

// One driver moving its object 10 units along x over the phase, counting its
// start and end events.
struct Tween : ::testing::Test {
    std::unique_ptr<test::game_fixture> f;
    engine::scene_object* go = nullptr;
    twik* tw = nullptr;
    twik_move* mv = nullptr;
    // make() does not reset these and already fires a start event, so a test that calls it in a
    // loop has to zero them before the call.
    int starts = 0, ends = 0;

    void make(const std::function<void(twik&)>& tune = {}) {
        f = std::make_unique<test::game_fixture>(engine::preference_store::open_in_memory(),
                                                 [&](test::game_fixture&, engine::scene& s) {
                                                     go = &s.create("tween");
                                                     tw = &go->add_component<twik>();
                                                     mv = &go->add_component<twik_move>();
                                                     mv->Xmove = engine::curve::linear(0, 0, 1, 10);
                                                     // Added while the scene is still being built, so the
                                                     // event of the first activation is counted as well.
                                                     tw->ev_on_start.add([this] { ++starts; });
                                                     tw->ev_on_end.add([this] { ++ends; });
                                                     // Runs last, so tune can override the setup above,
                                                     // and an end handler it adds is registered after the
                                                     // counting one.
                                                     if (tune) tune(*tw);
                                                 });
    }
    float x() const { return go->transform().local_position().x; }
    void frames(int n, double dt = step) { f->frames(n, dt); }
};

// A frame adds its time, cut to 0.065 s at most, times the speed. At speed 2 that is 2/64 = 1/32,
// so phase 1 takes 32 frames from 0 and 48 from -0.5. With unscaled_time off the time scale counts
// too: 16 frames at half scale give 16 * 1/32 * 0.5 = 0.25.
TEST_F(Tween, ThePhaseRunsFromTheStartPhaseToOneAndTheEndEventFiresOncePerReach) {
    struct row {
        const char* name;
        float start_phase, speed;
        bool loop, unscaled;
        float time_scale;
        double dt;
        int frames;
        float phase;
        int ends;
    };
    const std::vector<row> rows = {
        {"just before the end", 0, 2, false, true, 1, step, 31, 31.0f / 32, 0},
        {"reaches 1 after half a second", 0, 2, false, true, 1, step, 32, 1, 1},
        {"holds the end and stays quiet", 0, 2, false, true, 1, step, 64, 1, 1},
        {"a loop wraps to 0 on its end frame", 0, 2, true, true, 1, step, 32, 0, 1},
        {"a loop ends every half second", 0, 2, true, true, 1, step, 128, 0, 4},
        {"a loop runs on from 0", 0, 2, true, true, 1, step, 130, 2.0f / 32, 4},
        {"a loop from a delay restarts at 0", -0.5f, 2, true, true, 1, step, 48 + 8, 8.0f / 32, 1},
        {"a delay of one second", -1, 1, false, true, 1, step, 64, 0, 0},
        {"then one second of motion", -1, 1, false, true, 1, step, 96, 0.5f, 0},
        {"and the end", -1, 1, false, true, 1, step, 128, 1, 1},
        {"a half-second frame counts 0.065 s", 0, 1, false, true, 1, 0.5, 1, 0.065f, 0},
        {"and 0.065 s times the speed", 0, 2, false, true, 1, 0.5, 1, 0.13f, 0},
        {"a long frame on game time too", 0, 2, false, false, 1, 0.25, 1, 0.13f, 0},
        {"paused, unscaled time runs on", 0, 2, false, true, 0, step, 16, 0.5f, 0},
        {"paused, game time stands still", 0, 2, false, false, 0, step, 16, 0, 0},
        {"game time at half speed", 0, 2, false, false, 0.5f, step, 16, 0.25f, 0},
        {"unscaled time ignores the scale", 0, 2, false, true, 0.5f, step, 16, 0.5f, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        starts = ends = 0;
        make([&](twik& t) {
            t.start_phase = r.start_phase;
            t.speed = r.speed;
            t.loop = r.loop;
            t.unscaled_time = r.unscaled;
        });
        // No frame has run yet, so the scale covers the whole counted run, the preparing frame
        // included.
        f->ctx.time.time_scale = r.time_scale;
        frames(r.frames, r.dt);
        EXPECT_FLOAT_EQ(tw->phase, r.phase);
        EXPECT_EQ(ends, r.ends);
        EXPECT_EQ(starts, 1);
    }
}

// At speed 1 a frame adds 1/64, so 63 frames end at phase -1/64, just short of the motion. Frame
// 96 is phase 0.5 and x = 3 + 5; by frame 160 the phase is held at 1 and x = 3 + 10.
TEST_F(Tween, ADelayHoldsTheStartStateAndTheMotionFollowsThePhase) {
    make([](twik& t) { t.start_phase = -1; });
    // Moved after the build but before the first frame, so the preparation records 3 as the start.
    go->transform().set_local_position({3, 0, 0});
    frames(1);
    // Prepared at its start position; the curve is flat before phase 0.
    EXPECT_FLOAT_EQ(x(), 3);
    frames(62);
    EXPECT_FLOAT_EQ(x(), 3);
    frames(1 + 32);
    EXPECT_FLOAT_EQ(x(), 8);
    frames(64);
    EXPECT_FLOAT_EQ(x(), 13);
}

TEST_F(Tween, StartEventsFireOnEveryActivationAlsoTheFirstBeforeThePreparation) {
    make();
    // Activated while the scene loads; no frame has run, nothing is prepared.
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(tw->start_prop);
    frames(1);
    EXPECT_TRUE(tw->start_prop);
    // The preparation must not announce a second start.
    EXPECT_EQ(starts, 1);
}

// From -0.25 to 1 takes 40 frames at 1/32 each: after 39 the phase is 31/32 and x about 9.69. The
// 40th fires the end event, switches the object off and puts phase and position back, so x reads 0
// rather than 10.
TEST_F(Tween, HideOnEndSwitchesTheObjectOffOnTheEndFrameInItsStartState) {
    make([](twik& t) {
        t.speed = 2;
        t.start_phase = -0.25f;
        t.hide_on_end = true;
    });
    frames(8 + 31);
    EXPECT_TRUE(go->active_self());
    EXPECT_GT(x(), 9);
    frames(1);
    EXPECT_FALSE(go->active_self());
    EXPECT_EQ(ends, 1);
    EXPECT_FLOAT_EQ(tw->phase, -0.25f);
    EXPECT_FLOAT_EQ(x(), 0);
    frames(10);
    EXPECT_EQ(ends, 1);

    // Switched on again it replays from its start phase and says so.
    go->set_active(true);
    EXPECT_EQ(starts, 2);
    EXPECT_FLOAT_EQ(tw->phase, -0.25f);
    // Eight frames bring the phase from -0.25 to 0, and 16 more to 0.5.
    frames(8 + 16);
    EXPECT_FLOAT_EQ(x(), 5);
    EXPECT_TRUE(go->active_self());
    frames(16);
    EXPECT_FALSE(go->active_self());
    EXPECT_EQ(ends, 2);
}

// Both ways of switching off discard the progress. After 20 frames x is 6.25, yet once switched on
// again the end takes a full 32 frames, not the 12 that were left.
TEST_F(Tween, ReEnablingTheDriverRestartsItWithStartEvents) {
    for (bool whole_object : {false, true}) {
        SCOPED_TRACE(whole_object ? "object" : "component");
        starts = ends = 0;
        make([](twik& t) { t.speed = 2; });
        frames(20);
        EXPECT_FLOAT_EQ(x(), 20.0f / 32 * 10);
        if (whole_object)
            go->set_active(false);
        else
            tw->set_enabled(false);
        // Switched off: back to the start state, without events.
        EXPECT_FLOAT_EQ(tw->phase, 0);
        EXPECT_FLOAT_EQ(x(), 0);
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(ends, 0);
        if (whole_object)
            go->set_active(true);
        else
            tw->set_enabled(true);
        EXPECT_EQ(starts, 2);
        frames(31);
        EXPECT_EQ(ends, 0);
        frames(1);
        EXPECT_EQ(ends, 1);
    }
}

// Assigning the phase is no activation, so starts stays at 1, but the end event fires again when 1
// is reached anew.
TEST_F(Tween, WritingThePhaseReplaysTheMotionWithoutStartEvents) {
    make([](twik& t) { t.speed = 2; });
    frames(40);
    ASSERT_EQ(ends, 1);
    tw->phase = 0;
    frames(16);
    EXPECT_FLOAT_EQ(x(), 5);
    EXPECT_EQ(starts, 1);
    frames(16);
    EXPECT_EQ(ends, 2);
    EXPECT_FLOAT_EQ(x(), 10);

    // A later phase (a gate's pulse jumping to 0.7) picks up from there.
    tw->phase = 0.75f;
    // Four frames add 4/32, taking the phase from 0.75 to 0.875.
    frames(4);
    EXPECT_FLOAT_EQ(x(), 8.75f);
    EXPECT_EQ(starts, 1);
}

// The 100 frozen frames are not caught up later: from 0.25 the remaining 0.75 still takes 24
// frames.
TEST_F(Tween, AFrozenDriverHoldsItsPhase) {
    make([](twik& t) { t.speed = 2; });
    frames(8);
    tw->freez = true;
    frames(100);
    EXPECT_FLOAT_EQ(tw->phase, 0.25f);
    EXPECT_EQ(ends, 0);
    tw->freez = false;
    frames(24);
    EXPECT_EQ(ends, 1);
}

// The handler sets 0.5 during the end frame, and the loop's return to 0 must not overwrite it.
// From 0.5 the next end is 16 frames away; from 0 those frames would only reach 0.5 and ends would
// stay at 1.
TEST_F(Tween, AnEndEventThatRewindsTheDriverIsNotOverruledByTheLoop) {
    make([this](twik& t) {
        t.speed = 2;
        t.loop = true;
        t.ev_on_end.add([this] { tw->phase = 0.5f; });
    });
    frames(32);
    EXPECT_EQ(ends, 1);
    EXPECT_FLOAT_EQ(tw->phase, 0.5f);
    frames(16);
    EXPECT_EQ(ends, 2);
}

// go, tw and mv stay null in this test, so x() cannot be used and the objects are read through a
// and b.
TEST_F(Tween, CopiesEachDriveTheirOwnObject) {
    engine::scene_object* a = nullptr;
    engine::scene_object* b = nullptr;
    f = std::make_unique<test::game_fixture>(
        engine::preference_store::open_in_memory(), [&](test::game_fixture&, engine::scene& s) {
            engine::scene_object& tpl = s.create_template("pulse");
            twik& t = tpl.add_component<twik>();
            t.speed = 2;
            tpl.add_component<twik_move>().Xmove = engine::curve::linear(0, 0, 1, 10);
            a = &s.instantiate(tpl);
        });
    f->frames(8, step);
    // A copy of a live, prepared driver (a pool filling from a live object).
    b = &f->scene().instantiate(*a);
    b->get_component<twik>()->speed = 1;
    // a goes on from phase 0.25 to 0.75. b starts over at 0 and, at speed 1, reaches 16/64 = 0.25,
    // which adds 2.5 to its start; had it kept a's phase, it would stand at 7.5.
    f->frames(16, step);
    ASSERT_EQ(a->get_component<twik>()->twikers.size(), 1u);
    // One entry, and it must be b's own component: a list carried over from a would drive a's move
    // instead.
    ASSERT_EQ(b->get_component<twik>()->twikers.size(), 1u);
    EXPECT_EQ(b->get_component<twik>()->twikers[0].get(), b->get_component<twik_move>());
    EXPECT_FLOAT_EQ(a->transform().local_position().x, 7.5f);
    // It starts where the original stood when copied.
    EXPECT_FLOAT_EQ(b->transform().local_position().x, 2.5f + 2.5f);
}

} // namespace
