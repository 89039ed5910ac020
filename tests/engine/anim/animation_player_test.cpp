/*
 * Plays clips on a small object hierarchy and reads back what they did to transforms and
 * materials, which events fired and in what order. Most tests fill clips with curves and events,
 * hand them to the player through build(), start one with play() or cross_fade(), and then step
 * time with advance() using frame times they pick themselves. Others let the core fixture run
 * whole frames, so that enabling, pausing and copying objects take part as well. The steps are
 * mostly quarters of a second, which add up without rounding, so landing exactly on an event or on
 * a clip's end can be tested.
 */
#include "../core_fixture.h"
#include "engine/anim/animation_player.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::anim_property;
using engine::animation_clip;
using engine::animation_player;
using engine::curve;
using engine::wrap_mode;

// The clip is shared: a test keeps its own handle after add_clip() and can still add events
// through it, and the player fires those too.
std::shared_ptr<animation_clip> clip(std::string name, float length, wrap_mode wrap) {
    return std::make_shared<animation_clip>(name, length, wrap);
}

// A root with an "arm" child holding a "hand", and a player on the root.
struct anim_fixture : test::core_fixture, testing::Test {
    // These stay null until build() has run, so a test must call it before touching any of them.
    engine::scene_object* root = nullptr;
    engine::transform* arm = nullptr;
    engine::transform* hand = nullptr;
    animation_player* player = nullptr;

    // The setup runs inside the load callback, right after the player is added, so clips and
    // default_clip are in place before loading finishes. The default clip test depends on this: it
    // expects "idle" to be playing as soon as build() returns.
    void build(std::function<void(animation_player&)> setup = {}) {
        load([&](engine::scene& s) {
            root = &s.create("root");
            arm = &s.create("arm", &root->transform()).transform();
            hand = &s.create("hand", arm).transform();
            player = &root->add_component<animation_player>();
            if (setup) setup(*player);
        });
    }
};

// One row of the wrap mode table. The elapsed time must be a multiple of 0.25, because the test
// steps in quarters and drops any remainder; x is the arm's expected position, from which the
// other two tracks' values are worked out.
struct sample_case {
    wrap_mode wrap;
    float elapsed;
    float x;
    bool playing;
};

class AnimationSampling : public anim_fixture, public testing::WithParamInterface<sample_case> {};

// All three tracks run linearly over the same second, so the one expected x gives the rest: at x =
// 5 the hand has turned 5 * 9 = 45 degrees and the root's y scale is 1 + 5 * 0.2 = 2. The paths
// cover a child, a grandchild and, with an empty path, the player's own object.
TEST_P(AnimationSampling, ShowsTheCurveAtThePlayTimeAndEndsByItsWrapMode) {
    const sample_case c = GetParam();
    auto c1 = clip("swing", 1.0f, c.wrap);
    c1->animate("arm", anim_property::local_position_x, curve::linear(0, 0, 1, 10));
    c1->animate("arm/hand", anim_property::local_euler_z, curve::linear(0, 0, 1, 90));
    c1->animate("", anim_property::local_scale_y, curve::linear(0, 1, 1, 3));
    build([&](animation_player& p) { p.add_clip(c1); });
    ASSERT_TRUE(player->play("swing"));
    // Quarters are exact in binary, so the comparison is too: an elapsed time of 1.25 takes
    // exactly five steps.
    for (float t = 0; t + 0.25f <= c.elapsed; t += 0.25f)
        player->advance(0.25f);
    EXPECT_FLOAT_EQ(arm->local_position().x, c.x);
    EXPECT_NEAR(hand->local_euler_angles().z, c.x * 9.0f, 1e-3f);
    EXPECT_FLOAT_EQ(root->transform().local_scale().y, 1.0f + c.x * 0.2f);
    EXPECT_EQ(player->is_playing(), c.playing);
    EXPECT_EQ(player->is_playing("swing"), c.playing);
}

