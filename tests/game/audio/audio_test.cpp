/*
 * Checks the audio manager through a launched game: music fades, mute switches, the register of
 * sources, the mixer's time scale, pooled one-shots and the sound of dying particles. A test
 * launches the fixture, calls the manager or changes the player's switches or the clock, steps
 * frames where time matters, and reads the sources back. Expected volumes are fade speed times
 * elapsed seconds, capped at the variant's volume. Music without a usable clip or source has to
 * leave a log line and a game that runs on.
 */
#include "audio_fixture.h"
#include "engine/render/particle_emitter.h"
#include "game/audio/kill_particle_trigger.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using game::soundUnit;

namespace {

struct Audio : ::testing::Test {
    // The blip's 3 seconds outlast the few frames in which tests count playing sources, so a sound
    // started earlier still counts.
    std::unique_ptr<engine::audio_clip> sea = test::sine_clip("sea", 20),
                                        reef = test::sine_clip("reef", 20, 330),
                                        vent = test::sine_clip("vent", 20, 220),
                                        blip = test::sine_clip("blip", 3, 880);
    soundUnit A = test::make_unit("sea", {sea.get()}), B = test::make_unit("reef", {reef.get()}),
              C = test::make_unit("vent", {vent.get()});
    soundUnit purchase = test::make_unit("purchase_item", {blip.get()}),
              heal = test::make_unit("heal", {blip.get()}), click = test::make_unit("click", {blip.get()});
    // Declared last so that it is destroyed first, while the units and clips its game points to
    // still exist.
    test::audio_fixture fx;

    void SetUp() override {
        for (soundUnit* u : {&A, &B, &C})
            u->spatial = 0;
        // Half volume tells a fade that stops at the variant's volume from one that stops at 1.
        B.units[0].volume = 0.5f;
    }
    void launch(test::audio_fixture::options o = {}) {
        // An empty list means the three standard units, so a test that needs others has to name
        // its whole list.
        if (o.units.empty()) o.units = {&purchase, &heal, &click};
        fx.launch(std::move(o));
    }
};

} // namespace

// With two sources the first music lands on index 1, the second on 0 and the third on 1 again,
// where it replaces music that is still fading out.
TEST_F(Audio, MusicChangesCrossFadeAroundTheRingAndAThirdChangeReusesTheFirstSource) {
    launch();
    game::audio& au = *fx.AUDIO;
    au.play_ambient(&A, 0.25f);
    ASSERT_EQ(au.cur_ambient, 1);
    engine::audio_source& first = fx.ambient(1);
    engine::audio_source& second = fx.ambient(0);
    EXPECT_EQ(first.clip.get(), sea.get());
    EXPECT_TRUE(first.is_playing());
    EXPECT_EQ(first.volume, 0.0f);
    fx.frames(120); // 2 s at 0.25 per second
    EXPECT_NEAR(first.volume, 0.5f, 0.01f);
    // Six seconds in all at 0.25 would come to 1.5 without the cap.
    fx.frames(240);
    EXPECT_EQ(first.volume, 1.0f); // the variant's volume caps the fade

    au.play_ambient(&B, 0.25f);
    EXPECT_EQ(au.cur_ambient, 0);
    EXPECT_EQ(second.clip.get(), reef.get());
    EXPECT_EQ(second.volume, 0.0f);
    // In one second the old music falls from 1 to 0.75 while the new one rises from 0 to 0.25.
    fx.frames(60);
    EXPECT_NEAR(first.volume, 0.75f, 0.01f);
    EXPECT_NEAR(second.volume, 0.25f, 0.01f);

    // The first source is still at 0.75 here. It has to take the new clip and start again from
    // silence, not carry its old volume over.
    au.play_ambient(&C, 0.25f);
    EXPECT_EQ(au.cur_ambient, 1);
    EXPECT_EQ(first.clip.get(), vent.get());
    EXPECT_TRUE(first.is_playing());
    EXPECT_EQ(first.volume, 0.0f);
    EXPECT_GE(first.time(), 0.0f);
    EXPECT_LT(first.time(), vent->length());
    // Reef needs 60 frames to fall from 0.25 to 0. The extra frame keeps rounding over those steps
    // from leaving a trace of volume and a source that still plays.
    fx.frames(61);
    EXPECT_NEAR(first.volume, 0.25f, 0.01f);
    EXPECT_EQ(second.volume, 0.0f); // 0.25 gone in a second
    EXPECT_FALSE(second.is_playing());
    fx.frames(240);
    EXPECT_EQ(first.volume, 1.0f);
    EXPECT_FALSE(second.is_playing());
}

