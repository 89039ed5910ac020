/*
 * Drives an audio source through simulated frames and checks its play position and state, without
 * listening to any output. A test builds a fixture and a clip, puts the clip on a source in a
 * loaded scene, then calls play, stop or set_time and runs frames, since the position moves on as
 * frames run and not at the call itself. Expected times are worked out from frame lengths, pitch
 * and delay. Frames mostly last a sixtieth of a second, so run(0.5, 30) covers half a second in 30
 * of them. Tests that expect a refusal also capture stderr and look for the warning.
 */
#include "audio_fixture.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr double frame = 1.0 / 60.0;

// Plays its source from inside a frame, the way game code does.
struct player : component_of<player> {
    audio_source* target = nullptr;
    // Counted from 1: update() raises frames before comparing, so the default fires on the first
    // update. Later updates no longer match, so the request is made once.
    int at_frame = 1, frames = 0;
    float delay = 0;
    void update() override {
        if (++frames != at_frame) return;
        if (delay > 0) {
            target->play_delayed(delay);
        } else {
            target->play();
        }
    }
};

} // namespace

TEST(AudioSilentSource, PlayPositionAdvancesByRealTimeTimesEffectivePitch) {
    // Expected is 0.5 s times pitch, times timescale as well when the group is mixer. Pitch 2 at
    // timescale 0.5 gives 0.5, while group none ignores a timescale of 3 and gives 0.5 * 1.5 =
    // 0.75.
    struct row {
        float pitch, timescale;
        audio_output_group group;
        double expected; // seconds into the clip after half a second
    };
    const row rows[] = {
        {1, 1, audio_output_group::mixer, 0.5},     {2, 1, audio_output_group::mixer, 1.0},
        {0.5f, 1, audio_output_group::mixer, 0.25}, {1, 0.5f, audio_output_group::mixer, 0.25},
        {2, 0.5f, audio_output_group::mixer, 0.5},  {1, 0.5f, audio_output_group::none, 0.5},
        {1.5f, 3, audio_output_group::none, 0.75},
    };
    // Long enough that the fastest row, which reaches 1.0 s, stays clear of the clip end.
    audio_clip clip = test::tone("long", 3.0f);
    for (const row& r : rows) {
        // A fresh fixture for each row keeps one row's timescale and source from leaking into the
        // next.
        test::audio_fixture f;
        audio_source& s = f.load_speaker(&clip);
        s.pitch = r.pitch;
        s.output_group = r.group;
        ASSERT_TRUE(f.audio.set_mixer_float("timescale", r.timescale));
        s.play();
        f.run(0.5, 30);
        EXPECT_TRUE(s.is_playing());
        EXPECT_NEAR(s.time(), r.expected, 1e-4) << "pitch " << r.pitch << " timescale " << r.timescale;
    }
}

TEST(AudioSilentSource, GameTimeScaleDoesNotSlowPlayback) {
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source& s = f.load_speaker(&clip);
    // A zero scale stops game time altogether, so any progress of the source must come from real
    // frame time.
    f.ctx.time.time_scale = 0; // the paused settings panel
    s.play();
    f.run(0.5, 30);
    EXPECT_NEAR(s.time(), 0.5, 1e-4);
}

TEST(AudioSilentSource, PlayStartedInsideAFrameCountsFromTheNextFrame) {
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source& s = f.load_speaker(&clip);
    auto& p = s.object().add_component<player>();
    p.target = &s;
    // The request comes from update() in the middle of frame 2. The rest of that frame must not
    // count, so the position is still 0 after it and one frame long after frame 3.
    p.at_frame = 2;
    f.frames(2); // starts during frame 2
    EXPECT_TRUE(s.is_playing());
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    f.frames(1);
    EXPECT_NEAR(s.time(), frame, 1e-6);
}

TEST(AudioSilentSource, StopsAtTheClipEndAndReadsZeroAgain) {
    test::audio_fixture f;
    // At 60 frames a second the clip lasts exactly 15 frames. The checks sit at 14 and 16, because
    // rounding could decide frame 15 either way.
    audio_clip clip = test::tone("short", 0.25f);
    audio_source& s = f.load_speaker(&clip);
    s.play();
    f.frames(14); // 0.233 s
    EXPECT_TRUE(s.is_playing());
    EXPECT_NEAR(s.time(), 14 * frame, 1e-4);
    f.frames(2); // 0.267 s
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(s.time(), 0.0f);
    f.frames(5);
    EXPECT_FALSE(s.is_playing());
}

