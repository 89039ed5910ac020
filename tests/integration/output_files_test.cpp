/*
 * Checks that a screenshot, a level map or a level description either arrives whole or fails with
 * exit code 1 and a reason, leaving no trace in the folder. A table of unwritable targets drives
 * the two file writers: an entry sets up its obstacle, the folder is listed, the game runs, and
 * expect_refused compares the folder with that listing. The listing must be taken after the
 * obstacle is made, because two of the obstacles are themselves entries in the folder.
 */
#include "run_game.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using test::listing;
using test::run_game;

bool is_char_device(const fs::path& path) {
    // lstat does not follow links, so this holds only while the path is itself a character device
    // and not a link or a plain file put in its place.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Where a write must fail, and what must be true of the folder afterwards.
struct unwritable_target {
    const char* name;
    // Sets up the obstacle in dir and returns the path to hand to the game. A plain function
    // pointer will do, as the lambdas capture nothing.
    fs::path (*make)(const fs::path& dir, const char* file_name);
    const char* says;
};

const unwritable_target unwritable_targets[] = {
    {"missing folder",
     [](const fs::path& dir, const char* file) { return dir / "no" / "such" / "folder" / file; },
     "does not exist"},
    {"a folder in the way",
     [](const fs::path& dir, const char* file) {
         // Takes the file's own name for a folder, so opening it for writing cannot succeed.
         fs::create_directories(dir / file);
         return dir / file;
     },
     "Is a directory"},
    {"a full disk",
     [](const fs::path& dir, const char* file) {
         // Opening through the link works, but /dev/full answers a write with no space left, so
         // the error arises only once bytes are flushed.
         fs::create_symlink("/dev/full", dir / file);
         return dir / file;
     },
     "No space left on device"},
};

void expect_refused(const test::run_result& r, const unwritable_target& t, const fs::path& dir,
                    const std::vector<std::string>& before) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("cannot write"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(t.says), std::string::npos) << r.output;
    // The success messages contain this word, so a refused run must not print it.
    EXPECT_EQ(r.output.find("written"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "no")) << "a missing folder was made";
    EXPECT_EQ(listing(dir), before) << "a partial file was left behind";
    // Writing through the link must not have replaced or removed the device.
    EXPECT_TRUE(is_char_device("/dev/full"));
}

TEST(OutputFiles, AFailedScreenshotIsReportedAndLeavesNothingBehind) {
    for (const auto& t : unwritable_targets) {
        test::temp_dir dir;
        const fs::path data = dir.path / "data";
        fs::create_directories(data);
        // The save folder stays apart from the output folder, so files the run keeps there cannot
        // change the listing being compared.
        const fs::path out = dir.path / "out";
        fs::create_directories(out);
        const fs::path target = t.make(out, "shot.png");
        const auto before = listing(out);
        auto r = run_game({"--frames", "3", "--no-audio", "--window", "108x192", "--data-dir", data.string(),
                           "--screenshot", target.string()},
                          test::offscreen());
        expect_refused(r, t, out, before);
    }
}

TEST(OutputFiles, AScreenshotReplacesAnOldOneWhole) {
    test::temp_dir dir;
    const fs::path shot = dir.path / "shot.png";
    {
        std::FILE* f = std::fopen(shot.c_str(), "wb");
        std::fputs("an older picture", f);
        std::fclose(f);
    }
    auto r = run_game({"--frames", "3", "--no-audio", "--window", "108x192", "--data-dir",
                       (dir.path / "data").string(), "--screenshot", shot.string()},
                      test::offscreen());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("screenshot written to " + shot.string()), std::string::npos) << r.output;
    const std::string png = test::read_file(shot);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // Exact equality also rules out a temporary file left beside the picture.
    EXPECT_EQ(listing(dir.path), (std::vector<std::string>{"data", "shot.png"}));
}

TEST(OutputFiles, AFailedLevelMapIsReportedAndLeavesNothingBehind) {
    for (const auto& t : unwritable_targets) {
        test::temp_dir dir;
        const fs::path target = t.make(dir.path, "level.svg");
        const auto before = listing(dir.path);
        auto r = run_game({"--level-map", "20", "--svg", target.string()});
        expect_refused(r, t, dir.path, before);
    }
    test::temp_dir dir;
    auto ok = run_game({"--level-map", "20", "--svg", (dir.path / "level.svg").string()});
    EXPECT_EQ(ok.exit_code, 0) << ok.output;
    EXPECT_NE(ok.output.find("level map written to " + (dir.path / "level.svg").string()), std::string::npos)
        << ok.output;
    EXPECT_EQ(listing(dir.path), std::vector<std::string>{"level.svg"});
}

TEST(OutputFiles, ADescriptionThatCannotReachStandardOutputFails) {
    test::run_options full;
    // Only standard output goes to the device; the error message is still expected in r.output.
    full.stdout_to = "/dev/full";
    auto r = run_game({"--describe-level", "20"}, full);
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("cannot write the level description to standard output: No space left on device"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(is_char_device("/dev/full"));
}

} // namespace
