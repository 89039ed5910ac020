/*
 * Holds the synthesised effects and music loops to measured limits, then checks that the library,
 * the game scene and the music hand-over put them to use. The helpers reduce samples to a peak, an
 * rms or the energy at one frequency, and the tests compare those figures with bounds or with a
 * fresh render. Clips know their length from the start but get their samples from make_sounds or
 * finish_music, so a test that reads samples calls one of these first. Several tests share the
 * library that sound_assets() hands out; those that need one in its untouched state build their
 * own.
 */
#include "content/catalogue.h"
#include "content/game_scene.h"
#include "content/sounds/effects.h"
#include "content/sounds/music.h"
#include "content/sounds/music_handover.h"
#include "content/sounds/sound_assets.h"
#include "content/sounds/synth.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "game/audio/audio.h"
#include "game/audio/kill_particle_trigger.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/game_fixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace sounds = content::sounds;

namespace {

// Both figures are linear, with 1.0 as full scale, and both stay 0 when there are no samples.
struct level {
    float peak = 0;
    double rms = 0;
};

// Over every sample, or over one channel of interleaved frames.
level measure(std::span<const float> s, int channels = 1, int channel = 0) {
    level l;
    double sum = 0;
    std::size_t n = 0;
    // Starting at the channel and stepping by the channel count picks one side of interleaved
    // frames: channel 1 of 2 reads samples 1, 3, 5. The defaults read the whole span.
    for (std::size_t i = static_cast<std::size_t>(channel); i < s.size();
         i += static_cast<std::size_t>(channels)) {
        l.peak = std::max(l.peak, std::fabs(s[i]));
        sum += double(s[i]) * s[i];
        ++n;
    }
    // The count is tested first, so an empty span gives 0 and not a division by zero.
    l.rms = n ? std::sqrt(sum / double(n)) : 0.0;
    return l;
}

// Takes an amplitude, hence the factor 20: 0.5 gives about -6 and 1.0 gives 0. Zero gives minus
// infinity, which fails a lower bound as silence should.
float dbfs(float v) {
    return 20.0f * std::log10(v);
}

// Energy of one frequency (Goertzel) over a stretch of mono samples.
double power_at(std::span<const float> s, double hz, int rate) {
    // w is the phase the tone advances per sample. For 1046.5 Hz at 44100 it is about 0.149, which
    // makes k about 1.978.
    const double w = 2.0 * 3.141592653589793 * hz / rate, k = 2.0 * std::cos(w);
    double a = 0, b = 0;
    for (float x : s) {
        const double y = x + k * a - b;
        b = a;
        a = y;
    }
    // The squared magnitude at the end of the recurrence. It is not divided by the length, so
    // results can be compared only between spans of equal length.
    return a * a + b * b - k * a * b;
}

// Dividing by 32767 maps the largest positive sample to 1.0. The interleaving of the channels is
// kept.
std::vector<float> as_float(const engine::audio_clip& c) {
    std::vector<float> out;
    for (std::int16_t v : c.samples())
        out.push_back(static_cast<float>(v) / 32767.0f);
    return out;
}

} // namespace

// Walks the effect table and the library's clips side by side, rendering each variant twice so
// that the render can be compared with itself and then with the stored clip.
TEST(Sounds, EveryEffectIsMadeTheSameEachTimeAndIsNeitherClippedNorSilent) {
    content::sound_library& lib = content::sound_assets();
    lib.make_sounds();
    // Runs on across effects, because the clips lie in table order, variant after variant: if the
    // first effect has three variants, the second starts at index 3.
    std::size_t clip_index = 0;
    for (const sounds::effect_info& e : sounds::effect_table()) {
        ASSERT_GE(e.variants, 1) << e.name;
        for (int v = 0; v < e.variants; ++v, ++clip_index) {
            const std::string what = std::string(e.name) + " variant " + std::to_string(v);
            const std::vector<float> first = sounds::render_effect(e.id, v);
            const std::vector<float> again = sounds::render_effect(e.id, v);
            ASSERT_FALSE(first.empty()) << what;
            // Exact equality of floats is meant: a render may depend on nothing but the effect and
            // the variant.
            EXPECT_EQ(first, again) << what;
            EXPECT_EQ(first.size(), sounds::effect_frames(e.id)) << what;
            const level l = measure(first);
            EXPECT_LT(l.peak, 0.99f) << what;
            // -7 dBFS is a peak of about 0.45, so the peak has to land between that and 0.99.
            EXPECT_GT(dbfs(l.peak), -7.0f) << what;
            EXPECT_GT(l.rms, 0.02) << what;
            // The library's clip is this very sound.
            ASSERT_LT(clip_index, lib.clips().size());
            // The fresh render goes through the same 16-bit conversion before the comparison. The
            // name "x" plays no part, as only the samples are compared.
            const engine::audio_clip& clip = *lib.clips()[clip_index];
            EXPECT_EQ(clip.samples(),
                      engine::audio_clip::from_float("x", first, 1, sounds::effect_rate).samples())
                << what;
            EXPECT_EQ(clip.sample_rate(), 44100);
            EXPECT_EQ(clip.channels(), 1);
        }
    }
    // The index has counted each variant once, so equality here means that the library holds no
    // clip beyond the table.
    EXPECT_EQ(clip_index, lib.clips().size());
}

