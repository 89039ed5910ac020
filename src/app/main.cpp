/*
 * Turns the command line into one of three outcomes: a printed text, a level or icon tool run
 * without a window, or a windowed or headless run of the game. The arguments pass through a chain
 * of stages, each taking out the options it knows and leaving the others, in order, for the next:
 * the level tools first, then the bot, then the engine's own parser. An empty string from the
 * first two stages means success, and anything else is the message shown to the user. The exit
 * status is 2 for a bad command line, 1 for a tool that failed, and otherwise 0 or whatever the
 * engine's run returns.
 */
#include "content/autopilot/autopilot.h"
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "content/state_report.h"
#include "engine/app/app.h"
#include "engine/app/command_line.h"
#include "engine/prefs/preference_store.h"
#include "tools/icon.h"
#include "tools/level_report.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const program = "whiskerdeep";

int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, message.c_str(), program);
    return 2;
}

// The level tools: they build a level headless, print or draw it, and exit.
struct tool_options {
    // Optional rather than a plain int because 0 and negative numbers are accepted levels, so no
    // number is left over to mean "not given".
    std::optional<int> describe_level;
    std::optional<int> level_map;
    std::optional<int> view_level; // the level viewer, in a window
    std::string svg;
    bool bonus = false;
    std::optional<int> icon_size; // --write-icon SIZE FILE.png
    std::string icon_file;
};

// Far beyond any level a player reaches, and far enough from the int limits
// that level arithmetic (a restart's -2, part numbers, coin goals) stays exact.
constexpr int max_level = 1'000'000;

bool parse_level(const std::string& text, int& out) {
    // Parsed wider than int so that the range is checked before the narrowing cast. The whole text
    // must be used up: "12" and "-3" pass, while "12x", "+5", " 7", an empty text and "1000001"
    // fail, and `out` is then left as it was.
    long long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size() || n < -max_level || n > max_level)
        return false;
    out = static_cast<int>(n);
    return true;
}

// Takes the tool options out of `args`; the rest goes to the platform.
std::string take_tool_options(std::vector<std::string>& args, tool_options& tools) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Reads the word after the option and moves `i` onto it, so that the loop's own ++i steps
        // past both. `a` refers into `args`, which is why `args` must stay untouched until the
        // loop is over.
        auto level_value = [&](std::optional<int>& out) -> std::string {
            int n = 0;
            if (i + 1 >= args.size()) return a + " needs a level number";
            if (!parse_level(args[i + 1], n))
                return a + " needs a whole level number from " + std::to_string(-max_level) + " to " +
                       std::to_string(max_level) + ", got '" + args[i + 1] + "'";
            out = n;
            ++i;
            return {};
        };
        if (a == "--describe-level" || a == "--level-map" || a == "--level") {
            auto& target = a == "--describe-level" ? tools.describe_level
                           : a == "--level-map"    ? tools.level_map
                                                   : tools.view_level;
            if (std::string e = level_value(target); !e.empty()) return e;
        } else if (a == "--svg") {
            // An empty name is refused here because an empty `svg` means "not given" in the checks
            // after the loop.
            if (i + 1 >= args.size() || args[i + 1].empty()) return "--svg needs a file name";
            tools.svg = args[++i];
        } else if (a == "--bonus") {
            tools.bonus = true;
        } else if (a == "--write-icon") {
            int n = 0;
            // The order matters: the bound on i + 2 comes first so that both words exist, and
            // parse_level has filled `n` before it is compared. With "--write-icon 64 cat.png" at
            // i = 0, the size is word 1, the file is word 2, and the scan goes on at word 3.
            if (i + 2 >= args.size() || !parse_level(args[i + 1], n) || n < tools::min_icon_size ||
                n > tools::max_icon_size || args[i + 2].empty())
                return "--write-icon needs a size in pixels from " + std::to_string(tools::min_icon_size) +
                       " to " + std::to_string(tools::max_icon_size) + " and a file name";
            tools.icon_size = n;
            tools.icon_file = args[i + 2];
            i += 2;
        } else {
            rest.push_back(a);
        }
    }
    // Options that need each other are checked only once all words are read, so they may come in
    // either order.
    if (tools.level_map && tools.svg.empty()) return "--level-map needs --svg FILE";
    if (!tools.svg.empty() && !tools.level_map) return "--svg goes with --level-map N";
    if (tools.bonus && !tools.describe_level && !tools.level_map && !tools.view_level)
        return "--bonus goes with --level, --describe-level or --level-map";
    // Replaced only on success; after an error the caller still has the full list.
    args = std::move(rest);
    return {};
}

