/*
 * Checks what the menu shows around a run: the rolling coin counter, the skip and shop buttons,
 * the bonus meter and banner, the tap hints and the goal label on the gate. The fixture opens
 * level 10 with 50 banked coins and lets the counter come to rest, so a test starts from a known
 * number. Tests then change the player, the vessel or the world part, and either advance frames or
 * call the menu's update methods directly. The last test builds its own rig, because it looks at
 * the very first frame.
 */
#include "../run_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using test::run_rig;

constexpr double step = 1.0 / 64.0;
// Follows the number in the price and goal labels, leading space included; the rolling counter
// shows a bare number.
const std::string coin = " <color=#FFCF31>\u03D5</color>";

// A level open in the menu state, the counter settled on the banked coins.
struct MenuRun : ::testing::Test {
    std::unique_ptr<run_rig> r;
    game::menu* ui = nullptr;

    void SetUp() override { open(); }
    void open(run_rig::tuner tune = {}) {
        r = std::make_unique<run_rig>(false, std::move(tune));
        r->frames(1);
        r->pl().cur_lvl = 10;
        r->pl().coins.count = 50;
        r->pl().restart_world(false, false, false);
        r->worn->reload();
        ui = r->ui;
        r->frames(1, step);
        roll();
        r->frames(1, step); // a still frame puts the phase back to 0
    }
    game::player& pl() { return r->pl(); }
    std::string shown() const { return ui->curcoins.TXT->text; }
    // Frames until the counter stops rolling.
    int roll() {
        int n = 0;
        while (ui->curcoins.count_old != ui->curcoins.count && n < 100) {
            r->frames(1, step);
            ++n;
        }
        return n;
    }
};

TEST_F(MenuRun, TheCoinCounterRollsFasterForSmallChanges) {
    struct row {
        int change, frames;
        const char* midway; // after two frames
    };
    // At 1/64 s a frame: rate 10 takes 7 frames, rate 8 exactly 8, rate 5 13.
    const std::vector<row> rows = {
        {1, 1, "51"}, {3, 7, "51"}, {12, 8, "53"}, {40, 13, "56"}, {-40, 13, "44"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.change);
        open();
        ASSERT_EQ(shown(), "50");
        pl().coins.count += c.change;
        int n = 0;
        // The frame comes before the test, since the two counts still agree until the menu has
        // seen the new amount.
        do {
            r->frames(1, step);
            ++n;
            if (n == 2) {
                EXPECT_EQ(shown(), c.midway);
            }
        } while (ui->curcoins.count_old != ui->curcoins.count && n < 100);
        EXPECT_EQ(n, c.frames);
        EXPECT_EQ(shown(), std::to_string(50 + c.change));
        r->frames(1, step);
        EXPECT_EQ(ui->curcoins.phase, 0.0f);
    }
}

TEST_F(MenuRun, RunningCoinsCountOnTheCounterAndAChangeMidRollGoesOnFromThere) {
    pl().coins_temp.count = 40;
    r->frames(4, step); // phase 4 x 5 / 64
    // Banked and running coins add up to 90, and 50 + 40 x 20/64 is exactly 62.5; the tie goes to
    // 62.
    EXPECT_EQ(shown(), "62");
    pl().coins_temp.count = 50;
    r->frames(1, step); // 50 + 50 x 25/64 = 69.53
    EXPECT_EQ(shown(), "70");
    // The new target keeps both the starting number and the phase. A whole roll takes 13 frames at
    // this rate and 5 are spent, hence the 8 below.
    EXPECT_EQ(ui->curcoins.count_old, 50);
    EXPECT_EQ(roll(), 8);
    EXPECT_EQ(shown(), "100");
}

TEST_F(MenuRun, TheSkipButtonsFollowTheCoinsAndThePrice) {
    struct row {
        int coins;
        bool coin_skip, ad_skip;
    };
    // Level 10 costs 100.
    for (const row& c : std::vector<row>{{100, true, false}, {99, false, true}, {0, false, true}}) {
        SCOPED_TRACE(c.coins);
        pl().coins.count = c.coins;
        // The two skips exclude each other: exactly the price is enough for the coin skip, and one
        // coin less offers the advertisement instead.
        ui->update_menu_btns();
        EXPECT_TRUE(ui->show_menu_btns);
        EXPECT_EQ(ui->skip_coinBTN->enabled(), c.coin_skip);
        EXPECT_EQ(ui->skip_adBTN->enabled(), c.ad_skip);
        EXPECT_TRUE(ui->shopBTN->enabled());
        EXPECT_EQ(ui->skip_coinTXT->text, "100" + coin);
    }
}

