// Closing the game's window quits the way the game's own exit does: the run
// ends normally and the settings are in the store afterwards.
#include "engine/prefs/preference_store.h"
#include "run_game.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

bool locked(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

// The log shows the game scene built (its audio manager has started).
bool playing(const fs::path& log) {
    return fs::exists(log) && test::read_file(log).find("audio:") != std::string::npos;
}

TEST(WindowClose, ClosingTheWindowSavesTheSettingsAndEndsTheRunNormally) {
    test::temp_dir dir;
    const std::string data = dir.path.string();
    // SDL turns a termination request into the window's close event, the
    // same one the title bar's close button sends.
    const pid_t game =
        test::spawn_game({"--frames", "100000000", "--no-audio", "--scene", "game", "--data-dir", data},
                         test::offscreen());
    ASSERT_GT(game, 0);
    const fs::path log = dir.path / "whiskerdeep.log";
    auto deadline = clock_type::now() + std::chrono::seconds(90);
    while (!(locked(dir.path / "whiskerdeep.lock") && playing(log)) && clock_type::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::seconds(1)); // a few frames of the level
    ASSERT_EQ(::kill(game, SIGTERM), 0);
    int status = 0;
    pid_t done = 0;
    deadline = clock_type::now() + std::chrono::seconds(60);
    while ((done = ::waitpid(game, &status, WNOHANG)) == 0 && clock_type::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done != game) {
        ::kill(game, SIGKILL);
        ::waitpid(game, nullptr, 0);
        FAIL() << "the game did not end after its window was closed";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal instead of closing";
    EXPECT_EQ(WEXITSTATUS(status), 0) << test::read_file(log);
    EXPECT_NE(test::read_file(log).find("app: stopped after"), std::string::npos) << test::read_file(log);

    auto store = engine::preference_store::open(dir.path / "prefs.db");
    for (const char* key : {"enable_sound", "enable_music", "enable_HD", "enable_VIBRO"})
        EXPECT_TRUE(store->has(key)) << key;
    EXPECT_EQ(store->get_int("enable_sound", -1), 1);
    EXPECT_EQ(store->get_int("enable_music", -1), 1);
}

} // namespace
