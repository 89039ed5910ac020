#pragma once

#include "engine/app/command_line.h"
#include "engine/input/input.h"

#include <functional>
#include <string>

namespace engine {

class context;
class json_writer;
class preference_store;

// Plays or watches a run from outside the game, the way a player would: it
// feeds input at the start of each frame (after whatever the window or a
// script fed) and may end the run with `context::quit`. It never touches
// game state, so what it plays records and replays like a player's run.
class run_driver : public input_source {
public:
    // With the store open, before the first scene is built.
    virtual void begin(context& /*ctx*/) {}
    // After every frame, with the wall time the frame spent simulating
    // (drawing excluded). A measurement only: nothing may steer the game by it.
    virtual void frame_done(context& /*ctx*/, double /*sim_seconds*/) {}
    // Once the loop has ended; a non-zero result becomes the exit code.
    virtual int end(context& /*ctx*/) { return 0; }
    // A store in memory instead of the player's saves.
    virtual bool wants_fresh_store() const { return false; }

    void poll(input_state& state, std::int64_t frame) final {
        if (inner_) inner_->poll(state, frame);
        drive(state, frame);
    }
    void set_inner(input_source* inner) { inner_ = inner; }

protected:
    virtual void drive(input_state& state, std::int64_t frame) = 0;

private:
    input_source* inner_ = nullptr;
};

// What the game tells the platform about itself.
struct app_description {
    std::string title;
    std::string organisation; // folder names under the user's data folder
    std::string application;
    std::string first_scene; // --scene chooses another
    // Where a recording that names no first scene started: recordings made
    // before runs could start anywhere else.
    std::string unrecorded_first_scene;
    std::function<void(context&)> register_scenes;
    run_driver* driver = nullptr; // optional; outlives the run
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
