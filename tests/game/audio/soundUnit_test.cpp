/*
 * Checks when a game::soundUnit may sound, which variant and pitch it takes, and which source and
 * position a play ends up with. Each test calls launch first, then sets up a unit, calls play and
 * reads the result from the pooled sources and from the unit's own run-time fields. Time moves
 * through fx.frames, so plays without a frame between them happen at the same moment.
 */
#include "audio_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using game::soundUnit;

namespace {

// Clips long enough to keep a source busy for the whole test.
struct SoundUnit : ::testing::Test {
    // The clips are declared before fx, so they are destroyed after it: members go in reverse
    // order, and sources in the fixture that were given a clip do not outlive it.
    std::unique_ptr<engine::audio_clip> a = test::sine_clip("a", 5), b = test::sine_clip("b", 5, 550),
                                        c = test::sine_clip("c", 5, 660);
    test::audio_fixture fx;

    void launch(test::audio_fixture::options o = {}) { fx.launch(std::move(o)); }
    double now() { return fx.ctx().time.unscaled_time; }
};

// Frames (at 60 per second) until every play of a unit asked for once per frame.
std::vector<int> accepted_frames(test::audio_fixture& fx, soundUnit& u, int frames) {
    std::vector<int> at;
    game::audio_source_controller& asc = fx.pooled_controller(0);
    for (int i = 0; i < frames; ++i) {
        // Stopping the source first makes is_playing tell the outcome of this one call and not of
        // an earlier one. The frame runs after the play, so index 0 is a play with no time passed.
        asc.AS->stop();
        u.play(&asc);
        if (asc.AS->is_playing()) at.push_back(i);
        fx.frames(1);
    }
    return at;
}

} // namespace

TEST_F(SoundUnit, CooldownLetsAUnitSoundAtMostOncePerWindow) {
    launch();
    struct row {
        float culldown;
        int first, gap; // frames; a gap of 0: never sounds
    };
    // Windows sit between frame boundaries, so float rounding cannot move a sound.
    for (row r : {row{0.0f, 0, 1}, row{0.21f, 13, 13}, row{0.49f, 30, 30}, row{-1.0f, 0, 0}}) {
        soundUnit u = test::make_unit("u", {a.get()});
        u.culldown = r.culldown;
        // Starting the window now makes the first sound wait a full cooldown too. At 60 frames a
        // second 0.21 s is 12.6 frames, so sounds are due at frames 13, 26, 39; 0.49 s is 29.4
        // frames, which gives 30, 60, 90. A cooldown of 0 lets frame 0 through, and a negative one
        // mutes the unit.
        u.TIME = static_cast<float>(now());
        const std::vector<int> at = accepted_frames(fx, u, 100);
        if (r.gap == 0) {
            EXPECT_TRUE(at.empty()) << "culldown " << r.culldown;
            continue;
        }
        ASSERT_GE(at.size(), 3u) << "culldown " << r.culldown;
        EXPECT_EQ(at.front(), r.first) << "culldown " << r.culldown;
        for (std::size_t i = 1; i < at.size(); ++i)
            EXPECT_EQ(at[i] - at[i - 1], r.gap) << "culldown " << r.culldown;
    }
}

