// The game with and without a sound device. A windowed run needs a display:
// SDL's offscreen driver gives one with no screen at all; where it cannot open,
// the tests skip.
#include "run_game.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Sets environment variables for the life of the object (the game inherits them).
class scoped_env {
public:
    void set(const char* name, const std::string& value) {
        remember(name);
        setenv(name, value.c_str(), 1);
    }
    void unset(const char* name) {
        remember(name);
        unsetenv(name);
    }
    ~scoped_env() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    void remember(const char* name) {
        const char* v = std::getenv(name);
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// OpenAL Soft limited to one driver, with a configuration of our own so a
// user's file cannot interfere.
void use_openal_driver(scoped_env& env, const test::temp_dir& dir, const std::string& conf_text,
                       const std::string& driver) {
    const auto conf = dir.path / "alsoft.conf";
    std::ofstream(conf) << conf_text;
    env.set("ALSOFT_CONF", conf.string());
    env.set("ALSOFT_DRIVERS", driver);
    env.unset("ALSOFT_LOGLEVEL");
    env.set("SDL_VIDEODRIVER", "offscreen");
    // Mesa keeps a few allocations past the end of a windowed run; in the
    // sanitized build they are not what these runs look at.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.set("ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0");
}

bool window_failed(const test::run_result& r) {
    return r.exit_code == 1 && r.output.find("[info] render:") == std::string::npos;
}

} // namespace

TEST(GameAudioDevice, NoSoundDeviceIsOneClearWarningAndNoneOfTheAudioLibrarysNoise) {
    test::temp_dir dir;
    scoped_env env;
    // ALSA asked for a device that is nowhere: both it and OpenAL have their say.
    use_openal_driver(env, dir, "[general]\ndrivers = alsa\n[alsa]\ndevice = whiskerdeep-no-such-device\n",
                      "alsa");
    const test::run_result r =
        test::run_game({"--frames", "3", "--scene", "game", "--data-dir", (dir.path / "data").string()});
    if (window_failed(r)) GTEST_SKIP() << "no offscreen window here: " << r.output;
    EXPECT_EQ(r.exit_code, 0) << r.output;
    int audio_warnings = 0;
    for (const std::string& l : lines_of(r.output)) {
        // Every line is ours: "[level] area: ...".
        EXPECT_TRUE(l.starts_with("[info] ") || l.starts_with("[warning] ") || l.starts_with("[error] "))
            << "not our line: " << l;
        if (l.find("audio") != std::string::npos && !l.starts_with("[info] ")) ++audio_warnings;
    }
    EXPECT_EQ(audio_warnings, 1) << r.output;
    EXPECT_NE(r.output.find("[warning] audio: silent backend (no audio device could be opened); the game "
                            "runs on without sound"),
              std::string::npos)
        << r.output;
}

TEST(GameAudioDevice, OnlyRunsThatCanBeHeardMakeTheirSounds) {
    struct row {
        const char* what;
        std::vector<std::string> args;
        const char* driver;
        bool made;
    };
    const row rows[] = {
        {"a window with a device", {"--frames", "3"}, "null", true},
        {"a window without one", {"--frames", "3"}, "whiskerdeep-no-such-driver", false},
        {"--no-audio", {"--frames", "3", "--no-audio"}, "null", false},
        {"--headless", {"--headless", "--frames", "3"}, "null", false},
    };
    for (const row& c : rows) {
        test::temp_dir dir;
        scoped_env env;
        use_openal_driver(env, dir, "[general]\n", c.driver);
        std::vector<std::string> args = c.args;
        args.push_back("--data-dir");
        args.push_back((dir.path / "data").string());
        // The game scene has the sounds; the title screen is silent.
        args.push_back("--scene");
        args.push_back("game");
        const test::run_result r = test::run_game(args);
        if (window_failed(r)) GTEST_SKIP() << "no offscreen window here: " << r.output;
        EXPECT_EQ(r.exit_code, 0) << c.what << ": " << r.output;
        EXPECT_EQ(r.output.find("[info] sounds: ") != std::string::npos, c.made)
            << c.what << ": " << r.output;
    }
}

// Sound never steers the game: a run whose sound device cannot be opened
// ends in the same state as one that plays through a device and one started
// with --no-audio, fed the same input and frame times.
TEST(GameAudioDevice, ASilentRunEndsInTheSameStateAsOneWithSound) {
    test::temp_dir dir;
    const auto times = dir.path / "times.txt";
    {
        std::ofstream out(times);
        const char* steps[] = {"0.016666666666666666", "0.033333333333333333", "0.0069444444444444441"};
        for (int i = 0; i < 90; ++i)
            out << steps[(i * 7 + i / 5) % 3] << '\n';
    }
    const std::string input = "8:+right;30:-right;38:+left;60:-left;66:space;70:+right;86:-right";
    struct row {
        const char* what;
        const char* driver;
        bool no_audio;
        bool heard;
    };
    const row rows[] = {
        {"a sound device", "null", false, true},
        {"no sound device", "whiskerdeep-no-such-driver", false, false},
        {"--no-audio", "null", true, false},
    };
    std::vector<std::string> states;
    for (const row& c : rows) {
        scoped_env env;
        use_openal_driver(env, dir, "[general]\n", c.driver);
        const std::string name = "run" + std::to_string(states.size());
        const auto state = dir.path / (name + ".json");
        std::vector<std::string> args{
            "--scene", "game",          "--window",     "108x192",    "--input",
            input,     "--frame-times", times.string(), "--data-dir", (dir.path / name).string(),
            "--state", state.string()};
        if (c.no_audio) args.push_back("--no-audio");
        const test::run_result r = test::run_game(args);
        if (window_failed(r)) GTEST_SKIP() << "no offscreen window here: " << r.output;
        ASSERT_EQ(r.exit_code, 0) << c.what << ": " << r.output;
        EXPECT_EQ(r.output.find("[info] sounds: ") != std::string::npos, c.heard)
            << c.what << ": " << r.output;
        EXPECT_NE(r.output.find("stopped after 90 frames"), std::string::npos) << c.what << ": " << r.output;
        // The digest covers what the report leaves out, the sources' play state too.
        const std::string mark = "frames, state ";
        const std::size_t at = r.output.rfind(mark);
        ASSERT_NE(at, std::string::npos) << r.output;
        states.push_back(r.output.substr(at + mark.size(), 16) + " " + test::read_file(state));
        ASSERT_GT(states.back().size(), 20u) << c.what;
    }
    EXPECT_EQ(states[1], states[0]) << "no sound device";
    EXPECT_EQ(states[2], states[0]) << "--no-audio";
}
