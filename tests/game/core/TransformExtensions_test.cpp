/*
 * Runs the six TransformExtensions setters through a table, one row for each coordinate in world
 * and in local space, and checks that the named coordinate changes while the other two stay.
 */
#include "../game_fixture.h"
#include "game/core/TransformExtensions.h"

#include <gtest/gtest.h>

using game::TransformExtensions;

namespace {

// The tolerance absorbs rounding from the trip through the parent's turn and scale.
void expect_near(glm::vec3 got, glm::vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4) << what;
}

TEST(TransformExtensions, ReplaceOneCoordinateAndKeepTheOtherTwo) {
    test::game_fixture f;
    // A turned, scaled parent makes world and local coordinates differ.
    engine::scene_object& parent = f.scene().create("parent");
    parent.transform().set_local_position({10, 20, 30});
    parent.transform().set_local_euler_angles({0, 0, 90});
    parent.transform().set_local_scale({2, 2, 2});
    engine::transform& t = f.scene().create("child", &parent.transform()).transform();
    const glm::vec3 world{1, 2, 3};

    struct row {
        const char* what;
        void (*op)(engine::transform&, float);
        bool local;
        int axis;
    };
    for (const row& r :
         std::vector<row>{{"position_x", TransformExtensions::position_x, false, 0},
                          {"position_y", TransformExtensions::position_y, false, 1},
                          {"position_z", TransformExtensions::position_z, false, 2},
                          {"local_position_x", TransformExtensions::local_position_x, true, 0},
                          {"local_position_y", TransformExtensions::local_position_y, true, 1},
                          {"local_position_z", TransformExtensions::local_position_z, true, 2}}) {
        // Starting each row from the same world point keeps the rows independent. want is read
        // back in the row's own space before one axis is replaced, so position_y must give (1, -5,
        // 3); the local z starts at (3 - 30) / 2 = -13.5 and must become -5.
        t.set_position(world);
        glm::vec3 want = r.local ? t.local_position() : t.position();
        want[r.axis] = -5;
        r.op(t, -5);
        expect_near(r.local ? t.local_position() : t.position(), want, r.what);
    }
}

} // namespace