TEST(AudioSilentSource, LoopWrapsAroundTheClip) {
    test::audio_fixture f;
    audio_clip clip = test::tone("short", 0.25f);
    audio_source& s = f.load_speaker(&clip);
    s.loop = true;
    s.play();
    // 0.6 s is two full passes of 0.25 s plus 0.1 s into the third.
    f.run(0.6, 36);
    EXPECT_TRUE(s.is_playing());
    EXPECT_NEAR(s.time(), 0.1, 1e-4);
    s.loop = false; // the current pass is the last
    f.run(0.1, 6);
    EXPECT_NEAR(s.time(), 0.2, 1e-4);
    // Without looping the position would reach 0.3 s, past the 0.25 s end, so the source stops
    // instead of wrapping.
    f.run(0.1, 6);
    EXPECT_FALSE(s.is_playing());
}

TEST(AudioSilentSource, StartDelayKeepsTheSourceBusyThenPlays) {
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source& s = f.load_speaker(&clip);
    // A waiting source counts as playing, and its position stays at 0 until the delay has run out.
    // After 0.5 s in total, 0.5 - 0.3 = 0.2 s have been played.
    s.play_delayed(0.3f);
    EXPECT_TRUE(s.is_playing());
    EXPECT_TRUE(s.is_waiting());
    f.run(0.25, 15);
    EXPECT_TRUE(s.is_playing());
    EXPECT_TRUE(s.is_waiting());
    EXPECT_EQ(s.time(), 0.0f);
    f.run(0.25, 15);
    EXPECT_TRUE(s.is_playing());
    EXPECT_FALSE(s.is_waiting());
    EXPECT_NEAR(s.time(), 0.2, 1e-4); // the part of the frame after the delay counts
}

TEST(AudioSilentSource, StartDelayFromInsideAFrameAndAtPitch) {
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source& s = f.load_speaker(&clip);
    s.pitch = 2;
    auto& p = s.object().add_component<player>();
    p.target = &s;
    // Six frames make 0.1 s, just short of the delay, and the seventh makes 0.1167 s. The delay is
    // not shortened by pitch: halved to 0.055 s it would be over by the fourth frame, and
    // is_waiting() below would fail.
    p.delay = 0.11f;
    f.frames(1); // asked during frame 1: the delay runs from frame 2
    f.frames(6);
    EXPECT_TRUE(s.is_waiting());
    f.frames(1); // 7 frames after the request, the last 0.0067 s of them playing at pitch 2
    EXPECT_FALSE(s.is_waiting());
    // Pitch applies to the part after the delay: 2 * (0.1167 - 0.11) is about 0.0133 s.
    EXPECT_NEAR(s.time(), 2 * (7 * frame - 0.11), 1e-4);
}

TEST(AudioSilentSource, DelayThatOutlastsAShortClipInOneLongFrameEndsIt) {
    test::audio_fixture f;
    audio_clip clip = test::tone("blip", 0.1f);
    audio_source& s = f.load_speaker(&clip);
    s.play_delayed(0.2f);
    // One frame has to finish the delay and the clip together: 0.2 s go to the delay, and the 0.3
    // s left over exceed the 0.1 s clip.
    f.ctx.run_frame(0.5);
    EXPECT_FALSE(s.is_playing());
}

TEST(AudioSilentSource, StopCancelsPlaybackAndADelay) {
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source& s = f.load_speaker(&clip);
    s.play();
    f.frames(3);
    s.stop();
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(s.time(), 0.0f);
    s.play_delayed(0.1f);
    s.stop();
    // Runs well past the 0.1 s delay. A delay that survived stop() would have started the 3 s
    // clip, and it would still be playing at the check.
    f.run(0.5, 30);
    EXPECT_FALSE(s.is_playing());
}

TEST(AudioSilentSource, PlayOnAPlayingSourceRestartsIt) {
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source& s = f.load_speaker(&clip);
    s.play();
    f.run(0.5, 30);
    s.play();
    // Read before any frame runs, so the reset to 0 is the work of play() itself.
    EXPECT_EQ(s.time(), 0.0f);
    f.run(0.1, 6);
    EXPECT_NEAR(s.time(), 0.1, 1e-4);
}