// A once clip keeps its last pose but stops playing on reaching its end, while a hold clip keeps
// the same pose and still counts as playing. A loop wraps: 1.25 s is 0.25 into the second lap, so
// x is 2.5, and 2.0 s shows the start of a lap (0), not the last key (10).
INSTANTIATE_TEST_SUITE_P(Wraps, AnimationSampling,
                         testing::Values(sample_case{wrap_mode::once, 0.5f, 5.0f, true},
                                         sample_case{wrap_mode::once, 1.0f, 10.0f, false},
                                         sample_case{wrap_mode::once, 1.5f, 10.0f, false},
                                         sample_case{wrap_mode::loop, 0.75f, 7.5f, true},
                                         sample_case{wrap_mode::loop, 1.25f, 2.5f, true},
                                         sample_case{wrap_mode::loop, 2.0f, 0.0f, true},
                                         sample_case{wrap_mode::hold, 1.0f, 10.0f, true},
                                         sample_case{wrap_mode::hold, 2.5f, 10.0f, true}));

// The curves are constant, so only the fade's weight can change the pose. The x track is in both
// clips, z only in the old one and y only in the new one, which gives each case its own axis.
TEST_F(anim_fixture, CrossFadeBlendsFromTheShownPoseAndThenStopsTheOldClip) {
    auto a = clip("a", 1.0f, wrap_mode::loop);
    a->animate("arm", anim_property::local_position_x, curve::constant(2));
    a->animate("arm", anim_property::local_position_z, curve::constant(8));
    auto b = clip("b", 1.0f, wrap_mode::loop);
    b->animate("arm", anim_property::local_position_x, curve::constant(10));
    b->animate("arm", anim_property::local_position_y, curve::constant(4));
    build([&](animation_player& p) {
        p.add_clip(a);
        p.add_clip(b);
    });
    player->play("a");
    player->advance(0.25f);
    ASSERT_FLOAT_EQ(arm->local_position().x, 2);

    ASSERT_TRUE(player->cross_fade("b", 0.5f));
    // A quarter second into a half-second fade the weight is 0.5: x = 2 + (10 - 2) * 0.5 = 6, and
    // y = 0 + (4 - 0) * 0.5 = 2.
    player->advance(0.25f);
    EXPECT_FLOAT_EQ(arm->local_position().x, 6); // both clips, half each
    EXPECT_FLOAT_EQ(arm->local_position().y, 2); // only the new clip: from where it stood
    EXPECT_FLOAT_EQ(arm->local_position().z, 8); // only the old clip: no jump
    EXPECT_TRUE(player->is_playing("a"));
    EXPECT_TRUE(player->is_playing("b"));
    // The incoming clip is the current one from the start of the fade, even while both clips count
    // as playing.
    EXPECT_EQ(player->current_clip(), b.get());

    // This step completes the half second, so the old clip is stopped although it is a loop and
    // would not end by itself.
    player->advance(0.25f);
    EXPECT_FLOAT_EQ(arm->local_position().x, 10);
    EXPECT_FLOAT_EQ(arm->local_position().y, 4);
    EXPECT_FALSE(player->is_playing("a"));
    EXPECT_TRUE(player->is_playing("b"));
    EXPECT_FALSE(player->is_fading());
}

// The second fade must start from what is on screen, not from either clip's own value. Halfway
// from a to b the arm is at 6, and halfway from there to c it is at 6 + (20 - 6) * 0.5 = 13.
TEST_F(anim_fixture, ACrossFadeStartedMidFadeContinuesFromTheBlendedPose) {
    auto a = clip("a", 1.0f, wrap_mode::loop);
    a->animate("arm", anim_property::local_position_x, curve::constant(2));
    auto b = clip("b", 1.0f, wrap_mode::loop);
    b->animate("arm", anim_property::local_position_x, curve::constant(10));
    auto c = clip("c", 1.0f, wrap_mode::loop);
    c->animate("arm", anim_property::local_position_x, curve::constant(20));
    build([&](animation_player& p) {
        p.add_clip(a);
        p.add_clip(b);
        p.add_clip(c);
    });
    player->play("a");
    player->advance(0.25f);
    player->cross_fade("b", 1.0f);
    player->advance(0.5f);
    ASSERT_FLOAT_EQ(arm->local_position().x, 6);
    player->cross_fade("c", 1.0f);
    // A step of no time applies the pose at weight 0, which shows that starting the fade causes no
    // jump.
    player->advance(0);
    EXPECT_FLOAT_EQ(arm->local_position().x, 6);
    player->advance(0.5f);
    EXPECT_FLOAT_EQ(arm->local_position().x, 13);
    // The fade to c is only half done, yet both earlier clips have already stopped: unlike a fade
    // from a single clip, one begun mid-fade does not keep its sources playing.
    EXPECT_FALSE(player->is_playing("a"));
    EXPECT_FALSE(player->is_playing("b"));
}