// Takes the bot's options out of `args`: --autopilot, --levels N,
// --start-level L, --report FILE.json, --autopilot-keys FILE.
std::string take_autopilot_options(std::vector<std::string>& args, content::autopilot::options& bot) {
    std::vector<std::string> rest;
    bool frames_given = false, headless = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto file_value = [&](std::filesystem::path& out) -> std::string {
            if (i + 1 >= args.size() || args[i + 1].empty()) return a + " needs a file name";
            out = args[++i];
            return {};
        };
        if (a == "--autopilot") {
            bot.play = true;
        } else if (a == "--levels") {
            int n = 0;
            // parse_level lets zero and negative numbers through, so the lower bound of 1 is
            // tested here. The message tests the index again because the value may be missing
            // altogether, and then shows ''.
            if (i + 1 >= args.size() || !parse_level(args[i + 1], n) || n < 1)
                return "--levels needs a whole number of levels from 1, got '" +
                       (i + 1 < args.size() ? args[i + 1] : std::string()) + "'";
            bot.levels = n;
            ++i;
        } else if (a == "--start-level") {
            int n = 0;
            if (i + 1 >= args.size() || !parse_level(args[i + 1], n))
                return "--start-level needs a whole level number from " + std::to_string(-max_level) +
                       " to " + std::to_string(max_level) + ", got '" +
                       (i + 1 < args.size() ? args[i + 1] : std::string()) + "'";
            bot.start_level = n;
            ++i;
        } else if (a == "--report") {
            if (std::string e = file_value(bot.report); !e.empty()) return e;
        } else if (a == "--autopilot-keys") {
            if (std::string e = file_value(bot.keys); !e.empty()) return e;
        } else {
            // These three belong to the engine, so they are only noted and still passed on.
            if (a == "--frames" || a == "--frame-times") frames_given = true;
            if (a == "--headless") headless = true;
            if (a == "--data-dir") bot.on_named_data_dir = true;
            rest.push_back(a);
        }
    }
    // --start-level is left out of this check because it also works without the bot.
    if (!bot.play && (bot.levels || !bot.report.empty() || !bot.keys.empty()))
        return "--levels, --report and --autopilot-keys go with --autopilot";
    // The bot ends a headless run itself; the cap only guards against a hang.
    if (bot.play && bot.levels && headless && !frames_given) {
        rest.push_back("--frames");
        // For --levels 3 the cap is 3 * 60 * 150 + 3600 = 30600 frames. A --frames or
        // --frame-times from the user keeps this one from being added.
        rest.push_back(std::to_string(content::autopilot::autopilot::frame_cap(*bot.levels)));
    }
    args = std::move(rest);
    return {};
}