TEST(Sounds, EveryEffectSoundsUnlikeEveryOtherAndItsVariantsDiffer) {
    // What an ear tells apart first: length, brightness (zero crossings per
    // second) and where the sound's energy sits in time.
    struct features {
        std::string name;
        double length, brightness, weight_at;
    };
    std::vector<features> first_variants;
    for (const sounds::effect_info& e : sounds::effect_table()) {
        std::vector<std::vector<float>> variants;
        for (int v = 0; v < e.variants; ++v)
            variants.push_back(sounds::render_effect(e.id, v));
        // Each variant is compared with the first one, not with the others.
        for (std::size_t i = 1; i < variants.size(); ++i)
            EXPECT_NE(variants[i], variants[0]) << e.name << " " << i;
        const std::vector<float>& s = variants.front();
        double crossings = 0, energy = 0, moment = 0;
        for (std::size_t i = 1; i < s.size(); ++i) {
            // Zero counts as positive, so a stretch of silence adds no crossings.
            crossings += (s[i] >= 0) != (s[i - 1] >= 0) ? 1 : 0;
            energy += double(s[i]) * s[i];
            // Weighting each sample's index by its energy gives, once divided by the total energy
            // and the rate, the mean time of the sound in seconds. Energy gathered around sample
            // 4410 gives 0.1 s.
            moment += double(s[i]) * s[i] * double(i);
        }
        const double seconds = static_cast<double>(s.size()) / sounds::effect_rate;
        first_variants.push_back(
            {std::string(e.name), seconds, crossings / seconds, moment / energy / sounds::effect_rate});
    }
    for (std::size_t i = 0; i < first_variants.size(); ++i)
        for (std::size_t j = i + 1; j < first_variants.size(); ++j) {
            const features &a = first_variants[i], &b = first_variants[j];
            // The logarithm makes a ratio count the same both ways round, and the maximum means
            // that one clearly different feature is enough. Lengths of 1.2 and 1.0 s are log 1.2 =
            // 0.18 apart, over the limit of log 1.15 = 0.14.
            const double apart = std::max({std::fabs(std::log(a.length / b.length)),
                                           std::fabs(std::log(a.brightness / b.brightness)),
                                           std::fabs(std::log(a.weight_at / b.weight_at))});
            EXPECT_GT(apart, std::log(1.15)) << a.name << " and " << b.name << " are alike";
        }
}

TEST(Sounds, PickupChimesRingOnTheirNoteSoTheRiseStaysInTune) {
    // The coin rings at C6; the rise climbs 4/3, 5/3 and 2 of it: F, A and C.
    const double c6 = 1046.5;
    for (int v = 0; v < 3; ++v) {
        const std::vector<float> coin = sounds::render_effect(sounds::effect::coin, v);
        const std::span<const float> ring(coin.data(), 8820); // the first 0.2 s
        const double on = power_at(ring, c6, sounds::effect_rate);
        // The neighbours are a semitone below, a semitone above and a fifth above, about 988, 1109
        // and 1570 Hz. A stretch of 0.2 s tells tones some 5 Hz apart, so a semitone is well
        // resolved; the factor 20 in energy is 13 dB.
        for (double off : {c6 * std::pow(2.0, -1.0 / 12), c6 * std::pow(2.0, 1.0 / 12), c6 * 1.5})
            EXPECT_GT(on, 20.0 * power_at(ring, off, sounds::effect_rate))
                << "variant " << v << " at " << off;
    }
    // The steps must add up to exactly one, so that the last pitch is twice the first, an octave
    // up.
    EXPECT_FLOAT_EQ(1.0f + sounds::chime_rise_step * sounds::chime_rise_steps, 2.0f);
}

