// These tests render through OpenAL Soft's wave writer: the device writes what
// it mixes to a WAV file, in real time. OpenAL reads its configuration once per
// process, so each test runs in a forked child that sets it up first.
#include "audio_fixture.h"
#include "engine/core/log.h"
#include "support/wave_recording.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

using namespace test::recording;

// The stretches (start, end in seconds) where 10 ms blocks are louder than
// `threshold` RMS.
std::vector<std::pair<double, double>> loud_runs(const wave& w, double threshold) {
    // Each block is 10 ms long and extends the current run or opens a new one. Loud blocks at 0.10
    // and 0.11 give the run (0.10, 0.12), and a single quiet block between two loud ones splits
    // them into two runs.
    std::vector<std::pair<double, double>> runs;
    const double block = 0.01;
    bool inside = false;
    for (double t = 0; t < static_cast<double>(w.frames()) / w.rate; t += block) {
        // Channel -1 measures the channels together; 0 is left and 1 is right.
        bool loud = measure(w, -1, t, t + block).rms > threshold;
        if (loud && !inside) runs.push_back({t, t});
        if (loud) runs.back().second = t + block;
        inside = loud;
    }
    return runs;
}

// A windowed run on the real clock: frames every few milliseconds.
struct real_clock {
    // `last` is set from `origin`, so it has to be declared after it. The first frame then covers
    // the time since the clock was made.
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now(), last = origin;
    double elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
    }
    // The step passed to the context is the measured time since the last frame, not the 5 ms asked
    // for, because a sleep can take longer. The steps therefore add up to real time, which keeps
    // the context level with the device.
    void frame(context& ctx) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto now = std::chrono::steady_clock::now();
        ctx.run_frame(std::chrono::duration<double>(now - last).count());
        last = now;
    }
    // Frames until the source stops; false when it plays on past `limit` seconds.
    bool until_stopped(context& ctx, const audio_source& s, double limit, float* latest_time = nullptr) {
        // `limit` counts from this call and not from the start of the clock.
        double give_up = elapsed() + limit;
        while (s.is_playing()) {
            if (elapsed() > give_up) return false;
            // Read before the frame and while the source still plays, so whatever the position
            // becomes after the stop does not enter the maximum.
            if (latest_time) *latest_time = std::max(*latest_time, s.time());
            frame(ctx);
        }
        return true;
    }
    // Keeps running frames while it waits, so the engine goes on being updated; it may overrun by
    // part of a frame.
    void wait(context& ctx, double seconds) {
        double until = elapsed() + seconds;
        while (elapsed() < until)
            frame(ctx);
    }
};

std::string figures(const char* what, level l) {
    std::ostringstream o;
    o << what << " peak " << l.peak << " rms " << l.rms;
    return o.str();
}

// A failed EXPECT inside the child would be counted in the child's own copy of the test state and
// be lost to the parent. The bodies therefore return a code and fill in a message, and this turns
// them into a result here. GTEST_SKIP returns from this function alone, so the call has to come
// last in a test.
void expect_child_passed(const child_outcome& out) {
    if (out.code == child_skipped) GTEST_SKIP() << out.message;
    EXPECT_EQ(out.code, 0) << out.message;
    if (out.code == 0) std::printf("  %s\n", out.message.c_str());
}

} // namespace

