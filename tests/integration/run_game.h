#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test {

struct run_result {
    int exit_code = -1;
    std::string output; // stdout and stderr together
};

// Runs the game executable with the arguments and captures what it prints.
run_result run_game(const std::vector<std::string>& args);

// A fresh folder under the test temp dir, removed by the destructor.
struct temp_dir {
    std::filesystem::path path;
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
};

} // namespace test
