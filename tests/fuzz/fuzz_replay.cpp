// Replay files as --replay reads them: any bytes are either refused with the
// line named, or read into a recording that writes back to text which reads
// again to the same recording, and whose start state and input a run takes.

#include "engine/app/command_line.h"
#include "engine/app/replay.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "fuzz_target.h"

#include <cinttypes>
#include <cmath>
#include <set>

namespace {

namespace replay = engine::replay;

// The recording as the recorder writes it: every frame's time, its input and
// its hash, in that order.
std::string write(const replay::file& f) {
    std::string out(replay::header);
    out += '\n';
    out += replay::format_start(f.start);
    std::size_t next_event = 0, next_hash = 0;
    std::array<char, 40> line{};
    for (std::size_t i = 0; i < f.frame_times.size(); ++i) {
        const auto frame = static_cast<std::int64_t>(i + 1);
        out += "t " + std::to_string(frame) + ' ';
        out += engine::format_frame_time(f.frame_times[i], line);
        for (; next_event < f.events.size() && f.events[next_event].frame == frame; ++next_event)
            out += replay::format_event(frame, f.events[next_event].e);
        for (; next_hash < f.hashes.size() && f.hashes[next_hash].frame == frame; ++next_hash) {
            char hash[40];
            std::snprintf(hash, sizeof hash, "h %" PRId64 " %016" PRIx64 "\n", frame,
                          f.hashes[next_hash].value);
            out += hash;
        }
    }
    fuzz::check(next_event == f.events.size() && next_hash == f.hashes.size(),
                "an input event or a hash lies beyond the last frame");
    return out;
}

bool same_real(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Feeds each frame the events recorded for it, as the replaying run does.
class recorded_input : public engine::input_source {
public:
    explicit recorded_input(const replay::file& f) : file_(f) {}
    void poll(engine::input_state& state, std::int64_t frame) override {
        for (; next_ < file_.events.size() && file_.events[next_].frame <= frame; ++next_)
            state.apply(file_.events[next_].e);
    }

private:
    const replay::file& file_;
    std::size_t next_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    replay::file recording;
    std::string error;
    if (!replay::parse(text, recording, error)) {
        fuzz::check(!error.empty(), "a refused recording names no reason");
        return 0;
    }
    fuzz::check(!recording.frame_times.empty() && !recording.hashes.empty(),
                "a recording without frames or hashes was taken");

    const std::string once = write(recording);
    replay::file again;
    if (!replay::parse(once, again, error))
        fuzz::fail("a recording written back does not read again", error + "\n" + once);
    const std::string twice = write(again);
    fuzz::check(once == twice, "a recording written back reads as another", once + "\n---\n" + twice);

    // The start state goes into a fresh store and clocks, and the first
    // frames run on an empty scene with the recorded input and times.
    engine::context ctx(engine::preference_store::open_in_memory());
    replay::restore(recording.start, ctx);
    // A key given twice holds its last value.
    std::set<std::string> seen;
    for (auto p = recording.start.prefs.rbegin(); p != recording.start.prefs.rend(); ++p)
        if (seen.insert(p->key).second) {
            const engine::preference_store& prefs = ctx.prefs();
            fuzz::check(prefs.kind_of(p->key) == p->kind, "a restored entry changed its kind", p->key);
            using kind = engine::preference_store::kind;
            const bool same = p->kind == kind::integer ? prefs.get_int(p->key, ~p->integer) == p->integer
                              : p->kind == kind::text  ? prefs.get_string(p->key) == p->text
                                                       : same_real(prefs.get_float(p->key), p->real);
            fuzz::check(same, "a restored entry changed its value", p->key);
        }
    ctx.register_scene("empty", [](engine::scene&) {});
    ctx.load_scene("empty");
    recorded_input input(recording);
    ctx.set_input_source(&input);
    for (std::size_t i = 0; i < recording.frame_times.size() && i < 16; ++i)
        ctx.run_frame(recording.frame_times[i]);
    ctx.set_input_source(nullptr);
    return 0;
}
