/*
 * Turns the program's arguments into launch options, or into a message saying what is wrong with
 * them. The arguments are walked once: each value is checked as it is met, and the files behind
 * --frame-times and --replay are read and parsed on the spot, so a bad file is reported the same
 * way as a bad option. Rules about combinations wait until the walk is over, which makes them
 * independent of the order of the options. The helpers return false on failure, and those with
 * something to explain fill an error string that the caller prefixes with the option's name. Frame
 * times go both ways: the line written for a number reads back as the same number.
 */
#include "engine/app/command_line.h"

#include "engine/app/replay.h"
#include "engine/input/input.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>

namespace engine {
namespace {

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12x" ends early and fails the comparison with the end of the text. Empty text, a leading space,
// a leading '+' and values beyond 64 bits fail too, while a minus sign is accepted, so callers
// check the range themselves. After a failure `out` may still have changed ("12x" leaves 12).
bool parse_int(const std::string& text, std::int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// Splits at the first lower-case 'x': "540x960" gives 540 and 960, while "540x960x2" fails because
// "960x2" is not a number. The outputs are written only on success, so a bad size leaves the
// caller's defaults alone.
bool parse_size(const std::string& text, int& w, int& h) {
    std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    std::int64_t a = 0, b = 0;
    if (!parse_int(text.substr(0, x), a) || !parse_int(text.substr(x + 1), b)) return false;
    // Checked while still 64 bits wide, so the narrowing to int below cannot lose anything.
    if (a < 64 || b < 64 || a > 16384 || b > 16384) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// Returns a view into the same characters, so it lives no longer than the text passed in. The
// casts are needed because isspace is undefined for negative char values, which bytes above 127
// can be.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Takes decimal or hexadecimal: "0x1.8p-7" is 1.5 / 128 = 0.01171875. Zero is allowed.
bool parse_seconds(std::string_view text, double& out) {
    std::chars_format format = std::chars_format::general;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        // from_chars does not accept the prefix in hex format; it would read the 0 and stop at the
        // x.
        text.remove_prefix(2);
        format = std::chars_format::hex;
    }
    // Tested after the prefix is gone, so "0x-1" is refused as well as "-1".
    if (text.empty() || text.front() == '-' || text.front() == '+') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, format);
    // from_chars also reads "inf" and "nan", which isfinite turns away.
    return ec == std::errc{} && end == text.data() + text.size() && std::isfinite(out);
}

bool read_text_file(const std::filesystem::path& path, std::string& out, std::string& error) {
    std::error_code ec;
    // Tested first because some platforms let a folder be opened like a file and fail only on
    // reading. With the error_code overload a missing path does not throw; it falls through to the
    // open below.
    if (std::filesystem::is_directory(path, ec)) {
        error = path.string() + " is a folder";
        return false;
    }
    // Binary mode keeps the bytes as they are on disk, with no newline translation;
    // parse_frame_times trims a '\r' left at the end of a line.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string();
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path.string();
        return false;
    }
    return true;
}

} // namespace

// Reads one time per line, skipping blank lines and lines starting with '#'. Success means at
// least one time was read, so parse_command_line can take an empty list to mean that no
// --frame-times was given. On failure `out` may hold the times before the bad line.
bool parse_frame_times(std::string_view text, std::vector<double>& out, std::string& error) {
    out.clear();
    for (std::size_t line_number = 1; !text.empty(); ++line_number) {
        std::size_t cut = text.find('\n');
        std::string_view line = trim(text.substr(0, cut));
        // Without a newline this was the last line, and emptying the text ends the loop. A file
        // that ends in a newline therefore gets no extra blank line.
        text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
        // Skipped lines still count, so the number in an error matches what an editor shows: in "#
        // a", "", "0.016", "x" the bad line is 4.
        if (line.empty() || line.front() == '#') continue;
        double seconds = 0;
        if (!parse_seconds(line, seconds)) {
            error = "line " + std::to_string(line_number) + ": '" + std::string(line) +
                    "' is not an elapsed time in seconds (a number from 0)";
            return false;
        }
        out.push_back(seconds);
    }
    if (out.empty()) {
        error = "holds no frame times";
        return false;
    }
    return true;
}

// Without a format or precision, to_chars writes the shortest text that reads back as exactly the
// same double, so 0.016 becomes "0.016" and a newline. The view points into the caller's array and
// is good until that array is reused or destroyed.
std::string_view format_frame_time(double seconds, std::array<char, 40>& line) {
    // One byte is held back for the newline.
    auto [end, ec] = std::to_chars(line.data(), line.data() + line.size() - 1, seconds);
    if (ec != std::errc{}) end = line.data(); // cannot happen for a double in 39 characters
    *end++ = '\n';
    return {line.data(), static_cast<std::size_t>(end - line.data())};
}

