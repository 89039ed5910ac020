#include "content/game_scene.h"

#include "engine/app/app.h"
#include "engine/app/command_line.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    engine::command_line_result parsed = engine::parse_command_line(args);
    const std::string program = "whiskerdeep";
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), parsed.error.c_str(), program.c_str());
        return 2;
    }
    if (parsed.options.show_help) {
        std::fputs(engine::usage_text(program).c_str(), stdout);
        return 0;
    }
    if (parsed.options.show_version) {
        std::printf("Whisker Deep %s\n", WD_VERSION);
        return 0;
    }
    engine::app_description game{"Whisker Deep", "WhiskerDeep", "whiskerdeep", "game", content::register_scenes};
    return engine::run_app(parsed.options, game);
}
