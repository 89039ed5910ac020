// Plays the game's own sounds and music through OpenAL Soft's wave writer and
// checks what came out. OpenAL reads its configuration once per process, so
// the run happens in a forked child that sets it up first; the music is made
// before the fork, so no worker thread is left behind mid-loop.
#include "content/sounds/sound_assets.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/preference_store.h"
#include "game/audio/audio.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "support/audio_scene.h"
#include "support/wave_recording.h"

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace test::recording;

// The floor of 1e-9 turns silence into -180 dBFS instead of minus infinity; a peak of 0.5 reads as
// about -6. The rms stays a plain amplitude.
std::string figures(const char* what, level l) {
    std::ostringstream o;
    o << what << " peak " << 20.0 * std::log10(std::max(1e-9f, l.peak)) << " dBFS rms " << l.rms;
    return o.str();
}

} // namespace

// The child plays a fixed timeline, closes the device, then measures the file and gives its
// verdict as an exit code: 0 for good, 1 for a failed check, child_skipped when the device did not
// open. The figures go into the message before the limits are checked, so a failure reports them
// too.
TEST(SoundsRecording, AShortRunOfEffectsAndMusicIsHeardNeitherSilentNorClipped) {
    content::sound_assets().finish_music();
    scratch_dir dir;
    const fs::path wav = dir.path / "run.wav";
    const child_outcome out = run_in_child(
        [&](std::string& msg) {
            use_wave_writer(dir.path, wav);
            // Declared outside the block below because the measuring needs them after the context,
            // and with it the device, is gone.
            double effects_end = 0, music_from = 0, music_to = 0;
            {
                engine::context ctx(engine::preference_store::open_in_memory());
                ctx.headless = false;
                ctx.audio_disabled = false;
                game::audio* au = nullptr;
                // au is set while load_scene builds the scene, so it must not be used before that
                // call.
                ctx.register_scene("run",
                                   [&](engine::scene& s) { au = test::build_audio_scene(s).AUDIO.get(); });
                ctx.load_scene("run");
                if (ctx.service<engine::audio_engine>().backend() != engine::audio_backend::openal) {
                    msg = "OpenAL Soft's wave writer backend did not open; nothing to record";
                    return child_skipped;
                }
                content::sound_library& lib = content::sound_assets();
                const auto origin = std::chrono::steady_clock::now();
                auto last = origin;
                auto elapsed = [&] {
                    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
                };
                // Frames get the real time since the last one, so the game's clock keeps pace with
                // the recording. A time already past returns at once without running a frame.
                auto run_until = [&](double t) {
                    while (elapsed() < t) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        const auto now = std::chrono::steady_clock::now();
                        ctx.run_frame(std::chrono::duration<double>(now - last).count());
                        last = now;
                    }
                };
                au->play_ambient(lib.music("sunny_lagoon"), 2.0f, false);
                run_until(0.4);
                lib.unit("push")->play(engine::vec3{-1, 0.8f, 0});
                run_until(0.7);
                // The coins start at about 0.7, 0.85, 0.97 and 1.09 s, and the wait after the last
                // one ends at 1.21.
                for (int i = 0; i < 4; ++i) {
                    lib.unit("coin")->play(engine::vec3{0.5f, 1, 0});
                    run_until(0.85 + 0.12 * i);
                }
                run_until(1.5);
                lib.unit("wall_hit")->play(engine::vec3{1.5f, 0.8f, 0});
                run_until(1.9);
                lib.unit("glass_break")->play(engine::vec3{0, 0.8f, 0});
                run_until(2.5);
                au->play("star_progress");
                run_until(3.0);
                au->click();
                run_until(3.2);
                // The time really reached is taken, since a slow machine may get here later than
                // 3.2 s, and the music window is set from it. At 3.2 the window runs from 4.6 to
                // 6.1 and the run goes on to 6.3.
                effects_end = elapsed();
                // Every effect has rung out by then; only the music is left.
                music_from = effects_end + 1.4;
                music_to = music_from + 1.5;
                run_until(music_to + 0.2);
            } // closing the device finishes the file
            std::string why;
            const std::optional<wave> w = read_wave(wav, why);
            if (!w) {
                msg = "the recording cannot be read: " + why;
                return 1;
            }
            if (w->channels != 2 || w->rate <= 0) {
                msg = "unexpected recording: " + std::to_string(w->channels) + " channels";
                return 1;
            }
            const double length = static_cast<double>(w->frames()) / w->rate;
            // The effects window opens at 0.35 s, just before the first effect at 0.4. The music
            // plays through it as well, so its peak is that of the mix.
            const level all = measure(*w, -1, 0, length), effects = measure(*w, -1, 0.35, effects_end),
                        music = measure(*w, -1, music_from, music_to);
            msg = figures("all", all) + "; " + figures("effects", effects) + "; " +
                  figures("music alone", music) + "; " + std::to_string(length) + " s";
            // The file may end up to half a second before the music window does: at least 5.6 s
            // for a window that closes at 6.1.
            if (length < music_to - 0.5) return 1;
            if (all.peak >= 0.99f || all.rms < 0.01) return 1;
            // A peak of 0.03 is about -30 dBFS. Getting past this line also means that the
            // division by music.peak below has no zero in it.
            if (music.rms < 0.005 || music.peak < 0.03f) return 1;
            // The music sits well below the effects.
            if (!(20.0 * std::log10(effects.peak / music.peak) > 3.0)) return 1;
            return 0;
        },
        40000); // the recording runs on the real clock; the sanitized build is slow
    // Looked at before the exit code is held to 0, because a machine without the device has
    // nothing to fail.
    if (out.code == child_skipped) GTEST_SKIP() << out.message;
    EXPECT_EQ(out.code, 0) << out.message;
    if (out.code == 0) std::printf("  %s\n", out.message.c_str());
}