// Needs at least one of icon_size, describe_level or level_map to be set, which main checks: the
// last branch reads level_map without a test. If several are given, the first in that order runs
// and the others are ignored.
int run_tool(const tool_options& tools) {
    if (tools.icon_size) {
        std::string error;
        if (!tools::write_icon(*tools.icon_size, tools.icon_file, error)) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            return 1;
        }
        return 0;
    }
    if (tools.describe_level) {
        std::string json = tools::describe_level_json(*tools.describe_level, tools.bonus);
        if (json.empty()) {
            std::fprintf(stderr, "%s: the level could not be built\n", program);
            return 1;
        }
        // A full disk or a closed pipe must not pass for a finished report.
        errno = 0;
        // fputs may only fill the buffer, so a write error can first show at the flush. errno is
        // cleared beforehand so that a value left by earlier work is not reported as the cause.
        if (std::fputs(json.c_str(), stdout) < 0 || std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "%s: cannot write the level description to standard output: %s\n", program,
                         errno ? std::strerror(errno) : "write error");
            return 1;
        }
        return 0;
    }
    std::string error;
    if (!tools::write_level_svg(*tools.level_map, tools.bonus, tools.svg, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    std::fprintf(stderr, "%s: level map written to %s\n", program, tools.svg.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    tool_options tools;
    if (std::string error = take_tool_options(args, tools); !error.empty()) return fail(error);
    content::autopilot::options bot;
    if (std::string error = take_autopilot_options(args, bot); !error.empty()) return fail(error);

    engine::command_line_result parsed = engine::parse_command_line(args);
    if (!parsed.error.empty()) return fail(parsed.error);
    // Help and version come after all parsing, so a faulty option wins over them: "--bonus --help"
    // ends with the error about --bonus.
    if (parsed.options.show_help) {
        std::fputs(engine::usage_text(program).c_str(), stdout);
        std::fputs(
            "\nLevel tools:\n"
            "  --level N                  the level viewer: level N in the window (arrows or wheel\n"
            "                             scroll, Page Up/Down change level, N next atmosphere)\n"
            "  --describe-level N         the layout of level N as JSON on stdout\n"
            "  --level-map N --svg FILE   the same layout drawn as an SVG picture\n"
            "  --bonus                    a bonus part instead\n"
            "Level numbers run from -1000000 to 1000000.\n"
            "\nDesktop icon:\n"
            "  --write-icon SIZE FILE.png the game's icon, SIZE pixels square (8 to 1024), as a PNG\n"
            "\nAutopilot:\n"
            "  --autopilot                a bot plays, through the keys, on a fresh store in memory\n"
            "                             (with --data-dir DIR: on the saves in DIR)\n"
            "  --levels N                 stop once N levels are behind it (headless: no --frames needed)\n"
            "  --start-level L            begin at level L on a fresh store (also without the bot)\n"
            "  --report FILE.json         the run's figures, written at the end\n"
            "  --autopilot-keys FILE      the bot's taps, as a script for --input\n",
            stdout);
        return 0;
    }
    if (parsed.options.show_version) {
        std::printf("Whisker Deep %s\n", WD_VERSION);
        return 0;
    }
    // view_level is absent here because the viewer runs inside the engine. Given together with one
    // of these tools, --level is ignored.
    if (tools.describe_level || tools.level_map || tools.icon_size) return run_tool(tools);

    engine::app_description game{
        .title = "Whisker Deep",
        .organisation = "WhiskerDeep",
        .application = "whiskerdeep",
        .first_scene = "splash",
        .unrecorded_first_scene = "game",
        .register_scenes = content::register_scenes,
        // Where the saved progress keeps the level (the save_load component's key).
        .start_level = [](const engine::preference_store& prefs) { return prefs.get_int("cur_lvl", 0); },
        .state_report = content::write_state_report,
    };
    content::autopilot::autopilot driver(bot);
    // A start level alone also needs the driver, whose begin() stores the level in the
    // preferences; without `play` it presses no keys. The engine gets a bare pointer, so `driver`
    // must outlive run_app, as a local of main does.
    if (bot.play || bot.start_level) game.driver = &driver;
    if (tools.view_level) {
        const engine::launch_options& o = parsed.options;
        if (!o.record.empty() || o.replay)
            return fail("--record and --replay are for the game, not the level viewer (--level)");
        if (!o.first_scene.empty())
            return fail("--scene cannot go with the level viewer (--level); it opens its own scene");
        game.first_scene = "level_viewer";
        // The level and the bonus flag are captured by value, so the callback does not depend on
        // `tools`. The game's own scenes are registered as well, before the viewer.
        game.register_scenes = [level = *tools.view_level, bonus = tools.bonus](engine::context& ctx) {
            content::register_scenes(ctx);
            content::register_level_viewer(ctx, level, bonus);
        };
    }
    return engine::run_app(parsed.options, game);
}