TEST_F(MenuRun, NoButtonInABonusLevelTheShopAParcelWaitARunOrANegativeMeter) {
    struct row {
        const char* name;
        std::function<void(run_rig&)> set;
    };
    const std::vector<row> rows = {
        {"bonus part", [](run_rig& rig) { rig.WORLD->parts[0]->BONUS = true; }},
        {"shop", [](run_rig& rig) { rig.ui->shop_mode = true; }},
        {"parcel pending", [](run_rig& rig) { rig.WORLD->parts[0]->parcelGO = rig.star; }},
        {"playing", [](run_rig& rig) { rig.cat->start_playing = true; }},
        {"negative meter", [](run_rig& rig) { rig.pl().bonus_progress = -1; }},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        open();
        pl().coins.count = 500;
        ui->update_menu_btns();
        // Proves the buttons were on before the row's single condition is set. With 500 coins the
        // advertisement skip is off already, so the coin skip and the shop show the change.
        ASSERT_TRUE(ui->skip_coinBTN->enabled());
        c.set(*r);
        ui->update_menu_btns();
        EXPECT_FALSE(ui->show_menu_btns);
        EXPECT_FALSE(ui->skip_coinBTN->enabled());
        EXPECT_FALSE(ui->skip_adBTN->enabled());
        EXPECT_FALSE(ui->shopBTN->enabled());
    }
}

TEST_F(MenuRun, TheMenuStateReturnsWhenTheBoatRestsAtTheBottomWithNothingCollected) {
    struct row {
        const char* name;
        std::function<void(run_rig&)> set;
        bool returns;
    };
    // The first row meets all the conditions, and each of the others breaks just one: a speed of
    // 0.2 is too fast for rest and a height of 1.2 above the part too high for the bottom.
    const std::vector<row> rows = {
        {"at rest", [](run_rig&) {}, true},
        {"running coins", [](run_rig& rig) { rig.pl().coins_temp.count = 3; }, false},
        {"moving",
         [](run_rig& rig) {
             rig.RB->set_velocity({0.0f, 0.2f, 0.0f});
         },
         false},
        {"too high",
         [](run_rig& rig) {
             rig.vessel->transform().set_position(rig.part[0]->transform().position() +
                                                  engine::vec3(0, 1.2f, 0));
         },
         false},
        {"dome gone", [](run_rig& rig) { rig.worn->boat->glassRB->set_is_kinematic(false); }, false},
        {"parcel pending", [](run_rig& rig) { rig.WORLD->parts[0]->parcelGO = rig.star; }, false},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        open();
        r->cat->start_playing = true;
        // Puts the buttons into their state for a run, so their return below can only come from
        // late_update.
        ui->update_menu_btns();
        ASSERT_FALSE(ui->shopBTN->enabled());
        c.set(*r);
        r->RB->set_use_gravity(false);
        // Called alone, without a frame, so no physics step moves the boat between the setup and
        // the check.
        ui->late_update();
        EXPECT_EQ(r->cat->start_playing, !c.returns);
        EXPECT_EQ(ui->shopBTN->enabled(), c.returns);
    }
}

TEST_F(MenuRun, TheBonusMeterShowsStarsOfTheRequirementAndHidesWhenNegative) {
    EXPECT_EQ(ui->bonus_scoreTXT->text, "0/10 \u01F4");
    engine::scene_object& box = ui->bonus_scoreTXT->transform().parent()->object();
    EXPECT_TRUE(box.active_self());
    // A value other than 0, so the update can be seen to start the tween again.
    ui->bonus_scoreTW->phase = 0.6f;
    pl().bonus_progress = 3;
    ui->update_bonus_score();
    EXPECT_EQ(ui->bonus_scoreTXT->text, "3/10 \u01F4");
    EXPECT_EQ(ui->bonus_scoreTW->phase, 0.0f);
    pl().bonus_progress = -1;
    ui->update_bonus_score();
    EXPECT_FALSE(box.active_self());
    // Zero is the lowest progress that shows the meter; the box hidden by -1 has to come back.
    pl().bonus_progress = 0;
    ui->update_bonus_score();
    EXPECT_TRUE(box.active_self());
}

