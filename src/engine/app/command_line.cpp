#include "engine/app/command_line.h"

#include <cctype>
#include <charconv>

namespace engine {
namespace {

bool parse_int(const std::string& text, std::int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

bool parse_size(const std::string& text, int& w, int& h) {
    std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    std::int64_t a = 0, b = 0;
    if (!parse_int(text.substr(0, x), a) || !parse_int(text.substr(x + 1), b)) return false;
    if (a < 64 || b < 64 || a > 16384 || b > 16384) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

} // namespace

command_line_result parse_command_line(const std::vector<std::string>& args) {
    command_line_result r;
    launch_options& o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.show_help = true;
        } else if (a == "--version") {
            o.show_version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--no-audio") {
            o.no_audio = true;
        } else if (a == "--frames") {
            if (!value(v)) return r;
            std::int64_t n = 0;
            if (!parse_int(v, n) || n < 1) {
                r.error = "--frames needs a whole number of frames from 1, got '" + v + "'";
                return r;
            }
            o.frames = n;
        } else if (a == "--data-dir") {
            if (!value(v)) return r;
            if (v.empty()) {
                r.error = "--data-dir needs a folder";
                return r;
            }
            o.data_dir = v;
        } else if (a == "--window") {
            if (!value(v)) return r;
            if (!parse_size(v, o.window_width, o.window_height)) {
                r.error = "--window needs WIDTHxHEIGHT between 64 and 16384, got '" + v + "'";
                return r;
            }
        } else if (a == "--input") {
            if (!value(o.input_script)) return r;
        } else if (a == "--screenshot") {
            if (!value(v)) return r;
            std::string ext = std::filesystem::path(v).extension().string();
            for (char& c : ext)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (ext != ".png") {
                r.error = "--screenshot needs a file name ending in .png, got '" + v + "'";
                return r;
            }
            o.screenshot = v;
        } else {
            r.error = "unknown option '" + a + "'";
            return r;
        }
    }
    if (o.headless && !o.frames)
        r.error = "--headless needs --frames N (a run without a window has no other end)";
    if (o.headless && !o.screenshot.empty())
        r.error =
            "--screenshot needs the renderer, which --headless leaves out (SDL_VIDEODRIVER=offscreen renders "
            "without a display)";
    return r;
}

std::string usage_text(const std::string& program) {
    return "Usage: " + program +
           " [options]\n"
           "Whisker Deep: steer a cat in a glass-domed boat up an endless underwater course.\n\n"
           "Options:\n"
           "  --window WxH       window size in pixels (default 540x960)\n"
           "  --fullscreen       start in desktop full screen (F11 or Alt+Enter toggles)\n"
           "  --data-dir DIR     keep saves and logs in DIR instead of the user's data folder\n"
           "  --no-audio         play without sound\n"
           "  --headless         run without window, renderer or sound (needs --frames)\n"
           "  --frames N         stop after N frames\n"
           "  --screenshot FILE  write the last frame to FILE (a .png) when the run ends\n"
           "  --input SCRIPT     scripted input: 'FRAME:KEY;FRAME:tap@X,Y;...' (keys: left right a d\n"
           "                     space escape tab ...; +KEY holds, -KEY releases)\n"
           "  --version          print the version and exit\n"
           "  --help             print this text and exit\n";
}

} // namespace engine