// Events of a one-second loop at 0, 0.5 and 1, heard frame by frame.
struct event_fixture : anim_fixture {
    std::vector<std::string> heard;
    std::shared_ptr<animation_clip> loop;

    void SetUp() override {
        loop = clip("loop", 1.0f, wrap_mode::loop);
        // The events are added out of time order on purpose, so the expected lists show that
        // firing follows the clip's time and not the order of the calls.
        for (auto [t, n] : {std::pair{1.0f, "end"}, std::pair{0.0f, "start"}, std::pair{0.5f, "mid"}})
            loop->add_event(t, n,
                            [this, name = std::string(n)](animation_player&) { heard.push_back(name); });
        build([&](animation_player& p) { p.add_clip(loop); });
    }
    // Returns what was heard and empties the list, so each check sees only the events since the
    // previous take().
    std::vector<std::string> take() { return std::exchange(heard, {}); }
};

// An event belongs to the frame that reaches it: landing on 0.5 fires "mid", and the next frame,
// which starts there, does not repeat it. The same holds at the wrap, where landing on the end
// fires both "end" and the next lap's "start", leaving nothing for the frame after.
TEST_F(event_fixture, EventsFireOnceWhenPassedAcrossFramesAndLoopWraps) {
    using v = std::vector<std::string>;
    player->play("loop");
    player->advance(0.25f);
    EXPECT_EQ(take(), v{"start"});
    player->advance(0.25f); // lands on 0.5 exactly
    EXPECT_EQ(take(), v{"mid"});
    player->advance(0.25f);
    EXPECT_EQ(take(), v{});
    player->advance(0.5f); // 0.75 -> 1.25: the end, then the next lap's start
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(take(), (v{"end", "start"}));
    player->advance(0.75f); // lands on the end exactly
    EXPECT_EQ(take(), (v{"mid", "end", "start"}));
    player->advance(0.25f);
    EXPECT_EQ(take(), v{});
}

// From 0.25 a step of 2.5 reaches 2.75 and passes "mid" three times, at 0.5, 1.5 and 2.5, but each
// event fires only once. The order is the one met from the old play time onwards, so "start" comes
// last, and the time wraps to 0.75.
TEST_F(event_fixture, AFrameLongerThanTheClipFiresEveryEventOnceInPlayOrder) {
    using v = std::vector<std::string>;
    player->play("loop");
    player->advance(0.25f);
    take();
    player->advance(2.5f);
    EXPECT_EQ(take(), (v{"mid", "end", "start"}));
    EXPECT_FLOAT_EQ(player->time(), 0.75f);

    auto once = clip("once", 1.0f, wrap_mode::once);
    once->add_event(0.2f, "a", [this](animation_player&) { heard.push_back("a"); });
    once->add_event(0.8f, "b", [this](animation_player&) { heard.push_back("b"); });
    player->add_clip(once);
    player->play("once");
    // One step far beyond the end still fires both events before the clip stops; the later step
    // finds nothing playing and fires nothing.
    player->advance(5.0f);
    EXPECT_EQ(take(), (v{"a", "b"}));
    EXPECT_FALSE(player->is_playing());
    player->advance(5.0f);
    EXPECT_EQ(take(), v{});
}

// The frame from 0 to 0.75 would pass "start", the switch at 0.25 and "mid" at 0.5. Calling play()
// from the handler drops the rest of it, so "mid" is not heard, and the new clip is not given the
// remaining half second: its time is still 0.
TEST_F(event_fixture, AnEventThatPlaysAnotherClipEndsTheRestOfThatFrame) {
    auto other = clip("other", 1.0f, wrap_mode::loop);
    player->add_clip(other);
    loop->add_event(0.25f, "switch", [](animation_player& p) { p.play("other"); });
    player->play("loop");
    player->advance(0.75f); // the switch comes before the middle
    EXPECT_EQ(take(), (std::vector<std::string>{"start"}));
    EXPECT_TRUE(player->is_playing("other"));
    EXPECT_FALSE(player->is_playing("loop"));
    EXPECT_FLOAT_EQ(player->time(), 0);
}

