/*
 * Checks that a local pose written to a transform by set_local reads back through get_local, and
 * how the parent is reported.
 */
#include "../game_fixture.h"

#include <gtest/gtest.h>

using game::item;

namespace {

TEST(ItemPose, SetAndGetLocalAreCounterpartsAndTheItemRootIsNotRecorded) {
    test::game_fixture f;
    engine::scene& s = f.scene();
    engine::scene_object& root = s.create("root");
    engine::scene_object& figure = s.create("cat_figure");
    engine::transform& t = s.create("piece", &root.transform()).transform();

    item::_local pose;
    pose.pos = {0.1f, 0.247f, -0.3f};
    pose.eul = {10, 20, 30};
    pose.scl = {1.5f, 1, 0.5f};
    pose.parent = &figure.transform(); // set_local never re-parents
    item::set_local(t, pose);
    EXPECT_EQ(t.parent(), &root.transform());

    item::_local back = item::get_local(t);
    EXPECT_EQ(back.pos, pose.pos);
    EXPECT_EQ(back.scl, pose.scl);
    // The angles may differ by up to 1e-3, while position and scale must match exactly.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back.eul[i], pose.eul[i], 1e-3);
    EXPECT_FALSE(back.parent) << "the item root is recorded as none";

    // A parent other than the item root is reported as itself; a transform with no parent reads as
    // none, just as one under the root does.
    t.set_parent(&figure.transform(), false);
    EXPECT_EQ(item::get_local(t).parent.get(), &figure.transform());
    t.set_parent(nullptr, false);
    EXPECT_FALSE(item::get_local(t).parent);
}

} // namespace