TEST(AudioSilentSource, SetTimeSeeksWhilePlayingAndCuesWhileStopped) {
    test::audio_fixture f;
    audio_clip clip = test::tone("two", 2.0f);
    audio_source& s = f.load_speaker(&clip);
    // On a stopped source the position is kept for the next play(), which starts there: 1.5 + 0.25
    // = 1.75 s. On a playing source the same call moves the playhead at once.
    s.set_time(1.5f); // cued
    EXPECT_FALSE(s.is_playing());
    EXPECT_FLOAT_EQ(s.time(), 1.5f);
    s.play();
    f.run(0.25, 15);
    EXPECT_NEAR(s.time(), 1.75, 1e-4);
    s.set_time(0.5f); // seek
    f.run(0.25, 15);
    EXPECT_NEAR(s.time(), 0.75, 1e-4);

    struct row {
        float asked, kept;
    };
    // The latest position set_time() keeps is the start of the last sample frame, not the clip
    // length. Asking for exactly 2 s on this 2 s clip is therefore pulled back too, and negative
    // times become 0.
    const float last_frame = static_cast<float>(clip.frames() - 1) / static_cast<float>(clip.sample_rate());
    for (row r : {row{-3, 0}, row{5, last_frame}, row{2, last_frame}, row{1.25f, 1.25f}}) {
        s.set_time(r.asked);
        EXPECT_FLOAT_EQ(s.time(), r.kept) << r.asked;
    }
    // A position other than 0 shows that NaN leaves the playhead alone and does not reset it.
    s.set_time(1.0f);
    testing::internal::CaptureStderr();
    s.set_time(std::nanf(""));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FLOAT_EQ(s.time(), 1.0f);
    EXPECT_NE(log.find("[warning] audio: set_time(nan)"), std::string::npos) << log;
}

TEST(AudioSilentSource, StopClearsACuedPosition) {
    test::audio_fixture f;
    audio_clip clip = test::tone("two", 2.0f);
    audio_source& s = f.load_speaker(&clip);
    s.set_time(1.0f);
    // stop() resets the position even when nothing is playing, so the play() after it begins at 0
    // and not at the cued 1.0 s.
    s.stop();
    s.play();
    EXPECT_EQ(s.time(), 0.0f);
}

TEST(AudioSilentSource, DeactivatingTheObjectStopsItAndReactivatingDoesNotResume) {
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source& s = f.load_speaker(&clip);
    s.loop = true;
    s.play();
    f.frames(10);
    s.object().set_active(false);
    EXPECT_FALSE(s.is_playing());
    s.object().set_active(true);
    f.frames(5);
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(s.time(), 0.0f);

    s.play_delayed(0.5f); // a waiting source stops too
    s.set_enabled(false);
    EXPECT_FALSE(s.is_playing());
    s.set_enabled(true);
    // Runs past the 0.5 s delay, so a request that outlived the disabling would show up as
    // playing.
    f.run(1.0, 60);
    EXPECT_FALSE(s.is_playing());
}

TEST(AudioSilentSource, ParentDeactivationStopsChildSources) {
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source* child = nullptr;
    scene_object* parent = nullptr;
    f.load([&](scene& s) {
        parent = &s.create("parent");
        child = &s.create("child", &parent->transform()).add_component<audio_source>();
    });
    child->clip = &clip;
    child->play();
    // The child itself is never switched off; losing its active parent is enough to stop it.
    parent->set_active(false);
    EXPECT_FALSE(child->is_playing());
}

TEST(AudioSilentSource, PlayOnAwakeStartsAfreshEachTimeItIsEnabled) {
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source* s = nullptr;
    f.load([&](scene& sc) {
        s = &sc.create("ambient").add_component<audio_source>();
        s->clip = &clip;
        // Clip and flag are set inside the loader because the source must already be playing when
        // load() returns, before any frame has run.
        s->play_on_awake = true;
    });
    EXPECT_TRUE(s->is_playing());
    f.run(0.5, 30);
    s->object().set_active(false);
    s->object().set_active(true);
    EXPECT_TRUE(s->is_playing());
    // Switching off dropped the 0.5 s played so far, so enabling again starts from 0 and does not
    // resume.
    EXPECT_EQ(s->time(), 0.0f);
}

TEST(AudioSilentSource, WithoutAPlayableClipNothingPlaysAndItSaysSo) {
    audio_clip empty("nothing", {}, 1, 8000);
    audio_clip clip = test::tone("long", 3.0f);
    struct row {
        const audio_clip* clip;
        const char* message;
    };
    // A source without a clip and one whose clip has no samples are refused alike, each with its
    // own message.
    for (row r :
         {row{nullptr, "'speaker' has no clip to play"}, row{&empty, "clip 'nothing': it has no samples"}}) {
        test::audio_fixture f;
        audio_source& s = f.load_speaker(&clip);
        // Starts with a good clip, so the failed play() below has something to stop. It runs
        // before the capture to keep its output out of the log.
        s.play();
        f.frames(2);
        s.clip = r.clip;
        testing::internal::CaptureStderr();
        s.play(); // stops what played before
        s.play_delayed(0.2f);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(s.is_playing());
        f.run(0.5, 30);
        EXPECT_FALSE(s.is_playing());
        EXPECT_EQ(s.time(), 0.0f);
        EXPECT_NE(log.find(r.message), std::string::npos) << log;
        // One line per source, not one per call.
        EXPECT_EQ(log.find("[warning]", log.find("[warning]") + 1), std::string::npos) << log;
    }
}