// Unlike play(), a cross fade leaves the old clip running, so the events still due in this frame
// must be dropped separately.
TEST_F(event_fixture, AnEventThatCrossFadesHandsOverWithoutHearingItsOwnFrameAgain) {
    auto other = clip("other", 1.0f, wrap_mode::loop);
    player->add_clip(other);
    loop->add_event(0.25f, "fade", [this](animation_player& p) {
        heard.push_back("fade");
        p.cross_fade("other", 0.5f);
    });
    player->play("loop");
    player->advance(0.75f);
    EXPECT_EQ(take(), (std::vector<std::string>{"start", "fade"}));
    EXPECT_TRUE(player->is_playing("loop")); // fading out
    EXPECT_TRUE(player->is_playing("other"));
    player->advance(0.25f); // the old clip, still under the fade, reaches its end
    // The old clip did move the full 0.75 in the first frame, although "mid" at 0.5 was dropped.
    // Had it stayed at 0.25, this step would land on 0.5 and fire "mid"; instead it lands on 1.0
    // and fires the end and the next start.
    EXPECT_EQ(take(), (std::vector<std::string>{"end", "start"}));
    player->advance(0.5f);
    EXPECT_FALSE(player->is_playing("loop"));
}

// Covers input that could upset the time keeping: a clip without length, an event beyond the end,
// and frame times that are negative or not a number.
TEST_F(anim_fixture, BadLengthsAndFrameTimesNeitherHangNorRunAway) {
    // The message comes while the clip is being made, so the capture has to surround just that
    // call.
    testing::internal::CaptureStderr();
    auto bad = clip("bad", -1.0f, wrap_mode::loop);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("counts as 0"), std::string::npos) << err;
    EXPECT_EQ(bad->length(), 0.0f);
    int fired = 0;
    bad->add_event(3.0f, "late", [&](animation_player&) { ++fired; });
    bad->animate("arm", anim_property::local_position_x, curve::constant(7));
    auto held = clip("held", 1.0f, wrap_mode::hold);
    held->add_event(1.0f, "end", [&](animation_player&) { ++fired; });
    build([&](animation_player& p) {
        p.add_clip(bad);
        p.add_clip(held);
    });
    // A loop of length 0 has no lap to use up the frame time, so the fact that advance() returns
    // at all is part of this check. Its curve still sets the arm to 7.
    player->play("bad");
    player->advance(1.0f);
    player->advance(1.0f);
    EXPECT_EQ(fired, 1); // an event beyond the end sits at the end
    EXPECT_FLOAT_EQ(arm->local_position().x, 7);

    player->play("held");
    // Neither value moves the time, neither forwards nor backwards, and neither spoils it for the
    // normal steps that follow.
    player->advance(std::numeric_limits<float>::quiet_NaN());
    player->advance(-5.0f);
    EXPECT_FLOAT_EQ(player->time(), 0);
    for (int i = 0; i < 3; ++i)
        player->advance(1.0f);
    EXPECT_EQ(fired, 2); // a held end is passed once
    EXPECT_TRUE(player->is_playing("held"));
}

// Playing a clip that is already playing changes nothing: 0.5 + 0.25 gives x = 7.5, where a
// restart would give 2.5. After stop() it is the other way round, and the clip starts again from
// 0.
TEST_F(anim_fixture, PlayGoesOnWithAPlayingClipAndRestartsOnlyAfterAStop) {
    auto c1 = clip("c", 1.0f, wrap_mode::loop);
    c1->animate("arm", anim_property::local_position_x, curve::linear(0, 0, 1, 10));
    build([&](animation_player& p) { p.add_clip(c1); });
    player->play("c");
    player->advance(0.5f);
    player->play("c");
    player->advance(0.25f);
    EXPECT_FLOAT_EQ(arm->local_position().x, 7.5f);

    player->stop();
    EXPECT_FALSE(player->is_playing());
    player->advance(0.25f);
    EXPECT_FLOAT_EQ(arm->local_position().x, 7.5f); // the pose stays where it stopped
    player->play("c");
    player->advance(0.25f);
    EXPECT_FLOAT_EQ(arm->local_position().x, 2.5f);
}

// A refused call must leave the running clip alone: it goes on from 0.25 to 0.5, so x ends at 5.
TEST_F(anim_fixture, AnUnknownNameIsRefusedWithALogLineAndChangesNothing) {
    auto c1 = clip("c", 1.0f, wrap_mode::loop);
    c1->animate("arm", anim_property::local_position_x, curve::linear(0, 0, 1, 10));
    build([&](animation_player& p) { p.add_clip(c1); });
    player->play("c");
    player->advance(0.25f);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player->play("nope"));
    EXPECT_FALSE(player->cross_fade("nope", 0.5f));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no clip named 'nope'"), std::string::npos) << err;
    EXPECT_TRUE(player->is_playing("c"));
    EXPECT_FALSE(player->is_playing("nope"));
    EXPECT_FALSE(player->is_fading());
    player->advance(0.25f);
    EXPECT_FLOAT_EQ(arm->local_position().x, 5.0f);
}

