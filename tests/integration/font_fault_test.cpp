// The game finds its font beside the executable first. A copy of the game
// in a folder of its own, with a broken font file where the font belongs,
// shows what a player whose install was damaged sees.
#include "../support/count_of.h"
#include "run_game.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using test::count_of;

namespace fs = std::filesystem;

const fs::path system_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The game as installed in `bin`: a hard link where the file system allows
// one (the executable is large), else a copy.
fs::path game_in(const fs::path& bin) {
    fs::create_directories(bin);
    const fs::path exe = bin / "whiskerdeep";
    std::error_code ec;
    fs::create_hard_link(WD_GAME_EXE, exe, ec);
    if (ec) fs::copy_file(WD_GAME_EXE, exe, ec);
    return ec ? fs::path{} : exe;
}

test::run_result run(const fs::path& exe, const std::vector<std::string>& args) {
    std::string cmd = "env SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 '" + exe.string() + "'";
    for (const auto& a : args)
        cmd += " '" + a + "'";
    cmd += " 2>&1";
    test::run_result r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe))
        r.output.append(buf.data(), n);
    const int status = pclose(pipe);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(FontFault, ABrokenFontBesideTheGameIsNamedAndTheTextIsDrawnInTheSystemFont) {
    if (!fs::exists(system_font)) GTEST_SKIP() << "no system font to fall back to";
    test::temp_dir dir;
    const fs::path times = dir.path / "times.txt";
    {
        std::ofstream out(times);
        for (int i = 0; i < 20; ++i)
            out << "0.016666666666666666\n";
    }
    auto args = [&](const fs::path& shot, const char* data) {
        return std::vector<std::string>{"--scene",
                                        "game",
                                        "--no-audio",
                                        "--window",
                                        "270x480",
                                        "--seed",
                                        "7",
                                        "--frame-times",
                                        times.string(),
                                        "--screenshot",
                                        shot.string(),
                                        "--data-dir",
                                        (dir.path / data).string()};
    };
    // The same picture with the good font, as the reference.
    const fs::path good_shot = dir.path / "good.png";
    const auto good = test::run_game(args(good_shot, "good"), test::offscreen());
    if (good.exit_code != 0 && good.output.find("[info] render:") == std::string::npos)
        GTEST_SKIP() << "no offscreen window here: " << good.output;
    ASSERT_EQ(good.exit_code, 0) << good.output;
    EXPECT_EQ(good.output.find("text:"), std::string::npos) << good.output;

    const struct {
        const char* what;
        std::string bytes; // empty with `folder`
        bool folder;
    } rows[] = {
        {"garbage", std::string(30000, '\x3c'), false},
        {"an empty file", "", false},
        {"the font cut short", test::read_file(system_font).substr(0, 4096), false},
        {"a folder in its place", "", true},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path install = dir.path / ("install" + std::to_string(n++));
        const fs::path exe = game_in(install / "bin");
        ASSERT_FALSE(exe.empty()) << "cannot place the game in " << install;
        const fs::path font = install / "bin" / "fonts" / "DejaVuSans-Bold.ttf";
        fs::create_directories(font.parent_path());
        if (row.folder)
            fs::create_directories(font);
        else
            std::ofstream(font, std::ios::binary) << row.bytes;

        const fs::path shot = install / "shot.png";
        const auto r = run(exe, args(shot, "data"));
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(count_of(r.output, "[error]"), 1u) << r.output;
        EXPECT_NE(r.output.find("[error] text: cannot read the font file " + font.string()),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("[warning] text: the text falls back to the font " + system_font.string()),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("stopped after 20 frames"), std::string::npos) << r.output;
        // Drawn in the system's copy of the same font: the very same picture.
        EXPECT_TRUE(test::read_file(shot) == test::read_file(good_shot)) << "the text is not the same";
    }
}

// No font beside the game is the installed layout's normal case: the game
// looks on, quietly.
TEST(FontFault, NoFontBesideTheGameIsLookedForFurtherWithoutAWord) {
    if (!fs::exists(system_font)) GTEST_SKIP() << "no system font to fall back to";
    test::temp_dir dir;
    const fs::path exe = game_in(dir.path / "bin");
    ASSERT_FALSE(exe.empty());
    const auto r = run(exe, {"--scene", "game", "--no-audio", "--window", "108x192", "--frames", "3",
                             "--data-dir", (dir.path / "data").string()});
    if (r.exit_code != 0 && r.output.find("[info] render:") == std::string::npos)
        GTEST_SKIP() << "no offscreen window here: " << r.output;
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("text:"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
}

} // namespace
