/*
 * Checks what a level restart resets, what it keeps and when it runs. The rig builds a whole run;
 * a test puts it in a known state, calls the restart directly, through a level skip or by letting
 * the first frames pass, and then reads the player, course, boat, menu and store. Frames matter,
 * because components finish their start-up in them and restart mode ends by game time. Other tests
 * take parts of the scene away before start-up, and the last one checks that the progress digest
 * reacts to the fields it covers.
 */
#include "../run_fixture.h"
#include "engine/core/state_digest.h"

#include <algorithm>
#include <functional>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using test::run_rig;

// A run in the middle of a level: coins on the way, a star meter part full,
// a paid star keep, the boat flying with the claw out and the dome cracked.
void mid_run(run_rig& r) {
    // The values differ from what a restart leaves behind, so a field the restart forgets to reset
    // shows up in the checks. The coins in pl.coins are the exception: they belong to the player
    // and must survive.
    game::player& pl = r.pl();
    pl.coins.count = 300;
    pl.coins_temp.count = 7;
    pl.bonus_progress = 4;
    pl.save_stars_used = 2;
    r.cat->start_playing = true;
    r.cat->dead_timer = 0.5f;
    r.cat->old_dead_timer = 0.25f;
    r.RB->set_velocity({1.0f, 2.0f, 0.0f});
    r.RB->set_angular_velocity(3.0f);
    r.vessel->transform().set_position({1.5f, 13.0f, 0.0f});
    r.arrow->transform().set_local_scale({1.0f, 1.0f, 1.0f});
    r.gripper->set_active(true);
    r.cargo->set_enabled(true);
    r.ui->bonus_infoGO->set_active(true);
    r.ui->save_starsGO->set_active(true);
    r.ui->MIDFADER->set_active(true);
    r.ui->ENDFADER->set_active(true);
    r.ui->LRalpha = -0.7f;
    r.star->set_active(true);
    r.worn->boat->broken_glassGO->set_active(true);
}