// Plays a tone to the listener's right, lets the context close so that the file is complete, and
// then checks the play state, the length of the sound and the balance between the channels.
TEST(AudioRecording, ToneOnTheRightIsHeardOnTheRightNeitherSilentNorClipped) {
    scratch_dir dir;
    fs::path wav = dir.path / "tone.wav";
    child_outcome out = run_in_child([&](std::string& msg) {
        // Must come before the context exists, since the configuration is read once, when OpenAL
        // first starts in this process.
        use_wave_writer(dir.path, wav);
        // Declared outside the inner block, so the clip is still there while the context and its
        // source are taken down.
        const audio_clip clip = test::tone("a440", 0.3f, 1, 44100, 440, 0.5f);
        double played_for = 0;
        float latest_time = 0;
        {
            context ctx(preference_store::open_in_memory());
            // Both flags have to be cleared before the service is requested below, or the engine
            // would pick the silent backend.
            ctx.headless = false;
            ctx.audio_disabled = false;
            real_clock clock;
            audio_engine& audio = ctx.service<audio_engine>();
            if (audio.backend() != audio_backend::openal) {
                msg = "OpenAL Soft's wave writer backend did not open; nothing to record";
                return child_skipped;
            }
            audio_source* src = nullptr;
            ctx.register_scene("rec", [&](scene& s) {
                // Half turned, so a slip in either depth flip (position or
                // orientation) would put the tone in the middle.
                scene_object& camera = s.create("camera");
                camera.transform().set_euler_angles({0, 45, 0});
                camera.add_component<audio_listener>();
                scene_object& o = s.create("speaker");
                o.transform().set_position(camera.transform().right()); // at the reference distance: no loss
                src = &o.add_component<audio_source>();
                src->spatial_blend = 1;
            });
            ctx.load_scene("rec");
            src->clip = &clip;
            src->play();
            // Checked here because until_stopped returns true at once for a source that is not
            // playing, which would look like a finished clip.
            if (!src->is_playing()) {
                msg = "the source did not start";
                return 1;
            }
            double started = clock.elapsed();
            if (!clock.until_stopped(ctx, *src, 3.0, &latest_time)) {
                msg = "the 0.3 s clip still played after 3 s";
                return 1;
            }
            played_for = clock.elapsed() - started;
        } // closing the device finishes the file
        std::ostringstream report;
        report << "played for " << played_for << " s, latest position " << latest_time << " s";
        // The clip lasts 0.3 s. Stopping before 0.25 s, or a position that did not reach 0.1 s or
        // went past 0.3 s, means the reported state is not tied to the sound.
        if (played_for < 0.25 || latest_time < 0.1f || latest_time > 0.3f) {
            msg = "OpenAL's play state does not follow the clip: " + report.str();
            return 1;
        }
        std::string why;
        std::optional<wave> w = read_wave(wav, why);
        if (!w) {
            msg = "the recording cannot be read: " + why;
            return 1;
        }
        // At least a fifth of a second is required, for example 8820 frames at 44100 Hz. The rate
        // is tested before loud_runs divides by it.
        if (w->channels != 2 || w->rate <= 0 || w->frames() < static_cast<std::size_t>(w->rate / 5)) {
            msg = "unexpected recording: " + std::to_string(w->channels) + " channels, " +
                  std::to_string(w->frames()) + " frames";
            return 1;
        }
        std::vector<std::pair<double, double>> tones = loud_runs(*w, 0.02);
        // One stretch of at least 0.2 s is asked for and not the full 0.3 s, which leaves room for
        // blocks at the edges that fall below the threshold.
        if (tones.size() != 1 || tones[0].second - tones[0].first < 0.2) {
            msg = "expected one 0.3 s tone in the recording, found " + std::to_string(tones.size()) +
                  " stretches";
            return 1;
        }
        auto [from, to] = tones[0];
        level all = measure(*w, -1, from, to), left = measure(*w, 0, from, to),
              right = measure(*w, 1, from, to);
        report << "; " << figures("all", all) << "; " << figures("left", left) << "; "
               << figures("right", right);
        // Set before the limits are tested, so the measured levels are reported whether the child
        // passes or fails.
        msg = report.str();
        // A peak close to 1 would mean clipping. The right channel must be clearly audible by
        // itself and at least one and a half times as strong as the left, so a tone in the middle
        // fails.
        if (all.peak < 0.05f || all.peak > 0.99f) return 1;
        if (right.rms < 0.05) return 1;
        if (right.rms < 1.5 * left.rms) return 1;
        return 0;
    });
    expect_child_passed(out);
}

