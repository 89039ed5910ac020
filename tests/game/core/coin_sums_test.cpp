/*
 * Checks that level and coin sums stop at the int limits, first in the static adders, then in a
 * player's counter, then in the banking of a bonus level. A wrapped sum would turn a full count
 * negative, and that value would then be saved.
 */
#include "../game_fixture.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/screen_effects_preset.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace {

using game::G;

TEST(CoinAndLevelSums, StopAtTheThirtyTwoBitLimitsInsteadOfWrapping) {
    struct row {
        int a, by, want;
    };
    // Sums inside the range pass unchanged: INT_MAX - 5 + 100 stops at INT_MAX, while INT_MIN +
    // INT_MAX is -1 and needs no limit.
    for (const row& r : std::vector<row>{{0, 1, 1},
                                         {5, -2, 3},
                                         {-7, 10, 3},
                                         {INT_MAX - 1, 1, INT_MAX},
                                         {INT_MAX, 1, INT_MAX},
                                         {INT_MAX - 5, 100, INT_MAX},
                                         {INT_MAX, INT_MAX, INT_MAX},
                                         {INT_MIN + 1, -2, INT_MIN},
                                         {INT_MIN, -1, INT_MIN},
                                         {INT_MIN, INT_MAX, -1},
                                         {INT_MAX, INT_MIN, -1}}) {
        EXPECT_EQ(G::lvl_add(r.a, r.by), r.want) << r.a << " + " << r.by;
        EXPECT_EQ(G::coins_add(r.a, r.by), r.want) << r.a << " + " << r.by;
    }
}

TEST(CoinAndLevelSums, ACounterFillsUpToTheLimitAndComesBackDown) {
    game::player::_coins c;
    c.count = INT_MAX - 30;
    c.add(25);
    EXPECT_EQ(c.count, INT_MAX - 5);
    c.add(25);
    EXPECT_EQ(c.count, INT_MAX);
    c.add(1);
    EXPECT_EQ(c.count, INT_MAX);
    // The excess is dropped, not remembered, so taking 100 away counts down from the limit itself.
    c.add(-100);
    EXPECT_EQ(c.count, INT_MAX - 100);
}

// The end of a bonus level banks the running coins into the saved count.
TEST(CoinAndLevelSums, BankingABonusLevelNearTheLimitSavesTheLimit) {
    test::game_fixture f;
    // 40 below the limit plus 75 would pass it by 35. The running coins still go to 0, so those 35
    // are lost.
    f.pl->coins.count = INT_MAX - 40;
    f.pl->coins_temp.count = 75;
    game::screen_effects_preset flash;
    flash.fin_bonus();
    EXPECT_EQ(f.pl->coins.count, INT_MAX);
    EXPECT_EQ(f.pl->coins_temp.count, 0);
    EXPECT_EQ(f.prefs().get_int("cur_coins", 0), 2147483647);

    f.pl->coins.count = 1200;
    f.pl->coins_temp.count = 75;
    flash.fin_bonus();
    EXPECT_EQ(f.pl->coins.count, 1275);
    EXPECT_EQ(f.prefs().get_int("cur_coins", 0), 1275);
}

} // namespace
