/*
 * Starts the game through the shell for the integration tests and handles the folders and files
 * its runs leave behind. Both ways of starting share one quoted env command line. run_game blocks
 * until the output closes and the process ends, while spawn_game returns at once and leaves the
 * waiting to its caller.
 */
#include "run_game.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace test {
namespace {

// Inside single quotes the shell expands nothing; an embedded quote closes the string, adds an
// escaped one and reopens it: a'b becomes 'a'\''b'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q.append("'\\''");
        else
            q.push_back(c);
    }
    q.push_back('\'');
    return q;
}

std::string command(const std::vector<std::string>& args, const run_options& how) {
    std::string cmd = "env";
    // The -u options must precede the NAME=VALUE pairs, because env stops reading options at the
    // first pair.
    for (const auto& name : how.unset_env)
        cmd.append(" -u ").append(quote(name));
    for (const auto& pair : how.set_env)
        cmd.append(" ").append(quote(pair));
    cmd.append(" ").append(quote(WD_GAME_EXE));
    for (const auto& a : args)
        cmd.append(" ").append(quote(a));
    return cmd;
}

} // namespace

run_result run_game(const std::vector<std::string>& args, const run_options& how) {
    std::string cmd = command(args, how);
    // Order matters: stderr joins the pipe first, then stdout alone moves to the file. Swapped,
    // both would go to the file.
    cmd += how.stdout_to.empty() ? " 2>&1" : " 2>&1 >" + quote(how.stdout_to);
    run_result r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe))
        r.output.append(buf.data(), n);
    int status = pclose(pipe);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

pid_t spawn_game(const std::vector<std::string>& args, const run_options& how) {
    // exec, so the pid is the game's own and a signal reaches the game.
    const std::string cmd = "exec " + command(args, how) + " >/dev/null 2>&1";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit keeps the child from running the parent's exit
        // handlers or flushing its copied buffers.
        _exit(127);
    }
    return pid;
}

run_options offscreen() {
    // Mesa's software rasterizer keeps a few blocks from its JIT to the end,
    // in frames without a module that no suppression can name.
    return {{"SDL_VIDEODRIVER=offscreen", "ASAN_OPTIONS=detect_leaks=0"}, {}, {}};
}

temp_dir::temp_dir() {
    std::random_device rd;
    path =
        std::filesystem::temp_directory_path() / ("wd-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path);
}

temp_dir::~temp_dir() {
    // With an error code, a failed removal is ignored instead of throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Directory iteration has no specified order, so sorting makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace test
