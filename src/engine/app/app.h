#pragma once

#include "engine/app/command_line.h"

#include <functional>
#include <string>

namespace engine {

class context;
class json_writer;
class preference_store;

// What the game tells the platform about itself.
struct app_description {
    std::string title;
    std::string organisation; // folder names under the user's data folder
    std::string application;
    std::string first_scene;
    std::function<void(context&)> register_scenes;
    // The level a run starts at, read from the store before the first scene
    // loads; a recording keeps it, and a replay checks it. None: 0.
    std::function<int(const preference_store&)> start_level;
    // Adds the game's own fields to the --state report, inside its object.
    std::function<void(context&, json_writer&)> state_report;
};

// Runs the game in a window or headless until it quits, the window closes or
// the frame count is reached. Returns the process exit code.
int run_app(const launch_options& options, const app_description& description);

// The folder for saves and logs: the option, else the user's preference
// folder; created if missing. Empty when none can be had.
std::filesystem::path resolve_data_dir(const launch_options& options, const app_description& description);

} // namespace engine