// Plays "other" when its object switches on, before the player (added later) does.
class early_player : public engine::component_of<early_player> {
public:
    animation_player* player = nullptr;
    // The test sets the pointer only once both components exist and while their object is off; if
    // it is still null, enabling does nothing.
    void on_enable() override {
        if (player) player->play("other");
    }
};

TEST_F(anim_fixture, TheDefaultClipPlaysOnEnableUnlessAnotherIsPlaying) {
    auto idle = clip("idle", 1.0f, wrap_mode::loop);
    idle->animate("arm", anim_property::local_position_x, curve::linear(0, 0, 1, 10));
    auto other = clip("other", 1.0f, wrap_mode::loop);
    build([&](animation_player& p) {
        p.add_clip(idle);
        p.add_clip(other);
        p.default_clip = idle->name;
    });
    EXPECT_TRUE(player->is_playing("idle"));
    // Fifteen frames of 1/60 s make 0.25 s, so x is about 2.5; sixtieths do not add up exactly,
    // hence the tolerance.
    frames(15, 1.0 / 60.0);
    EXPECT_NEAR(arm->local_position().x, 2.5f, 1e-3f);

    root->set_active(false);
    EXPECT_FALSE(player->is_playing());
    root->set_active(true);
    EXPECT_TRUE(player->is_playing("idle"));
    EXPECT_FLOAT_EQ(player->time(), 0); // from the start again

    player->play("other");
    player->stop();
    // Without a name play() starts the default clip, not the one that played last.
    EXPECT_TRUE(player->play());
    EXPECT_TRUE(player->is_playing("idle"));

    // A component that plays another clip as the object switches on wins.
    auto& s = *ctx.current_scene();
    auto& obj = s.create("second");
    // The object is off while its components are added, so switching it on enables them together
    // and early_player gets to act before the player.
    obj.set_active(false);
    auto& early = obj.add_component<early_player>();
    // The copied player brings its clips with it; otherwise play("other") would be refused as an
    // unknown name.
    auto& second = obj.add_component<animation_player>(*player);
    early.player = &second;
    obj.set_active(true);
    EXPECT_TRUE(second.is_playing("other"));
    EXPECT_FALSE(second.is_playing("idle"));

    auto& quiet = s.create("quiet");
    quiet.set_active(false);
    auto& q = quiet.add_component<animation_player>(*player);
    q.play_on_enable = false;
    quiet.set_active(true);
    EXPECT_FALSE(q.is_playing());
}

// Material tracks name a property instead of a child path and write straight into the given
// material, so the results are read from mat itself. Halfway through, the fade is 0.5, green is
// 0.75 and the x offset is 0.125.
TEST_F(anim_fixture, TracksDriveMaterialFloatsColourChannelsAndTheTextureOffset) {
    engine::material mat("eye", engine::shader_kind::unlit);
    auto c1 = clip("blink", 1.0f, wrap_mode::once);
    c1->animate_material(mat, "_Fade", anim_property::material_float, curve::linear(0, 1, 1, 0));
    c1->animate_material(mat, "_TintColor", anim_property::material_color_g, curve::linear(0, 1, 1, 0.5f));
    c1->animate_material(mat, "_MainTex", anim_property::main_texture_offset_x,
                         curve::linear(0, 0, 1, 0.25f));
    c1->animate_material(mat, "_MainTex", anim_property::main_texture_offset_y, curve::constant(-0.5f));
    build([&](animation_player& p) { p.add_clip(c1); });
    player->play("blink");
    player->advance(0.5f);
    EXPECT_FLOAT_EQ(mat.get_float("_Fade"), 0.5f);
    EXPECT_FLOAT_EQ(mat.get_color("_TintColor").y, 0.75f);
    EXPECT_FLOAT_EQ(mat.get_color("_TintColor").x, 1.0f); // the other channels keep their value
    EXPECT_FLOAT_EQ(mat.main_texture_offset.x, 0.125f);
    EXPECT_FLOAT_EQ(mat.main_texture_offset.y, -0.5f);
    // This step lands on the end of a once clip: the last keys are still applied even though the
    // clip stops.
    player->advance(0.5f);
    EXPECT_FLOAT_EQ(mat.get_float("_Fade"), 0.0f);
    EXPECT_FLOAT_EQ(mat.main_texture_offset.x, 0.25f);
}