// Plays the same blip twice in one recording, first dry and then with the cave preset, and
// compares the sound level just after each one.
TEST(AudioRecording, ReverbLeavesATailWhereTheDrySoundEndsClean) {
    scratch_dir dir;
    fs::path wav = dir.path / "reverb.wav";
    child_outcome out = run_in_child([&](std::string& msg) {
        use_wave_writer(dir.path, wav);
        const audio_clip blip = test::tone("blip", 0.1f, 1, 44100, 660, 0.5f);
        {
            context ctx(preference_store::open_in_memory());
            ctx.headless = false;
            ctx.audio_disabled = false;
            real_clock clock;
            audio_engine& audio = ctx.service<audio_engine>();
            if (audio.backend() != audio_backend::openal) {
                msg = "OpenAL Soft's wave writer backend did not open; nothing to record";
                return child_skipped;
            }
            // A device without EFX cannot render reverb, so the test is skipped and not failed.
            if (!audio.reverb_available()) {
                msg = "the wave writer device offers no EFX; reverb cannot be heard";
                return child_skipped;
            }
            audio_source* src = nullptr;
            ctx.register_scene("rec",
                               [&](scene& s) { src = &s.create("speaker").add_component<audio_source>(); });
            ctx.load_scene("rec");
            src->clip = &blip;
            src->play();
            if (!clock.until_stopped(ctx, *src, 3.0)) return 1;
            // The pause gives the file a silent stretch in which to measure what follows the dry
            // blip. The one after the second blip keeps the device open while the tail is written.
            clock.wait(ctx, 0.3);
            // Changed between the two plays, so the first blip is the dry reference for the
            // second.
            src->reverb = audio_reverb_preset::cave;
            src->play();
            if (!clock.until_stopped(ctx, *src, 3.0)) return 1;
            clock.wait(ctx, 0.3);
        }
        std::string why;
        std::optional<wave> w = read_wave(wav, why);
        if (!w) {
            msg = "the recording cannot be read: " + why;
            return 1;
        }
        // Found in the signal itself, so scheduling delays cannot shift the windows.
        std::vector<std::pair<double, double>> blips = loud_runs(*w, 0.05);
        if (blips.size() != 2) {
            msg = "expected two blips in the recording, found " + std::to_string(blips.size());
            return 1;
        }
        double length = static_cast<double>(w->frames()) / w->rate;
        // The measuring windows end 0.18 s after a blip, so 0.2 s of room is needed behind both.
        // Otherwise the first window could run into the second blip, or the last one past the end
        // of the file.
        if (blips[1].first - blips[0].second < 0.2 || length - blips[1].second < 0.2) {
            msg = "the recording leaves too little room to measure (" + std::to_string(length) + " s)";
            return 1;
        }
        level dry = measure(*w, -1, blips[0].first, blips[0].second);
        // Starts 30 ms after the blip, so the edge of the blip itself is not measured, and lasts
        // 150 ms. The wet window has the same offset and length, which makes the two levels
        // comparable.
        level after_dry = measure(*w, -1, blips[0].second + 0.03, blips[0].second + 0.18);
        level after_wet = measure(*w, -1, blips[1].second + 0.03, blips[1].second + 0.18);
        msg = figures("dry", dry) + "; " + figures("after dry", after_dry) + "; " +
              figures("after wet", after_wet);
        // The tail has to be four times the level after the dry blip and also above a fixed floor.
        // Without the floor, a perfectly silent dry window would let even the faintest noise pass
        // the ratio.
        if (dry.peak < 0.05f || after_dry.rms > 1e-3 || after_wet.rms < 2e-3 ||
            after_wet.rms < 4 * after_dry.rms)
            return 1;
        return 0;
    });
    expect_child_passed(out);
}

// Asks for the OpenAL backend while no driver can load, then checks that the silent one takes
// over, says so in the log, and still plays a clip through to its end.
TEST(AudioRecording, NoDeviceFallsBackToTheSilentBackendWithTheSameState) {
    scratch_dir dir;
    child_outcome out = run_in_child([&](std::string& msg) {
        fs::path conf = dir.path / "alsoft.conf";
        std::ofstream(conf) << "[general]\n";
        // Both variables have to be set before the engine is made, because OpenAL does not read
        // them again later.
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
        const audio_clip clip = test::tone("a440", 0.5f);
        context ctx(preference_store::open_in_memory());
        testing::internal::CaptureStderr();
        // The backend is named outright, so ending up silent is the result of the failed device
        // and not of the context's flags.
        audio_engine& audio = ctx.set_service(std::make_unique<audio_engine>(ctx, audio_backend::openal));
        std::string log = testing::internal::GetCapturedStderr();
        if (audio.backend() != audio_backend::silent) {
            msg = "a device opened with no driver at all";
            return 1;
        }
        if (log.find("[warning] audio: silent backend (no audio device could be opened)") ==
            std::string::npos) {
            msg = "no clear log line: " + log;
            return 1;
        }
        audio_source* src = nullptr;
        ctx.register_scene("s", [&](scene& s) { src = &s.create("speaker").add_component<audio_source>(); });
        ctx.load_scene("s");
        src->clip = &clip;
        src->play();
        // Fixed steps of 1/60 s replace the real clock, as no device sets the pace: 15 steps
        // should bring the position to 0.25 s.
        for (int i = 0; i < 15; ++i)
            ctx.run_frame(1.0 / 60);
        if (!src->is_playing() || std::fabs(src->time() - 0.25f) > 1e-4f) {
            msg = "the silent state did not advance: time " + std::to_string(src->time());
            return 1;
        }
        // 15 + 16 = 31 steps, one more than the 30 that fill the 0.5 s clip, so rounding in the
        // sum cannot leave it just short of its end.
        for (int i = 0; i < 16; ++i)
            ctx.run_frame(1.0 / 60);
        if (src->is_playing()) {
            msg = "the clip did not end";
            return 1;
        }
        msg = "silent fallback: " + log.substr(0, log.find('\n'));
        return 0;
    });
    expect_child_passed(out);
}