TEST(Sounds, EveryMusicLoopIsWholeBarsInItsOwnKeyAndWellBelowTheEffects) {
    std::set<int> keys;
    for (const sounds::music_recipe& r : sounds::music_table()) {
        EXPECT_GE(r.bpm, 70.0f) << r.name;
        EXPECT_LE(r.bpm, 90.0f) << r.name;
        EXPECT_GE(sounds::music_seconds(r), 30.0) << r.name;
        // Four beats of 60 / bpm seconds make a bar of 240 / bpm. At 80 bpm a bar lasts 3 s, so a
        // loop of 30 s has 10 bars.
        const double bars =
            static_cast<double>(sounds::music_frames(r)) / sounds::music_rate / (240.0 / r.bpm);
        // The length is a whole number of frames, so a bar count may be off by a rounding of about
        // one frame.
        EXPECT_NEAR(bars, r.bars, 2.0 / sounds::music_rate) << r.name;
        // The loop must end together with a chord, or the wrap would cut one short.
        EXPECT_EQ(r.bars % r.bars_per_chord, 0) << r.name;
        // Majors take 0 to 11 and minors 12 to 23: tonic 57 gives 9 in major and 21 in minor. The
        // set drops duplicates, so its size falls short of the table's when two loops share a key.
        keys.insert(r.tonic % 12 + (r.minor ? 12 : 0));
    }
    EXPECT_EQ(keys.size(), sounds::music_table().size());
}

TEST(Sounds, MusicIsMadeTheSameOnAWorkerAsHereAndLoopsWithoutAClick) {
    content::sound_library& lib = content::sound_assets();
    // Waits until the loops are made and installed; the samples read below do not exist before.
    lib.finish_music();
    for (const sounds::music_recipe& r : sounds::music_table()) {
        game::soundUnit* u = lib.music(r.name);
        ASSERT_NE(u, nullptr) << r.name;
        ASSERT_TRUE(lib.music_installed(u)) << r.name;
        const engine::audio_clip* clip = u->units.at(0).clip.get();
        ASSERT_NE(clip, nullptr) << r.name;
        EXPECT_EQ(clip->channels(), 2);
        EXPECT_EQ(clip->sample_rate(), sounds::music_rate);
        EXPECT_EQ(clip->frames(), sounds::music_frames(r));

        const std::vector<float> here = sounds::render_music(r);
        // Sized beforehand, because to_pcm16 is handed the buffer to write into.
        std::vector<std::int16_t> pcm(here.size());
        sounds::to_pcm16(here, pcm);
        EXPECT_EQ(pcm, clip->samples()) << r.name;

        const std::vector<float> s = as_float(*clip);
        const std::size_t frames = clip->frames();
        EXPECT_NEAR(dbfs(measure(s).peak), sounds::music_peak_db, 0.5f) << r.name;
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_GT(measure(s, 2, ch).rms, 0.02) << r.name << " channel " << ch;
            // Sample of this channel at frame f: frame 5 of channel 1 is s[11].
            auto at = [&](std::size_t f) { return s[2 * f + static_cast<std::size_t>(ch)]; };
            std::vector<float> steps;
            for (std::size_t f = 0; f + 1 < frames; ++f)
                steps.push_back(std::fabs(at(f + 1) - at(f)));
            // The jump the ear would meet when the loop goes from its last frame back to its
            // first.
            const float wrap = std::fabs(at(0) - at(frames - 1));
            float nearby = 0;
            // Takes the largest of the 16 steps at either end. This has to come before
            // nth_element, which reorders steps and so loses where each one was.
            for (std::size_t k = 0; k < 16; ++k)
                nearby = std::max({nearby, steps[k], steps[steps.size() - 1 - k]});
            std::nth_element(steps.begin(),
                             steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 99 / 100),
                             steps.end());
            // 99 in 100 steps are no larger than this one. With a million steps it is the one at
            // index 990000.
            const float p99 = steps[steps.size() * 99 / 100];
            // The wrap may be twice the largest step around it. Where the loop is nearly silent at
            // its ends, two steps of the 16-bit scale are allowed instead, so rounding alone does
            // not fail.
            EXPECT_LE(wrap, std::max(2.0f * nearby, 2.0f / 32767.0f)) << r.name << " channel " << ch;
            EXPECT_LE(wrap, p99) << r.name << " channel " << ch;
        }
    }
    // Effects peak near -3 dBFS, the music near -12: well below them.
    float loudest_effect = 0;
    // finish_music has made the effects' samples as well, so these clips can be measured without a
    // call to make_sounds.
    for (const auto& c : lib.clips())
        loudest_effect = std::max(loudest_effect, measure(as_float(*c)).peak);
    EXPECT_NEAR(dbfs(loudest_effect), -3.0f, 0.5f);
}

