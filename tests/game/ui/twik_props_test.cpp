/*
 * Checks how a twik driver's phase reaches the move, rotation, scale and colour components beside
 * it. Most cases freeze the driver, run one frame in which the components record their start
 * values, then call set_phase and compare the transform or the colours with those starts combined
 * with a curve or gradient. Start values therefore have to be set inside the builder, before that
 * frame runs. The closing test leaves the driver running on a canvas, where time moves the phase
 * and the result is read from the anchored position.
 */
#include "../../engine/ui/ui_fixture.h"
#include "../game_fixture.h"
#include "engine/core/curve.h"
#include "engine/core/gradient.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/text_label.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/ui/twik.h"
#include "game/ui/twik_color.h"
#include "game/ui/twik_move.h"
#include "game/ui/twik_rot.h"
#include "game/ui/twik_scale.h"

#include <functional>
#include <glm/gtc/epsilon.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using game::twik;
using game::twik_color;
using game::twik_move;
using game::twik_rot;
using game::twik_scale;

namespace {

// A power of two is exact in binary, so a velocity of 4 over one frame moves by exactly 0.0625.
constexpr double step = 1.0 / 64.0;

// EXPECT_NEAR reports the line inside this helper, not the caller's, so tests that loop over rows
// add SCOPED_TRACE to show which row failed.
void expect_near(glm::vec3 got, glm::vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}
void expect_near(glm::vec4 got, glm::vec4 want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
    EXPECT_NEAR(got.w, want.w, 1e-5f);
}

// A frozen driver on one object, so only `set_phase` moves it; the builder
// adds the property components and their targets.
struct Props : ::testing::Test {
    using builder = std::function<void(engine::scene&, engine::scene_object&)>;
    // Owns the scene that go and tw point into, so both are valid only until the next make()
    // replaces the fixture.
    std::unique_ptr<test::game_fixture> f;
    engine::scene_object* go = nullptr;
    twik* tw = nullptr;

