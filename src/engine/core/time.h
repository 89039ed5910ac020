#pragma once

#include <cstdint>

namespace engine {

// The clocks of one frame. The frame time is the real elapsed time, capped,
// times the time scale; the unscaled frame time ignores the time scale.
struct time_state {
    float delta_time = 0;
    float unscaled_delta_time = 0;
    float fixed_delta_time = 1.0f / 60.0f;
    float time_scale = 1;
    float maximum_delta_time = 1.0f / 3.0f;
    double time = 0;          // game clock
    double unscaled_time = 0; // real clock since start
    std::int64_t frame_count = 0;
    int target_frame_rate = 60;
    bool in_fixed_step = false;
};

} // namespace engine