TEST_F(SoundUnit, QuickRepeatsClimbInPitchUpToTheCapAndAPauseStartsOver) {
    launch();
    struct row {
        float add, cap;
        std::vector<float> rises; // five plays 0.1 s apart
    };
    // The rise is add times the number of quick repeats, held at cap repeats and at 1 in total.
    // With add 0.1 and cap 3 the fourth and fifth plays both sit at 0.3; with add 0.6 the third
    // would be 1.2 and is held at 1.
    const std::vector<row> rows = {
        {0.1f, 3, {0, 0.1f, 0.2f, 0.3f, 0.3f}},
        {0.1f, 0, {0, 0, 0, 0, 0}},             // the default cap: never a rise
        {0.6f, 5, {0, 0.6f, 1.0f, 1.0f, 1.0f}}, // at most +1 in all
    };
    game::audio_source_controller& asc = fx.pooled_controller(0);
    for (const row& r : rows) {
        soundUnit u = test::make_unit("u", {a.get()});
        // Equal bounds leave 1.25 as the one possible base pitch, so whatever lies above it is the
        // rise.
        u.units[0].pitch_min = u.units[0].pitch_max = 1.25f;
        u.pitch_culldown = 0.5f;
        u.pitch_culldown_add = r.add;
        u.pitch_culldown_multiply_max = r.cap;
        fx.frames(60); // well past any earlier play
        for (float rise : r.rises) {
            u.play(&asc);
            EXPECT_NEAR(asc.AS->pitch, 1.25f + rise, 1e-5f) << "add " << r.add << " cap " << r.cap;
            fx.frames(6);
        }
        // Together with the 6 frames after the fifth play this makes 36 frames, 0.6 s, which is
        // past the 0.5 s pitch window.
        fx.frames(30); // 0.5 s of quiet
        u.play(&asc);
        EXPECT_NEAR(asc.AS->pitch, 1.25f, 1e-5f);
        EXPECT_EQ(u.pitch_culldown_multiply, 0.0f);
    }
}

TEST_F(SoundUnit, SteppingPlaysTheVariantsInTurnFromTheSecondAfterAReset) {
    launch();
    soundUnit u = test::make_unit("u", {a.get(), b.get(), c.get()});
    u.shuffle_playback = false;
    // A stale index shows that reset_time sets it back to 0. play steps before it picks, so the
    // first variant heard is 1, and the index wraps from 2 to 0.
    u.cur_playback = 2;
    u.reset_time(fx.AUDIO);
    game::audio_source_controller& asc = fx.pooled_controller(0);
    std::vector<int> order;
    for (int i = 0; i < 7; ++i) {
        u.play(&asc);
        order.push_back(u.cur_playback);
        EXPECT_EQ(asc.AS->clip.get(), u.units[static_cast<std::size_t>(u.cur_playback)].clip.get());
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 1, 2, 0, 1}));
}

