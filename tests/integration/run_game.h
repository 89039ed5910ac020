#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test {

struct run_result {
    int exit_code = -1;
    std::string output; // stdout and stderr together (stderr alone when stdout goes to a file)
};

// How to start the game beyond its arguments.
struct run_options {
    std::vector<std::string> set_env; // "NAME=VALUE"
    std::vector<std::string> unset_env;
    std::string stdout_to; // a file for stdout; empty: captured with stderr
};

// Runs the game executable with the arguments and captures what it prints.
run_result run_game(const std::vector<std::string>& args, const run_options& how = {});

// Starts the game in the background with its output thrown away; returns its
// process id (or -1). The caller waits for it.
pid_t spawn_game(const std::vector<std::string>& args, const run_options& how = {});

// Runs the game with SDL's offscreen driver, which renders without a display.
run_options offscreen();

// The names in a folder, sorted: what a run left behind.
std::vector<std::string> listing(const std::filesystem::path& dir);

// A fresh folder under the test temp dir, removed by the destructor.
struct temp_dir {
    std::filesystem::path path;
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
};

std::string read_file(const std::filesystem::path& path);

} // namespace test
