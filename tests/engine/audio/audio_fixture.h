/*
 * Shared setup for the audio tests: a generator for sine clips, and a fixture that puts a silent
 * engine into the context before any scene is loaded. Sources created afterwards therefore find
 * that engine, and the tests move time on through run or the base fixture's frames.
 */
#pragma once

#include "../core_fixture.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>
#include <vector>

namespace test {

// `seconds` of a sine tone, the same on every channel.
inline engine::audio_clip tone(std::string_view name, float seconds, int channels = 1, int rate = 8000,
                               float hz = 440, float amplitude = 0.5f) {
    // Rounded and not cut, so a product just below a whole number does not lose a frame.
    auto frames = static_cast<std::size_t>(std::lround(seconds * static_cast<float>(rate)));
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        float v = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i) /
                                       static_cast<float>(rate));
        for (int c = 0; c < channels; ++c)
            samples[i * static_cast<std::size_t>(channels) + c] = v;
    }
    return engine::audio_clip::from_float(name, samples, channels, rate);
}

// A scene on the silent backend with one source ("speaker") holding `clip`.
struct audio_fixture : core_fixture {
    // Refers to the engine held by the context; a test that replaces the service must not use it
    // afterwards.
    engine::audio_engine& audio;
    engine::audio_source* speaker = nullptr;

    // The base class is built first, so `ctx` already exists when the engine is made from it.
    audio_fixture()
        : audio(ctx.set_service(std::make_unique<engine::audio_engine>(ctx, engine::audio_backend::silent))) {
    }

    // The source keeps a pointer to the clip, so the caller's clip has to outlive its use.
    engine::audio_source& load_speaker(const engine::audio_clip* clip) {
        load([&](engine::scene& s) { speaker = &s.create("speaker").add_component<engine::audio_source>(); });
        speaker->clip = clip;
        return *speaker;
    }
    // Frames of exactly `seconds` in total.
    void run(double seconds, int frame_count) {
        for (int i = 0; i < frame_count; ++i)
            ctx.run_frame(seconds / frame_count);
    }
};

} // namespace test
