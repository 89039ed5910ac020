#include "engine/prefs/preference_store.h"
#include "run_game.h"

#include <gtest/gtest.h>

using test::run_game;

TEST(GameCommandLine, HelpAndVersionExitZeroAndBadArgumentsExitTwo) {
    auto help = run_game({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.output.find("--data-dir"), std::string::npos);
    auto version = run_game({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_NE(version.output.find("Whisker Deep"), std::string::npos);

    struct bad_case {
        std::vector<std::string> args;
        const char* says;
    };
    const bad_case cases[] = {
        {{"--no-such-option"}, "unknown option '--no-such-option'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "ten"}, "--frames needs a whole number"},
        {{"--frames", "0"}, "--frames needs a whole number"},
        {{"--window", "big"}, "--window needs WIDTHxHEIGHT"},
        {{"--window", "10x10"}, "--window needs WIDTHxHEIGHT"},
        {{"--headless"}, "--headless needs --frames"},
        {{"--headless", "--frames", "5", "--input", "oops"}, "expected FRAME:ACTION"},
    };
    for (const auto& c : cases) {
        auto r = run_game(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args[0];
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

TEST(GameHeadless, RunsTheGameSceneForNFramesAndKeepsSavedProgress) {
    test::temp_dir dir;
    {
        auto store = engine::preference_store::open(dir.path / "prefs.db");
        ASSERT_EQ(store->backing(), engine::preference_store::backing::file);
    }
    auto r = run_game({"--headless", "--frames", "120", "--data-dir", dir.path.string()});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("stopped after 120 frames"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::exists(dir.path / "prefs.db"));
}

TEST(GameHeadless, ACorruptStoreIsSetAsideAndTheGameStartsFresh) {
    test::temp_dir dir;
    {
        std::FILE* f = std::fopen((dir.path / "prefs.db").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is not a database, it is a cat walking on the keyboard", f);
        std::fclose(f);
    }
    auto r = run_game({"--headless", "--frames", "30", "--data-dir", dir.path.string()});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("moved aside"), std::string::npos) << r.output;
    int set_aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        if (e.path().filename().string().starts_with("prefs.db.corrupt-")) ++set_aside;
    EXPECT_EQ(set_aside, 1);
}

TEST(GameHeadless, AnUnusableDataFolderFallsBackToMemoryWithAWarning) {
    test::temp_dir dir;
    std::filesystem::path blocker = dir.path / "file";
    std::FILE* f = std::fopen(blocker.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    auto r = run_game({"--headless", "--frames", "10", "--data-dir", (blocker / "sub").string()});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("[warning]"), std::string::npos) << r.output;
}
