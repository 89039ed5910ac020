/*
 * Starts the windowed game with no display, on SDL's offscreen driver and on a small X server,
 * then checks the exit code, the messages and the size of the screenshot. The picture's size comes
 * from png_size, which reads the PNG header and needs no image library. For the X server, the
 * fixture's SetUp picks a display number and starts Xvfb, on_screen points the game at it, and
 * TearDown stops it.
 */
#include "../support/count_of.h"
#include "run_game.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using test::count_of;

namespace fs = std::filesystem;
using test::run_game;

// Width and height from a PNG's header.
std::pair<std::uint32_t, std::uint32_t> png_size(const fs::path& file) {
    const std::string png = test::read_file(file);
    // 24 bytes reach just to the end of the height. Anything shorter or without the PNG signature
    // gives 0x0, which matches no expected size.
    if (png.size() < 24 || png.substr(0, 8) != "\x89PNG\r\n\x1a\n") return {0, 0};
    auto be32 = [&](std::size_t at) {
        // Big-endian: the bytes 00 00 03 C0 give 3 * 256 + 192 = 960. Without the cast to unsigned
        // char, C0 would be negative where char is signed and would set all the higher bits.
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type;
    // the height comes right after it.
    return {be32(16), be32(20)};
}

test::run_options without_display() {
    // SDL_VIDEODRIVER is listed too, because a driver named in the developer's own environment
    // could open a window without any display.
    return {{}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {}};
}

TEST(Display, WithoutADisplayAWindowedRunSaysSoOnceAndExitsOne) {
    test::temp_dir dir;
    auto r = run_game({"--frames", "5", "--no-audio", "--data-dir", dir.path.string()}, without_display());
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_EQ(count_of(r.output, "[error]"), 1u) << r.output;
    EXPECT_NE(r.output.find("no display to open the window on"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("XDG_RUNTIME_DIR"), std::string::npos) << "noise before the error:\n" << r.output;
    EXPECT_EQ(r.output.find("stopped after"), std::string::npos) << r.output;

    // A driver named on purpose is taken as asked, display or not.
    auto chosen = without_display();
    // Only the variables to set are taken over, so the display variables stay listed as before.
    chosen.set_env = test::offscreen().set_env;
    const fs::path shot = dir.path / "shot.png";
    auto offscreen = run_game(
        {"--frames", "5", "--no-audio", "--data-dir", dir.path.string(), "--screenshot", shot.string()},
        chosen);
    EXPECT_EQ(offscreen.exit_code, 0) << offscreen.output;
    // Its made-up 1024x768 display does not shrink the picture.
    EXPECT_EQ(png_size(shot), (std::pair<std::uint32_t, std::uint32_t>{540, 960}));
    EXPECT_NE(offscreen.output.find("stopped after 5 frames"), std::string::npos) << offscreen.output;
    // Its swaps never wait, so the limiter must pace the frames.
    EXPECT_NE(offscreen.output.find("no vsync on the offscreen driver; the frame limiter paces the game"),
              std::string::npos)
        << offscreen.output;
}

// An X server of a laptop's size, for as long as the fixture lives.
class small_screen : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp leaves out the test body, but TearDown still runs.
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
        // Gives 100 to 899, so test processes running side by side seldom meet on one number:
        // process 4321 gets 100 + 321, hence ":421".
        display_ = std::to_string(100 + getpid() % 800);
        display_.insert(0, 1, ':');
        server_ = fork();
        if (server_ == 0) {
            execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "1366x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            // Reached only if Xvfb could not be executed. _exit ends the child at once, so it does
            // not carry on as a second copy of the test program.
            _exit(127);
        }
        const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
        // Waits up to 200 * 25 ms = 5 s for the server's socket to appear.
        for (int i = 0; i < 200 && !fs::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (!fs::exists(socket)) GTEST_SKIP() << "Xvfb did not start on " << display_;
    }
    void TearDown() override {
        // After an early skip server_ is still -1, and kill(-1, ...) would signal every process
        // this user may signal.
        if (server_ > 0) {
            kill(server_, SIGTERM);
            // Waiting also frees the display for a later test of this process, which would pick
            // the same number.
            waitpid(server_, nullptr, 0);
        }
    }
    test::run_options on_screen() const {
        return {{"DISPLAY=" + display_, "ASAN_OPTIONS=detect_leaks=0"},
                {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"},
                {}};
    }
    std::string display_;
    pid_t server_ = -1;
};

using WindowSize = small_screen;

// The default 540x960 window is taller than the 768 rows of the screen, so it shrinks by 768 / 960
// = 0.8, and 540 * 0.8 = 432 columns. The second run asks for that same 540x960 by name, so the
// explicit request alone accounts for the different result.
TEST_F(WindowSize, TheDefaultWindowShrinksToTheScreenAndAnAskedSizeStaysExact) {
    test::temp_dir dir;
    const fs::path fitted = dir.path / "fitted.png";
    auto r = run_game(
        {"--frames", "3", "--no-audio", "--data-dir", dir.path.string(), "--screenshot", fitted.string()},
        on_screen());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // 540x960 scaled to the 768 rows of the screen, still 9:16.
    EXPECT_EQ(png_size(fitted), (std::pair<std::uint32_t, std::uint32_t>{432, 768})) << r.output;

    const fs::path exact = dir.path / "exact.png";
    auto asked = run_game({"--frames", "3", "--no-audio", "--window", "540x960", "--data-dir",
                           dir.path.string(), "--screenshot", exact.string()},
                          on_screen());
    ASSERT_EQ(asked.exit_code, 0) << asked.output;
    EXPECT_EQ(png_size(exact), (std::pair<std::uint32_t, std::uint32_t>{540, 960})) << asked.output;
}

} // namespace