// `args` must not include the program name, since the first entry is already matched as an option.
// Failure shows as text in `error`; the options may then be half filled. Options match as whole
// words, so "--frames=10" is unknown, and when an option with a value is repeated the last one
// wins.
command_line_result parse_command_line(const std::vector<std::string>& args) {
    command_line_result r;
    launch_options& o = r.options;
    std::string frame_times_file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves `i` on to the value, so the loop's own step then lands on the next option. The
        // value is taken whatever it looks like: "--frames --headless" reads "--headless" as the
        // count and fails there.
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
        } else if (a == "--read-only") {
            o.read_only = true;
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
            // An empty folder is refused because the --replay check below reads an empty
            // `data_dir` as option not given.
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
            // Tells a typed size from the default one, even when the numbers are the same.
            o.window_size_given = true;
        } else if (a == "--input") {
            if (!value(o.input_script)) return r;
            // Parsed only to find mistakes now; the result is dropped and the options keep the
            // script's text.
            scripted_input check;
            std::string error;
            if (!scripted_input::parse(o.input_script, check, error)) {
                r.error = "--input: " + error;
                return r;
            }
        } else if (a == "--frame-times") {
            if (!value(frame_times_file)) return r;
            std::string text, error;
            // An empty name stops the chain before `error` is set, which is how the message below
            // comes to say "needs a file".
            if (frame_times_file.empty() || !read_text_file(frame_times_file, text, error) ||
                !parse_frame_times(text, o.frame_times, error)) {
                r.error =
                    "--frame-times " + frame_times_file + ": " + (error.empty() ? "needs a file" : error);
                return r;
            }
        } else if (a == "--ad-outcome") {
            if (!value(v)) return r;
            auto answer = ad_outcome_from_name(v);
            // `panel` stands for no choice made in the --replay check below, so it cannot be asked
            // for by name.
            if (!answer || *answer == ad_outcome::panel) {
                r.error =
                    "--ad-outcome needs one of complete, skip, fail-init, fail-load, silent, got '" + v + "'";
                return r;
            }
            o.ad_answers = *answer;
        } else if (a == "--write-frame-times") {
            if (!value(v)) return r;
            if (v.empty()) {
                r.error = "--write-frame-times needs a file name";
                return r;
            }
            o.write_frame_times = v;
        } else if (a == "--record" || a == "--state") {
            if (!value(v)) return r;
            if (v.empty()) {
                r.error = a + " needs a file name";
                return r;
            }
            (a == "--record" ? o.record : o.state_file) = v;
        } else if (a == "--scene") {
            if (!value(v)) return r;
            if (v.empty()) {
                r.error = "--scene needs a scene name";
                return r;
            }
            o.first_scene = v;
        } else if (a == "--seed") {
            if (!value(v)) return r;
            std::int64_t n = 0;
            // Read as 64 bits so that the whole unsigned 32-bit range can be checked before
            // narrowing.
            if (!parse_int(v, n) || n < 0 || n > 4294967295) {
                r.error = "--seed needs a whole number from 0 to 4294967295, got '" + v + "'";
                return r;
            }
            // Keeps the 32 bits and changes only the sign reading: 4294967295 is stored as -1.
            o.seed = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
        } else if (a == "--replay") {
            if (!value(v)) return r;
            auto file = std::make_shared<replay::file>();
            std::string text, error;
            if (v.empty() || !read_text_file(v, text, error) || !replay::parse(text, *file, error)) {
                r.error = "--replay " + v + ": " + (error.empty() ? "needs a file" : error);
                return r;
            }
            o.replay_path = v;
            // Set only once the recording has been parsed, so a non-null `replay` is a usable one.
            o.replay = std::move(file);
        } else if (a == "--screenshot") {
            if (!value(v)) return r;
            // Compared in lower case, so "shot.PNG" passes and keeps its spelling. A bare ".png"
            // fails, as a path with only a leading dot has no extension.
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
    if (o.replay) {
        // The recording sets the start, the input, the frame times and the
        // length; anything else would make it another run.
        const char* clash = !o.record.empty()                   ? "--record"
                            : !o.input_script.empty()           ? "--input"
                            : !o.frame_times.empty()            ? "--frame-times"
                            : o.frames                          ? "--frames"
                            : !o.data_dir.empty()               ? "--data-dir"
                            : o.window_size_given               ? "--window"
                            : o.fullscreen                      ? "--fullscreen"
                            : !o.screenshot.empty()             ? "--screenshot"
                            : o.ad_answers != ad_outcome::panel ? "--ad-outcome"
                            : !o.first_scene.empty()            ? "--scene"
                            : o.seed                            ? "--seed"
                                                                : nullptr;
        // Only the first clash in the list's order is named: with --seed and --frames both given,
        // the message says --frames. A new option that changes how a run plays needs an entry in
        // the list, or a replay will accept it silently.
        if (clash) {
            r.error = std::string("--replay takes its start, input and frame times from the recording; ") +
                      clash + " cannot go with it";
            return r;
        }
        // These three are not clashes because a replay forces them anyway. The return must come
        // before the --headless check below, which would refuse every replay: --frames and
        // --frame-times have just been ruled out.
        o.headless = true;
        o.no_audio = true;
        o.read_only = true;
        return r;
    }
    if (o.headless && !o.frames && o.frame_times.empty())
        r.error =
            "--headless needs --frames N or --frame-times FILE (a run without a window has no other end)";
    // Replaces the message above when both apply, so "--headless --screenshot a.png" reports the
    // screenshot alone.
    if (o.headless && !o.screenshot.empty())
        r.error =
            "--screenshot needs the renderer, which --headless leaves out (SDL_VIDEODRIVER=offscreen renders "
            "without a display)";
    return r;
}

