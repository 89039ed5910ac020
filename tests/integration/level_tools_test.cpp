/*
 * Runs the game's level tools through run_game and judges them by exit code, output and the file
 * they write. --describe-level must give JSON that repeats exactly for a normal level and varies
 * for a bonus one; --level-map must give an SVG file or a plain refusal.
 */
#include "run_game.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

using test::run_game;

namespace {

nlohmann::json parse(const std::string& text) {
    // With exceptions turned off, text that is not JSON comes back as a discarded value, which a
    // caller can test with is_discarded.
    return nlohmann::json::parse(text, nullptr, false);
}

} // namespace

TEST(LevelTools, DescribeLevelIsTheSameInEveryProcessAndCarriesTheLayout) {
    auto a = run_game({"--describe-level", "65"});
    auto b = run_game({"--describe-level", "65"});
    ASSERT_EQ(a.exit_code, 0) << a.output;
    EXPECT_EQ(a.output, b.output); // byte for byte
    nlohmann::json j = parse(a.output);
    ASSERT_FALSE(j.is_discarded()) << a.output;
    EXPECT_EQ(j["id"], 65); // laid out after level 64, a multiple of 4 past 61: hard
    EXPECT_EQ(j["hard"], true);
    EXPECT_EQ(j["bonus"], false);
    for (const char* key : {"way_points", "vel_points", "platform_points", "coin_spots", "coins", "walls",
                            "garbage", "extra_coins", "heals"})
        EXPECT_TRUE(j[key].is_array()) << key;
    ASSERT_FALSE(j["way_points"].empty());
    EXPECT_EQ(j["way_points"][0].size(), 3u);
    // The total counts 10 for a piece of garbage and 25 for an extra coin, and what is left is one
    // per ordinary coin: a total of 80 with 2 garbage and 1 extra coin needs 80 - 20 - 25 = 35
    // entries.
    EXPECT_EQ(j["coins"].size(),
              static_cast<std::size_t>(j["total_coins"].get<int>() - 10 * j["garbage_count"].get<int>() -
                                       25 * static_cast<int>(j["extra_coins"].size())));
    EXPECT_EQ(j["obstacle_count"], j["walls"].size());
    // After the world shift the current part sits near the origin.
    EXPECT_LT(std::abs(j["origin"][1].get<double>()), 5.0);
}

TEST(LevelTools, BonusPartsDifferBetweenMomentsAndNeverCarryGarbage) {
    auto a = run_game({"--describe-level", "12", "--bonus"});
    // Keeps the two runs' start times apart, since a bonus layout is expected to change from one
    // moment to the next.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto b = run_game({"--describe-level", "12", "--bonus"});
    ASSERT_EQ(a.exit_code, 0) << a.output;
    EXPECT_NE(a.output, b.output);
    nlohmann::json j = parse(a.output);
    EXPECT_EQ(j["bonus"], true);
    EXPECT_EQ(j["garbage_count"], 0);
    EXPECT_TRUE(j["collector"].is_null());
}

TEST(LevelTools, LevelMapWritesAnSvgAndBadArgumentsAreRefused) {
    test::temp_dir dir;
    auto svg = dir.path / "level.svg";
    auto r = run_game({"--level-map", "20", "--svg", svg.string()});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::ifstream in(svg);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<svg"), std::string::npos);
    EXPECT_NE(text.str().find("<polygon"), std::string::npos);  // the walls
    EXPECT_NE(text.str().find("<polyline"), std::string::npos); // the path
    EXPECT_NE(text.str().find("</svg>"), std::string::npos);

    // Refused arguments give 2: a map with no --svg, a level that is no number, --svg with no map.
    // A write that fails gives 1.
    EXPECT_EQ(run_game({"--level-map", "3"}).exit_code, 2);
    EXPECT_EQ(run_game({"--describe-level", "x"}).exit_code, 2);
    EXPECT_EQ(run_game({"--svg", "a.svg"}).exit_code, 2);
    auto unwritable =
        run_game({"--level-map", "3", "--svg", (dir.path / "no" / "such" / "dir.svg").string()});
    EXPECT_EQ(unwritable.exit_code, 1);
    EXPECT_NE(unwritable.output.find("cannot write"), std::string::npos);
}
