#pragma once

#include "engine/input/input.h"

#include <cstdint>
#include <deque>

namespace test {

// Taps the queued keys one after another, one frame down, one frame up.
struct key_queue : engine::input_source {
    std::deque<engine::key> queue;
    engine::key down = engine::key::count;
    void poll(engine::input_state& in, std::int64_t) override {
        if (down != engine::key::count) {
            in.release(down);
            down = engine::key::count;
            return;
        }
        if (queue.empty()) return;
        down = queue.front();
        queue.pop_front();
        in.press(down);
    }
};

} // namespace test
