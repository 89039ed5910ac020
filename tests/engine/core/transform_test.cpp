#include "../core_fixture.h"

#include <glm/gtc/epsilon.hpp>
#include <gtest/gtest.h>

using namespace engine;

namespace {

::testing::AssertionResult near(vec3 a, vec3 b, float eps = 1e-4f) {
    if (glm::all(glm::epsilonEqual(a, b, eps))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

struct transform_fixture : ::testing::Test {
    test::core_fixture f;
    scene_object* parent = nullptr;
    scene_object* child = nullptr;
    void SetUp() override {
        f.load([&](scene& s) {
            parent = &s.create("parent");
            child = &s.create("child", &parent->transform());
        });
        parent->transform().set_local_position({1, 2, 3});
        parent->transform().set_local_euler_angles({0, 0, 90});
        parent->transform().set_local_scale({2, 2, 2});
    }
};

} // namespace

TEST(TransformEuler, DegreesRoundTripInTheirUsualRanges) {
    const vec3 cases[] = {{0, 0, 0}, {0, 0, 90}, {30, 45, 60}, {350, 10, 200}, {0, 270, 0}, {80, 0, 15}};
    for (vec3 e : cases)
        EXPECT_TRUE(near(transform::euler_from_quat(transform::quat_from_euler(e)), e)) << e.z;
    // Straight up folds the roll into y.
    vec3 up = transform::euler_from_quat(transform::quat_from_euler({90, 30, 0}));
    EXPECT_NEAR(up.x, 90, 1e-3);
    EXPECT_NEAR(up.y, 30, 1e-3);
    // Negative and large angles come back in [0, 360).
    EXPECT_TRUE(near(transform::euler_from_quat(transform::quat_from_euler({0, 0, -90})), {0, 0, 270}));
}

TEST(TransformEuler, AppliesZThenXThenY) {
    quat q = transform::quat_from_euler({90, 90, 0});
    // x first would send +z to -y; then y turns it... applying z, x, y to +y:
    // x(90) sends +y to +z, y(90) sends +z to +x.
    EXPECT_TRUE(near(q * vec3{0, 1, 0}, {1, 0, 0}));
    EXPECT_TRUE(near(transform::quat_from_euler({0, 0, 90}) * vec3{1, 0, 0}, {0, 1, 0}));
}

TEST_F(transform_fixture, WorldPoseFollowsTheParentChain) {
    child->transform().set_local_position({1, 0, 0});
    EXPECT_TRUE(near(child->transform().position(), {1, 4, 3}));
    EXPECT_TRUE(near(child->transform().lossy_scale(), {2, 2, 2}));
    EXPECT_TRUE(near(child->transform().euler_angles(), {0, 0, 90}));
    child->transform().set_position({0, 0, 0});
    EXPECT_TRUE(near(child->transform().local_position(), {-1, 0.5f, -1.5f}));
    EXPECT_TRUE(near(child->transform().position(), {0, 0, 0}));
}

TEST_F(transform_fixture, PointDirectionAndVectorConversionsInvertEachOther) {
    transform& t = child->transform();
    t.set_local_position({0.5f, -1, 2});
    t.set_local_euler_angles({10, 20, 30});
    const vec3 samples[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, 7}};
    for (vec3 p : samples) {
        EXPECT_TRUE(near(t.inverse_transform_point(t.transform_point(p)), p));
        EXPECT_TRUE(near(t.inverse_transform_direction(t.transform_direction(p)), p));
        EXPECT_TRUE(near(t.inverse_transform_vector(t.transform_vector(p)), p));
    }
    // Directions ignore scale; vectors do not.
    EXPECT_NEAR(glm::length(t.transform_direction({1, 0, 0})), 1, 1e-5);
    EXPECT_NEAR(glm::length(t.transform_vector({1, 0, 0})), 2, 1e-5);
    EXPECT_TRUE(near(t.transform_point({0, 0, 0}), t.position()));
    glm::vec4 via_matrix = t.local_to_world() * glm::vec4(1, 2, 3, 1);
    EXPECT_TRUE(near(vec3(via_matrix), t.transform_point({1, 2, 3})));
}

TEST_F(transform_fixture, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
    transform& t = child->transform();
    t.set_local_position({1, 0, 0});
    vec3 world = t.position();
    ASSERT_TRUE(t.set_parent(nullptr));
    EXPECT_TRUE(near(t.position(), world));
    EXPECT_TRUE(near(t.euler_angles(), {0, 0, 90}));
    EXPECT_TRUE(near(t.local_scale(), {2, 2, 2}));
    ASSERT_TRUE(t.set_parent(&parent->transform(), false));
    EXPECT_TRUE(near(t.local_position(), world)); // local numbers unchanged
    EXPECT_EQ(parent->transform().find("child"), &t);
    EXPECT_EQ(t.sibling_index(), 0);
}

namespace {

// A parent turned a quarter about z and scaled unevenly, so the order of
// scale and turn shows, and an order of turns shows.
struct uneven_fixture : ::testing::Test {
    test::core_fixture f;
    scene_object* parent = nullptr;
    scene_object* child = nullptr;
    scene_object* loose = nullptr;
    void SetUp() override {
        f.load([&](scene& s) {
            parent = &s.create("parent");
            child = &s.create("child", &parent->transform());
            loose = &s.create("loose");
        });
        parent->transform().set_local_position({1, 2, 3});
        parent->transform().set_local_euler_angles({0, 0, 90});
        parent->transform().set_local_scale({2, 3, 1});
    }
};

::testing::AssertionResult near(const glm::mat4& a, const glm::mat4& b) {
    for (int c = 0; c < 4; ++c)
        if (auto r = near(vec3(a[c]), vec3(b[c])); !r) return r << " in column " << c;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(uneven_fixture, PointsScaleFirstThenTurnThenMove) {
    transform& t = child->transform();
    t.set_local_position({1, 1, 0});
    // (1, 1, 0) scaled to (2, 3, 0), turned to (-3, 2, 0), moved by (1, 2, 3).
    EXPECT_TRUE(near(t.position(), {-2, 4, 3}));
    EXPECT_TRUE(near(t.transform_point({1, 0, 0}), {-2, 6, 3}));
    EXPECT_TRUE(near(t.transform_point({0, 1, 0}), {-5, 4, 3}));
    EXPECT_TRUE(near(t.inverse_transform_point({-2, 6, 3}), {1, 0, 0}));
    EXPECT_TRUE(near(t.transform_vector({1, 1, 0}), {-3, 2, 0}));
    EXPECT_TRUE(near(t.inverse_transform_vector({-3, 2, 0}), {1, 1, 0}));
    EXPECT_TRUE(near(t.transform_direction({1, 0, 0}), {0, 1, 0})); // turned, never scaled
    glm::vec4 via_matrix = t.local_to_world() * glm::vec4(0.5f, -2, 4, 1);
    EXPECT_TRUE(near(vec3(via_matrix), t.transform_point({0.5f, -2, 4})));
}

TEST_F(uneven_fixture, WorldRotationIsTheParentsTurnAfterOurOwn) {
    transform& t = child->transform();
    t.set_local_euler_angles({90, 0, 0});
    // Our own quarter about x sends +y to +z; the parent's about z leaves it there.
    EXPECT_TRUE(near(t.rotation() * vec3{0, 1, 0}, {0, 0, 1}));
    EXPECT_TRUE(near(t.up(), {0, 0, 1}));
    // And +z goes to -y under ours, then to +x under the parent's.
    EXPECT_TRUE(near(t.forward(), {1, 0, 0}));

    // Asking for a world quarter about y leaves a local turn that the parent's completes.
    t.set_rotation(transform::quat_from_euler({0, 90, 0}));
    EXPECT_TRUE(near(t.rotation() * vec3{0, 0, 1}, {1, 0, 0}));
    EXPECT_TRUE(near(t.local_rotation() * vec3{0, 0, 1}, {0, -1, 0}));
    EXPECT_TRUE(near(t.local_rotation() * vec3{1, 0, 0}, {0, 0, -1}));
    t.set_euler_angles({0, 0, 30});
    EXPECT_TRUE(near(t.local_euler_angles(), {0, 0, 300}));
}

TEST_F(uneven_fixture, KeepingTheWorldPoseUnderAScaledParentKeepsTheWorldMatrix) {
    transform& t = loose->transform();
    t.set_local_position({3, 1, 0});
    t.set_local_scale({1, 2, 1});

    // A parent scaled unevenly but not turned: the scale divides axis by axis.
    scene_object& plain = f.ctx.current_scene()->create("plain");
    plain.transform().set_local_position({-1, 0, 0});
    plain.transform().set_local_scale({2, 4, 0.5f});
    const glm::mat4 before = t.local_to_world();
    ASSERT_TRUE(t.set_parent(&plain.transform()));
    EXPECT_TRUE(near(t.local_position(), {2, 0.25f, 0}));
    EXPECT_TRUE(near(t.local_scale(), {0.5f, 0.5f, 2}));
    EXPECT_TRUE(near(t.position(), {3, 1, 0}));
    EXPECT_TRUE(near(t.local_to_world(), before));

    // Under the turned parent its x axis lies along our y: the scale follows the axes.
    ASSERT_TRUE(t.set_parent(&parent->transform()));
    EXPECT_TRUE(near(t.local_to_world(), before));
    EXPECT_TRUE(near(t.position(), {3, 1, 0}));
    EXPECT_TRUE(near(t.local_scale(), {1.0f / 3.0f, 1, 1}));
    EXPECT_TRUE(near(t.local_euler_angles(), {0, 0, 270}));

    // And back out at the root the world scale is ours again.
    ASSERT_TRUE(t.set_parent(nullptr));
    EXPECT_TRUE(near(t.local_scale(), {1, 2, 1}));
    EXPECT_TRUE(near(t.local_to_world(), before));

    // A parent squashed flat cannot be undone: the flat axis keeps our own scale.
    plain.transform().set_local_scale({2, 0, 1});
    ASSERT_TRUE(t.set_parent(&plain.transform()));
    EXPECT_TRUE(near(t.local_scale(), {0.5f, 2, 1}));
}