TEST_F(anim_fixture, AMissingChildIsLoggedAndTheOtherTracksStillPlay) {
    auto c1 = clip("c", 1.0f, wrap_mode::once);
    // The missing child comes first, so the arm's value shows that a failed track does not hold up
    // those after it.
    c1->animate("leg", anim_property::local_position_x, curve::constant(3));
    c1->animate("arm", anim_property::local_position_x, curve::constant(4));
    // The paths are bound when the player is enabled, so the log comes then.
    testing::internal::CaptureStderr();
    build([&](animation_player& p) { p.add_clip(c1); });
    player->play("c");
    player->advance(0.1f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no child 'leg'"), std::string::npos) << err;
    EXPECT_FLOAT_EQ(arm->local_position().x, 4);
}

TEST_F(anim_fixture, UnscaledPlayersMoveWhileTheGameIsPaused) {
    auto c1 = clip("c", 1.0f, wrap_mode::loop);
    c1->animate("arm", anim_property::local_position_x, curve::linear(0, 0, 1, 10));
    c1->animate("arm/hand", anim_property::local_position_x, curve::linear(0, 0, 1, 10));
    engine::scene_object* second = nullptr;
    build([&](animation_player& p) {
        p.add_clip(c1);
        p.default_clip = c1->name;
    });
    second = &ctx.current_scene()->instantiate(*root);
    second->get_component<animation_player>()->unscaled = true;
    // Set after loading, so the scene starts normally and only the frames below are paused. Half a
    // second of unscaled time takes the copy's arm to 5, while the first player gets no time at
    // all.
    ctx.time.time_scale = 0;
    frames(30, 1.0 / 60.0);
    EXPECT_FLOAT_EQ(arm->local_position().x, 0);
    EXPECT_NEAR(second->transform().find("arm")->local_position().x, 5.0f, 1e-3f);
}

// The first copy runs for 30 frames and ends at 0.5 s (x = 5), the other two for 15 frames and end
// at 0.25 s (x = 2.5). The third is copied from the first at 0.25 s and would also show 5 if it
// took over that play time. Only the first passes the event at 0.4, so exactly one call is
// expected, made with that copy's player and not the template's.
TEST_F(anim_fixture, ACopyOfATemplateAnimatesItsOwnChildrenAndHearsItsOwnEvents) {
    auto c1 = clip("wave", 1.0f, wrap_mode::loop);
    c1->animate("arm", anim_property::local_position_x, curve::linear(0, 0, 1, 10));
    std::vector<animation_player*> fired;
    c1->add_event(0.4f, "mid", [&](animation_player& p) { fired.push_back(&p); });
    engine::scene_object* tpl = nullptr;
    load([&](engine::scene& s) {
        tpl = &s.create_template("tpl");
        s.create_template("arm", &tpl->transform());
        auto& p = tpl->add_component<animation_player>();
        p.add_clip(c1);
        p.default_clip = c1->name;
    });
    auto& s = *ctx.current_scene();
    auto& one = s.instantiate(*tpl);
    frames(15, 1.0 / 60.0);
    auto& two = s.instantiate(*tpl);
    // A copy of a live copy, made while that one plays, binds to its own arm.
    auto& three = s.instantiate(one);
    frames(15, 1.0 / 60.0);

    ASSERT_NE(one.transform().find("arm"), nullptr);
    ASSERT_NE(two.transform().find("arm"), nullptr);
    EXPECT_NEAR(one.transform().find("arm")->local_position().x, 5.0f, 1e-3f);
    EXPECT_NEAR(two.transform().find("arm")->local_position().x, 2.5f, 1e-3f);
    ASSERT_NE(three.transform().find("arm"), nullptr);
    EXPECT_NEAR(three.transform().find("arm")->local_position().x, 2.5f, 1e-3f);
    EXPECT_FLOAT_EQ(tpl->transform().find("arm")->local_position().x, 0);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], one.get_component<animation_player>());
    EXPECT_FALSE(tpl->get_component<animation_player>()->is_playing());
}

} // namespace
