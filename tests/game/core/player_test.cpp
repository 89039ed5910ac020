/*
 * Checks the player's own rules one at a time: prices, bonus requirement, choice of looks, worn
 * items, screen size and frame rate. Each test builds a fixture, writes the player's fields or the
 * stored preferences directly, calls one method and compares the result with the expected value,
 * mostly from a table of rows. Some tables get a fresh fixture for each row, while others reuse
 * one and overwrite the input before each call. The rows lean on the ends of the ranges: null,
 * unknown, negative and extreme values.
 */
#include "../game_fixture.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

using game::item;

namespace {

constexpr int int_min = std::numeric_limits<int>::min();
constexpr int int_max = std::numeric_limits<int>::max();

// The expected price is 100 plus mul for each whole step of levels, and it stops rising after 15
// steps. Level 299 gives 299 / 20 = 14 steps and 100 + 14 * 10 = 240, level 300 gives 15 steps and
// 250, and level 1000 stays at 250. Downwards only the range of int limits it.
TEST(PlayerPrices, SkipPriceStepsWithTheLevelUpToItsCap) {
    struct row {
        int lvl, step, mul, want;
    };
    // The last rows guard the arithmetic. The quotient int_min / -1 does not fit in an int, yet
    // the price must come out as the cap of 250. With step 1 the same level falls below the range
    // and must stop at int_min instead of wrapping. A step of 0 has to be caught before the
    // division.
    for (const row& r : std::vector<row>{{0, 20, 10, 100},
                                         {19, 20, 10, 100},
                                         {20, 20, 10, 110},
                                         {299, 20, 10, 240},
                                         {300, 20, 10, 250},
                                         {1000, 20, 10, 250},
                                         {-25, 20, 10, 90}, // division truncates toward zero
                                         {-1000000, 20, 10, -499900},
                                         {5000, 0, 10, 100}, // a step of 0 never raises the price
                                         {int_max, 1, 10, 250},
                                         {int_min, 1, 10, int_min},
                                         {int_min, -1, 10, 250}}) {
        test::game_fixture f;
        f.pl->cur_lvl = r.lvl;
        f.pl->skip4coins_step = r.step;
        f.pl->skip4coins_mul = r.mul;
        EXPECT_EQ(f.pl->skip4coins(), r.want) << "level " << r.lvl << " step " << r.step;
    }
}

// Level 40 has a skip price of 120, so two earlier keeps give 120 * (1 + 2) = 360. With int_max
// keeps both the added one and the product leave the range of int, and the price must stay at
// int_max.
TEST(PlayerPrices, KeepingStarsCostsTheSkipPriceTimesOnePlusTheKeepsSoFar) {
    test::game_fixture f;
    f.pl->cur_lvl = 40;
    struct row {
        int used, want;
    };
    for (const row& r : std::vector<row>{{0, 120}, {1, 240}, {2, 360}, {int_max, int_max}}) {
        f.pl->save_stars_used = r.used;
        EXPECT_EQ(f.pl->save_stars4coins(), r.want) << r.used;
    }
}

// The fixture's steps are 2, 3 and 5. An index past the end reads the last step and a negative one
// reads the first, so ids 3 and 70 both need 5 and id -4 needs 2.
TEST(PlayerBonus, RequirementUsesTheLastStepPastTheEnd) {
    test::game_fixture f;
    struct row {
        int bonus_id, want;
    };
    for (const row& r : std::vector<row>{{0, 2}, {1, 3}, {2, 5}, {3, 5}, {70, 5}, {-4, 2}}) {
        f.pl->bonus_id = r.bonus_id;
        EXPECT_EQ(f.pl->bonus_progress_req(), r.want) << r.bonus_id;
    }
    // With no steps there is no last entry to fall back on, so the requirement is 0.
    f.pl->bonus_ids.clear();
    EXPECT_EQ(f.pl->bonus_progress_req(), 0);
}

// A current look that is null or not in the catalogue has no successor, so the step goes to the
// first entry, the same place where the last entry wraps to.
TEST(PlayerLooks, AtmosphereAndGarbageStepThroughTheCatalogueAndWrap) {
    test::game_fixture f;
    game::atmosphere_preset stray{"stray"};
    engine::mesh odd{"odd"};
    struct atmo_row {
        game::atmosphere_preset* from;
        game::atmosphere_preset* want;
    };
    for (const atmo_row& r : std::vector<atmo_row>{{&f.reef, &f.kelp},
                                                   {&f.kelp, &f.abyss},
                                                   {&f.abyss, &f.reef},
                                                   {&stray, &f.reef},
                                                   {nullptr, &f.reef}}) {
        f.pl->atmosphere = r.from;
        f.pl->next_atmosphere();
        EXPECT_EQ(f.pl->atmosphere, r.want) << (r.from ? r.from->name : "none");
    }
    struct garbage_row {
        engine::mesh* from;
        engine::mesh* want;
    };
    for (const garbage_row& r : std::vector<garbage_row>{{&f.can, &f.bottle},
                                                         {&f.bottle, &f.tyre},
                                                         {&f.tyre, &f.can},
                                                         {&odd, &f.can},
                                                         {nullptr, &f.can}}) {
        f.pl->garbage = r.from;
        f.pl->next_garbage();
        EXPECT_EQ(f.pl->garbage, r.want) << (r.from ? r.from->name : "none");
    }

    // An empty catalogue has nothing to step to.
    f.ITEMS.atmospheres.clear();
    f.ITEMS.garbages.clear();
    // Looks from outside the catalogue are set here so that the checks below tell "left alone"
    // from "reset to null".
    f.pl->atmosphere = &stray;
    f.pl->garbage = &odd;
    f.pl->next_atmosphere();
    f.pl->next_garbage();
    EXPECT_EQ(f.pl->atmosphere, &stray);
    EXPECT_EQ(f.pl->garbage, &odd);
}

TEST(PlayerItems, CustomItemIsWornInTheSlotOfItsType) {
    test::game_fixture f;
    item* cap = f.item_named("head_cap");
    item* scarf = f.item_named("body_scarf");
    item* duck = f.item_named("boat_duck");
    for (item* it : {cap, scarf, duck})
        f.pl->set_custom_item(it);
    EXPECT_EQ(f.pl->head.get(), cap);
    EXPECT_EQ(f.pl->body.get(), scarf);
    EXPECT_EQ(f.pl->boat.get(), duck);
    // A null item has no type to pick a slot by, so the call must change nothing and the cap stays
    // on.
    f.pl->set_custom_item(nullptr);
    EXPECT_EQ(f.pl->head.get(), cap);
}

// A request needs both stored sizes, and each must be at least 1 and fit in an int after any
// halving. Halving drops the fraction, so 1081 becomes 540, and a size of 1 becomes 0 and is
// refused. The row with 1e20 is there because converting such a float to int is undefined in C++.
TEST(PlayerScreen, ResolutionIsTheStoredNativeSizeHalvedUnlessHd) {
    struct row {
        std::optional<float> x, y;
        bool hd;
        std::optional<std::pair<int, int>> want;
    };
    for (const row& r : std::vector<row>{{1081, 2400, false, std::pair{540, 1200}},
                                         {1081, 2400, true, std::pair{1081, 2400}},
                                         {std::nullopt, std::nullopt, false, std::nullopt},
                                         {std::nullopt, std::nullopt, true, std::nullopt},
                                         {1080, std::nullopt, true, std::nullopt},
                                         {1, 1, false, std::nullopt},
                                         {-1080, 1920, true, std::nullopt},
                                         {1e20f, 1920, true, std::nullopt}}) {
        test::game_fixture f;
        if (r.x) f.prefs().set_float("default_resolution_x", *r.x);
        if (r.y) f.prefs().set_float("default_resolution_y", *r.y);
        f.pl->enable_HD = r.hd;
        // A copy, not a reference: the request counter is compared with its value before the call,
        // so requests made while the fixture was built do not count.
        const engine::screen_state before = f.ctx.screen;
        f.pl->update_resolution();
        const engine::screen_state& now = f.ctx.screen;
        if (!r.want) {
            EXPECT_EQ(now.resolution_requests, before.resolution_requests);
            continue;
        }
        EXPECT_EQ(now.resolution_requests, before.resolution_requests + 1);
        EXPECT_EQ(now.requested_width, r.want->first);
        EXPECT_EQ(now.requested_height, r.want->second);
        EXPECT_TRUE(now.requested_fullscreen);
    }
}

TEST(PlayerScreen, FrameRateIsSixtyUnlessTheDebugLimitIsOn) {
    struct row {
        bool use_limit;
        int limit;
        int want;
    };
    for (const row& r : std::vector<row>{{false, 15, 60}, {true, 15, 15}, {true, 30, 30}, {false, 30, 60}}) {
        test::game_fixture f;
        // No row expects 0, so a matching rate proves that prepare_camera wrote it.
        f.ctx.time.target_frame_rate = 0;
        f.g->dbg_use_fps_limit = r.use_limit;
        f.g->dbg_set_fps_limit = r.limit;
        f.pl->prepare_camera();
        EXPECT_EQ(f.ctx.time.target_frame_rate, r.want);
    }
    test::game_fixture f;
    // The limit is still 15 when the switch goes on, so the 60 expected at the end shows that the
    // limit is not used without a registry.
    EXPECT_EQ(f.g->dbg_set_fps_limit, 15);
    f.g->dbg_use_fps_limit = true;
    game::G::AME = nullptr; // the splash has a player but no registry
    f.pl->prepare_camera();
    EXPECT_EQ(f.ctx.time.target_frame_rate, 60);
}

} // namespace
