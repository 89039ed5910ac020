/*
 * Checks the static helpers and the published instance of game::G: clamped frame times, colour
 * text, box tests, world-to-canvas points, shuffles, name searches and the life of G::AME. Most
 * tests run rows of input against expected results, and those that need a scene build a
 * game_fixture, whose registry f.g publishes itself on creation. G::AME is shared by the whole
 * process, so the creation and focus tests depend on which registry published last.
 */
#include "../game_fixture.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

using game::G;

namespace {

// NaN fails ordinary comparisons, so the rows that use it show that such input comes out as 0 and
// not as NaN.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(RegistryFrameTimes, ClampToTheLongestFrameTweensMayTake) {
    struct row {
        float delta, unscaled, want_delta, want_unscaled;
    };
    for (const row& r : std::vector<row>{{0.5f, 0.5f, 0.065f, 0.065f},
                                         {0.02f, 0.02f, 0.02f, 0.02f},
                                         {0.065f, 0.065f, 0.065f, 0.065f},
                                         {0.0f, 0.5f, 0.0f, 0.065f}, // paused: only the unscaled clock runs
                                         {-0.1f, nan, 0.0f, 0.0f}}) {
        // A hand-made time_state lets the two clocks differ: each result comes from its own field
        // and is held to 0 through 0.065.
        engine::time_state t;
        t.delta_time = r.delta;
        t.unscaled_delta_time = r.unscaled;
        EXPECT_FLOAT_EQ(G::deltaTime(t), r.want_delta) << r.delta;
        EXPECT_FLOAT_EQ(G::unscaledDeltaTime(t), r.want_unscaled) << r.unscaled;
    }
}

TEST(RegistryFrameTimes, FollowTheRealFrameAndIgnoreTheTimeScaleWhenUnscaled) {
    test::game_fixture f;
    f.frames(1, 0.5);
    EXPECT_FLOAT_EQ(G::deltaTime(f.ctx.time), 0.065f);
    f.frames(1, 0.02);
    EXPECT_FLOAT_EQ(G::deltaTime(f.ctx.time), 0.02f);

    // Scale 0 stops deltaTime, yet the unscaled time still follows the frame and is still clamped:
    // 0.02 stays, 0.5 becomes 0.065.
    f.ctx.time.time_scale = 0;
    f.frames(1, 0.02);
    EXPECT_FLOAT_EQ(G::deltaTime(f.ctx.time), 0.0f);
    EXPECT_FLOAT_EQ(G::unscaledDeltaTime(f.ctx.time), 0.02f);
    f.frames(1, 0.5);
    EXPECT_FLOAT_EQ(G::unscaledDeltaTime(f.ctx.time), 0.065f);
}

TEST(RegistryColourText, IsEightUpperCaseHexDigitsClampedAndRounded) {
    struct row {
        glm::vec4 colour;
        std::optional<float> alpha;
        const char* want;
    };
    // Each channel is clamped to 0 through 1, multiplied by 255 and rounded: 0.5 gives 127.5 and
    // so 80, 0.998 gives 254.49 and so FE. An explicit alpha replaces the colour's own and is
    // clamped too, 7 to FF. NaN becomes 00.
    for (const row& r : std::vector<row>{
             {{1, 0, 0, 1}, std::nullopt, "FF0000FF"},
             {{1, 0, 0, 1}, 0.0f, "FF000000"},
             {{1, 0, 0, 0}, 1.0f, "FF0000FF"},
             {{2, -1, 0.5f, 1}, std::nullopt, "FF0080FF"},
             {{0.2f, 0.4f, 0.6f, 0.8f}, std::nullopt, "336699CC"},
             {{0.998f, 0.001f, 1, 1}, 7.0f, "FE00FFFF"},
             {{nan, 0, 0, 1}, nan, "00000000"},
         }) {
        std::string got = r.alpha ? G::RGB2TXT(r.colour, *r.alpha) : G::RGB2TXT(r.colour);
        EXPECT_EQ(got, r.want);
    }
}