    void make(const builder& more) {
        // The new fixture is built before the assignment destroys the old one. Component pointers
        // a test took from an earlier make() are dangling afterwards and have to be fetched again
        // in the builder.
        f = std::make_unique<test::game_fixture>(engine::preference_store::open_in_memory(),
                                                 [&](test::game_fixture&, engine::scene& s) {
                                                     go = &s.create("tween");
                                                     tw = &go->add_component<twik>();
                                                     // Set before the first frame, so the preparation
                                                     // applies phase 0 and no frame time is added to it.
                                                     tw->freez = true;
                                                     more(s, *go);
                                                 });
        f->frames(1, step); // prepares
    }
};

TEST_F(Props, MoveAddsTheCurvesToTheStartPositionAtTheUnclampedPhase) {
    twik_move* mv = nullptr;
    make([&](engine::scene&, engine::scene_object& o) {
        o.transform().set_local_position({1, 2, 3});
        mv = &o.add_component<twik_move>();
        mv->Xmove = engine::curve::linear(-1, -10, 1, 10);
        mv->Ymove = engine::curve::linear(0, 0, 1, 3);
    });
    EXPECT_EQ(mv->start_pos, glm::vec3(1, 2, 3));
    struct row {
        float phase;
        glm::vec3 at;
    };
    // The phases go back and forth on purpose: if offsets piled up, the row for 0.5 would end at x
    // = -4 + 5 = 1 instead of 6.
    for (const row& r :
         std::vector<row>{{0, {1, 2, 3}}, {-0.5f, {-4, 2, 3}}, {0.5f, {6, 3.5f, 3}}, {1, {11, 5, 3}}}) {
        SCOPED_TRACE(r.phase);
        tw->set_phase(r.phase);
        expect_near(go->transform().local_position(), r.at);
    }
}

// With use_startpos off, applying a phase adds the curve value times delta_time to the current
// position, so how often it is applied matters. The first frame adds 4/64 = 0.0625 to X, and the
// later set_phase adds 4 * 1/6, about 0.667.
TEST_F(Props, MoveWithoutTheStartPositionTakesTheCurvesAsAVelocityOverTheGameFrameTime) {
    make([&](engine::scene&, engine::scene_object& o) {
        o.transform().set_local_position({1, 2, 3});
        auto& mv = o.add_component<twik_move>();
        mv.use_startpos = false;
        mv.Xmove = engine::curve::constant(4);
        mv.Ymove = engine::curve::constant(-2);
    });
    // The preparation applied phase 0 once, during the first frame.
    expect_near(go->transform().local_position(), {1 + 4 * step, 2 - 2 * step, 3});
    f->ctx.time.time_scale = 0.5f;
    f->frames(1, 0.5); // game frame time: the capped 1/3 s times 0.5, not clamped to 0.065
    // The driver is frozen, so the long frame itself moved nothing. This call applies the
    // velocity, using the delta_time that frame left behind.
    tw->set_phase(0.5f);
    const float dt = f->ctx.time.delta_time;
    // Pinned separately because the position below is computed from dt and would not reveal a
    // wrong frame time.
    EXPECT_NEAR(dt, 1.0f / 6, 1e-6f);
    expect_near(go->transform().local_position(), {1 + 4 * step + 4 * dt, 2 - 2 * step - 2 * dt, 3});
}

// Only Z gets the curve value: 10 + 45 = 55 at phase 0.5, while the 30 degrees about Y are kept.
// Returning to phase 0 must give 10 again, which fails if turns accumulate.
TEST_F(Props, RotationTurnsAboutZOnTopOfTheStartAngles) {
    make([&](engine::scene&, engine::scene_object& o) {
        o.transform().set_local_euler_angles({0, 30, 10});
        o.add_component<twik_rot>().angle = engine::curve::linear(0, 0, 1, 90);
    });
    tw->set_phase(0.5f);
    expect_near(go->transform().local_euler_angles(), {0, 30, 55});
    tw->set_phase(0);
    expect_near(go->transform().local_euler_angles(), {0, 30, 10});
}

// At phase 0.5 the curves give 0.5, 1 and 1.5 on top of a start scale of 2. A switched axis takes
// X's curve value in place of its own, so Y drops from 3 to 2.5 and Z from 3.5 to 2.5.
TEST_F(Props, ScaleAddsTheCurvesAndTheSwitchesMakeYAndZFollowX) {
    struct row {
        const char* name;
        bool y_by_x, z_by_x;
        glm::vec3 at_half;
    };
    const std::vector<row> rows = {
        {"own curves", false, false, {2.5f, 3, 3.5f}},
        {"Y follows X", true, false, {2.5f, 2.5f, 3.5f}},
        {"Z follows X", false, true, {2.5f, 3, 2.5f}},
        {"both follow X", true, true, {2.5f, 2.5f, 2.5f}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row gets a new scene, so the start scale is recorded afresh with that row's
        // switches already in place.
        make([&](engine::scene&, engine::scene_object& o) {
            o.transform().set_local_scale({2, 2, 2});
            auto& sc = o.add_component<twik_scale>();
            sc.Xscale = engine::curve::linear(0, 0, 1, 1);
            sc.Yscale = engine::curve::linear(0, 0, 1, 2);
            sc.Zscale = engine::curve::linear(0, 0, 1, 3);
            sc.scale_Y_by_X = r.y_by_x;
            sc.scale_Z_by_X = r.z_by_x;
        });
        // A curve at 0 leaves the start scale as it was.
        expect_near(go->transform().local_scale(), {2, 2, 2});
        tw->set_phase(0.5f);
        expect_near(go->transform().local_scale(), r.at_half);
    }
}

// With UseStartColor the result is start times gradient, channel by channel; without it the
// gradient colour is written as it is. The red-to-blue gradient is {0.5, 0, 0.5, 0.5} halfway, so
// half becomes {0.4, 0, 0.2, 0.25}. Phase -0.5 reads the gradient at 0, unlike the move curves,
// which get the raw phase.
TEST_F(Props, ColourMultipliesEachTargetsStartColourOrReplacesIt) {
    const engine::color half{0.8f, 0.6f, 0.4f, 0.5f};
    struct row {
        const char* name;
        bool use_start;
        engine::gradient g;
        float phase;
        engine::color want;
    };
    const std::vector<row> rows = {
        {"opaque white keeps a half-transparent image half transparent", true,
         engine::gradient::between({1, 1, 1, 1}, {1, 1, 1, 1}), 0.5f, half},
        {"replacing takes the gradient as it is",
         false,
         engine::gradient::between({1, 1, 1, 1}, {1, 1, 1, 1}),
         0.5f,
         {1, 1, 1, 1}},
        {"multiplied component-wise, alpha included",
         true,
         engine::gradient::between({1, 0, 0, 1}, {0, 0, 1, 0}),
         0.5f,
         {0.4f, 0, 0.2f, 0.25f}},
        {"the gradient is read at the phase clamped to 0",
         true,
         engine::gradient::between({1, 0, 0, 1}, {0, 0, 1, 0}),
         -0.5f,
         {0.8f, 0, 0, 0.5f}},
        {"an empty gradient is white", true, engine::gradient{}, 0.5f, half},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        engine::ui_image* im = nullptr;
        make([&](engine::scene&, engine::scene_object& o) {
            im = &o.add_component<engine::ui_image>();
            im->color = half;
            auto& c = o.add_component<twik_color>();
            c.UseStartColor = r.use_start;
            c.Gradient = r.g;
        });
        tw->set_phase(r.phase);
        expect_near(im->color, r.want);
    }
}

// The targets are the driver's object, the label, the mesh below it and the empty child, in that
// order. A target holds one StartColor, so where an image and a text share an object, the text's
// green replaces the image's red for both.
TEST_F(Props, ColourReachesTextsLabelsAndRenderersAndTheLastTargetGivesTheStartColour) {
    const engine::color red{1, 0, 0, 1}, green{0, 1, 0, 0.5f}, blue{0, 0, 1, 0.25f},
        grey{0.5f, 0.5f, 0.5f, 1};
    engine::material shared{"shared"};
    // A renderer's start colour is read from this material property, which is why the mesh target
    // is expected to start grey.
    shared.set_color("_TintColor", grey);
    engine::ui_image* im = nullptr;
    engine::ui_text* txt = nullptr;
    engine::text_label* tm = nullptr;
    engine::mesh_renderer* under_label = nullptr;
    engine::mesh_renderer* mr = nullptr;
    twik_color* c = nullptr;
    make([&](engine::scene& s, engine::scene_object& o) {
        // Image then text on one object: the text's colour is the start.
        im = &o.add_component<engine::ui_image>();
        im->color = red;
        txt = &o.add_component<engine::ui_text>();
        txt->color = green;
        engine::scene_object& label = s.create("label", &o.transform());
        tm = &label.add_component<engine::text_label>();
        tm->color = blue;
        // A label takes the place of a renderer on its object.
        under_label = &label.add_component<engine::mesh_renderer>();
        under_label->material = &shared;
        // Placed under the label rather than directly under the driver's object, so a search that
        // stops at direct children would miss it.
        engine::scene_object& deeper = s.create("mesh", &label.transform());
        mr = &deeper.add_component<engine::mesh_renderer>();
        mr->material = &shared;
        s.create("empty", &o.transform());
        c = &o.add_component<twik_color>();
        c->affect_child = true;
        c->Gradient = engine::gradient::between({0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1});
    });
    // Depth first, every descendant, a part also where nothing is coloured.
    ASSERT_EQ(c->targets().size(), 4u);
    EXPECT_EQ(c->targets()[0].StartColor, green);
    EXPECT_EQ(c->targets()[1].StartColor, blue);
    EXPECT_FALSE(c->targets()[1].MR);
    EXPECT_EQ(c->targets()[2].StartColor, grey);
    EXPECT_FALSE(c->targets()[3].IM || c->targets()[3].TXT || c->targets()[3].TM || c->targets()[3].MR);

    tw->set_phase(0.5f);
    const glm::vec4 g{0.5f, 0.5f, 0.5f, 1};
    // Half of green, {0, 0.5, 0, 0.5}, even though the image itself was created red.
    expect_near(im->color, green * g);
    expect_near(txt->color, green * g);
    expect_near(tm->color, blue * g);
    // Grey times grey gives {0.25, 0.25, 0.25, 1} here, while the shared material has to stay at
    // 0.5.
    expect_near(mr->instance_material().get_color("_TintColor"), grey * g);
    // Renderers are coloured through their own material, never the shared one.
    expect_near(shared.get_color("_TintColor"), grey);
    EXPECT_FALSE(under_label->has_instance_material());
}

// affect_child keeps its default, so the child is no target. Both images begin white, which makes
// the parent's result the gradient's plain red.
TEST_F(Props, ColourWithoutAffectChildLeavesTheChildrenAlone) {
    engine::ui_image* child = nullptr;
    make([&](engine::scene& s, engine::scene_object& o) {
        o.add_component<engine::ui_image>();
        child = &s.create("child", &o.transform()).add_component<engine::ui_image>();
        o.add_component<twik_color>().Gradient = engine::gradient::between({1, 0, 0, 1}, {1, 0, 0, 1});
    });
    tw->set_phase(1);
    expect_near(go->get_component<engine::ui_image>()->color, {1, 0, 0, 1});
    expect_near(child->color, {1, 1, 1, 1});
}

// The same phase is set twice: x stays 0 while mv is inactive and becomes 5 once it is active.
// set_phase therefore has to apply its value even when the phase has not changed.
TEST_F(Props, AComponentSwitchedInactiveIsSkippedAndMissingPiecesAreQuiet) {
    twik_move* mv = nullptr;
    engine::scene_object* lone = nullptr;
    make([&](engine::scene& s, engine::scene_object& o) {
        mv = &o.add_component<twik_move>();
        mv->Xmove = engine::curve::linear(0, 0, 1, 10);
        // No driver on its object, empty curves: nothing to do, nothing breaks.
        lone = &s.create("lone");
        lone->add_component<twik_move>();
        lone->add_component<twik_scale>();
        lone->add_component<twik_rot>();
        lone->add_component<twik_color>();
        o.add_component<twik_scale>();
        o.add_component<twik_rot>();
    });
    mv->active = false;
    tw->set_phase(0.5f);
    EXPECT_FLOAT_EQ(go->transform().local_position().x, 0);
    expect_near(go->transform().local_scale(), {1, 1, 1});
    mv->active = true;
    tw->set_phase(0.5f);
    EXPECT_FLOAT_EQ(go->transform().local_position().x, 5);
    // More frames give the components without a driver a chance to act; lone must still be at the
    // origin.
    f->frames(5, step);
    EXPECT_EQ(lone->transform().local_position(), glm::vec3(0));
}

} // namespace

namespace {

// On a canvas the start is where the layout shows the element, although
// nothing has been laid out before the first frame.
TEST(UiTween, MoveStartsFromTheLaidOutPlace) {
    test::ui_scene ui;
    engine::rect_transform* rt = nullptr;
    twik* tw = nullptr;
    ui.build(1080, 1920, [&](test::ui_scene& u, engine::scene&) {
        rt = &u.element("banner", {0, 0}, {0, 0}, {200, 300}, {100, 50});
        tw = &rt->object().add_component<twik>();
        tw->speed = 2;
        rt->object().add_component<twik_move>().Ymove = engine::curve::linear(0, 0, 1, 100);
    });
    // At speed 2 a frame adds 2/64 to the phase, so it reaches 1 after 32 frames and the other 8
    // show that it holds. Y climbs from 300 by the curve's full 100, while X has no curve set and
    // stays at 200.
    ui.f.frames(40, step);
    EXPECT_FLOAT_EQ(tw->phase, 1);
    EXPECT_NEAR(rt->anchored_position.x, 200, 1e-3f);
    EXPECT_NEAR(rt->anchored_position.y, 400, 1e-3f);
    // The rewind has to reuse the start recorded at first: 16 frames bring the phase to 0.5 and Y
    // to 300 + 50 = 350. Taking the current place as a new start would give 450.
    tw->phase = 0;
    ui.f.frames(16, step);
    EXPECT_NEAR(rt->anchored_position.y, 350, 1e-3f);
}

} // namespace