// The three flags act independently: the first makes the first part a bonus part, the second keeps
// the meter together with the paid star keeps, and the third keeps a cracked dome. What no flag
// governs must come out the same in each row.
TEST(RestartWorld, EachCallerKeepsTheLevelAndResetsWhatItsArgumentsSay) {
    struct row {
        const char* caller;
        bool set_bonus, save_bonus_progress, save_glass_condition;
    };
    const std::vector<row> rows = {
        {"first start", false, false, false},
        {"restart after the run ended", false, false, false},
        {"skip", false, true, true},
        {"keeping the stars on a bonus part", true, true, false},
        {"a flash's bonus restart", true, true, true},
        {"end of a bonus level", false, false, true},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.caller);
        run_rig r;
        // The order matters: the first restart opens level 12 and the worn items are reloaded,
        // then three frames let the scene settle before mid_run disturbs it. Disturbing it earlier
        // would let those steps overwrite the state under test.
        r.frames(2);
        r.pl().cur_lvl = 12;
        r.pl().restart_world(false, false, false);
        r.worn->reload();
        r.frames(3);
        mid_run(r);

        r.pl().restart_world(c.set_bonus, c.save_bonus_progress, c.save_glass_condition);
        game::player& pl = r.pl();
        EXPECT_EQ(pl.cur_lvl, 12);
        // Parts carry consecutive level numbers, so restarting level 12 puts 12 in the first part
        // and 13 in the next. Only the first can become the bonus part.
        EXPECT_EQ(r.WORLD->parts[0]->ID, 12);
        EXPECT_EQ(r.WORLD->parts[1]->ID, 13);
        EXPECT_EQ(r.WORLD->parts[0]->BONUS, c.set_bonus);
        EXPECT_FALSE(r.WORLD->parts[1]->BONUS);
        EXPECT_EQ(pl.bonus_progress, c.save_bonus_progress ? 4 : 0);
        // The keeps already paid for follow the meter: a kept meter of 4 keeps its count of 2, and
        // a cleared meter sets the keep price back to its base.
        EXPECT_EQ(pl.save_stars_used, c.save_bonus_progress ? 2 : 0);
        // The dome was cracked in mid_run, so the flag alone decides the outcome here. With a
        // whole dome the same flag leaves it whole, as the test with the empty catalogue shows.
        EXPECT_EQ(pl.glas_broken, c.save_glass_condition);
        EXPECT_EQ(pl.coins_temp.count, 0);
        // Coins picked up on the way are dropped with the run, not paid into the 300 the player
        // owns.
        EXPECT_EQ(pl.coins.count, 300);
        EXPECT_EQ(r.ui->STARTFADER->active_self(), !c.set_bonus);
        EXPECT_FALSE(r.ui->MIDFADER->active_self());
        EXPECT_FALSE(r.ui->ENDFADER->active_self());
        EXPECT_FALSE(r.ui->bonus_infoGO->active_self());
        EXPECT_FALSE(r.ui->save_starsGO->active_self());
        EXPECT_FALSE(r.star->active_self());
        EXPECT_FLOAT_EQ(r.ui->LRalpha, 0.01f);
        EXPECT_FALSE(pl.BONUS);
        EXPECT_FALSE(pl.TEMP_BONUS);
        EXPECT_TRUE(pl.restart_world_mode);

        // The boat starts 0.8 above the origin of the first part. The transform and the body are
        // both checked, since a body left at the old place would disagree with the boat that is
        // shown.
        const engine::vec3 spot = r.WORLD->parts[0]->transform().position() + engine::vec3(0, 0.8f, 0);
        EXPECT_LT(glm::length(r.vessel->transform().position() - spot), 1e-5f);
        EXPECT_LT(glm::length(r.RB->position() - spot), 1e-5f);
        // Leftover speed or spin would carry the boat off the start spot on the next physics step.
        EXPECT_EQ(r.RB->velocity(), engine::vec3(0.0f));
        EXPECT_EQ(r.RB->angular_velocity(), 0.0f);
        EXPECT_FLOAT_EQ(r.camera->transform().position().y, spot.y + 1);
        EXPECT_FALSE(r.cat->start_playing);
        EXPECT_EQ(r.cat->dead_timer, 3.0f);
        EXPECT_EQ(r.cat->old_dead_timer, 3.0f);
        EXPECT_EQ(r.arrow->transform().local_scale(), engine::vec3(0.0f));
        EXPECT_FALSE(r.gripper->active_self());
        EXPECT_FALSE(r.cargo->enabled());
        EXPECT_FLOAT_EQ(r.WORLD->parts[0]->GATE->gate_phase, 0.001f);

        // The cat sits back in the boat and the dome is whole and on.
        EXPECT_EQ(r.cat_figure->transform().parent(), &r.item_root->transform());
        EXPECT_EQ(r.cat_figure->transform().local_position(), engine::vec3(0.0f, 0.247f, 0.0f));
        EXPECT_TRUE(r.worn->boat->glassRB->is_kinematic());
        EXPECT_FALSE(r.worn->body->GO->active_self());

        // Every button slid away and came back as the menu state says: none
        // on a bonus part, else the shop and one of the two skips.
        for (engine::ui_button* btn : {r.ui->shopBTN.get(), r.ui->skip_adBTN.get(), r.ui->skip_coinBTN.get()})
            EXPECT_EQ(btn->object().get_component<game::hidebl_btn>()->hide_phase(), 1.0f)
                << btn->object().name();
        EXPECT_EQ(r.ui->shopBTN->enabled(), !c.set_bonus);
        EXPECT_EQ(r.ui->skip_coinBTN->enabled(), !c.set_bonus);
        EXPECT_FALSE(r.ui->skip_adBTN->enabled());
        // The label must show the meter after the reset, so it reads 4/10 when the progress is
        // kept and 0/10 when it is cleared.
        EXPECT_EQ(r.ui->bonus_scoreTXT->text, std::to_string(pl.bonus_progress) + "/10 \u01F4");
    }
}

