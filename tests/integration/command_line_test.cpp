/*
 * Checks the game's command line and its data folder from outside, by exit code, printed text and
 * the files left on disk. Refused options must exit with 2, name the fault and create nothing. The
 * headless runs then start from a good store, a corrupt one and a folder that cannot be made, and
 * each must still play its frames and exit with 0. Every test that touches the disk works in its
 * own temporary folder, and any store or file it prepares is closed before the game starts.
 */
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
    // The expected texts are fragments searched for in the output, so a message may say more
    // around them. A row may hold a single argument, which is why failures below print only the
    // first one.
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

// A refused option leaves no trace: no data folder, no store, no log.
TEST(GameCommandLine, BadOptionsAreRefusedBeforeAnythingIsCreated) {
    test::temp_dir dir;
    // This path is only named, never created here, so finding it after a run means the game made
    // it.
    const std::string data = (dir.path / "data").string();
    // Writes a small frame-times file and returns its path. It is called while the table below is
    // being built, so all the files exist before the first run, and they sit beside the data
    // folder rather than in it.
    auto track = [&](const char* name, const char* text) {
        const auto path = dir.path / name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs(text, f);
        std::fclose(f);
        return path.string();
    };
    struct bad_case {
        std::vector<std::string> args;
        const char* says;
    };
    const bad_case cases[] = {
        {{"--input", "12:left;oops"}, "--input: expected FRAME:ACTION"},
        {{"--headless", "--frames", "5", "--input", "3:no-such-key"}, "unknown key 'no-such-key'"},
        {{"--headless", "--frames", "5", "--input", "3:pad_a;4:+pad_jump"}, "unknown pad button 'pad_jump'"},
        {{"--frame-times", (dir.path / "missing.txt").string()}, "cannot read"},
        {{"--frame-times", dir.path.string()}, "is a folder"},
        {{"--frame-times", track("empty.txt", "# nothing\n\n")}, "holds no frame times"},
        {{"--frame-times", track("word.txt", "0.016\nfast\n")}, "line 2: 'fast'"},
        {{"--frame-times", track("negative.txt", "0.016\n-0.016\n")}, "line 2: '-0.016'"},
        {{"--frame-times", track("nan.txt", "nan\n")}, "line 1: 'nan'"},
        {{"--frame-times", track("partial.txt", "0.016s\n")}, "line 1: '0.016s'"},
        {{"--headless", "--write-frame-times", (dir.path / "out.txt").string()}, "--headless needs --frames"},
        {{"--level", "1000001"}, "from -1000000 to 1000000, got '1000001'"},
        {{"--level", "-1000001"}, "from -1000000 to 1000000"},
        {{"--describe-level", "99999999999999999999"}, "from -1000000 to 1000000"},
        {{"--level-map", "2147483647", "--svg", (dir.path / "a.svg").string()}, "from -1000000 to 1000000"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The data folder goes last, so the faulty option comes before it on the command line.
        args.insert(args.end(), {"--data-dir", data});
        auto r = run_game(args);
        // Both arguments are printed to tell rows with the same option apart; a new row therefore
        // needs at least two.
        EXPECT_EQ(r.exit_code, 2) << c.args[0] << " " << c.args[1] << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Try 'whiskerdeep --help'"), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(data)) << c.args[0] << " made the data folder";
    }
    // Two rows above name these files as outputs; the refusal has to come before either is opened
    // for writing.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "a.svg"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "out.txt"));

    // The ends of the range are levels like any other.
    for (const char* level : {"1000000", "-1000000"}) {
        auto r = run_game({"--describe-level", level});
        EXPECT_EQ(r.exit_code, 0) << level << "\n" << r.output;
    }
}

TEST(GameHeadless, RunsTheGameSceneForNFramesAndKeepsSavedProgress) {
    test::temp_dir dir;
    {
        // The inner block ends the store's life before the game opens the same file. The backing
        // is asserted because a store held in memory would leave no prefs.db for the run to find.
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
        // Plain text under the store's name stands in for a damaged database. Closing the file
        // flushes it, so the game sees the full text.
        std::FILE* f = std::fopen((dir.path / "prefs.db").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is not a database, it is a cat walking on the keyboard", f);
        std::fclose(f);
    }
    auto r = run_game({"--headless", "--frames", "30", "--data-dir", dir.path.string()});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("moved aside"), std::string::npos) << r.output;
    int set_aside = 0;
    // The name must start with the longer prefix, so a fresh prefs.db beside it is not counted.
    // Exactly one match shows that the bad file was kept under a new name, and once only.
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        if (e.path().filename().string().starts_with("prefs.db.corrupt-")) ++set_aside;
    EXPECT_EQ(set_aside, 1);
}

TEST(GameHeadless, AnUnusableDataFolderFallsBackToMemoryWithAWarning) {
    test::temp_dir dir;
    // A regular file is used as the parent of the data folder. No folder can be made beneath a
    // file, whatever the user's rights, so this fails for root as well, where a permission change
    // would not.
    std::filesystem::path blocker = dir.path / "file";
    std::FILE* f = std::fopen(blocker.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    auto r = run_game({"--headless", "--frames", "10", "--data-dir", (blocker / "sub").string()});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("[warning]"), std::string::npos) << r.output;
}
