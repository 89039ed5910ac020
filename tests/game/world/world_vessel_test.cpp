// What the world controller does with the vessel: the shift takes the
// vessel's own heights and loose pieces along, the fish timer waits while
// the run is off, and the layout reads the dome's crack.
#include "../run_fixture.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "game/ui/cat_items.h"
#include "game/ui/item.h"
#include "game/ui/menu.h"
#include "game/vessel/cat_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

namespace {

void start_run(test::run_rig& r) {
    r.frames(3);
    ASSERT_NE(r.cat, nullptr);
    ASSERT_NE(r.worn->boat.get(), nullptr);
}

} // namespace

TEST(WorldAndVessel, TheShiftLowersTheCameraAimTheClawPointTheBannerAndALooseHead) {
    test::run_rig r(true);
    start_run(r);
    game::cat_controller& cat = *r.cat;
    r.part[0]->TR->set_position({0, 17.5f, 0}); // 3.5 rounds to 4: a shift of 20
    cat.camYpos = 30;
    cat.gripperPOS = {0.5f, 25, 0};
    r.ui->bonus_infoGO->transform().set_position({0, 40, 0});
    // The wreck: the dome set free and the head off the cat.
    r.worn->boat->glassRB->set_is_kinematic(false);
    game::item& head = *r.worn->head;
    head.TR->set_parent(nullptr);
    head.TR->set_position({1, 22, 0});

    r.WORLD->offset_world();
    EXPECT_FLOAT_EQ(cat.camYpos, 10);
    EXPECT_FLOAT_EQ(cat.gripperPOS.y, 5);
    EXPECT_FLOAT_EQ(r.ui->bonus_infoGO->transform().position().y, 20);
    EXPECT_FLOAT_EQ(head.TR->position().y, 2);
}

TEST(WorldAndVessel, AHeadStillOnTheCatIsLeftToTheCat) {
    test::run_rig r(true);
    start_run(r);
    r.part[0]->TR->set_position({0, 12.5f, 0}); // a shift of 10
    game::item& head = *r.worn->head;
    ASSERT_NE(head.TR->parent(), nullptr);
    const float local_y = head.TR->local_position().y;
    r.WORLD->offset_world();
    EXPECT_FLOAT_EQ(head.TR->local_position().y, local_y);
}

TEST(WorldAndVessel, TheFishTimerStandsWhileTheRunIsOffOrTheShopIsOpen) {
    test::run_rig r(true);
    start_run(r);
    game::world_controller& w = *r.WORLD;
    w.front_fish_timer_limit = 1000;
    struct row {
        const char* what;
        bool wrecked;
        bool shop;
        bool runs;
    };
    for (const row& c : {row{"playing", false, false, true}, row{"wrecked", true, false, false},
                         row{"in the shop", false, true, false}}) {
        SCOPED_TRACE(c.what);
        r.worn->boat->glassRB->set_is_kinematic(!c.wrecked);
        r.ui->shop_mode = c.shop;
        w.front_fish_timer = 0;
        r.frames(4);
        if (c.runs)
            EXPECT_GT(w.front_fish_timer, 0.0f);
        else
            EXPECT_EQ(w.front_fish_timer, 0.0f);
    }
}

TEST(WorldAndVessel, ThePartSeesACrackedDomeThroughTheWornBoat) {
    test::run_rig r(true);
    start_run(r);
    game::item& boat = *r.worn->boat;
    boat.broken_glassGO->set_active(false);
    EXPECT_FALSE(game::world_part_seam::dome_broken(*r.part[0]));
    boat.broken_glassGO->set_active(true);
    EXPECT_TRUE(game::world_part_seam::dome_broken(*r.part[0]));
}