TEST(RegistryBoxTests, PointIsInsideOnlyStrictlyWithinTheUnitCubeOfTheBox) {
    test::game_fixture f;
    engine::transform& box = f.scene().create("box").transform();
    box.set_local_position({1, 2, 3});
    // The scale is the full size, so the box reaches 1, 2 and 4 from its centre: x 0 to 2, y 0 to
    // 4, z -1 to 7. In local units x = 1.98 is 0.49, just inside 0.5, while x = 2 is exactly 0.5
    // and counts as outside.
    box.set_local_scale({2, 4, 8});
    struct row {
        glm::vec3 world;
        bool inside;
    };
    for (const row& r : std::vector<row>{{{1, 2, 3}, true},
                                         {{1.98f, 3.9f, 6.9f}, true},
                                         {{2, 2, 3}, false}, // on the +x face
                                         {{1, 0, 3}, false}, // on the -y face
                                         {{1, 2, 7}, false}, // on the +z face
                                         {{1, 2, 7.1f}, false},
                                         {{-0.1f, 2, 3}, false}}) {
        EXPECT_EQ(G::V3inTR(&box, r.world), r.inside) << r.world.x << "," << r.world.y << "," << r.world.z;
    }

    // The test is in the box's own axes.
    box.set_local_position({0, 0, 0});
    box.set_local_scale({4, 1, 1});
    // The quarter turn lays the long side along world y, which now spans -2 to 2, while x spans
    // -0.5 to 0.5. A test against world axes would swap both answers.
    box.set_local_euler_angles({0, 0, 90});
    EXPECT_TRUE(G::V3inTR(&box, {0, 1.5f, 0}));
    EXPECT_FALSE(G::V3inTR(&box, {1.5f, 0, 0}));
    EXPECT_FALSE(G::V3inTR(nullptr, {0, 0, 0}));
}

TEST(RegistryBoxTests, OffsetWidensInWorldUnitsAndDepthIsIgnored) {
    test::game_fixture f;
    engine::transform& box = f.scene().create("builder").transform();
    // In local units the limit for x is 0.5 + 1 / 2 = 1, so 1.9 / 2 = 0.95 passes and 2.1 / 2 =
    // 1.05 does not. An offset added without dividing by the scale would let x reach 3.
    box.set_local_scale({2, 4, 1});
    struct row {
        glm::vec3 world;
        float offset;
        bool inside;
    };
    // Offset 1 on a 2 x 4 box: |x| < 2 and |y| < 3 in world units.
    for (const row& r : std::vector<row>{{{1.9f, 0, 0}, 1, true},
                                         {{2.1f, 0, 0}, 1, false},
                                         {{0, 2.9f, 0}, 1, true},
                                         {{0, 3.1f, 0}, 1, false},
                                         {{1.9f, 2.9f, 100}, 1, true},
                                         {{0, 0, -100}, 1, true},
                                         {{0.9f, 0, 0}, 0, true},
                                         {{1.1f, 0, 0}, 0, false}}) {
        EXPECT_EQ(G::V3inTRoffset(&box, r.world, r.offset), r.inside)
            << r.world.x << "," << r.world.y << "," << r.world.z << " offset " << r.offset;
    }
}

struct canvas_scene {
    test::game_fixture f;
    engine::camera* cam = nullptr;
    engine::rect_transform* rt = nullptr;
    engine::canvas* cv = nullptr;

    // The registry is pointed at the pieces by hand, as WP2SP takes its camera and canvas from
    // there. The camera stays at the origin looking along +z, which seen_at relies on.
    canvas_scene() {
        engine::scene_object& c = f.scene().create("camera");
        cam = &c.add_component<engine::camera>();
        engine::scene_object& ui = f.scene().create("canvas");
        rt = &ui.add_component<engine::rect_transform>();
        cv = &ui.add_component<engine::canvas>();
        f.g->cam = cam;
        f.g->CANVAS = rt;
        f.g->CANVASs = cv;
    }
    // A point at depth d that the camera shows at the fractions (nx, ny) of
    // the half screen from its centre.
    glm::vec3 seen_at(float nx, float ny, float d) const {
        // tan(fov / 2) is half the visible height at depth 1. With a 60 degree view and aspect 2,
        // seen_at(0.5, -0.5, 10) is about (5.77, -2.89, 10).
        float half_h = std::tan(glm::radians(cam->field_of_view) * 0.5f);
        return {nx * d * half_h * cam->aspect(), ny * d * half_h, d};
    }
};