TEST_F(Audio, MusicFadeInStopsAtTheVariantsVolumeAndFadesOnRealTime) {
    launch();
    fx.AUDIO->play_ambient(&B, 1.0f);
    engine::audio_source& s = fx.ambient(1);
    // Paused: the fade runs on unscaled time.
    fx.ctx().time.time_scale = 0;
    // 15 frames are a quarter of a second, so 0.25 at speed 1. The 60 after them would reach 1.25,
    // but the variant stops the fade at 0.5.
    fx.frames(15);
    EXPECT_NEAR(s.volume, 0.25f, 0.01f);
    fx.frames(60);
    EXPECT_EQ(s.volume, 0.5f);
}

// The second request differs in speed and in its last argument, and neither may take effect. No
// frame runs between the readings, so volume and time can be compared exactly.
TEST_F(Audio, AskingForTheMusicThatPlaysChangesNothing) {
    launch();
    game::audio& au = *fx.AUDIO;
    au.play_ambient(&A, 0.25f);
    fx.frames(120);
    const float volume = fx.ambient(1).volume, time = fx.ambient(1).time();
    au.play_ambient(&A, 1.0f, false);
    EXPECT_EQ(au.cur_ambient, 1);
    EXPECT_EQ(au.fade_ambient_speed, 0.25f);
    EXPECT_EQ(fx.ambient(1).volume, volume);
    EXPECT_EQ(fx.ambient(1).time(), time);
    EXPECT_FALSE(fx.ambient(0).is_playing());
}

TEST_F(Audio, MusicWithoutVariantsLeavesTheMusicAsItWas) {
    // One ambient source: the ring comes back to the very source playing now.
    // Two: the other one is still fading the previous music out.
    for (int ambient : {1, 2}) {
        launch({.ambient = ambient});
        game::audio& au = *fx.AUDIO;
        soundUnit hollow = test::make_unit("hollow", {});
        // Sets up a fade in progress: A reaches 0.5 after one second, then B reaches 0.25 after
        // half a second more. With two sources A is on its way out at the same time.
        au.play_ambient(&A, 0.5f);
        fx.frames(60);
        au.play_ambient(&B, 0.5f);
        fx.frames(30);
        const int cur = au.cur_ambient;
        auto& playing = fx.ambient(static_cast<std::size_t>(cur));
        const float volume = playing.volume, time = playing.time();
        // One extra draw would shift every later result of the shared generator, so a refused
        // request must leave its state untouched.
        const auto draws = fx.ctx().random.state();
        testing::internal::CaptureStderr();
        au.play_ambient(&hollow, 0.25f);
        // Asking a second time, with another last argument, must be refused as well but without a
        // second log line, which the newline count below checks.
        au.play_ambient(&hollow, 0.25f, false);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(au.currentAMBIENT, &B) << ambient;
        EXPECT_EQ(au.cur_ambient, cur) << ambient;
        EXPECT_EQ(au.fade_ambient_speed, 0.5f) << ambient;
        EXPECT_EQ(playing.clip.get(), reef.get()) << ambient;
        EXPECT_EQ(playing.volume, volume) << ambient;
        EXPECT_EQ(playing.time(), time) << ambient;
        const auto after = fx.ctx().random.state();
        EXPECT_TRUE(std::equal(std::begin(after.s), std::end(after.s), std::begin(draws.s)))
            << "no draw from the shared generator";
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("music 'hollow' has no clip"), std::string::npos) << log;
        // The music goes on fading in to its volume, as if nothing was asked.
        fx.frames(120);
        EXPECT_TRUE(playing.is_playing()) << ambient;
        EXPECT_EQ(playing.volume, 0.5f) << ambient;
        // With two sources A played on index 1 and must have finished fading out. With one source
        // there is no index 1 to look at.
        if (ambient == 2) {
            EXPECT_FALSE(fx.ambient(1).is_playing());
        }
    }
}

