// The command line as the game reads it: the level tools and the bot take
// their options first, the platform the rest. Any arguments are refused with
// a message or give options inside their documented ranges, the same way
// every time.
//
// Input: the arguments separated by NUL bytes. After two NULs in a row comes
// the content of a file "f" in a private folder; the values of the options
// that read a file (--frame-times, --replay) are names inside that folder, so
// the fuzzer can hand them a file but never a device or a pipe of the
// machine.

// The app's own option parsing lives in main.cpp's unnamed namespace; the
// file is compiled in here with its main renamed, so the fuzzer runs the
// very code the game runs.
#include "content/autopilot/autopilot.h"
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "content/state_report.h"
#include "engine/app/app.h"
#include "engine/app/command_line.h"
#include "engine/prefs/preference_store.h"
#include "tools/icon.h"
#include "tools/level_report.h"

#define main whiskerdeep_main
#include "app/main.cpp"
#undef main

#include "fuzz_target.h"

#include <cmath>
#include <fstream>
#include <unistd.h>

namespace {

// One static owns the folder and removes it at exit; a separate remover
// would be destroyed after the path it reads and leave the folder behind.
struct private_dir {
    std::filesystem::path path;
    private_dir() {
        const char* shm = "/dev/shm";
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory(shm, ec)
                                         ? std::filesystem::path(shm)
                                         : std::filesystem::temp_directory_path();
        path = base / ("wd_fuzz_command_line_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~private_dir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::filesystem::path& private_folder() {
    static const private_dir dir;
    return dir.path;
}

struct parsed {
    std::string error;
    engine::launch_options options;
    tool_options tools;
    content::autopilot::options bot;
};

// What main does before it starts anything.
parsed read(std::vector<std::string> args) {
    parsed p;
    p.error = take_tool_options(args, p.tools);
    if (p.error.empty()) p.error = take_autopilot_options(args, p.bot);
    if (!p.error.empty()) return p;
    engine::command_line_result r = engine::parse_command_line(args);
    p.error = std::move(r.error);
    p.options = std::move(r.options);
    return p;
}

bool reads_a_file(const std::string& option) {
    return option == "--frame-times" || option == "--replay";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view file_content;
    if (std::size_t cut = input.find(std::string_view("\0\0", 2)); cut != std::string_view::npos) {
        file_content = input.substr(cut + 2);
        input = input.substr(0, cut);
    }
    std::vector<std::string> args;
    while (!input.empty() && args.size() < 64) {
        const std::size_t cut = input.find('\0');
        args.emplace_back(input.substr(0, cut));
        input = cut == std::string_view::npos ? std::string_view{} : input.substr(cut + 1);
    }
    const std::filesystem::path& folder = private_folder();
    for (std::size_t i = 1; i < args.size(); ++i)
        if (reads_a_file(args[i - 1]) && !args[i].empty()) {
            std::string name = args[i];
            for (char& c : name)
                if (c == '/') c = '_';
            args[i] = (folder / name).string();
        }
    {
        std::ofstream f(folder / "f", std::ios::binary | std::ios::trunc);
        f.write(file_content.data(), static_cast<std::streamsize>(file_content.size()));
    }

    const parsed first = read(args);
    const parsed second = read(args);
    fuzz::check(first.error == second.error, "the same command line read twice gave two answers",
                first.error);
    if (!first.error.empty()) return 0;

    const engine::launch_options& o = first.options;
    fuzz::check(o.window_width >= 64 && o.window_width <= 16384 && o.window_height >= 64 &&
                    o.window_height <= 16384,
                "a window size out of range was taken");
    fuzz::check(!o.frames || *o.frames >= 1, "a frame count below 1 was taken");
    for (double t : o.frame_times)
        fuzz::check(std::isfinite(t) && t >= 0, "a frame time of no use was taken");
    fuzz::check(!o.headless || o.frames || !o.frame_times.empty() || o.replay,
                "a headless run with no end was taken");
    if (o.replay)
        fuzz::check(o.headless && o.read_only && o.record.empty() && o.input_script.empty(),
                    "a replay was taken with options that change the run");
    if (!o.input_script.empty()) {
        engine::scripted_input script;
        std::string error;
        fuzz::check(engine::scripted_input::parse(o.input_script, script, error),
                    "a bad --input script was taken", error);
    }
    for (const std::optional<int>* level : {&first.tools.describe_level, &first.tools.level_map,
                                            &first.tools.view_level, &first.bot.start_level})
        fuzz::check(!*level || (**level >= -max_level && **level <= max_level),
                    "a level out of range was taken");
    fuzz::check(!first.bot.levels || *first.bot.levels >= 1, "a level count below 1 was taken");
    fuzz::check(!engine::usage_text("whiskerdeep").empty(), "no usage text");
    return 0;
}
