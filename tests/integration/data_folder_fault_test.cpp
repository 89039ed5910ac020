// A data folder the system will not let the game write: the player's saves
// on a read-only mount, a folder of another user's. The game is run as a
// user without write rights to it (root writes anywhere, so a root test
// drops to "nobody" first).
#include "../support/count_of.h"
#include "engine/prefs/preference_store.h"
#include "run_game.h"

#include <array>
#include <cstdio>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using test::count_of;

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

// Runs the game as a user who may read the folder but not write it; exit
// code 126 when the switch of user failed.
test::run_result run_as_reader(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::string cmd = "exec env ASAN_OPTIONS=detect_leaks=0";
    for (const auto& e : env)
        cmd += " '" + e + "'";
    cmd += " '" + std::string(WD_GAME_EXE) + "'";
    for (const auto& a : args)
        cmd += " '" + a + "'";
    int fds[2];
    test::run_result r;
    if (::pipe(fds) != 0) return r;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            _exit(126);
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(fds[1]);
    std::array<char, 4096> buf{};
    for (ssize_t n; (n = ::read(fds[0], buf.data(), buf.size())) > 0;)
        r.output.append(buf.data(), static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(DataFolderFault, AFolderTheGameMayNotWriteShowsTheSavedLevelWarnsOnceAndIsLeftAsItWas) {
    test::temp_dir dir;
    const fs::path data = dir.path / "data";
    fs::create_directories(data);
    {
        auto store = engine::preference_store::open(data / "prefs.db");
        ASSERT_EQ(store->backing(), engine::preference_store::backing::file);
        ASSERT_TRUE(store->set_int("cur_lvl", 37));
    }
    const std::string bytes = test::read_file(data / "prefs.db");
    const auto before = test::listing(data);
    // The state reports go where the reader may write.
    const fs::path out = dir.path / "out";
    fs::create_directories(out);
    fs::permissions(out, fs::perms::all);
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    const struct {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> env;
    } rows[] = {
        {"headless", {"--headless", "--frames", "30"}, {}},
        {"in a window",
         {"--frames", "10", "--no-audio", "--window", "108x192"},
         {"SDL_VIDEODRIVER=offscreen"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path state = out / (std::string(row.what) + ".json");
        auto args = row.args;
        for (const char* a : {"--scene", "game", "--data-dir"})
            args.push_back(a);
        args.push_back(data.string());
        args.push_back("--state");
        args.push_back(state.string());
        const auto r = run_as_reader(args, row.env);
        if (r.exit_code == 126) GTEST_SKIP() << "cannot run the game as another user here";
        if (r.exit_code == 1 && r.output.find("[info] render:") == std::string::npos &&
            r.output.find("offscreen") != std::string::npos)
            GTEST_SKIP() << "no offscreen window here: " << r.output;
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(count_of(r.output, "[warning] prefs:"), 1u) << r.output;
        EXPECT_NE(r.output.find("[warning] prefs: the data folder is read-only: progress will not be saved"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
        EXPECT_NE(test::read_file(state).find("\"level\":37"), std::string::npos) << test::read_file(state);
        EXPECT_TRUE(test::read_file(data / "prefs.db") == bytes);
        EXPECT_EQ(test::listing(data), before) << "the run left files behind";
    }

    // A folder that is not there and cannot be made: the run plays on in memory.
    const fs::path unmade = data / "saves";
    const auto r = run_as_reader({"--headless", "--frames", "5", "--data-dir", unmade.string()}, {});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("[warning] prefs: cannot create the data folder " + unmade.string()),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(unmade));
    fs::permissions(data, fs::perms::owner_all);
}

} // namespace
