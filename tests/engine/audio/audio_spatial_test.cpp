/*
 * Checks the audio math as plain functions, with no scene, source or sound device. The game looks
 * along +z and OpenAL along -z, so points and the listener's axes both have to be converted, and
 * the tests measure the result from the listener's point of view. The remaining tests cover the
 * spatial blend and the playhead step, including out-of-range input.
 */
#include "engine/audio/audio_math.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

using namespace engine;
using namespace engine::audio_math;

namespace {

// Turns about +y. A positive angle swings the view from +z towards +x, so yaw(90) looks along +x.
quat yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), vec3(0, 1, 0));
}

// Where OpenAL hears a point, in its own listener frame: +x right, +y up, +z ahead.
vec3 heard_at(vec3 game_point, vec3 listener, quat rotation) {
    openal_orientation o = listener_orientation(rotation);
    // The order matters: forward (0, 0, -1) cross up (0, 1, 0) gives (1, 0, 0), while the swapped
    // product would point left.
    vec3 right = glm::cross(o.forward, o.up); // OpenAL is right-handed
    // Both points are converted before subtracting, so the offset is in the same space as the axes
    // it is projected on.
    vec3 rel = to_openal(game_point) - to_openal(listener);
    return {glm::dot(rel, right), glm::dot(rel, o.up), glm::dot(rel, o.forward)};
}

void expect_near(vec3 got, vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-5) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5) << what;
}

} // namespace

TEST(AudioSpatial, OpenALSpaceFlipsDepthOnly) {
    expect_near(to_openal({1, 2, 3}), {1, 2, -3}, "point");
    // glm's constructor takes w first, so this is the identity rotation.
    openal_orientation o = listener_orientation(quat(1, 0, 0, 0));
    expect_near(o.forward, {0, 0, -1}, "forward"); // OpenAL's own default
    expect_near(o.up, {0, 1, 0}, "up");
}

TEST(AudioSpatial, TheListenerHearsTheGameWorldFromItsOwnPose) {
    struct row {
        const char* what;
        vec3 listener;
        quat rotation;
        vec3 point;
        vec3 heard; // right, up, ahead
    };
    const row rows[] = {
        {"ahead of an unturned camera", {0, 0, -10}, yaw(0), {0, 0, 0}, {0, 0, 10}},
        {"right of an unturned camera", {0, 0, 0}, yaw(0), {3, 0, 0}, {3, 0, 0}},
        {"above", {0, 5, 0}, yaw(0), {0, 7, 0}, {0, 2, 0}},
        // The camera turned to look along +x: +x is ahead, -z is on its right.
        {"turned right, ahead", {0, 0, 0}, yaw(90), {4, 0, 0}, {0, 0, 4}},
        {"turned right, on the right", {0, 0, 0}, yaw(90), {0, 0, -2}, {2, 0, 0}},
        {"turned round", {0, 0, 0}, yaw(180), {1, 0, 1}, {-1, 0, -1}},
        {"rolled onto its side",
         {0, 0, 0},
         glm::angleAxis(glm::radians(90.0f), vec3(0, 0, 1)),
         {0, 1, 0},
         {1, 0, 0}}, // world up is now on its right
    };
    for (const row& r : rows)
        expect_near(heard_at(r.point, r.listener, r.rotation), r.heard, r.what);
}

TEST(AudioSpatial, SpatialBlendSlidesTheSourceFromTheListenerToItsPlace) {
    const vec3 listener{1, 2, -10}, source{5, 2, 0};
    struct row {
        float blend;
        vec3 at;
    };
    // The result is listener + blend * (source - listener), with blend held to 0..1. At 0.25, x is
    // 1 + 0.25 * 4 = 2 and z is -10 + 0.25 * 10 = -7.5. NaN counts as 0 and leaves the sound at
    // the listener.
    const row rows[] = {
        {0, listener},  {1, source}, {0.5f, {3, 2, -5}},        {0.25f, {2, 2, -7.5f}},
        {-1, listener}, {7, source}, {std::nanf(""), listener},
    };
    for (const row& r : rows)
        expect_near(blended_position(source, listener, r.blend), r.at, std::to_string(r.blend));
    // Half the blend halves the distance, so distance loss fades in with the panning.
    EXPECT_NEAR(glm::length(blended_position(source, listener, 0.5f) - listener),
                glm::length(source - listener) / 2, 1e-5);
}

TEST(AudioSpatial, PlayheadWrapsWhenLoopingAndOtherwiseEnds) {
    struct row {
        double position, step, length;
        bool loop;
        playhead expected;
    };
    // A step may cover several passes: 0.5 + 2.25 = 2.75 wraps to 0.75. Running past the end
    // without looping reports position 0 and not playing. A negative step leaves the position
    // alone, and a clip of zero length ends even when looping.
    const row rows[] = {
        {0, 0.1, 1, false, {0.1, true}},    {0.95, 0.1, 1, false, {0, false}},
        {0.95, 0.1, 1, true, {0.05, true}}, {0.5, 2.25, 1, true, {0.75, true}},
        {0.5, -1, 1, false, {0.5, true}},   {0, 0.1, 0, true, {0, false}},
        {0.99, 0.02, 1, false, {0, false}},
    };
    for (const row& r : rows) {
        playhead h = advance_playhead(r.position, r.step, r.length, r.loop);
        EXPECT_EQ(h.playing, r.expected.playing) << r.position << " + " << r.step;
        EXPECT_NEAR(h.position, r.expected.position, 1e-9) << r.position << " + " << r.step;
    }
}
