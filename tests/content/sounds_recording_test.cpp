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

constexpr int child_skipped = 77;

struct child_outcome {
    int code = -1;
    std::string message;
};

child_outcome run_in_child(const std::function<int(std::string&)>& body, int timeout_ms = 40000) {
    int fds[2];
    if (pipe(fds) != 0) return {-1, "pipe failed"};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return {-1, "fork failed"};
    if (pid == 0) {
        close(fds[0]);
        std::string message;
        int code = 1;
        try {
            code = body(message);
        } catch (const std::exception& e) {
            message = std::string("exception: ") + e.what();
        }
        for (std::size_t done = 0; done < message.size();) {
            const ssize_t n = write(fds[1], message.data() + done, message.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(fds[1]);
        std::fflush(nullptr);
        _exit(code);
    }
    close(fds[1]);
    child_outcome out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool timed_out = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[512];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        out.message.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (timed_out) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (timed_out) {
        out.message += " (timed out)";
    } else if (WIFEXITED(status)) {
        out.code = WEXITSTATUS(status);
    } else {
        out.message += " (child died)";
    }
    return out;
}

struct scratch_dir {
    fs::path path;
    scratch_dir() {
        path = fs::temp_directory_path() / ("whiskerdeep-sounds-" + std::to_string(getpid()));
        fs::create_directories(path);
    }
    ~scratch_dir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

struct wave {
    int channels = 0, rate = 0;
    std::vector<float> samples;
    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// 16-bit PCM, plain or extensible: what the wave writer is told to write.
std::optional<wave> read_wave(const fs::path& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0) {
        why = "not a WAV file (" + std::to_string(d.size()) + " bytes)";
        return std::nullopt;
    }
    wave w;
    int format = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= d.size();) {
        const std::uint32_t size = le32(&d[at + 4]);
        const unsigned char* body = &d[at + 8];
        const std::size_t available = d.size() - (at + 8);
        if (std::memcmp(&d[at], "fmt ", 4) == 0 && size >= 16 && available >= 16) {
            format = le16(body);
            w.channels = le16(body + 2);
            w.rate = static_cast<int>(le32(body + 4));
            bits = le16(body + 14);
            if (format == 0xFFFE && size >= 26 && available >= 26) format = le16(body + 24);
        } else if (std::memcmp(&d[at], "data", 4) == 0) {
            if (format != 1 || bits != 16) {
                why =
                    "unexpected WAV format " + std::to_string(format) + "/" + std::to_string(bits) + " bits";
                return std::nullopt;
            }
            const std::size_t n = (size == 0 || size > available) ? available : size;
            for (std::size_t i = 0; i + 1 < n; i += 2)
                w.samples.push_back(static_cast<float>(static_cast<std::int16_t>(le16(body + i))) / 32768.0f);
            return w;
        }
        at += 8 + size + (size & 1);
    }
    why = "no data chunk";
    return std::nullopt;
}

struct level {
    float peak = 0;
    double rms = 0;
};

level measure(const wave& w, double from_s, double to_s) {
    auto at = [&](double s) {
        return std::min(w.frames(), static_cast<std::size_t>(std::max(0.0, s) * w.rate));
    };
    level l;
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = at(from_s) * static_cast<std::size_t>(w.channels);
         i < at(to_s) * static_cast<std::size_t>(w.channels); ++i) {
        l.peak = std::max(l.peak, std::fabs(w.samples[i]));
        sum += double(w.samples[i]) * w.samples[i];
        ++n;
    }
    l.rms = n ? std::sqrt(sum / double(n)) : 0.0;
    return l;
}

std::string figures(const char* what, level l) {
    std::ostringstream o;
    o << what << " peak " << 20.0 * std::log10(std::max(1e-9f, l.peak)) << " dBFS rms " << l.rms;
    return o.str();
}

} // namespace

TEST(SoundsRecording, AShortRunOfEffectsAndMusicIsHeardNeitherSilentNorClipped) {
    content::sound_assets().finish_music();
    scratch_dir dir;
    const fs::path wav = dir.path / "run.wav";
    const child_outcome out = run_in_child([&](std::string& msg) {
        const fs::path conf = dir.path / "alsoft.conf";
        std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = stereo\nfrequency = 44100\n"
                               "sample-type = int16\ndither = false\nhrtf = false\n[wave]\nfile = "
                            << wav.string() << "\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        double effects_end = 0, music_from = 0, music_to = 0;
        {
            engine::context ctx(engine::preference_store::open_in_memory());
            ctx.headless = false;
            ctx.audio_disabled = false;
            game::audio* au = nullptr;
            ctx.register_scene("run", [&](engine::scene& s) {
                engine::scene_object& game_obj = s.create("GAME");
                auto& g = game_obj.add_component<game::G>();
                g.PL = &game_obj.add_component<game::player>();
                engine::scene_object& cam = s.create("Main Camera");
                cam.transform().set_position({0, 0.8f, -9.25f});
                g.cam_t = &cam.transform();
                content::build_audio(s, g);
                au = g.AUDIO.get();
            });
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
        const level all = measure(*w, 0, length), effects = measure(*w, 0.35, effects_end),
                    music = measure(*w, music_from, music_to);
        msg = figures("all", all) + "; " + figures("effects", effects) + "; " +
              figures("music alone", music) + "; " + std::to_string(length) + " s";
        if (length < music_to - 0.5) return 1;
        if (all.peak >= 0.99f || all.rms < 0.01) return 1;
        if (music.rms < 0.005 || music.peak < 0.03f) return 1;
        // The music sits well below the effects.
        if (!(20.0 * std::log10(effects.peak / music.peak) > 3.0)) return 1;
        return 0;
    });
    if (out.code == child_skipped) GTEST_SKIP() << out.message;
    EXPECT_EQ(out.code, 0) << out.message;
    if (out.code == 0) std::printf("  %s\n", out.message.c_str());
}