TEST_F(Audio, NoMusicFadesTheLastOneOut) {
    launch();
    game::audio& au = *fx.AUDIO;
    au.play_ambient(&A, 1.0f);
    // A and a half seconds at speed 1 bring the music to full volume, so half a second of fading
    // leaves 0.5. The 40 frames after that run past the point of silence, where the source has to
    // stop.
    fx.frames(90);
    au.play_ambient(nullptr, 1.0f);
    EXPECT_EQ(au.currentAMBIENT, nullptr);
    fx.frames(30);
    EXPECT_NEAR(fx.ambient(1).volume, 0.5f, 0.02f);
    fx.frames(40);
    EXPECT_FALSE(fx.ambient(1).is_playing());
    EXPECT_FALSE(fx.ambient(0).is_playing());
}

// Two different units are asked for, yet the message may appear once: the first and last place it
// is found must be the same. The frames at the end check that updating without ambient sources
// works too.
TEST_F(Audio, MusicWithoutAmbientSourcesIsALogLineNotACrash) {
    launch({.ambient = 0});
    testing::internal::CaptureStderr();
    fx.AUDIO->play_ambient(&A, 0.25f);
    fx.AUDIO->play_ambient(&B, 0.25f);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("no ambient source"), std::string::npos) << log;
    EXPECT_EQ(log.find("no ambient source"), log.rfind("no ambient source")) << "said once: " << log;
    fx.frames(5);
}

// The rows cover each combination of the two switches. Sounds and music are checked apart, so a
// switch that reached the wrong group would show.
TEST_F(Audio, SwitchesMuteSoundsAndMusicApartAndAnAdvertisementMutesBoth) {
    launch();
    game::audio& au = *fx.AUDIO;
    au.play_ambient(&A, 1.0f);
    au.play(&purchase);
    struct row {
        bool sound, music;
    };
    for (row r : {row{true, true}, row{false, true}, row{true, false}, row{false, false}}) {
        fx.pl().enable_sound = r.sound;
        fx.pl().enable_music = r.music;
        au.update_audio_enable();
        for (std::size_t i = 0; i < au.AScontrollers.size(); ++i)
            EXPECT_EQ(fx.pooled(i).mute, !r.sound);
        for (std::size_t i = 0; i < au.ambientAS.size(); ++i)
            EXPECT_EQ(fx.ambient(i).mute, !r.music);

        au.mute(true);
        for (std::size_t i = 0; i < au.AScontrollers.size(); ++i)
            EXPECT_TRUE(fx.pooled(i).mute);
        for (std::size_t i = 0; i < au.ambientAS.size(); ++i)
            EXPECT_TRUE(fx.ambient(i).mute);
        // Ending the advertisement's mute must bring back what each switch says, not simply unmute
        // everything: with sound off and music on, the pooled sources stay muted.
        au.mute(false);
        for (std::size_t i = 0; i < au.AScontrollers.size(); ++i)
            EXPECT_EQ(fx.pooled(i).mute, !r.sound);
        for (std::size_t i = 0; i < au.ambientAS.size(); ++i)
            EXPECT_EQ(fx.ambient(i).mute, !r.music);
    }
    // Muted music plays on, and is heard at its faded volume when switched back on.
    fx.pl().enable_music = false;
    // No frame has run yet, so the music is still at volume 0. The whole fade happens while muted,
    // which shows that mute and volume are kept apart.
    au.update_music_enable();
    fx.frames(90);
    EXPECT_TRUE(fx.ambient(1).is_playing());
    EXPECT_EQ(fx.ambient(1).volume, 1.0f);
    fx.pl().enable_music = true;
    au.update_music_enable();
    EXPECT_FALSE(fx.ambient(1).mute);
}

// The test steps no frames after launch, so the mute flags it reads are those that creation left
// from the store.
TEST_F(Audio, SavedSwitchesAreAppliedBeforeTheFirstFrame) {
    for (int sound = 0; sound < 2; ++sound)
        for (int music = 0; music < 2; ++music) {
            auto store = engine::preference_store::open_in_memory();
            store->set_int("enable_sound", sound);
            store->set_int("enable_music", music);
            fx.launch({}, std::move(store));
            for (std::size_t i = 0; i < fx.AUDIO->AScontrollers.size(); ++i)
                EXPECT_EQ(fx.pooled(i).mute, sound == 0);
            for (std::size_t i = 0; i < fx.AUDIO->ambientAS.size(); ++i)
                EXPECT_EQ(fx.ambient(i).mute, music == 0);
        }
}