// Starts a clip that has a length but no samples, hands the samples in while it plays, and works
// out from the recording where the sound began.
TEST(AudioRecording, AClipWhoseSamplesComeLateIsHeardFromWhereItsClockHasGot) {
    scratch_dir dir;
    fs::path wav = dir.path / "late.wav";
    child_outcome out = run_in_child([&](std::string& msg) {
        use_wave_writer(dir.path, wav);
        // A quiet first half and a loud second half: what is heard tells where it started.
        std::vector<float> pcm(44100);
        for (std::size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = (i < 22050 ? 0.05f : 0.5f) * std::sin(2.0f * 3.14159265f * 440.0f * i / 44100.0f);
        const audio_clip made = audio_clip::from_float("made", pcm, 1, 44100);
        // Same frame count and channel count as `made`, since set_samples refuses any other number
        // of samples.
        audio_clip late = audio_clip::of_length("late", made.frames(), 1, 44100);
        float at_samples = 0;
        {
            context ctx(preference_store::open_in_memory());
            ctx.headless = false;
            ctx.audio_disabled = false;
            real_clock clock;
            if (ctx.service<audio_engine>().backend() != audio_backend::openal) {
                msg = "OpenAL Soft's wave writer backend did not open; nothing to record";
                return child_skipped;
            }
            audio_source* src = nullptr;
            ctx.register_scene("rec",
                               [&](scene& s) { src = &s.create("speaker").add_component<audio_source>(); });
            ctx.load_scene("rec");
            src->clip = &late;
            src->play();
            // The source counts as playing and its position moves on during this wait, although
            // there is nothing to hear yet.
            clock.wait(ctx, 0.3);
            // Read just before the samples are handed in, as this is the position from which the
            // sound should begin.
            at_samples = src->time();
            late.set_samples(made.samples());
            if (!clock.until_stopped(ctx, *src, 3.0)) {
                msg = "the 1 s clip still played after 3 s more";
                return 1;
            }
            clock.wait(ctx, 0.2);
        }
        std::string why;
        std::optional<wave> w = read_wave(wav, why);
        if (!w) {
            msg = "the recording cannot be read: " + why;
            return 1;
        }
        // The lower threshold catches both halves of the clip and the higher one just the second.
        // At full level the quiet half has an RMS of about 0.05 x 0.71 = 0.035, which lies between
        // the two, and the loud half about 0.35.
        std::vector<std::pair<double, double>> heard = loud_runs(*w, 0.005), loud = loud_runs(*w, 0.1);
        if (heard.size() != 1 || loud.size() != 1) {
            msg = "expected one stretch of sound with one loud part, found " + std::to_string(heard.size()) +
                  " and " + std::to_string(loud.size());
            return 1;
        }
        // With samples arriving at 0.3 s, 0.5 - 0.3 = 0.2 s of the quiet half should be heard,
        // then the loud half for 0.5 s. Played from the top, the quiet part would last 0.5 s. As
        // at_samples must be at least 0.2, such a restart is off by 0.2 s or more, well beyond the
        // tolerance of 0.1.
        const double quiet_for = loud[0].first - heard[0].first, loud_for = loud[0].second - loud[0].first;
        std::ostringstream report;
        report << "samples came at " << at_samples << " s; quiet for " << quiet_for << " s, loud for "
               << loud_for << " s";
        msg = report.str();
        // The rest of the clip, not the whole of it from the top.
        if (at_samples < 0.2f || std::fabs(quiet_for - (0.5 - at_samples)) > 0.1 ||
            std::fabs(loud_for - 0.5) > 0.1)
            return 1;
        return 0;
    });
    expect_child_passed(out);
}