TEST(RegistryWorldToCanvas, OverlayIsRelativeToTheCanvasCentreInCanvasUnits) {
    canvas_scene s;
    // The checks below use size_delta as the canvas size, which holds only while it equals the
    // laid-out size.
    ASSERT_EQ(s.rt->rect().width, s.rt->size_delta.x);
    glm::vec2 centre = s.f.g->WP2SP(s.seen_at(0, 0, 10));
    EXPECT_NEAR(centre.x, 0, 1e-3);
    EXPECT_NEAR(centre.y, 0, 1e-3);

    glm::vec2 size = s.rt->size_delta;
    // Half of the half screen is a quarter of the canvas. The depth differs from the first
    // point's, since only the direction from the camera counts.
    glm::vec2 quarter = s.f.g->WP2SP(s.seen_at(0.5f, -0.5f, 25));
    EXPECT_NEAR(quarter.x, size.x * 0.25f, 1e-2);
    EXPECT_NEAR(quarter.y, -size.y * 0.25f, 1e-2);
}

TEST(RegistryWorldToCanvas, CameraCanvasMeetsItsPlaneOrGivesZero) {
    canvas_scene s;
    s.cv->render_mode = engine::canvas::mode::world;
    engine::transform& plane = s.rt->transform();
    plane.set_local_position({0, 0, 10});
    // The ray through (1, 2, 10) meets the plane at that very point; dividing by the scale 0.01
    // gives the canvas coordinates (100, 200).
    plane.set_local_scale(glm::vec3{0.01f});
    glm::vec2 local = s.f.g->WP2SP({1, 2, 10});
    EXPECT_NEAR(local.x, 100, 1e-2);
    EXPECT_NEAR(local.y, 200, 1e-2);

    plane.set_local_position({0, 0, -10}); // behind the camera: no ray meets it
    EXPECT_EQ(s.f.g->WP2SP({1, 2, 10}), glm::vec2(0, 0));

    s.f.g->cam = nullptr;
    EXPECT_EQ(s.f.g->WP2SP({1, 2, 10}), glm::vec2(0, 0));
}

// Every typed shuffle must be the same consuming draw-and-remove algorithm.
template <class T, class Shuffle> void check_shuffle(const std::vector<T>& items, Shuffle shuffle) {
    // items must be non-empty and hold distinct values, as the first is used alone and each must
    // be counted exactly once.
    engine::random rnd(1234);
    std::vector<T> source;
    EXPECT_TRUE(shuffle(rnd, source).empty());

    source = {items[0]};
    EXPECT_EQ(shuffle(rnd, source), std::vector<T>{items[0]});
    EXPECT_TRUE(source.empty());

    for (std::int32_t seed : {1, 99, -7}) {
        source = items;
        rnd.seed(seed);
        std::vector<T> got = shuffle(rnd, source);
        EXPECT_TRUE(source.empty());
        ASSERT_EQ(got.size(), items.size());
        for (const T& x : items)
            EXPECT_EQ(std::count(got.begin(), got.end(), x), 1);

        // A second generator with the same seed replays the expected steps: draw an index among
        // what is left, move that element over, close the gap. From A, B, C, the draws 1, 1, 0
        // give B, C, A. Equal next values afterwards show that the shuffle moved the shared random
        // sequence on by the same amount, which later draws depend on.
        engine::random replay(seed);
        std::vector<T> rest = items, want;
        while (!rest.empty()) {
            auto i = static_cast<std::size_t>(replay.range(0, static_cast<std::int32_t>(rest.size())));
            want.push_back(rest[i]);
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        }
        EXPECT_EQ(got, want) << "seed " << seed;
        EXPECT_EQ(rnd.next_u32(), replay.next_u32()) << "one draw per element";
    }
}

TEST(RegistryShuffles, ConsumeTheSourceIntoAPermutationDrawnFromTheSharedGenerator) {
    test::game_fixture f;
    std::vector<engine::ref<engine::scene_object>> objects;
    std::vector<engine::ref<engine::transform>> transforms;
    std::vector<glm::vec3> points;
    std::vector<engine::ref<game::item>> buttons(f.templates.begin(), f.templates.end());
    for (int i = 0; i < 8; ++i) {
        engine::scene_object& o = f.scene().create("piece" + std::to_string(i));
        objects.push_back(&o);
        transforms.push_back(&o.transform());
        points.push_back({static_cast<float>(i), 0, 0});
    }
    check_shuffle(objects, [](engine::random& r, auto& l) { return G::shuffleGoList(r, l); });
    check_shuffle(transforms, [](engine::random& r, auto& l) { return G::shuffleTrList(r, l); });
    check_shuffle(points, [](engine::random& r, auto& l) { return G::shuffleV3List(r, l); });
    check_shuffle(buttons, [](engine::random& r, auto& l) { return G::shuffleBtnsList(r, l); });
}

