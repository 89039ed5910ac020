// The game state is a function of the start state, the input and the frame
// times: two headless runs of the game scene fed the same jittered frame
// times and the same input agree on every frame, bit for bit.
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/state_digest.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using key = engine::key;
using event = engine::scripted_input::event;

// A ball in a box, kicked in the physics tick by draws from the shared
// generator, pushed sideways by the held keys in the frame tick, counting its
// bumps: something that moves while the course viewer only shows the course.
class drifter : public engine::component_of<drifter> {
public:
    engine::rigid_body* body = nullptr;
    int bumps = 0;
    float pushed = 0;

    void fixed_update() override {
        engine::random& r = ctx().random;
        const float kick_x = r.range(-1.0f, 1.0f);
        const float kick_y = r.range(0.0f, 1.5f);
        if (r.range(0, 8) == 0) body->add_impulse({kick_x, kick_y, 0});
    }
    void update() override {
        const engine::input_state& in = ctx().input;
        const float side = (in.held(key::right) ? 1.0f : 0.0f) - (in.held(key::left) ? 1.0f : 0.0f);
        if (side == 0) return;
        body->add_force({side * 20.0f, 0, 0});
        pushed += ctx().time.delta_time;
    }
    void on_collision(const engine::collision&) override { ++bumps; }
    void digest(engine::state_digest& d) const override {
        d.add(bumps);
        d.add(pushed);
    }
};

void add_box_with_ball(engine::scene& s) {
    engine::scene_object& box = s.create("drift_box");
    box.transform().set_position({0, 40, 0});
    const struct {
        engine::vec3 at;
        engine::vec2 size;
    } walls[] = {
        {{0, -3, 0}, {8, 0.5f}}, {{0, 3, 0}, {8, 0.5f}}, {{-4, 0, 0}, {0.5f, 6}}, {{4, 0, 0}, {0.5f, 6}}};
    for (const auto& w : walls) {
        engine::scene_object& o = s.create("wall", &box.transform());
        o.transform().set_local_position(w.at);
        o.add_component<engine::box_collider>().set_size(w.size);
    }
    engine::scene_object& ball = s.create("ball", &box.transform());
    auto& rb = ball.add_component<engine::rigid_body>();
    ball.add_component<engine::circle_collider>().set_radius(0.4f);
    rb.set_drag(0.2f);
    auto& d = ball.add_component<drifter>();
    d.body = &rb;
}

// Frames of 1/144, 1/60 and 1/30 s in a jittered order, from a fixed seed of
// the test's own (never the game's generator).
std::vector<double> jittered_track(std::uint32_t seed, int frames) {
    const double steps[] = {1.0 / 144, 1.0 / 60, 1.0 / 30};
    std::vector<double> track;
    std::uint32_t x = seed;
    for (int i = 0; i < frames; ++i) {
        x = x * 1664525u + 1013904223u;
        track.push_back(steps[(x >> 16) % 3]);
    }
    return track;
}

std::vector<event> script() {
    return {{20, event::type::key_down, key::right},   {90, event::type::key_up, key::right},
            {100, event::type::key_tap, key::page_up}, {130, event::type::key_down, key::left},
            {200, event::type::key_up, key::left},     {210, event::type::key_tap, key::n},
            {240, event::type::key_down, key::up},     {280, event::type::key_up, key::up}};
}

struct run {
    std::vector<std::uint64_t> digests;
    engine::vec3 ball{0.0f};
    int bumps = 0;
};

// `drawn` runs every frame through a render pass, as a window does: the drawn
// poses swapped in and out must leave no trace in the game.
run play(const std::vector<double>& track, bool drawn = false) {
    engine::context ctx(engine::preference_store::open_in_memory());
    ctx.headless = true;
    ctx.audio_disabled = true;
    content::register_scenes(ctx);
    ctx.register_scene("game+drift", [](engine::scene& s) {
        content::build_game_scene(s);
        add_box_with_ball(s);
    });
    engine::scripted_input input(script());
    ctx.set_input_source(&input);
    run r;
    EXPECT_TRUE(ctx.load_scene("game+drift"));
    float drawn_x = 0;
    engine::scene_object* ball = ctx.current_scene()->find("ball");
    EXPECT_NE(ball, nullptr);
    if (!ball) return r;
    const std::function<void()> render = [&] { drawn_x += ball->transform().position().x; };
    for (double dt : track) {
        if (drawn)
            ctx.run_frame(dt, render);
        else
            ctx.run_frame(dt);
        r.digests.push_back(engine::digest_state(ctx));
    }
    r.ball = ball->transform().position();
    r.bumps = ball->get_component<drifter>()->bumps;
    return r;
}

} // namespace

TEST(FrameDeterminism, AJitteredTrackOfTheGameSceneRepeatsItselfExactly) {
    const std::vector<double> track = jittered_track(7, 320);
    const run a = play(track);
    const run b = play(track, true);
    ASSERT_EQ(a.digests.size(), track.size());
    ASSERT_EQ(b.digests.size(), track.size());
    for (std::size_t i = 0; i < track.size(); ++i)
        ASSERT_EQ(a.digests[i], b.digests[i]) << "the runs part at frame " << i + 1;
    EXPECT_EQ(a.ball, b.ball);
    EXPECT_GT(a.bumps, 0); // the ball really hit the walls
    EXPECT_GT(a.ball.y, 36.0f);

    // Other frame times make another game, not just another clock.
    std::vector<double> other = track;
    std::swap(other[30], other[31]);
    for (std::size_t i = 60; i < other.size(); i += 7)
        other[i] = 1.0 / 75;
    const run c = play(other);
    EXPECT_NE(c.digests.back(), a.digests.back());
    EXPECT_NE(c.ball, a.ball);
}