TEST_F(Audio, SourcesJoinTheRegisterWhileActiveAndMusicSourcesStayOut) {
    launch();
    game::audio& au = *fx.AUDIO;
    // Counts matches instead of looking for one, so that a source registered twice is noticed.
    auto registered = [&](const engine::audio_source* s) {
        return std::count_if(au.ASS.begin(), au.ASS.end(), [&](const auto& r) { return r.get() == s; });
    };
    ASSERT_EQ(au.ASS.size(), au.AScontrollers.size());
    for (std::size_t i = 0; i < au.ambientAS.size(); ++i)
        EXPECT_EQ(registered(&fx.ambient(i)), 0);

    // Another source of the scene, switched off while the sound is off.
    engine::scene_object& gate = fx.f->scene().create("gate_sound");
    // The object is inactive while its components are added, so that the controller has its AS
    // before activation registers it.
    gate.set_active(false);
    auto& src = gate.add_component<engine::audio_source>();
    auto& c = gate.add_component<game::audio_source_controller>();
    c.AS = &src;
    fx.pl().enable_sound = false;
    // Activation has to do two things: register the source and give it the current mute state,
    // since the sound switch was turned off before it joined.
    gate.set_active(true);
    EXPECT_EQ(registered(&src), 1);
    EXPECT_TRUE(src.mute);
    // Adding a source that is already registered must not make a second entry.
    au.ASS_add(&src);
    EXPECT_EQ(registered(&src), 1);
    gate.set_active(false);
    EXPECT_EQ(registered(&src), 0);
    EXPECT_EQ(au.ASS.size(), au.AScontrollers.size());
}

TEST_F(Audio, TheMixerFollowsTheTimeScaleButNeverHearsZero) {
    launch();
    engine::audio_engine& mixer = fx.ctx().service<engine::audio_engine>();
    float value = -1;
    fx.frames(1);
    ASSERT_TRUE(mixer.get_mixer_float("timescale", &value));
    EXPECT_EQ(value, 1.0f);
    struct row {
        float scale, heard;
    };
    // The order of rows matters: a zero scale must leave the last value that was not zero. After
    // 0.5 a pause is heard as 0.5, and after 1 as 1.
    for (row r : {row{0.5f, 0.5f}, row{0.0f, 0.5f}, row{1.0f, 1.0f}, row{0.0f, 1.0f}, row{2.0f, 2.0f}}) {
        fx.ctx().time.time_scale = r.scale;
        fx.frames(2);
        ASSERT_TRUE(mixer.get_mixer_float("timescale", &value));
        EXPECT_EQ(value, r.heard) << "time scale " << r.scale;
    }
}

// The shadow unit shares the name "heal" but holds another clip, so the clip that plays tells
// which of the two was found.
TEST_F(Audio, PlayByNameFindsTheFirstUnitOfThatNameAndIgnoresOthers) {
    soundUnit shadow = test::make_unit("heal", {sea.get()});
    launch({.pooled = 3, .units = {&purchase, &heal, &shadow}});
    game::audio& au = *fx.AUDIO;
    EXPECT_EQ(au.get_soundUnit("heal"), &heal);
    EXPECT_EQ(au.get_soundUnit("nothing"), nullptr);

    // An unknown name must not use up a source, which is why "heal" below still lands on index 0.
    au.play("nothing");
    EXPECT_EQ(fx.playing_pooled(), 0);
    // Without a position the sound is placed at the camera. The three plays that follow the
    // unknown name take sources 0, 1 and 2 in turn, just filling the pool.
    au.play("heal");
    EXPECT_EQ(fx.pooled(0).clip.get(), blip.get());
    EXPECT_EQ(fx.pooled(0).transform().position(), fx.camera->position());
    au.play("purchase_item", engine::vec3{2, 0, 0});
    EXPECT_EQ(fx.pooled(1).transform().position(), (engine::vec3{2, 0, 0}));
    engine::scene_object& star = fx.f->scene().create("star");
    star.transform().set_position({0, 5, 0});
    // Given a transform, the source takes its position and also keeps a link to it in linkTR.
    au.play("purchase_item", &star.transform());
    EXPECT_EQ(fx.pooled(2).transform().position(), (engine::vec3{0, 5, 0}));
    EXPECT_EQ(fx.pooled_controller(2).linkTR.get(), &star.transform());
}