// The first restart already reads 1, so the rig's first frame adds nothing to the count. Restarts
// 11 and 12 stay at 10.
TEST(RestartWorld, SkipTimerCountsRestartsUpToTen) {
    run_rig r;
    r.frames(1);
    for (int i = 1; i <= 12; ++i) {
        r.pl().restart_world(false, false, false);
        EXPECT_EQ(r.pl().skip_timer, std::min(i, 10));
    }
}

// Both ways of skipping raise the level and keep the meter and the star keeps, and only the paid
// one takes coins. The stored values are read as well, because a skip has to save by itself.
TEST(RestartWorld, SkippingRaisesTheLevelByOnePaysWhenForCoinsAndSaves) {
    for (bool for_coins : {true, false}) {
        SCOPED_TRACE(for_coins ? "for coins" : "after an advertisement");
        run_rig r;
        r.frames(1);
        game::player& pl = r.pl();
        pl.cur_lvl = 39;
        // A plain restart clears the meter and the keeps, so the values under test are set after
        // it.
        pl.restart_world(false, false, false);
        pl.coins.count = 150;
        pl.bonus_progress = 6;
        pl.save_stars_used = 1;
        pl.skip_lvl(for_coins);
        // Level 40 and above costs 120; the price is taken at level 39 (110).
        const int coins = for_coins ? 40 : 150;
        EXPECT_EQ(pl.cur_lvl, 40);
        EXPECT_EQ(r.WORLD->parts[0]->ID, 40);
        EXPECT_EQ(pl.coins.count, coins);
        EXPECT_EQ(pl.bonus_progress, 6);
        EXPECT_EQ(pl.save_stars_used, 1);
        EXPECT_EQ(r.gf->prefs().get_int("cur_lvl", -1), 40);
        EXPECT_EQ(r.gf->prefs().get_int("cur_coins", -1), coins);
    }
}

// The 200 frames at time scale 0 must not bring the end any closer, so the delay is not counted in
// frames or real time. Once time runs, the mode is still on after 63 frames and off after 65.
TEST(RestartWorld, RestartModeEndsOneSecondOfGameTimeLater) {
    run_rig r;
    r.frames(1);
    r.pl().restart_world(false, false, false);
    r.ctx().time.time_scale = 0;
    r.frames(200);
    EXPECT_TRUE(r.pl().restart_world_mode);
    r.ctx().time.time_scale = 1;
    r.frames(63);
    EXPECT_TRUE(r.pl().restart_world_mode);
    r.frames(2);
    EXPECT_FALSE(r.pl().restart_world_mode);
}

// Course, cat and menu are removed before the first frame, so the restart meets empty references.
// It must still do the player's own part, such as dropping the coins of the run.
TEST(RestartWorld, WithoutACourseTheLevelStaysAndNothingBreaks) {
    run_rig r(false, [](run_rig& rig) {
        rig.g().WORLD.reset();
        rig.g().catS.reset();
        rig.g().MENU.reset();
    });
    r.frames(1);
    r.pl().cur_lvl = 5;
    r.pl().coins_temp.count = 4;
    r.pl().restart_world(false, false, false);
    EXPECT_EQ(r.pl().cur_lvl, 5);
    EXPECT_EQ(r.pl().coins_temp.count, 0);
}

// With no catalogue entries and no current looks there is nothing to pick for the course, yet the
// level must still be laid out.
TEST(RestartWorld, AnEmptyCatalogueAndNoLooksAreSkipped) {
    run_rig r(false, [](run_rig& rig) {
        rig.fixture->ITEMS.atmospheres.clear();
        rig.fixture->ITEMS.garbages.clear();
        rig.fixture->ITEMS.head_line.clear();
        rig.pl().atmosphere = nullptr;
        rig.pl().garbage = nullptr;
    });
    r.frames(1);
    r.pl().cur_lvl = 3;
    r.pl().restart_world(false, false, true);
    r.frames(5);
    EXPECT_EQ(r.pl().cur_lvl, 3);
    EXPECT_EQ(r.WORLD->parts[0]->ID, 3);
    // Keeping the dome's condition does not crack it: it was whole before the restart, so it stays
    // whole.
    EXPECT_FALSE(r.pl().glas_broken);
}

