/*
 * Checks the marker that flies toward the camera after an impact. Activating it makes the random
 * draws for its throw and spin, and each physics tick then damps both speeds, moves and turns the
 * marker and eases it back into a band around the view. The tests predict the draws with a copy of
 * the scene's random generator, or switch the throw off and compare the motion with worked values.
 */
#include "../game_fixture.h"
#include "game/vessel/impact_show.h"

#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <memory>

namespace {

using engine::vec3;
using game::impact_show;

constexpr float dt = 1.0f / 60.0f;

// The game scene with a camera at height 2; markers are made in play.
struct marker_scene {
    test::game_fixture f{engine::preference_store::open_in_memory(),
                         [](test::game_fixture& gf, engine::scene& s) {
                             engine::scene_object& cam = s.create("camera");
                             cam.transform().set_position({0.0f, 2.0f, -10.0f});
                             gf.g->cam_t = &cam.transform();
                             gf.pl->set_enabled(false);
                         }};

    // Shown once it is set up, as a pooled marker is.
    impact_show& marker(vec3 at, const std::function<void(impact_show&)>& tune = {}) {
        // The object is inactive while the component is added and tuned, because activation is
        // what reads the settings and makes the draws. Tuning an already active marker would come
        // too late for its first showing.
        engine::scene_object& o = f.scene().create("marker");
        o.set_active(false);
        o.transform().set_position(at);
        impact_show& m = o.add_component<impact_show>();
        if (tune) tune(m);
        o.set_active(true);
        return m;
    }
    engine::random& rnd() { return f.ctx.random; }
};

TEST(ImpactShow, ShowingThrowsItTowardTheMiddleAndTheCamera) {
    for (float x : {0.4f, -0.4f, 0.0f}) {
        SCOPED_TRACE(x);
        marker_scene s;
        // The copy is taken before the marker exists, so both generators start in the same state.
        // The expected values must then be drawn in the marker's own order: x, y, then a size and
        // a sign for each axis.
        engine::random copy = s.rnd();
        impact_show& m = s.marker({x, 1.0f, 0.5f}, [](impact_show& i) {
            i.VELMUL = {2.0f, 3.0f, -30.0f};
            i.EULMUL = {1.0f, 0.5f, 0.0f};
        });
        // A marker right of the middle draws a negative x speed and one on the left a positive
        // speed. Exactly 0 counts as left.
        const float r1 = x > 0 ? copy.range(-2.0f, 0.0f) : copy.range(0.0f, 2.0f);
        const float r2 = copy.range(-1.5f, 1.5f);
        EXPECT_EQ(m.POSVEL, vec3(2.0f * r1, 3.0f * r2, -30.0f));
        EXPECT_EQ(m.POSVEL.x<0, x> 0);
        const float mul[3] = {1.0f, 0.5f, 0.0f};
        for (int axis = 0; axis < 3; ++axis) {
            const float a = copy.range(0.5f, 1.0f);
            // The integer draw is 0 or 1, which this turns into -1 or 1.
            const float sign = static_cast<float>(copy.range(0, 2) * 2 - 1);
            EXPECT_EQ(m.ANGVEL[axis], 800.0f * mul[axis] * a * sign) << axis;
        }
        EXPECT_EQ(m.transform().position().z, 0.5f) << "depth kept unless asked";
    }
}

TEST(ImpactShow, WithoutTheThrowOnlyTheDepthSpeedIsSetButTheDrawsAreMade) {
    marker_scene s;
    engine::random copy = s.rnd();
    impact_show& m = s.marker({0.4f, 1.0f, 0.5f}, [](impact_show& i) {
        i.use_POSVEL = false;
        i.reset_z_on_show = true;
    });
    EXPECT_EQ(m.POSVEL, vec3(0.0f, 0.0f, -30.0f));
    EXPECT_EQ(m.transform().position(), vec3(0.4f, 1.0f, 0.0f));
    // The two throw draws are used up even though their values are dropped; skipping them here
    // would shift the spin draws that follow.
    copy.range(-2.0f, 0.0f);
    copy.range(-1.5f, 1.5f);
    const float a = copy.range(0.5f, 1.0f);
    const float sign = static_cast<float>(copy.range(0, 2) * 2 - 1);
    EXPECT_EQ(m.ANGVEL.x, 800.0f * a * sign);

    // Every showing draws afresh.
    const vec3 first = m.ANGVEL;
    m.object().set_active(false);
    m.object().set_active(true);
    EXPECT_NE(m.ANGVEL, first);
}

TEST(ImpactShow, ItTravelsAboutFifteenUnitsTowardTheCameraInTwoSeconds) {
    marker_scene s;
    impact_show& m = s.marker({0.0f, 2.0f, 0.0f}, [](impact_show& i) { i.use_POSVEL = false; });
    const vec3 spin = m.ANGVEL;
    s.f.frames(1);
    // Damping comes before the move: -30 · 29/30 = -29 for the speed, then -29/60 = -0.483 for the
    // depth. The spin is damped twice as fast, by 4 a second.
    EXPECT_NEAR(m.POSVEL.z, -30.0f * (1.0f - 2.0f * dt), 1e-4f);
    EXPECT_NEAR(m.transform().position().z, -30.0f * (1.0f - 2.0f * dt) * dt, 1e-5f);
    EXPECT_NEAR(m.ANGVEL.x, spin.x * (1.0f - 4.0f * dt), 1e-3f);
    s.f.frames(119);
    // 0.5 · 29 · (1 − (29/30)^120) of steps of 1/60 s.
    EXPECT_NEAR(m.transform().position().z, -14.25f, 0.02f);
    // After 120 ticks the speed is 30 · (29/30)^120, about 0.51, so the marker has nearly stopped.
    EXPECT_LT(std::abs(m.POSVEL.z), 0.6f);
}

TEST(ImpactShow, ItIsEasedBackIntoTheBandAroundTheView) {
    struct row {
        const char* what;
        vec3 at;
        vec3 after; // one physics tick, no throw
    };
    // One tick closes 1/30 of the distance to the nearest edge. From x = 3 the edge at 0.5 is 2.5
    // away, so x becomes 3 - 0.083 = 2.917. The vertical edges, -8 and 12, lie ten either side of
    // the camera's height of 2.
    const float k = 2.0f * dt;
    const row rows[] = {
        {"inside", {0.3f, 5.0f, 0.0f}, {0.3f, 5.0f, 0.0f}},
        {"right of it", {3.0f, 5.0f, 0.0f}, {3.0f + (0.5f - 3.0f) * k, 5.0f, 0.0f}},
        {"left of it", {-1.5f, 5.0f, 0.0f}, {-1.5f + (-0.5f + 1.5f) * k, 5.0f, 0.0f}},
        {"above it", {0.0f, 20.0f, 0.0f}, {0.0f, 20.0f + (12.0f - 20.0f) * k, 0.0f}},
        {"below it", {0.0f, -9.0f, 0.0f}, {0.0f, -9.0f + (-8.0f + 9.0f) * k, 0.0f}},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        marker_scene s;
        impact_show& m = s.marker(w.at, [](impact_show& i) {
            i.use_POSVEL = false;
            // The depth speed is set even without the throw, so it has to be zeroed or the marker
            // would leave z = 0.
            i.VELMUL.z = 0;
        });
        // Called directly, so exactly one physics tick is applied.
        m.fixed_update();
        const vec3 p = m.transform().position();
        EXPECT_NEAR(p.x, w.after.x, 1e-5f);
        EXPECT_NEAR(p.y, w.after.y, 1e-5f);
        EXPECT_EQ(p.z, 0.0f);
    }
}

TEST(ImpactShow, TheSpinDiesAndTheWobbleSettlesOnTheFixedTurn) {
    marker_scene s;
    impact_show& m = s.marker({0.0f, 2.0f, 0.0f}, [](impact_show& i) {
        i.use_POSVEL = false;
        i.EULER = {0.0f, 90.0f, 0.0f};
    });
    s.f.frames(240);
    const engine::quat want = engine::transform::quat_from_euler({0.0f, 90.0f, 0.0f});
    EXPECT_GT(std::abs(glm::dot(m.transform().rotation(), want)), 0.9999f);
    // The spin shrinks to 14/15 each tick, so after 240 ticks practically nothing is left of it,
    // whatever was drawn.
    EXPECT_LT(glm::length(m.ANGVEL), 0.5f);
}

TEST(ImpactShow, AMarkerTurnsInItsOwnFrame) {
    marker_scene s;
    impact_show& m = s.marker({0.0f, 2.0f, 0.0f}, [](impact_show& i) {
        i.use_POSVEL = false;
        i.EULER = {0.0f, 0.0f, 0.0f};
    });
    // Tipped 90 degrees about z, a spin "about its up axis" turns it about world -x.
    m.transform().set_euler_angles({0.0f, 0.0f, 90.0f});
    // This replaces the drawn spin. At 900 degrees a second one tick turns about 15 degrees, whose
    // sine of about 0.26 clears the 0.1 checked below.
    m.ANGVEL = {900.0f, 0.0f, 0.0f};
    m.fixed_update();
    const vec3 up = m.transform().up();
    EXPECT_NEAR(up.x, -1.0f, 0.2f);
    const vec3 fwd = m.transform().forward();
    EXPECT_LT(std::abs(fwd.x), 0.05f) << "the up axis itself stays put";
    EXPECT_GT(std::abs(fwd.y), 0.1f) << "forward swings about it";
}

TEST(ImpactShow, HideSwitchesItsObjectOff) {
    marker_scene s;
    impact_show& m = s.marker({0.0f, 2.0f, 0.0f});
    m.hide();
    EXPECT_FALSE(m.object().active_self());
}

} // namespace