TEST_F(Audio, ClickPlaysTheClickAtTheOriginAndFilterSetsThePooledReverb) {
    launch({.click = &click});
    game::audio& au = *fx.AUDIO;
    // The camera stands at (0, 1, -9), so a position of zero shows that the click does not use the
    // camera's place as a play by name does.
    au.click();
    EXPECT_TRUE(fx.pooled(0).is_playing());
    EXPECT_EQ(fx.pooled(0).transform().position(), (engine::vec3{0.0f}));
    au.set_audio_filter(engine::audio_reverb_preset::underwater);
    for (std::size_t i = 0; i < au.AScontrollers.size(); ++i)
        EXPECT_EQ(fx.pooled(i).reverb, engine::audio_reverb_preset::underwater);
    for (std::size_t i = 0; i < au.ambientAS.size(); ++i)
        EXPECT_EQ(fx.ambient(i).reverb, engine::audio_reverb_preset::off);
}

TEST_F(Audio, ManualStartRegistersDropsEmptyEntriesAndResetsTheUnits) {
    // Values as an earlier run might leave them in the units. They must survive a launch without
    // automatic start and be cleared by ManualStart.
    purchase.TIME = 12;
    purchase.cur_playback = 3;
    heal.pitch_culldown_multiply = 2;
    launch({.start_on_creation = false, .units = {&purchase, nullptr, &heal}});
    game::audio& au = *fx.AUDIO;
    EXPECT_FALSE(au.started);
    EXPECT_EQ(au.sUnits.size(), 3u);
    EXPECT_EQ(purchase.TIME, 12.0f);
    au.ManualStart();
    EXPECT_TRUE(au.started);
    // The null entry is dropped and the remaining units keep their order.
    EXPECT_EQ(au.sUnits, (std::vector<soundUnit*>{&purchase, &heal}));
    EXPECT_EQ(purchase.TIME, 0.0f);
    EXPECT_EQ(purchase.cur_playback, 0);
    EXPECT_EQ(heal.pitch_culldown_multiply, 0.0f);
    EXPECT_EQ(au.ASS.size(), au.AScontrollers.size());
}

TEST_F(Audio, AParticleDeathSoundsOncePerFrameHoweverManyDie) {
    soundUnit pop = test::make_unit("pop", {blip.get()});
    engine::particle_emitter* emitter = nullptr;
    game::kill_particle_trigger* trigger = nullptr;
    // Four sources leave room for more than one sound, so a sound for each of the five deaths
    // would push the count above 1.
    launch({.pooled = 4, .extra = [&](test::game_fixture&, engine::scene& s) {
                engine::scene_object& o = s.create("bubbles");
                o.transform().set_position({1, 2, 0});
                emitter = &o.add_component<engine::particle_emitter>();
                // The emitter makes nothing on its own and its particles do not move, so the
                // particle count depends on the emit calls alone.
                emitter->play_on_awake = false;
                emitter->emission_rate = 0;
                emitter->start_speed = {0, 0};
                emitter->max_particles = 20;
                trigger = &o.add_component<game::kill_particle_trigger>();
                trigger->killSU = &pop;
            }});
    fx.frames(2);
    // The lifetime is changed between the two bursts: five particles live 0.1 seconds, about six
    // frames, and three live 10 seconds. After three frames none has died, after nine the five are
    // gone and three remain.
    emitter->start_lifetime = {0.1f, 0.1f};
    emitter->emit(5);
    emitter->start_lifetime = {10, 10};
    emitter->emit(3);
    fx.frames(3);
    EXPECT_EQ(fx.playing_pooled(), 0) << "nothing has died yet";
    fx.frames(6); // the five short-lived ones die in one frame
    EXPECT_EQ(emitter->particle_count(), 3u);
    EXPECT_EQ(fx.playing_pooled(), 1);
    EXPECT_EQ(fx.pooled(0).transform().position(), (engine::vec3{1, 2, 0}));
    // Further frames without a death must not play the sound again. The first blip is still
    // sounding, so the count stays at 1.
    fx.frames(10);
    EXPECT_EQ(fx.playing_pooled(), 1);

    // Coming back after a while away is not a death to be heard.
    for (std::size_t i = 0; i < 4; ++i)
        fx.pooled(i).stop();
    // The pool was silenced first, so a source playing after the switch off and on could only come
    // from a false death.
    trigger->object().set_active(false);
    trigger->object().set_active(true);
    fx.frames(3);
    EXPECT_EQ(fx.playing_pooled(), 0);
}
