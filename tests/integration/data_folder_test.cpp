/*
 * Runs the game against temporary data folders and judges each run by its exit code, its output
 * and what it leaves on disk. Covered are read-only runs, the lock that keeps two games off one
 * folder, the level tools and the turnover of the log. Each test makes its own folder, so they
 * share no state. The lock test depends on order: it waits until a background game holds the lock,
 * starts further copies, then kills the holder and runs again.
 */
#include "../support/count_of.h"
#include "engine/prefs/preference_store.h"
#include "run_game.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using test::count_of;

namespace fs = std::filesystem;
using test::listing;
using test::run_game;

TEST(DataFolder, AReadOnlyRunShowsTheSavedLevelAndWritesNothing) {
    test::temp_dir dir;
    {
        // The inner scope destroys this store before the snapshot below, so the bytes compared
        // later were read with no connection of the test's own still open.
        auto store = engine::preference_store::open(dir.path / "prefs.db");
        ASSERT_EQ(store->backing(), engine::preference_store::backing::file);
        ASSERT_TRUE(store->set_int("cur_lvl", 37));
    }
    // The two snapshots catch different things: the bytes show a rewritten database, the listing
    // shows files added beside it.
    const std::string bytes = test::read_file(dir.path / "prefs.db");
    const auto before = listing(dir.path);

    // The state file needs a folder of its own, since writing it into the data folder would itself
    // change the listing.
    test::temp_dir out;
    const auto state = out.path / "state.json";
    auto r = run_game({"--headless", "--frames", "30", "--scene", "game", "--read-only", "--data-dir",
                       dir.path.string(), "--state", state.string()});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(test::read_file(state).find("\"level\":37"), std::string::npos)
        << "the saved level was not shown\n"
        << test::read_file(state);
    // Exactly one, so a run that stays silent fails here just as one that repeats the warning
    // does.
    EXPECT_EQ(count_of(r.output, "[warning]"), 1u) << r.output;
    EXPECT_NE(r.output.find("read-only: progress will not be saved"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("stopped after 30 frames"), std::string::npos) << r.output;
    // Compared inside EXPECT_TRUE so that a failure does not print the binary database.
    EXPECT_TRUE(test::read_file(dir.path / "prefs.db") == bytes);
    EXPECT_EQ(listing(dir.path), before) << "a read-only run left files behind";

    // A data folder that is not there is looked at, never made.
    const fs::path missing = dir.path / "not yet";
    auto fresh = run_game({"--headless", "--frames", "5", "--read-only", "--data-dir", missing.string()});
    EXPECT_EQ(fresh.exit_code, 0) << fresh.output;
    EXPECT_EQ(count_of(fresh.output, "[warning]"), 1u) << fresh.output;
    EXPECT_FALSE(fs::exists(missing));
}

// Whether someone holds the lock file, asked the way the game asks.
bool locked(const fs::path& file) {
    // Opened without O_CREAT, so asking never makes the lock file; one that is not there yet
    // counts as not locked.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The errno test comes before close, which may overwrite it. If the flock succeeds instead,
    // closing the only descriptor gives the lock straight back.
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

TEST(DataFolder, OneGameAtATimeAndAKilledOneLeavesNoStaleLock) {
    test::temp_dir dir;
    const std::string data = dir.path.string();
    const fs::path lock_file = dir.path / "whiskerdeep.lock";
    // The huge frame count keeps the holder alive until the test kills it; the WIFSIGNALED check
    // below confirms that it did not end by itself.
    const pid_t holder = test::spawn_game({"--headless", "--frames", "100000000", "--data-dir", data});
    ASSERT_GT(holder, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!locked(lock_file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!locked(lock_file)) {
        // FAIL returns from the test, so the holder has to be killed and reaped first or it would
        // go on running.
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        FAIL() << "the first game never took the lock";
    }

    // One headless and one windowed copy. The windowed one gives the log check after the loop its
    // weight, as such a run writes a log once it starts. The checks inside are EXPECTs, so a
    // failure does not return before the holder is killed.
    for (const std::vector<std::string>& second :
         {std::vector<std::string>{"--headless", "--frames", "10", "--data-dir", data},
          std::vector<std::string>{"--frames", "10", "--no-audio", "--data-dir", data}}) {
        auto r = run_game(second, test::offscreen());
        EXPECT_EQ(r.exit_code, 1) << r.output;
        EXPECT_NE(r.output.find("is already running with the data folder " + data), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("(process " + std::to_string(holder) + ")"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("stopped after"), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::exists(dir.path / "whiskerdeep.log")) << "the refused copy started a log";

    // SIGKILL cannot be caught, so the holder gets no chance to tidy up. Once waitpid has reaped
    // it, the kernel has closed its descriptors and dropped the flock.
    ASSERT_EQ(kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the holder ended before it was killed";
    // The file outlives its owner, and the next run must start all the same: the flock is what
    // counts, not the file's presence.
    EXPECT_TRUE(fs::exists(lock_file));

    auto after = run_game({"--headless", "--frames", "10", "--data-dir", data});
    EXPECT_EQ(after.exit_code, 0) << after.output;
    EXPECT_NE(after.output.find("stopped after 10 frames"), std::string::npos) << after.output;
    // Runs one after another on one folder, as CI does.
    EXPECT_EQ(run_game({"--headless", "--frames", "10", "--data-dir", data}).exit_code, 0);
}

TEST(DataFolder, TheLevelToolsNeitherTakeTheLockNorTouchTheFolder) {
    test::temp_dir dir;
    // The folder named here does not exist, so making it, for a lock or for anything else, would
    // show in the last check.
    auto r = run_game({"--describe-level", "4", "--data-dir", (dir.path / "data").string()});
    // Accepted and left alone: the tools build levels in memory and save nothing.
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_FALSE(fs::exists(dir.path / "data"));
}

TEST(DataFolder, AWindowedRunLogsToTheFolderAndKeepsThePreviousRunsLog) {
    test::temp_dir dir;
    const std::vector<std::string> args{"--frames", "3",          "--no-audio",     "--window",
                                        "108x192",  "--data-dir", dir.path.string()};
    auto first = run_game(args, test::offscreen());
    ASSERT_EQ(first.exit_code, 0) << first.output;
    // Read before the second run, which moves this log to whiskerdeep.log.1 and starts a new one.
    const std::string first_log = test::read_file(dir.path / "whiskerdeep.log");
    auto second = run_game(args, test::offscreen());
    ASSERT_EQ(second.exit_code, 0) << second.output;
    EXPECT_EQ(test::read_file(dir.path / "whiskerdeep.log.1"), first_log);
    const std::string log = test::read_file(dir.path / "whiskerdeep.log");
    // Only the first line is searched, so a log appended to older text would fail unless that text
    // began with such a line too.
    EXPECT_NE(log.substr(0, log.find('\n')).find(" run started, version "), std::string::npos) << log;
    EXPECT_NE(log.find("[info] app: stopped after 3 frames"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir.path / "whiskerdeep.log.2"));
}

} // namespace
