// The --input script: any text is refused with a reason or read into taps
// and holds that a run plays, and that a recording of the run keeps in a
// form a replay reads back.

#include "engine/app/replay.h"
#include "engine/input/input.h"
#include "fuzz_target.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

namespace replay = engine::replay;

// Hears what the script feeds in, as the recorder does.
struct heard_events : engine::input_listener {
    std::vector<engine::input_event> events;
    void heard(const engine::input_event& e) override { events.push_back(e); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::scripted_input script;
    std::string error;
    if (!engine::scripted_input::parse(text, script, error)) {
        fuzz::check(!error.empty(), "a refused script names no reason");
        return 0;
    }

    engine::input_state state;
    heard_events heard;
    state.set_listener(&heard);
    // The first frames one by one, then everything later at once (the last
    // frame a script can name is the largest 64-bit number).
    std::string recording(replay::header);
    recording += '\n';
    recording += replay::format_start(replay::start_state{});
    const std::int64_t last = std::numeric_limits<std::int64_t>::max();
    std::vector<engine::input_event> fed;
    for (std::int64_t frame = 1; frame <= 66; ++frame) {
        const std::int64_t at = frame <= 64 ? frame : frame == 65 ? last - 1 : last;
        state.begin_frame();
        heard.events.clear();
        script.poll(state, at);
        const glm::vec2 p = state.pointer_position();
        fuzz::check(std::isfinite(p.x) && std::isfinite(p.y), "a script put the pointer at no place");
        recording += "t " + std::to_string(frame) + " 0.016\n";
        for (const engine::input_event& e : heard.events) {
            recording += replay::format_event(frame, e);
            fed.push_back(e);
        }
    }
    fuzz::check(script.finished(), "a script kept events past its last frame");
    recording += "h 66 0000000000000000\n";

    replay::file read;
    if (!replay::parse(recording, read, error))
        fuzz::fail("the recording of a script's input does not read back", error);
    fuzz::check(read.events.size() == fed.size(), "the recording lost input events");
    for (std::size_t i = 0; i < fed.size(); ++i)
        fuzz::check(replay::format_event(read.events[i].frame, read.events[i].e) ==
                        replay::format_event(read.events[i].frame, fed[i]),
                    "the recording changed an input event",
                    replay::format_event(read.events[i].frame, fed[i]));
    return 0;
}