TEST(AudioSilentSource, PlayOnAnInactiveSourceIsIgnored) {
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source& s = f.load_speaker(&clip);
    s.object().set_active(false);
    testing::internal::CaptureStderr();
    // The request is dropped with a warning, and the source does not start.
    s.play();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(s.is_playing());
    EXPECT_NE(log.find("not active"), std::string::npos) << log;
}

TEST(AudioSilentSource, ChangingOrLosingTheClipWhilePlayingStopsIt) {
    audio_clip other = test::tone("other", 3.0f);
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source& s = f.load_speaker(&clip);
    s.play();
    f.frames(2);
    // Assigning the clip does not call stop(); the source is expected to have noticed the change
    // after the next frame.
    s.clip = &other;
    f.frames(1);
    EXPECT_FALSE(s.is_playing());

    // Held by a unique_ptr so the clip can be destroyed in the middle of playback. The source does
    // not keep it alive: its clip reads null afterwards and playback ends.
    auto doomed = std::make_unique<audio_clip>(test::tone("doomed", 3.0f));
    s.clip = doomed.get();
    s.play();
    f.frames(2);
    doomed.reset();
    f.frames(1);
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(s.clip.get(), nullptr);
}

TEST(AudioSilentSource, AClipKnownByItsLengthPlaysExactlyAsTheMadeOneDoes) {
    for (bool loop : {false, true}) {
        test::audio_fixture f;
        const audio_clip made = test::tone("made", 0.4f);
        // Made from a frame count, channel count and sample rate, with no samples handed over.
        // Length and rate alone must be enough to move the playhead.
        const audio_clip later = audio_clip::of_length("later", made.frames(), 1, made.sample_rate());
        audio_source *a = nullptr, *b = nullptr;
        f.load([&](scene& sc) {
            a = &sc.create("a").add_component<audio_source>();
            b = &sc.create("b").add_component<audio_source>();
        });
        a->clip = &made;
        b->clip = &later;
        for (audio_source* s : {a, b}) {
            s->pitch = 1.3f;
            s->loop = loop;
            s->play();
        }
        bool ended = false;
        for (int i = 0; i < 40; ++i) {
            // Frame lengths vary by 0, 4 or 8 ms so that the end and the wraps fall at uneven
            // points. The 40 frames add up to about 0.82 s, or 1.07 s at pitch 1.3, so the 0.4 s
            // clip ends, or wraps twice when looping.
            f.ctx.run_frame(1.0 / 60 + 0.004 * (i % 3));
            ASSERT_EQ(a->is_playing(), b->is_playing()) << "frame " << i;
            // Compared exactly, without a tolerance: both sources must go through the same
            // arithmetic.
            ASSERT_EQ(a->time(), b->time()) << "frame " << i;
            ended = ended || !a->is_playing();
        }
        EXPECT_EQ(ended, !loop);
    }
}

TEST(AudioSilentSource, ACopyStartsStoppedWithTheDesignersFields) {
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source& s = f.load_speaker(&clip);
    s.volume = 0.25f;
    s.pitch = 1.5f;
    s.spatial_blend = 0.5f;
    s.loop = true;
    s.play();
    f.frames(5);
    // Copied in the middle of playback, to show that the settings carry over while the playing
    // state and position do not.
    scene_object& copy = f.ctx.current_scene()->instantiate(s.object());
    auto* c = copy.get_component<audio_source>();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->is_playing());
    EXPECT_EQ(c->clip.get(), &clip);
    EXPECT_EQ(c->volume, 0.25f);
    EXPECT_EQ(c->pitch, 1.5f);
    EXPECT_EQ(c->spatial_blend, 0.5f);
    EXPECT_TRUE(c->loop);
    c->play();
    f.run(0.5, 30);
    // The copied pitch is in force: 0.5 * 1.5 = 0.75 s.
    EXPECT_NEAR(c->time(), 0.75, 1e-4);
    EXPECT_TRUE(s.is_playing()); // the original plays on
    EXPECT_EQ(f.audio.source_count(), 2u);
}

TEST(AudioSilentSource, DestroyedSourcesLeaveTheEngine) {
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source& s = f.load_speaker(&clip);
    s.play();
    EXPECT_EQ(f.audio.source_count(), 1u);
    f.ctx.current_scene()->destroy(s.object());
    // The count is read after two more frames, not straight after destroy().
    f.frames(2);
    EXPECT_EQ(f.audio.source_count(), 0u);
}