TEST(Sounds, EveryAtmosphereHasItsMusicAndEveryUnitHasSomethingToPlay) {
    content::sound_library& lib = content::sound_assets();
    lib.finish_music();
    const auto& atmospheres = content::shared_assets().items.atmospheres;
    ASSERT_GE(atmospheres.size(), 6u);
    for (const game::atmosphere_preset* a : atmospheres) {
        // The loop is looked up by the atmosphere's name, so a new atmosphere needs a music recipe
        // of the same name.
        game::soundUnit* m = lib.music(a->name);
        ASSERT_NE(m, nullptr) << a->name;
        EXPECT_EQ(m->spatial, 0.0f) << a->name;
    }
    ASSERT_FALSE(lib.named_units().empty());
    std::set<std::string> names;
    for (const game::soundUnit* u : lib.named_units()) {
        // insert reports false for a name already present. Units are fetched by name, so a second
        // one of the same name would be ambiguous.
        EXPECT_TRUE(names.insert(u->name).second) << "two units named " << u->name;
        ASSERT_FALSE(u->units.empty()) << u->name;
        for (const auto& v : u->units) {
            ASSERT_TRUE(v.clip) << u->name;
            EXPECT_FALSE(v.clip->empty()) << u->name;
            EXPECT_LE(v.pitch_min, v.pitch_max) << u->name;
            EXPECT_GT(v.volume, 0.0f) << u->name;
            EXPECT_LE(v.volume, 1.0f) << u->name;
        }
        // A rise never passes the octave, so it stays on the chord.
        EXPECT_LE(u->pitch_culldown_add * u->pitch_culldown_multiply_max, 1.0f + 1e-6f) << u->name;
    }
}