// Only the first line uses `program`; the rest is fixed text. Nothing ties it to
// parse_command_line, so option names, defaults and ranges have to be changed in both places by
// hand.
std::string usage_text(const std::string& program) {
    return "Usage: " + program +
           " [options]\n"
           "Whisker Deep: steer a cat in a glass-domed boat up an endless underwater course.\n\n"
           "Options:\n"
           "  --window WxH       window size in pixels, exactly (default 540x960, made smaller\n"
           "                     to fit the screen)\n"
           "  --fullscreen       start in desktop full screen (F11 or Alt+Enter toggles)\n"
           "  --data-dir DIR     keep saves and logs in DIR instead of the user's data folder\n"
           "  --read-only        play from the saved progress without writing to the data folder\n"
           "  --no-audio         play without sound\n"
           "  --headless         run without window, renderer or sound (needs --frames or\n"
           "                     --frame-times)\n"
           "  --frames N         stop after N frames\n"
           "  --screenshot FILE  write the last frame to FILE (a .png) when the run ends\n"
           "  --input SCRIPT     scripted input: 'FRAME:KEY;FRAME:tap@X,Y;...' (keys: left right a d\n"
           "                     space escape tab ...; pad buttons: pad_a pad_b pad_left_shoulder\n"
           "                     pad_left (d-pad) ...; +KEY holds, -KEY releases)\n"
           "  --frame-times FILE the elapsed seconds of each frame, one a line; the run ends\n"
           "                     with the last one\n"
           "  --write-frame-times FILE\n"
           "                     record each frame's elapsed seconds in FILE, for --frame-times\n"
           "  --record FILE      write the run to FILE: its start, frame times, input and a\n"
           "                     state hash every 60 frames (windowed or headless)\n"
           "  --replay FILE      play a recording back headless and check its hashes; exits 0\n"
           "                     when every one matches, 1 at the first that differs\n"
           "                     ('replay diverged at frame N'), 2 for a file that cannot be\n"
           "                     read; never touches the data folder\n"
           "  --state FILE       write the game state as JSON to FILE when the run ends\n"
           "  --scene NAME       start in the scene NAME instead of the title screen: 'game'\n"
           "                     goes straight to the course (for tests and tools), 'splash'\n"
           "                     is the title screen with its consent notice (the default)\n"
           "  --seed N           start the shared random generator from N (0 to 4294967295);\n"
           "                     without it a windowed run takes the clock, others a fixed seed\n"
           "  --ad-outcome WHAT  advertisements answer at once instead of showing their panel:\n"
           "                     complete, skip, fail-init (the service never starts),\n"
           "                     fail-load (nothing to show) or silent (no answer at all);\n"
           "                     a replay of such a run needs the same option\n"
           "  --version          print the version and exit\n"
           "  --help             print this text and exit\n\n"
           "Exit status: 0 done (a replay matched); 1 the run failed or a replay diverged;\n"
           "2 a bad option or an unreadable --input, --frame-times or --replay file.\n";
}

} // namespace engine
