#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// How a run was asked for on the command line.
struct launch_options {
    bool headless = false;
    std::optional<std::int64_t> frames; // stop after this many frames
    std::filesystem::path data_dir;     // empty: the user's preference folder
    int window_width = 540;
    int window_height = 960;
    bool fullscreen = false;
    bool no_audio = false;
    std::string input_script;         // scripted input, see scripted_input::parse
    std::filesystem::path screenshot; // PNG of the last frame; empty: none
    bool show_help = false;
    bool show_version = false;
};

struct command_line_result {
    launch_options options;
    std::string error; // non-empty: print it with the usage hint and exit 2
};

command_line_result parse_command_line(const std::vector<std::string>& args);
std::string usage_text(const std::string& program);

} // namespace engine