TEST_F(MenuRun, TheBannerShowsTheFullMeterAboveTheCamera) {
    // The banner takes just the height from the camera, 7 + 3 = 10, and stays at 0 sideways and in
    // depth. The progress is still 0 here, so the full meter comes from the requirement.
    r->camera->transform().set_position({0.5f, 7.0f, -10.0f});
    ui->show_bonus_info();
    EXPECT_EQ(ui->bonus_infoTM->text, "<size=50>10/10 \u01F4</size>\nBONUS!");
    EXPECT_TRUE(ui->bonus_infoGO->active_self());
    EXPECT_EQ(ui->bonus_infoGO->transform().position(), engine::vec3(0.0f, 10.0f, 0.0f));
}

TEST_F(MenuRun, TapHintsFadeInInTheMenuStateAndOutInTheRun) {
    // A restart puts the fade at 0.01; two frames in.
    r->pl().restart_world(false, false, false);
    r->frames(2, step);
    const float after_open = 0.01f + 2 * static_cast<float>(step);
    EXPECT_FLOAT_EQ(ui->LRalpha, after_open);
    EXPECT_FLOAT_EQ(ui->leftTXT->color.w, 0.7f * after_open);
    // The fade gains 1 a second and stops at 1; the text's own alpha is 0.7 of it.
    r->frames(64, step);
    EXPECT_FLOAT_EQ(ui->LRalpha, 1.0f);
    EXPECT_FLOAT_EQ(ui->rightTXT->color.w, 0.7f);
    EXPECT_EQ(ui->leftTXT->color, engine::color(1.0f, 1.0f, 1.0f, 0.7f));

    r->cat->start_playing = true;
    r->pl().coins_temp.count = 1; // keeps the run on
    r->frames(16, step);
    EXPECT_FLOAT_EQ(ui->LRalpha, 0.75f);
    EXPECT_FLOAT_EQ(ui->leftTXT->color.w, 0.7f * 0.75f);
    // Over three seconds, more than the 1.75 needed to go from 0.75 to the lower limit of -1.
    // Below 0 the text's alpha stays at 0.
    r->frames(200, step);
    EXPECT_FLOAT_EQ(ui->LRalpha, -1.0f);
    EXPECT_EQ(ui->leftTXT->color.w, 0.0f);
    // From -1 a second passes unseen before the hints come back.
    r->cat->start_playing = false;
    r->pl().coins_temp.count = 0;
    r->frames(64, step);
    EXPECT_EQ(ui->leftTXT->color.w, 0.0f);
    // The first 64 frames only brought the fade from -1 to 0; these 16 add 0.25.
    r->frames(16, step);
    EXPECT_FLOAT_EQ(ui->leftTXT->color.w, 0.7f * 0.25f);
}

TEST_F(MenuRun, RunningCoinsRefreshBothGatesGoalLabels) {
    game::world_part& here = *r->WORLD->parts[0];
    here.total_coins = 5;
    pl().coins_temp.count = 3;
    r->frames(1, step);
    EXPECT_EQ(here.GATE->coin_progress->text, "3/5" + coin);
    // The old count catching up shows that the menu has taken in the change.
    EXPECT_EQ(pl().coins_temp.count_old, 3);
}

TEST(MenuStart, FirstFrameHidesTheFadersAndButtonsAndFitsTheCamera) {
    // These values are set while the rig is being built, because the price, the coin offer and the
    // camera's view are all worked out by the end of the first frame.
    run_rig r(false, [](run_rig& rig) {
        rig.ctx().screen.width = 1080;
        rig.ctx().screen.height = 2400;
        auto& cam = rig.camera->add_component<engine::camera>();
        rig.g().cam = &cam;
        rig.pl().coins4ad = 120;
        rig.pl().cur_lvl = 25;
    });
    r.frames(1);
    game::menu& ui = *r.ui;
    EXPECT_FALSE(ui.MIDFADER->active_self());
    EXPECT_FALSE(ui.ENDFADER->active_self());
    EXPECT_FALSE(ui.exit_shop_btn->active_self());
    EXPECT_FALSE(ui.bonus_parcel_BTNGO->active_self());
    EXPECT_FALSE(ui.setsGO->active_self());
    EXPECT_TRUE(ui.STARTFADER->active_self());
    EXPECT_FALSE(ui.shopBTN->enabled());
    EXPECT_FALSE(ui.skip_adBTN->enabled());
    EXPECT_FALSE(ui.skip_coinBTN->enabled());
    EXPECT_EQ(ui.skip_coinTXT->text, "110" + coin);
    EXPECT_EQ(ui.btn_coinsTXT->text, "+120");
    EXPECT_NEAR(ui.cam_fov(), 2400.0f / 1080.0f * 12.316f, 1e-4f);
    EXPECT_NEAR(r.g().cam->field_of_view, 27.3689f, 1e-3f);
}

} // namespace
