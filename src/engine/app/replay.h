#pragma once

#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/services/ad_outcome.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class context;

// A recorded run, as text (docs/architecture.md, "Replays and state
// reports"): a header line, the start line, then per frame its elapsed time,
// the input events it polled and, every 60 frames and at the last one, the
// state digest.
namespace replay {

inline constexpr std::string_view header = "whiskerdeep-replay 1";
inline constexpr std::int64_t hash_interval = 60;

struct pref_entry {
    std::string key;
    preference_store::kind kind = preference_store::kind::integer;
    std::int32_t integer = 0;
    float real = 0;
    std::string text;
};

// Everything a run starts from besides the code: the store, the shared
// generator and the clocks' settings before the first scene loads.
struct start_state {
    int level = 0;
    random::state_type seed{};
    double clock = 0;
    double unscaled_clock = 0;
    int screen_width = 540;
    int screen_height = 960;
    bool fullscreen = false;
    float fixed_step = 1.0f / 60.0f;
    float max_step = 1.0f / 3.0f;
    float time_scale = 1;
    int frame_rate = 60;
    // How the local advertisements answered (--ad-outcome), so a run made
    // with an answer forced replays with the same one.
    ad_outcome ads = ad_outcome::panel;
    // The display's own size, which the title screen keeps as the full
    // resolution. Recordings made before it was kept lack it: the screen's.
    int display_width = 540;
    int display_height = 960;
    // The scene the run started in; empty in recordings made before runs
    // could start in more than one (the app knows which that was).
    std::string scene;
    std::vector<pref_entry> prefs;
};

struct event {
    std::int64_t frame = 0;
    input_event e;
};

struct hash {
    std::int64_t frame = 0;
    std::uint64_t value = 0;
};

struct file {
    start_state start;
    std::vector<double> frame_times; // frame_times[n - 1] is frame n's
    std::vector<event> events;       // in frame order, as heard
    std::vector<hash> hashes;
};

// The context's start state; `level` and the first scene are the caller's.
start_state capture(context& ctx, int level, std::string_view scene);
// Puts it back into a context whose store is fresh: entries, generator, clocks.
void restore(const start_state& s, context& ctx);

// A text value in double quotes: '"' and '\' get a backslash, line breaks,
// tabs and other control bytes become \n, \r, \t or \xHH, and a byte that is
// not part of well-formed UTF-8 is \xHH; everything else (any Unicode) stays
// as it is. Reading it back gives the same bytes.
std::string quote(std::string_view text);
// Reads a quoted value at the start of `in` and moves past it.
bool unquote(std::string_view& in, std::string& out);

std::string format_start(const start_state& s);                     // with its line break
std::string format_event(std::int64_t frame, const input_event& e); // with its line break
// SDL's key names ("Left", "Space", "PageUp"...).
std::string_view key_label(key k);

// Reads a whole recording. On failure `error` names the line and what is wrong.
bool parse(std::string_view text, file& out, std::string& error);

} // namespace replay
} // namespace engine
