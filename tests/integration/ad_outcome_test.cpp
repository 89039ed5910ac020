/*
 * Runs the game headless with different --ad-outcome values and judges each run by its exit code
 * and the text it printed. A bad value must end the run with a usage error, while fail-init and
 * fail-load must show up in the log as repeated attempts. The frame counts decide how many retries
 * fit, so they and the expected counts change together.
 */
#include "run_game.h"

#include <gtest/gtest.h>
#include <string>

using test::run_game;

namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(GameAdOutcome, ABadAnswerIsRefusedWithExitTwo) {
    // COMPLETE is here because the match is case-sensitive: only the lower-case word is accepted.
    for (const char* bad : {"maybe", "panel", "COMPLETE"}) {
        auto r = run_game({"--headless", "--frames", "5", "--ad-outcome", bad});
        EXPECT_EQ(r.exit_code, 2) << bad;
        EXPECT_NE(
            r.output.find("--ad-outcome needs one of complete, skip, fail-init, fail-load, silent, got '" +
                          std::string(bad) + "'"),
            std::string::npos)
            << r.output;
    }
    auto help = run_game({"--help"});
    EXPECT_NE(help.output.find("--ad-outcome WHAT"), std::string::npos);
}

// The answers reach the game's service controller: a start that never works
// is tried again every 5 s of game time, a load that never works likewise.
TEST(GameAdOutcome, TheAnswerReachesTheGame) {
    test::temp_dir dir;
    const std::string data = dir.path.string();
    // At 60 frames a second 620 frames are about 10.3 s, room for attempts at roughly 0, 5 and 10
    // s: three in all.
    auto fail_init =
        run_game({"--headless", "--frames", "620", "--scene", "game", "--data-dir", data, "--ad-outcome", "fail-init"});
    EXPECT_EQ(fail_init.exit_code, 0) << fail_init.output;
    EXPECT_EQ(occurrences(fail_init.output, "InitializeAds."), 3) << fail_init.output;
    EXPECT_EQ(occurrences(fail_init.output, "Ads initialization failed: INTERNAL_ERROR"), 3);

    // 320 frames are about 5.3 s: the first load and one retry.
    auto fail_load =
        run_game({"--headless", "--frames", "320", "--scene", "game", "--data-dir", data, "--ad-outcome", "fail-load"});
    EXPECT_EQ(fail_load.exit_code, 0);
    EXPECT_NE(fail_load.output.find("Ads initialization complete."), std::string::npos);
    EXPECT_EQ(occurrences(fail_load.output, "Error loading Ad Unit rewarded-local: NO_FILL"), 2)
        << fail_load.output;

    auto plain = run_game({"--headless", "--frames", "5", "--scene", "game", "--data-dir", data});
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_NE(plain.output.find("Ad Loaded: rewarded-local"), std::string::npos) << plain.output;
}

} // namespace
