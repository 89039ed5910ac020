/*
 * Tests the audio engine's bookkeeping on the silent backend, where a source's position moves with
 * the context's frames and not with a device. That makes play positions predictable: a source at
 * pitch 1 advances by the time the frames add up to. The tests cover the choice of backend, the
 * mixer's timescale, reverb presets, the choice of listener and the replacement of a running
 * engine. Log output is caught around the calls that should warn, and count_of shows that a
 * message is not repeated.
 */
#include "../../support/count_of.h"
#include "audio_fixture.h"

#include <gtest/gtest.h>

using namespace engine;

using test::count_of;

TEST(AudioEngine, HeadlessAndDisabledRunsPickTheSilentBackendAndSayWhy) {
    struct row {
        bool headless, disabled;
        const char* reason;
    };
    // With both flags set, the log gives the disabled audio as the reason, so that flag is looked
    // at before the headless one.
    for (row r : {row{true, false, "headless run"}, row{false, true, "audio is disabled"},
                  row{true, true, "audio is disabled"}}) {
        test::core_fixture f;
        f.ctx.headless = r.headless;
        f.ctx.audio_disabled = r.disabled;
        testing::internal::CaptureStderr();
        // Asking for the service brings the engine up, so both flags have to be set before this
        // line.
        audio_engine& a = f.ctx.service<audio_engine>();
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(a.backend(), audio_backend::silent);
        EXPECT_FALSE(a.reverb_available());
        EXPECT_EQ(a.device_name(), "");
        // One newline means one log line in total, so the reason is not followed by further
        // messages.
        EXPECT_EQ(count_of(log, "\n"), 1u) << log;
        EXPECT_NE(log.find("[info] audio: silent backend ("), std::string::npos) << log;
        EXPECT_NE(log.find(r.reason), std::string::npos) << log;
    }
}

TEST(AudioEngine, SourcesBringTheEngineUpThemselves) {
    test::core_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source* s = nullptr;
    f.load([&](scene& sc) { s = &sc.create("speaker").add_component<audio_source>(); });
    // find_service is used so that the lookup does not have to make the engine; adding the source
    // already has.
    audio_engine* a = f.ctx.find_service<audio_engine>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->backend(), audio_backend::silent); // the fixture's context is headless
    EXPECT_EQ(a->source_count(), 1u);
    s->clip = &clip;
    s->play();
    f.frames(30);
    // 30 frames at 60 per second are half a second.
    EXPECT_NEAR(s->time(), 0.5, 1e-4);
}

TEST(AudioMixer, TimescaleIsReadBackAndRefusesNonNumbers) {
    test::audio_fixture f;
    // Starts at a value the mixer does not hold, so reading 1 shows that the call really wrote it.
    float v = -1;
    EXPECT_TRUE(f.audio.get_mixer_float("timescale", &v));
    EXPECT_EQ(v, 1.0f);
    EXPECT_TRUE(f.audio.set_mixer_float("timescale", 0.35f));
    EXPECT_TRUE(f.audio.get_mixer_float("timescale", &v));
    EXPECT_EQ(v, 0.35f);
    // A null pointer is allowed and asks just whether the parameter exists.
    EXPECT_TRUE(f.audio.get_mixer_float("timescale", nullptr));
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(f.audio.set_mixer_float("timescale", bad));
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(f.audio.timescale(), 0.35f);
        EXPECT_NE(log.find("[warning] audio: mixer parameter 'timescale' refused"), std::string::npos) << log;
    }
}

// Reading and setting share one record of names already reported: "Timescale" is set and then
// read, "volume" is set twice, and either name gives a single log line. A failed read leaves the
// caller's variable alone.
TEST(AudioMixer, UnknownParameterIsRefusedAndLoggedOncePerName) {
    test::audio_fixture f;
    testing::internal::CaptureStderr();
    float v = 42;
    EXPECT_FALSE(f.audio.set_mixer_float("Timescale", 0.5f)); // names are exact
    EXPECT_FALSE(f.audio.get_mixer_float("Timescale", &v));
    EXPECT_FALSE(f.audio.set_mixer_float("volume", 0.5f));
    EXPECT_FALSE(f.audio.set_mixer_float("volume", 0.7f));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(v, 42.0f);
    EXPECT_EQ(f.audio.timescale(), 1.0f);
    EXPECT_EQ(count_of(log, "no parameter 'Timescale'"), 1u) << log;
    EXPECT_EQ(count_of(log, "no parameter 'volume'"), 1u) << log;
}