// Stands after the player in the scene: its first-frame step runs after the
// player's start, and sees whether the level was opened already.
class first_frame_probe : public engine::component_of<first_frame_probe> {
public:
    // Starts as true so that the check for false fails if start() never ran.
    bool saw_restart = true;
    void start() override {
        const game::G* g = game::G::AME.get();
        saw_restart = g && g->PL && g->PL->restart_world_mode;
    }
};

// The level from the store is opened in the second frame. After the first, no restart has happened
// and nothing is worn; after the second, level 10 is laid out and the default items are on. A
// restart inside the first frame could be undone by components that start later.
TEST(RestartWorld, TheFirstLevelStartRunsAfterEveryOtherFirstFrameStep) {
    auto store = engine::preference_store::open_in_memory();
    store->set_int("cur_lvl", 10);
    first_frame_probe* probe = nullptr;
    // The callback runs while the rig is being built, so the probe exists before the first frame.
    // The vessel's object owns it, and the pointer is good as long as the rig lives.
    run_rig r(
        true, [&](run_rig& rig) { probe = &rig.vessel->add_component<first_frame_probe>(); },
        std::move(store));
    r.frames(1);
    EXPECT_FALSE(probe->saw_restart);
    EXPECT_FALSE(r.pl().restart_world_mode);
    EXPECT_FALSE(r.worn->head);
    r.frames(1);
    EXPECT_TRUE(r.pl().restart_world_mode);
    EXPECT_EQ(r.pl().cur_lvl, 10);
    EXPECT_EQ(r.WORLD->parts[0]->ID, 10);
    // The menu switched its buttons off on its first frame; the level start
    // came after and put the menu state back.
    EXPECT_TRUE(r.ui->shopBTN->enabled());
    EXPECT_TRUE(r.ui->skip_adBTN->enabled());
    ASSERT_TRUE(r.worn->head && r.worn->body && r.worn->boat);
    EXPECT_EQ(r.worn->head->object().name(), "head_none");
    EXPECT_EQ(r.worn->boat->object().name(), "boat_basic");
    EXPECT_EQ(r.ctx().time.target_frame_rate, 60);
}

// Each change gets its own fixture and touches one field, so a field left out of the digest fails
// under its own index.
TEST(RestartWorld, TheProgressDigestFollowsLevelCoinsMeterAndWornItems) {
    auto digest = [](game::player& p) {
        engine::state_digest d;
        p.digest(d);
        return d.value();
    };
    const std::vector<std::function<void(test::game_fixture&)>> changes = {
        [](test::game_fixture& f) { f.pl->cur_lvl += 1; },
        [](test::game_fixture& f) { f.pl->coins.count += 1; },
        [](test::game_fixture& f) { f.pl->coins_temp.count += 1; },
        [](test::game_fixture& f) { f.pl->bonus_progress += 1; },
        [](test::game_fixture& f) { f.pl->head = f.item_named("head_cap"); },
        [](test::game_fixture& f) { f.pl->body = f.item_named("body_scarf"); },
        [](test::game_fixture& f) { f.pl->boat = f.item_named("boat_duck"); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        test::game_fixture f;
        const auto base = digest(*f.pl);
        // Digesting the unchanged player twice must give the same value; otherwise the difference
        // checked below would prove nothing.
        EXPECT_EQ(digest(*f.pl), base);
        changes[i](f);
        EXPECT_NE(digest(*f.pl), base);
    }
}

} // namespace