TEST(RegistryFind, SearchesDepthFirstFromTheParentItselfIncludingInactive) {
    test::game_fixture f;
    engine::scene& s = f.scene();
    engine::scene_object& top = s.create("top");
    engine::scene_object& a = s.create("a", &top.transform());
    engine::scene_object& first_shared = s.create("shared", &a.transform());
    // This one is nearer to top but comes later in depth-first order; a breadth-first search would
    // return it instead of the one under a.
    engine::scene_object& second_shared = s.create("shared", &top.transform());
    engine::scene_object& hidden = s.create("hidden", &top.transform());
    engine::scene_object& deep = s.create("deep", &hidden.transform());
    hidden.set_active(false);

    struct row {
        engine::scene_object* parent;
        const char* name;
        engine::scene_object* want;
    };
    // Names match by case, the search does not climb from a to its parent, and a null parent
    // yields null.
    for (const row& r : std::vector<row>{{&top, "shared", &first_shared},
                                         {&top, "top", &top},
                                         {&top, "hidden", &hidden},
                                         {&top, "deep", &deep},
                                         {&top, "Shared", nullptr},
                                         {&top, "", nullptr},
                                         {&a, "top", nullptr},
                                         {&second_shared, "shared", &second_shared},
                                         {nullptr, "top", nullptr}}) {
        EXPECT_EQ(G::FindObject(r.parent, r.name), r.want) << r.name;
        EXPECT_EQ(G::FindTransform(r.parent, r.name), r.want ? &r.want->transform() : nullptr) << r.name;
    }
}

// Notes what it could see of the registry when it woke.
struct wake_probe : engine::component_of<wake_probe> {
    G* seen = nullptr;
    float time_scale = -1;
    int level = -1;
    void awake() override {
        seen = G::AME.get();
        time_scale = ctx().time.time_scale;
        level = seen && seen->PL ? seen->PL->cur_lvl : -1;
    }
};

TEST(RegistryCreation, PublishesItselfAndLoadsBeforeAnyOtherCreationStep) {
    auto store = engine::preference_store::open_in_memory();
    store->set_int("cur_lvl", 7);
    wake_probe* probe = nullptr;
    test::game_fixture f(std::move(store), [&](test::game_fixture& fx, engine::scene& s) {
        // Set to 0 while the scene is built, so the 1 that the probe sees must come from the
        // registry's own creation step, run before the probe's. Level 7, read from the store,
        // shows the same order for loading.
        fx.ctx.time.time_scale = 0;
        probe = &s.create("probe").add_component<wake_probe>();
    });
    EXPECT_EQ(G::AME.get(), f.g);
    EXPECT_EQ(probe->seen, f.g);
    EXPECT_EQ(probe->time_scale, 1.0f);
    EXPECT_EQ(probe->level, 7);
}

TEST(RegistryFocus, RepublishesOnlyWhenTheLiveRegistryIsGone) {
    test::game_fixture f;
    f.frames(1); // focus reaches started components
    // Clearing AME by hand leaves a live registry that is not published; even losing focus makes
    // it publish itself again.
    G::AME = nullptr;
    f.ctx.set_focus(false);
    EXPECT_EQ(G::AME.get(), f.g);

    engine::scene_object& other = f.scene().create("other");
    G& second = other.add_component<G>();
    EXPECT_EQ(G::AME.get(), &second); // its creation step publishes it
    // The frame lets the second registry start, so that focus reaches it as well. The first must
    // then leave AME alone, because the published registry is still alive.
    f.frames(1);
    f.ctx.set_focus(true);
    EXPECT_EQ(G::AME.get(), &second);

    f.g->set_all();
    EXPECT_EQ(G::AME.get(), f.g);
    // The second must be the published one when it is destroyed, so that AME goes empty and the
    // first has a reason to take over at the next focus event.
    second.set_all();
    f.scene().destroy(other);
    f.frames(1);
    EXPECT_FALSE(G::AME);
    f.ctx.set_focus(true);
    EXPECT_EQ(G::AME.get(), f.g);
}

TEST(RegistryFind, GameRegistryIsFoundByItsObjectName) {
    test::game_fixture f;
    EXPECT_EQ(G::_AME(f.scene()), f.g);
    // Renaming leaves the component in the scene, so a null result shows that the lookup goes by
    // the object's name.
    f.GAME->set_name("renamed");
    EXPECT_EQ(G::_AME(f.scene()), nullptr);
    f.scene().create("GAME"); // an object of that name without a registry
    EXPECT_EQ(G::_AME(f.scene()), nullptr);
}

} // namespace
