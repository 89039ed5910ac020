#pragma once

#include "engine/services/ad_outcome.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace replay {
struct file;
}

// How a run was asked for on the command line.
struct launch_options {
    bool headless = false;
    std::optional<std::int64_t> frames; // stop after this many frames
    std::filesystem::path data_dir;     // empty: the user's preference folder
    bool read_only = false;             // read the saves, write nothing into the data folder
    int window_width = 540;
    int window_height = 960;
    bool window_size_given = false; // --window: exact; otherwise the default shrinks to fit the display
    bool fullscreen = false;
    bool no_audio = false;
    std::string input_script;         // scripted input, checked by scripted_input::parse
    std::filesystem::path screenshot; // PNG of the last frame; empty: none
    // Elapsed seconds of each frame, in order, read from --frame-times; the
    // run ends with the track. Empty: measured (windowed) or 1/60 s (headless).
    std::vector<double> frame_times;
    std::filesystem::path write_frame_times; // where to record each frame's elapsed time
    std::filesystem::path record;            // where to write the run as a replay
    // --replay: the recording, read and checked whole on the command line.
    std::filesystem::path replay_path;
    std::shared_ptr<const replay::file> replay;
    std::filesystem::path state_file; // the state as JSON when the run ends
    // --scene: the scene the run starts in; empty: the game's own first scene.
    // Checked against the game's scenes when the run starts.
    std::string first_scene;
    // --seed: the shared generator's start. None: a player's windowed run
    // takes one from the clock, every other run (headless, scripted, driven)
    // the generator's fixed default, so tests repeat.
    std::optional<std::int32_t> seed;
    // --ad-outcome: the local advertisement service answers at once, this way,
    // instead of showing its panel.
    ad_outcome ad_answers = ad_outcome::panel;
    bool show_help = false;
    bool show_version = false;
};

struct command_line_result {
    launch_options options;
    std::string error; // non-empty: print it with the usage hint and exit 2
};

// Checks everything it can without touching the disk beyond reading the
// --frame-times file, so a bad option is refused before anything is created.
command_line_result parse_command_line(const std::vector<std::string>& args);
std::string usage_text(const std::string& program);

// Reads a frame-time track: one elapsed time in seconds a line, as a decimal
// or a C hex float; blank lines and lines starting with '#' are skipped.
bool parse_frame_times(std::string_view text, std::vector<double>& out, std::string& error);
// Writes `seconds` and a line break into `line` as the shortest decimal that
// reads back as exactly the same double; returns the characters written.
std::string_view format_frame_time(double seconds, std::array<char, 40>& line);

} // namespace engine
