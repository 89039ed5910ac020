// The program opens on its title screen; --scene starts elsewhere; a
// recording starts where it was made.
#include "engine/prefs/preference_store.h"
#include "run_game.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test::run_game;

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// A headless run on the data folder; the state report it leaves.
std::string state_after(const fs::path& data, const fs::path& state, std::vector<std::string> extra,
                        int frames, test::run_result* out = nullptr) {
    std::vector<std::string> args = {"--headless",  "--frames", std::to_string(frames), "--data-dir",
                                     data.string(), "--state",  state.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    test::run_result r = run_game(args);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    if (out) *out = r;
    return test::read_file(state);
}

TEST(SplashRun, TheProgramOpensOnTheTitleScreenAndGameGoesStraightToTheCourse) {
    test::temp_dir dir;
    const fs::path data = dir.path / "data", state = dir.path / "state.json";
    // Two seconds in: the notice is up on a first launch.
    const std::string first = state_after(data, state, {}, 120);
    EXPECT_TRUE(has(first, "\"scene\":\"splash\"")) << first;
    EXPECT_TRUE(has(first, "\"menu\":\"splash\"")) << first;
    EXPECT_TRUE(has(first, "\"level\":null")) << first;
    EXPECT_TRUE(has(first, "\"notice\":true,\"consent\":false,\"fading\":false")) << first;
    {
        // Headless, the display is the image the run starts with: kept whole,
        // and 540 wide is not large enough to be lowered.
        auto store = engine::preference_store::open(data / "prefs.db");
        EXPECT_EQ(store->get_float("default_resolution_x", 0), 540.0f);
        EXPECT_EQ(store->get_float("default_resolution_y", 0), 960.0f);
    }

    const std::string game = state_after(data, state, {"--scene", "game"}, 30);
    EXPECT_TRUE(has(game, "\"scene\":\"game\"")) << game;
    EXPECT_TRUE(has(game, "\"menu\":\"menu\"")) << game;
    EXPECT_FALSE(has(game, "\"splash\":")) << game;
}

TEST(SplashRun, ConsentIsAskedOnTheFirstLaunchOnlyAndTheTitleLeadsIntoTheGame) {
    test::temp_dir dir;
    const fs::path data = dir.path / "data", state = dir.path / "state.json";
    // Enter at 2 s; the fade is due at 5 s and takes 0.6 s.
    const std::string first = state_after(data, state, {"--input", "120:enter"}, 400);
    EXPECT_TRUE(has(first, "\"scene\":\"game\"")) << first;
    EXPECT_TRUE(has(first, "\"level\":0")) << first;

    // A second launch: no question; a tap at 1.6 s goes straight in.
    const std::string waiting = state_after(data, state, {}, 95);
    EXPECT_TRUE(has(waiting, "\"notice\":false,\"consent\":true,\"fading\":false")) << waiting;
    const std::string tapped = state_after(data, state, {"--input", "96:tap@270,480"}, 97);
    EXPECT_TRUE(has(tapped, "\"fading\":true")) << tapped;
    const std::string in = state_after(data, state, {"--input", "96:tap@270,480"}, 150);
    EXPECT_TRUE(has(in, "\"scene\":\"game\"")) << in;
}

TEST(SplashRun, AnUnknownSceneIsRefusedBeforeAnythingIsCreated) {
    test::temp_dir dir;
    const fs::path data = dir.path / "data";
    auto r = run_game({"--headless", "--frames", "5", "--scene", "shop", "--data-dir", data.string()});
    EXPECT_EQ(r.exit_code, 2) << r.output;
    EXPECT_TRUE(has(r.output, "no scene named 'shop' (the scenes are: game, splash)")) << r.output;
    EXPECT_FALSE(fs::exists(data));
    auto empty = run_game({"--headless", "--frames", "5", "--scene", ""});
    EXPECT_EQ(empty.exit_code, 2);
    EXPECT_TRUE(has(empty.output, "--scene needs a scene name")) << empty.output;
    auto help = run_game({"--help"});
    EXPECT_TRUE(has(help.output, "--scene NAME")) << help.output;
}

// The last line of a run: "app: stopped after N frames, state DIGEST".
std::string digest_of(const test::run_result& r) {
    const auto at = r.output.rfind(", state ");
    return at == std::string::npos ? "" : r.output.substr(at + 8, 16);
}

TEST(SplashRun, TheSeedChoosesTheTitleScreensDrawsAndRepeatsThem) {
    // Each run on a folder of its own: the user's one may be locked by a
    // test running beside this one.
    test::temp_dir dir;
    auto run = [&dir](const char* seed) {
        std::vector<std::string> args = {"--headless", "--frames", "30", "--data-dir", dir.path.string()};
        if (*seed) args.insert(args.end(), {"--seed", seed});
        return run_game(args);
    };
    const std::string fixed = digest_of(run("")), again = digest_of(run(""));
    const std::string five = digest_of(run("5")), five_again = digest_of(run("5"));
    ASSERT_EQ(fixed.size(), 16u);
    EXPECT_EQ(fixed, again) << "headless runs keep the fixed seed";
    EXPECT_EQ(five, five_again);
    EXPECT_NE(five, fixed);
    auto bad = run_game({"--headless", "--frames", "3", "--seed", "-1"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_TRUE(has(bad.output, "--seed needs a whole number from 0 to 4294967295")) << bad.output;
}

TEST(SplashRun, ARecordingStartsWhereItWasMadeAndOneWithoutAFirstSceneInTheGame) {
    test::temp_dir dir;
    const fs::path splash = dir.path / "splash.replay", game = dir.path / "game.replay";
    // Through the title screen into the game, recorded.
    auto made = run_game({"--headless", "--frames", "420", "--input", "120:enter;360:right", "--record",
                          splash.string(), "--data-dir", (dir.path / "a").string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    auto lines = lines_of(splash);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(has(lines[1], " display=540x960 scene=splash prefs=")) << lines[1];
    auto replayed = run_game({"--replay", splash.string(), "--state", (dir.path / "replayed.json").string()});
    EXPECT_EQ(replayed.exit_code, 0) << replayed.output;
    EXPECT_TRUE(has(test::read_file(dir.path / "replayed.json"), "\"scene\":\"game\""));

    auto clash = run_game({"--replay", splash.string(), "--scene", "game"});
    EXPECT_EQ(clash.exit_code, 2);
    EXPECT_TRUE(has(clash.output, "--scene cannot go with it")) << clash.output;

    // Made in the game, then written as recordings were before they named
    // their first scene: it still replays, from the game.
    made = run_game({"--headless", "--frames", "120", "--scene", "game", "--input", "30:right", "--record",
                     game.string(), "--data-dir", (dir.path / "b").string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    lines = lines_of(game);
    ASSERT_GE(lines.size(), 2u);
    const std::string tail = " display=540x960 scene=game";
    const auto at = lines[1].find(tail);
    ASSERT_NE(at, std::string::npos) << lines[1];
    lines[1].erase(at, tail.size());
    {
        std::ofstream out(game, std::ios::trunc);
        for (const auto& l : lines)
            out << l << '\n';
    }
    replayed = run_game({"--replay", game.string()});
    EXPECT_EQ(replayed.exit_code, 0) << replayed.output;
    EXPECT_TRUE(has(replayed.output, "state hashes match")) << replayed.output;
}

TEST(SplashRun, TheAutopilotTakesTheTitleScreenFromAFreshStore) {
    test::temp_dir dir;
    const fs::path keys = dir.path / "keys.txt";
    auto r = run_game({"--headless", "--autopilot", "--levels", "1", "--autopilot-keys", keys.string(),
                       "--state", (dir.path / "state.json").string()});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(has(test::read_file(dir.path / "state.json"), "\"scene\":\"game\""));
    // Its first key is the notice's Enter, as soon as the notice is up.
    const auto lines = lines_of(keys);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "92:enter");
}

} // namespace