TEST(Sounds, TheGameSceneHasTheAudioManagerWithEveryNamedUnit) {
    engine::context ctx(engine::preference_store::open_in_memory());
    content::register_scenes(ctx);
    ASSERT_TRUE(ctx.load_scene("game"));
    game::G* g = game::G::AME.get();
    ASSERT_NE(g, nullptr);
    game::audio* au = g->AUDIO.get();
    ASSERT_NE(au, nullptr);
    EXPECT_EQ(au->object().name(), "AUDIO");
    EXPECT_TRUE(au->started);
    EXPECT_EQ(au->AUDIO_MIXER, ctx.find_service<engine::audio_engine>());
    ASSERT_NE(au->click_sound, nullptr);
    EXPECT_EQ(au->click_sound->name, "click");
    for (const char* name :
         {"purchase_item", "save_timer", "star_progress", "star_progress_collect", "new_parcel", "heal"}) {
        game::soundUnit* u = au->get_soundUnit(name);
        ASSERT_NE(u, nullptr) << name;
        ASSERT_FALSE(u->units.empty()) << name;
        EXPECT_TRUE(u->units.front().clip) << name;
    }
    EXPECT_GE(au->AScontrollers.size(), 8u);
    EXPECT_GE(au->ambientAS.size(), 2u);
    EXPECT_EQ(au->ASS.size(), au->AScontrollers.size()) << "music sources stay out of the register";
    for (const auto& c : au->ambientAS)
        EXPECT_TRUE(c->AS->loop);
    for (const char* emitter : {"buble_bang", "buble_gate"}) {
        engine::scene_object* o = ctx.current_scene()->find(emitter);
        // An emitter that the scene does not have is passed over; one that it has must carry the
        // trigger.
        if (!o) continue;
        auto* trigger = o->get_component<game::kill_particle_trigger>();
        ASSERT_NE(trigger, nullptr) << emitter;
        EXPECT_EQ(trigger->killSU, content::sound_assets().unit("particle_pop"));
    }

    // A headless run makes no sound, yet its music plays on the clock.
    game::soundUnit* music = content::sound_assets().music(g->PL->atmosphere->name);
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(content::sound_assets().sounds_made());
    au->play_ambient(music, 0.25f);
    // cur_ambient tells which of the music sources plays now, so it is read after play_ambient.
    const engine::audio_source& s = *au->ambientAS[static_cast<std::size_t>(au->cur_ambient)]->AS;
    EXPECT_TRUE(s.is_playing());
    EXPECT_EQ(s.clip.get(), music->units.front().clip.get());
    for (int i = 0; i < 60; ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_NEAR(s.volume, 0.25f, 0.01f);

    // A quick run of coins climbs the chord and stays at the octave.
    for (int i = 0; i < 60; ++i)
        ctx.run_frame(1.0 / 60);
    game::soundUnit* coin = content::sound_assets().unit("coin");
    ASSERT_NE(coin, nullptr);
    std::vector<float> pitches;
    // The plays are 5 frames, a twelfth of a second, apart, close enough for the pitch to go on
    // climbing instead of starting over.
    for (int i = 0; i < 6; ++i) {
        coin->play(engine::vec3{0, 1, 0});
        float highest = 0;
        // Earlier coins may still be ringing, but at the same or a lower pitch, so the highest one
        // belongs to the coin just played. With no coin playing, highest stays 0 and the check
        // below fails.
        for (const auto& c : au->AScontrollers)
            if (c->AS->is_playing() && c->AS->clip && c->AS->clip->name().starts_with("coin_"))
                highest = std::max(highest, c->AS->pitch);
        pitches.push_back(highest);
        for (int f = 0; f < 5; ++f)
            ctx.run_frame(1.0 / 60);
    }
    // Each play adds a third to the pitch until it reaches 2, where the last three stay.
    const std::vector<float> chord = {1.0f, 4.0f / 3, 5.0f / 3, 2.0f, 2.0f, 2.0f};
    for (std::size_t i = 0; i < chord.size(); ++i)
        EXPECT_NEAR(pitches[i], chord[i], 1e-5f) << "coin " << i;
}

// Takes two passes over the units in the same order, one before and one after the samples are
// made, and compares them entry by entry.
TEST(Sounds, EveryClipIsAsLongBeforeItsSamplesAreMadeAsAfter) {
    // Runs without a device never make the samples: their play state must be
    // the one a run with sound has, so every length is known beforehand.
    content::sound_library lib;
    struct seen {
        const engine::audio_clip* clip;
        std::size_t frames;
        int channels, rate;
    };
    // Holds plain copies of the figures, since the clips themselves are changed by finish_music.
    std::vector<seen> before;
    for (const game::soundUnit* u : lib.named_units())
        for (const auto& v : u->units) {
            const engine::audio_clip* c = v.clip.get();
            ASSERT_NE(c, nullptr) << u->name;
            EXPECT_FALSE(c->has_samples()) << u->name;
            EXPECT_GT(c->length(), 0.05f) << u->name;
            before.push_back({c, c->frames(), c->channels(), c->sample_rate()});
        }
    EXPECT_FALSE(lib.sounds_made());
    EXPECT_FALSE(lib.install_music(lib.music("sunny_lagoon"), true)) << "nothing to install before";
    lib.finish_music();
    EXPECT_TRUE(lib.sounds_made());
    std::size_t at = 0;
    for (const game::soundUnit* u : lib.named_units())
        for (const auto& v : u->units) {
            ASSERT_LT(at, before.size());
            const seen& b = before[at++];
            const engine::audio_clip* c = v.clip.get();
            // The samples go into the clip that was there already, so a source that holds the clip
            // does not have to be given another.
            ASSERT_EQ(c, b.clip) << u->name;
            EXPECT_TRUE(c->has_samples()) << u->name;
            EXPECT_EQ(c->frames(), b.frames) << u->name;
            // One entry per frame and channel: 1000 stereo frames make 2000 samples.
            EXPECT_EQ(c->samples().size(), b.frames * static_cast<std::size_t>(b.channels)) << u->name;
            EXPECT_EQ(c->channels(), b.channels) << u->name;
            EXPECT_EQ(c->sample_rate(), b.rate) << u->name;
        }
    EXPECT_EQ(at, before.size());
}

namespace {

// A registry, player and audio manager of its own, fed by a sound library of
// its own, so nothing about its music has been asked for before.
struct handover_scene {
    // The player keeps a pointer to this member, so a handover_scene must not be copied or moved.
    game::atmosphere_preset night{"moonlit_night"};
    content::sound_library lib;
    // Declared after night and lib and therefore destroyed before them, so the scene goes while
    // what it points to still exists.
    std::unique_ptr<test::game_fixture> f;
    game::audio* au = nullptr;

    handover_scene() {
        f = std::make_unique<test::game_fixture>(
            engine::preference_store::open_in_memory(), [this](test::game_fixture& gf, engine::scene& s) {
                gf.pl->atmosphere = &night;
                engine::scene_object& o = s.create("AUDIO");
                au = &o.add_component<game::audio>();
                for (int i = 0; i < 2; ++i) {
                    engine::scene_object& m = s.create("music", &o.transform());
                    auto& src = m.add_component<engine::audio_source>();
                    // Looping lets the source's clock wrap at the clip's length, which the test
                    // relies on when it compares the time with a remainder.
                    src.loop = true;
                    auto& c = m.add_component<game::audio_source_controller>();
                    c.AS = &src;
                    // Keeps the music sources out of the register that the effects' sources are
                    // in.
                    c.ignore_add_to_ASlist = true;
                    au->ambientAS.push_back(&c);
                }
                // Both links must be set: the hand-over takes finished loops from this library and
                // serves this audio manager.
                auto& h = o.add_component<content::music_handover>();
                h.AUDIO = au;
                h.library = &lib;
                gf.g->AUDIO = au;
            });
    }
};

} // namespace

// Starts a loop that has no samples yet, lets its clock run, then has the samples made and checks
// that their arrival changes neither the clip, the time nor the fade.
TEST(MusicHandover, ALoopPlayedBeforeItIsMadeIsHeardFromWhereItsClockHasGot) {
    handover_scene h;
    game::soundUnit* lagoon = h.lib.music("sunny_lagoon");
    ASSERT_NE(lagoon, nullptr);
    const engine::audio_clip* clip = lagoon->units.at(0).clip.get();
    ASSERT_NE(clip, nullptr);
    const double dt = 1.0 / 60, length = clip->length();
    EXPECT_NEAR(length, sounds::music_seconds(*sounds::find_music("sunny_lagoon")), 1e-4);

    h.au->play_ambient(lagoon, 1.0f, false);
    const engine::audio_source& s = *h.au->ambientAS[static_cast<std::size_t>(h.au->cur_ambient)]->AS;
    EXPECT_TRUE(s.is_playing());
    EXPECT_EQ(s.clip.get(), clip);
    // Half a second of game time passes here without a call to make_sounds, so the loop must still
    // be missing.
    h.f->frames(30, dt);
    EXPECT_FALSE(h.lib.music_installed(lagoon)) << "no sounds are made until they are asked for";

    h.lib.make_sounds();
    // Counts on from the 30 frames already run, because the clock and the fade are worked out from
    // the total.
    int frames = 30;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    // Game time moves by 1/60 s a frame however long the worker takes, while the deadline is on
    // the real clock, so a loop that never arrives ends the wait.
    while (!h.lib.music_installed(lagoon) && std::chrono::steady_clock::now() < give_up) {
        h.f->frames(1, dt);
        ++frames;
    }
    ASSERT_TRUE(h.lib.music_installed(lagoon)) << "the loop never arrived";
    // Nothing restarts: the same clip, on its clock, at its fade.
    EXPECT_TRUE(s.is_playing());
    EXPECT_EQ(s.clip.get(), clip);
    EXPECT_TRUE(clip->has_samples());
    // The wait may last longer than the loop, hence the remainder: 2000 frames are 33.3 s, which
    // in a loop of 32 s is 1.3 s.
    EXPECT_NEAR(s.time(), std::fmod(frames * dt, length), 1e-3);
    EXPECT_NEAR(s.volume, std::min(1.0, frames * dt), 1e-4) << "the fade in goes on untouched";
    // The hand-over installs every other loop as its worker finishes it.
    while (!h.lib.install_ready_music() && std::chrono::steady_clock::now() < give_up)
        h.f->frames(1, dt);
    // The wait above also ends at the deadline, so these checks are what fails, naming each loop
    // that is still missing.
    for (const sounds::music_recipe& r : sounds::music_table())
        EXPECT_TRUE(h.lib.music_installed(h.lib.music(r.name))) << r.name;
}