TEST(AudioMixer, EffectivePitchIsNeverZeroWhateverTheTimescale) {
    struct row {
        float pitch, timescale, expected;
    };
    // The result is pitch times timescale, held between 0.01 and 8: 1.2 x 0.5 = 0.6, 1 x 0.005 is
    // raised to 0.01, and 3 x 5 = 15 is cut to 8. Negative products also end at 0.01. A NaN pitch
    // counts as 1, so with a timescale of 0.5 it gives 0.5.
    const row rows[] = {
        {1, 1, 1},          {1.2f, 0.5f, 0.6f}, {1, 0, 0.01f},
        {1, -2, 0.01f},     {0, 1, 0.01f},      {-1, 1, 0.01f},
        {1, 1e-6f, 0.01f},  {3, 5, 8},          {std::nanf(""), 0.5f, 0.5f},
        {1, 0.005f, 0.01f},
    };
    for (const row& r : rows) {
        test::audio_fixture f;
        // Long enough for the fastest row, which gets through 8 s of sound in the one second that
        // is run.
        audio_clip clip = test::tone("long", 30.0f);
        audio_source& s = f.load_speaker(&clip);
        s.pitch = r.pitch;
        ASSERT_TRUE(f.audio.set_mixer_float("timescale", r.timescale));
        EXPECT_FLOAT_EQ(f.audio.effective_pitch(s), r.expected) << r.pitch << " x " << r.timescale;
        s.play();
        f.run(1.0, 60);
        // Playback never freezes: the clock moves on at the effective rate.
        EXPECT_TRUE(s.is_playing());
        EXPECT_NEAR(s.time(), r.expected, 1e-4) << r.pitch << " x " << r.timescale;
    }
}

TEST(AudioMixer, SourcesOutsideTheMixerIgnoreTheTimescale) {
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source& s = f.load_speaker(&clip);
    s.output_group = audio_output_group::none;
    s.pitch = 1.25f;
    // Inside the mixer a timescale of 0 would bring the pitch down to 0.01, so an unchanged 1.25
    // shows that the factor was not applied.
    f.audio.set_mixer_float("timescale", 0);
    EXPECT_FLOAT_EQ(f.audio.effective_pitch(s), 1.25f);
}

TEST(AudioReverb, EnginePresetReachesEverySourceAndTheSilentBackendSaysItIsUnheard) {
    test::audio_fixture f;
    audio_source *a = nullptr, *b = nullptr;
    f.load([&](scene& s) {
        a = &s.create("a").add_component<audio_source>();
        b = &s.create("b").add_component<audio_source>();
    });
    testing::internal::CaptureStderr();
    // Two presets are set in a row: the later one wins on both sources, while the note that reverb
    // is not heard is logged once.
    f.audio.set_reverb(audio_reverb_preset::underwater);
    f.audio.set_reverb(audio_reverb_preset::cave);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(a->reverb, audio_reverb_preset::cave);
    EXPECT_EQ(b->reverb, audio_reverb_preset::cave);
    EXPECT_EQ(count_of(log, "reverb is not rendered"), 1u) << log;
    EXPECT_EQ(reverb_preset_name(audio_reverb_preset::sewer_pipe), "sewer_pipe");
    EXPECT_EQ(reverb_preset_name(audio_reverb_preset::psychotic), "psychotic");
    // A value outside the enum must still give a name, so the lookup cannot rely on its argument
    // being in range.
    EXPECT_EQ(reverb_preset_name(static_cast<audio_reverb_preset>(99)), "unknown");
}

TEST(AudioListener, TheFirstEnabledListenerIsTheEars) {
    test::audio_fixture f;
    audio_listener *cam = nullptr, *spare = nullptr;
    testing::internal::CaptureStderr();
    f.load([&](scene& s) {
        cam = &s.create("camera").add_component<audio_listener>();
        spare = &s.create("spare").add_component<audio_listener>();
    });
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.audio.current_listener(), cam);
    EXPECT_NE(log.find("more than one audio listener"), std::string::npos) << log;
    // A listener drops out through its own enabled flag or through its object being inactive, and
    // the choice then falls on the next one that qualifies. With none left, the result is null.
    // Enabling the camera's listener again makes it the ears once more.
    cam->set_enabled(false);
    EXPECT_EQ(f.audio.current_listener(), spare);
    spare->object().set_active(false);
    EXPECT_EQ(f.audio.current_listener(), nullptr);
    cam->set_enabled(true);
    EXPECT_EQ(f.audio.current_listener(), cam);
    f.ctx.current_scene()->destroy(cam->object());
    // The listener is expected to be gone once a frame has run after the destroy call.
    f.frames(1);
    EXPECT_EQ(f.audio.current_listener(), nullptr);
}

TEST(AudioEngine, ReplacingTheEngineLeavesSourcesStoppedAndReadyForTheNewOne) {
    test::audio_fixture f;
    audio_clip clip = test::tone("long", 3.0f);
    audio_source& s = f.load_speaker(&clip);
    s.play();
    f.frames(3);
    // `f.audio` still names the engine that the fixture installed, so from here on the test has to
    // go through `fresh`.
    audio_engine& fresh = f.ctx.set_service(std::make_unique<audio_engine>(f.ctx, audio_backend::silent));
    EXPECT_FALSE(s.is_playing());
    s.play();
    EXPECT_EQ(fresh.source_count(), 1u);
    f.frames(6);
    // Six frames give 0.1 s. The three frames played on the old engine are not added, so playback
    // began again from the start.
    EXPECT_NEAR(s.time(), 0.1, 1e-4);
}