TEST_F(SoundUnit, ShufflingPicksEveryVariantAndPlaysTheOnePicked) {
    launch();
    soundUnit u = test::make_unit("u", {a.get(), b.get(), c.get()});
    game::audio_source_controller& asc = fx.pooled_controller(0);
    std::set<int> seen;
    // Sixty picks among three variants make it very unlikely that an even draw leaves one out.
    for (int i = 0; i < 60; ++i) {
        u.play(&asc);
        ASSERT_GE(u.cur_playback, 0);
        ASSERT_LT(u.cur_playback, 3);
        EXPECT_EQ(asc.AS->clip.get(), u.units[static_cast<std::size_t>(u.cur_playback)].clip.get());
        seen.insert(u.cur_playback);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(SoundUnit, ResetShufflesTheVariantsOnlyWhenAskedAndClearsTheRunTimeState) {
    launch();
    bool some_order_changed = false;
    for (int seed = 0; seed < 8; ++seed) {
        for (bool randomize : {false, true}) {
            soundUnit u = test::make_unit("u", {a.get(), b.get(), c.get()});
            u.randomize_on_start = randomize;
            u.TIME = 3;
            u.cur_playback = 2;
            u.pitch_culldown_multiply = 4;
            fx.ctx().random.seed(seed);
            u.reset_time(fx.AUDIO);
            EXPECT_EQ(u.TIME, 0.0f);
            EXPECT_EQ(u.cur_playback, 0);
            EXPECT_EQ(u.pitch_culldown_multiply, 0.0f);
            std::vector<const engine::audio_clip*> order;
            for (const auto& v : u.units)
                order.push_back(v.clip.get());
            const std::vector<const engine::audio_clip*> original = {a.get(), b.get(), c.get()};
            if (!randomize) {
                EXPECT_EQ(order, original);
            }
            EXPECT_TRUE(std::is_permutation(order.begin(), order.end(), original.begin()));
            // A fair shuffle of three may return the starting order for some seed, so a change is
            // required from at least one of the eight seeds and not from each.
            if (randomize && order != original) some_order_changed = true;
        }
    }
    EXPECT_TRUE(some_order_changed);
}

TEST_F(SoundUnit, WhenEveryPooledSourceIsBusyThePlayIsDroppedAndTheUnitUntouched) {
    launch({.pooled = 2});
    soundUnit u = test::make_unit("u", {a.get(), b.get(), c.get()});
    u.culldown = 0.1f;
    u.pitch_culldown = 1;
    u.pitch_culldown_add = 0.1f;
    u.pitch_culldown_multiply_max = 5;
    // Ten frames are 0.167 s, longer than the 0.1 s cooldown. The same gap precedes the dropped
    // play, so the full pool is the one reason left for refusing it.
    fx.frames(10);
    u.play(engine::vec3{1, 0, 0});
    fx.frames(10);
    u.play(engine::vec3{2, 0, 0});
    fx.frames(10);
    ASSERT_EQ(fx.playing_pooled(), 2);
    // No frame runs between this snapshot and the checks on the dropped play, so a changed source
    // time would mean that a busy source was restarted.
    const soundUnit before = u;
    const float t0 = fx.pooled(0).time(), t1 = fx.pooled(1).time();
    const engine::vec3 p0 = fx.pooled(0).transform().position();

    u.play(engine::vec3{5, 5, 5});
    EXPECT_EQ(u.TIME, before.TIME);
    EXPECT_EQ(u.cur_playback, before.cur_playback);
    EXPECT_EQ(u.pitch_culldown_multiply, before.pitch_culldown_multiply);
    EXPECT_EQ(fx.pooled(0).time(), t0);
    EXPECT_EQ(fx.pooled(1).time(), t1);
    EXPECT_EQ(fx.pooled(0).transform().position(), p0);

    // Once a source is free again the next play goes through.
    fx.pooled(0).stop();
    u.play(engine::vec3{5, 5, 5});
    EXPECT_GT(u.TIME, before.TIME);
    EXPECT_EQ(fx.pooled(0).transform().position(), (engine::vec3{5, 5, 5}));
}

TEST_F(SoundUnit, AStartDelayHoldsTheSourceBusyThenStartsItOnGameTime) {
    launch({.pooled = 2});
    soundUnit u = test::make_unit("u", {a.get()});
    // 0.3 s is 18 frames at 60 per second: 17 frames of running time are too few and 19 are
    // enough. The 60 paused frames add nothing to the delay.
    u.start_delay = 0.3f;
    u.play(engine::vec3{0.0f});
    game::audio_source_controller& first = fx.pooled_controller(0);
    EXPECT_FALSE(first.AS->is_playing());
    // The waiting source is silent, so is_playing alone would make it look free; is_free must
    // count the pending start as well, or the next sound would take it.
    EXPECT_FALSE(first.is_free());

    // While it waits, the next sound takes the second source.
    soundUnit other = test::make_unit("other", {b.get()});
    other.play(engine::vec3{0.0f});
    EXPECT_TRUE(fx.pooled(1).is_playing());

    // Paused, the delay stands still.
    fx.ctx().time.time_scale = 0;
    fx.frames(60);
    EXPECT_FALSE(first.AS->is_playing());
    fx.ctx().time.time_scale = 1;
    fx.frames(17); // 0.283 s
    EXPECT_FALSE(first.AS->is_playing());
    fx.frames(2);
    EXPECT_TRUE(first.AS->is_playing());
    EXPECT_EQ(first.AS->clip.get(), a.get());
}

TEST_F(SoundUnit, EachFormSoundsWhereItSaysAndFollowsAGivenTransform) {
    launch({.pooled = 4});
    soundUnit u = test::make_unit("u", {a.get()});
    engine::scene_object& mover = fx.f->scene().create("mover");
    mover.transform().set_position({3, 4, 0});

    // The three plays that name no controller take sources 0, 1 and 2 in order, so each form can
    // be read back from its own source.
    u.play();
    EXPECT_EQ(fx.pooled(0).transform().position(), fx.camera->position());
    u.play(engine::vec3{1, 2, 3});
    EXPECT_EQ(fx.pooled(1).transform().position(), (engine::vec3{1, 2, 3}));
    u.play(&mover.transform());
    EXPECT_EQ(fx.pooled(2).transform().position(), (engine::vec3{3, 4, 0}));
    u.play(&fx.pooled_controller(3));
    EXPECT_EQ(fx.pooled(3).transform().position(), (engine::vec3{0.0f}));
    EXPECT_EQ(fx.pooled(0).spatial_blend, 1.0f);

    mover.transform().set_position({-1, 7, 0});
    fx.frames(1);
    EXPECT_EQ(fx.pooled(2).transform().position(), (engine::vec3{-1, 7, 0}));
    EXPECT_EQ(fx.pooled(1).transform().position(), (engine::vec3{1, 2, 3}));
    // A later play at a point stops the following.
    fx.pooled(2).stop();
    u.play(&fx.pooled_controller(2), engine::vec3{9, 9, 9});
    mover.transform().set_position({0, 0, 0});
    fx.frames(1);
    EXPECT_EQ(fx.pooled(2).transform().position(), (engine::vec3{9, 9, 9}));
}

TEST_F(SoundUnit, GetUnitFindsTheVariantOfAClipOrFallsBackToTheFirst) {
    launch();
    soundUnit u = test::make_unit("u", {a.get(), b.get()});
    u.units[1].volume = 0.4f;
    EXPECT_EQ(&u.get_unit(b.get()), &u.units[1]);
    EXPECT_EQ(&u.get_unit(c.get()), &u.units[0]);
    EXPECT_EQ(&u.get_unit(nullptr), &u.units[0]);
}

TEST_F(SoundUnit, AudioIsTheRegistrysManagerOrTheOneNamedAudioWithoutARegistry) {
    launch();
    EXPECT_EQ(soundUnit::AUDIO(), fx.AUDIO);
    EXPECT_EQ(soundUnit::AUDIO(fx.f->scene()), fx.AUDIO);
    // The fixture goes first, so that no registry is left to answer the lookup once the second
    // context is made.
    fx.f.reset();
    EXPECT_EQ(soundUnit::AUDIO(), nullptr);

    // A scene without a registry, like the splash.
    engine::context ctx(engine::preference_store::open_in_memory());
    game::audio* named = nullptr;
    ctx.register_scene("splash", [&](engine::scene& s) {
        // The decoy comes first, so a search by component type alone would return the wrong
        // manager.
        s.create("other").add_component<game::audio>();
        named = &s.create("AUDIO").add_component<game::audio>();
    });
    ctx.load_scene("splash");
    EXPECT_EQ(soundUnit::AUDIO(), named);
    EXPECT_EQ(soundUnit::AUDIO(*ctx.current_scene()), named);
}

TEST_F(SoundUnit, AUnitWithoutVariantsOrAControllerWithoutASourcePlaysNothing) {
    launch();
    soundUnit empty;
    empty.play(&fx.pooled_controller(0));
    EXPECT_FALSE(fx.pooled(0).is_playing());
    EXPECT_EQ(empty.TIME, 0.0f);
    soundUnit u = test::make_unit("u", {a.get()});
    game::audio_source_controller bare;
    u.play(&bare);
    // The cast picks an overload, since a plain nullptr would fit more than one pointer form of
    // play. TIME still at 0 shows that a play with nothing to sound on does not start the
    // cooldown.
    u.play(static_cast<game::audio_source_controller*>(nullptr));
    EXPECT_EQ(u.TIME, 0.0f);
}
