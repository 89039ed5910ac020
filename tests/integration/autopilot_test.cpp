// The bot plays the real game through the keys alone: its runs pass gates,
// report their figures, and replay from the keys it pressed.
#include "run_game.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>

using test::run_game;

namespace {

std::string digest_line(const std::string& output) {
    std::smatch m;
    static const std::regex line("app: stopped after [0-9]+ frames, state [0-9a-f]{16}");
    return std::regex_search(output, m, line) ? m.str() : std::string();
}

long long json_int(const std::string& json, const std::string& field) {
    std::smatch m;
    const std::regex re("\"" + field + "\": (-?[0-9]+)");
    return std::regex_search(json, m, re) ? std::stoll(m[1]) : -1;
}

TEST(Autopilot, PassesTwoGatesHeadlessAndReportsIt) {
    test::temp_dir dir;
    const auto report = dir.path / "run.json";
    auto r = run_game(
        {"--headless", "--autopilot", "--levels", "2", "--start-level", "0", "--report", report.string()});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string json = test::read_file(report);
    // The report's fields, by name.
    for (const char* field :
         {"\"levels_attempted\": ", "\"levels_cleared\": ", "\"losses\": ", "\"parcels_opened\": ",
          "\"bonus_levels\": ", "\"coins_banked\": ", "\"frames\": ", "\"game_seconds\": ",
          "\"sim_ms\": {\"median\": ", ", \"p99\": ", "\"ranges\": [", "{\"from\": 0, \"to\": 24, "})
        EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
    EXPECT_EQ(json_int(json, "levels_cleared"), 2) << json;
    EXPECT_EQ(json_int(json, "levels_attempted"), 3) << json; // the third was started as the run ended
    // Two levels in well under two minutes of game time each.
    const long long frames = json_int(json, "frames");
    EXPECT_GT(frames, 60);
    EXPECT_LT(frames, 2 * 60 * 60) << json;
    EXPECT_NE(digest_line(r.output), "") << r.output;
}

// The bot only ever presses keys: its taps fed back as a script, with no bot,
// bring the game to the very same state.
TEST(Autopilot, ItsKeysReplayedThroughInputReachTheSameState) {
    test::temp_dir dir;
    const auto keys = dir.path / "keys.txt";
    auto played = run_game({"--headless", "--autopilot", "--levels", "1", "--start-level", "0",
                            "--autopilot-keys", keys.string()});
    ASSERT_EQ(played.exit_code, 0) << played.output;
    const std::string script = test::read_file(keys);
    ASSERT_FALSE(script.empty());
    const std::string digest = digest_line(played.output);
    ASSERT_NE(digest, "") << played.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(digest, m, std::regex("after ([0-9]+) frames")));
    auto replayed = run_game({"--headless", "--start-level", "0", "--frames", m[1].str(), "--input", script});
    ASSERT_EQ(replayed.exit_code, 0) << replayed.output;
    EXPECT_EQ(digest_line(replayed.output), digest);
}

// And a recording of a bot's run replays exactly, as a player's does.
TEST(Autopilot, ARecordedRunReplays) {
    test::temp_dir dir;
    const auto rec = dir.path / "bot.replay";
    auto played = run_game(
        {"--headless", "--autopilot", "--levels", "1", "--start-level", "1", "--record", rec.string()});
    ASSERT_EQ(played.exit_code, 0) << played.output;
    auto replayed = run_game({"--headless", "--replay", rec.string()});
    EXPECT_EQ(replayed.exit_code, 0) << replayed.output;
    EXPECT_NE(replayed.output.find("state hashes match"), std::string::npos) << replayed.output;
}

TEST(Autopilot, BadOptionsExitTwo) {
    struct bad_case {
        std::vector<std::string> args;
        const char* says;
    };
    const bad_case cases[] = {
        {{"--autopilot", "--levels", "0"}, "--levels needs a whole number of levels from 1"},
        {{"--autopilot", "--levels", "many"}, "--levels needs a whole number"},
        {{"--autopilot", "--levels"}, "--levels needs a whole number"},
        {{"--start-level", "x"}, "--start-level needs a whole level number"},
        {{"--report", "r.json"}, "go with --autopilot"},
        {{"--levels", "3"}, "go with --autopilot"},
        {{"--autopilot", "--report"}, "--report needs a file name"},
    };
    for (const auto& c : cases) {
        auto r = run_game(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args[0];
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

// A report that cannot be written fails the run, after the run.
TEST(Autopilot, AReportThatCannotBeWrittenFailsTheRun) {
    test::temp_dir dir;
    auto r = run_game({"--headless", "--autopilot", "--frames", "30", "--report",
                       (dir.path / "missing" / "run.json").string()});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("autopilot: report:"), std::string::npos) << r.output;
}

// The bot never touches the player's saves: a data folder's store is left as it was.
TEST(Autopilot, ThePlayersSaveIsLeftAlone) {
    test::temp_dir dir;
    auto first = run_game({"--headless", "--frames", "5", "--data-dir", dir.path.string()});
    ASSERT_EQ(first.exit_code, 0) << first.output;
    const std::string before = test::read_file(dir.path / "prefs.db");
    auto bot = run_game({"--headless", "--autopilot", "--levels", "1", "--start-level", "40", "--data-dir",
                         dir.path.string()});
    EXPECT_EQ(bot.exit_code, 0) << bot.output;
    EXPECT_EQ(test::read_file(dir.path / "prefs.db"), before);
}

} // namespace
