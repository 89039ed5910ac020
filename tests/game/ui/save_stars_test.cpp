#include "dialogs_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using test::offer_rig;

const std::string coin = " <color=#FFCF31>\u03D5</color>";
const std::string ad_glyph = "\xCE\x9E"; // U+039E

// At level 12 skipping costs 100, so the first offer does too.
constexpr int price = 100;

TEST(SaveStars, TheCountdownShowsThreeTwoOneZeroTicksForEachAndLapses) {
    offer_rig o;
    o.pl().coins.count = 0;
    o.show_offer();
    EXPECT_EQ(o.digit(), "3");
    std::vector<std::string> digits = {o.digit()};
    int ticks = 0, frames = 0;
    float last = o.save_timer.TIME;
    while (o.showing() && frames < 400) {
        o.frames(1);
        ++frames;
        if (o.save_timer.TIME != last) ++ticks;
        last = o.save_timer.TIME;
        if (o.showing() && o.digit() != digits.back()) digits.push_back(o.digit());
    }
    EXPECT_EQ(digits, (std::vector<std::string>{"3", "2", "1", "0"}));
    EXPECT_EQ(ticks, 4);
    EXPECT_FALSE(o.showing());
    // 3.35 s from 3.6 down to the last quarter second, at 64 frames a second.
    EXPECT_GE(frames, 214);
    EXPECT_LE(frames, 215);
    EXPECT_EQ(o.offer->timer, 0.0f);
    // Lapsed, it restarted nothing: the vessel's countdown ends the run.
    EXPECT_EQ(o.pl().save_stars_used, 0);
    EXPECT_EQ(o.pl().bonus_progress, 3);
}

TEST(SaveStars, EachNewDigitPulsesAndTicksOneFrameLater) {
    offer_rig o;
    o.show_offer();
    // The first frame ticks for the 3 it opened with.
    EXPECT_EQ(o.ticks_over(1), 1);
    EXPECT_EQ(o.ticks_over(60), 0);
    // 3.6 - 71/64 = 2.4906: the 2 appears on frame 71 and ticks on frame 72.
    EXPECT_EQ(o.ticks_over(10), 0);
    EXPECT_EQ(o.digit(), "2");
    o.pulse->phase = 0.9f;
    EXPECT_EQ(o.ticks_over(1), 1);
    EXPECT_LT(o.pulse->phase, 0.1f); // started over
}

TEST(SaveStars, ADigitHalfwayRoundsToEven) {
    struct row {
        float at;
        const char* shown;
    };
    // Each timer lands exactly on the half after one 1/64 s frame.
    for (const row& c : {row{2.5f, "2"}, row{1.5f, "2"}, row{0.5f, "0"}}) {
        SCOPED_TRACE(c.at);
        offer_rig o;
        o.show_offer();
        o.offer->timer = c.at + 1.0f / 64.0f;
        o.frames(1);
        ASSERT_EQ(o.offer->timer, c.at);
        EXPECT_EQ(o.digit(), c.shown);
    }
}

TEST(SaveStars, ATapInTheFirstThirdOfASecondIsIgnoredAndALaterOneAccepted) {
    struct row {
        int frames;
        bool accepted;
    };
    // 19 frames: 0.297 s in; 26 frames: 0.406 s in.
    for (const row& c : {row{19, false}, row{26, true}}) {
        SCOPED_TRACE(c.frames);
        offer_rig o;
        o.pl().coins.count = 250;
        o.show_offer();
        o.frames(c.frames);
        o.offer->press_this();
        EXPECT_EQ(o.pl().coins.count, c.accepted ? 150 : 250);
        EXPECT_EQ(o.pl().save_stars_used, c.accepted ? 1 : 0);
        EXPECT_EQ(o.showing(), !c.accepted);
        EXPECT_EQ(o.offer->PAUSE, c.accepted);
    }
}

TEST(SaveStars, OneCoinShortAsksForAnAdvertisementAndExactlyThePriceLeavesNothing) {
    {
        offer_rig o;
        o.pl().coins.count = price - 1;
        o.show_offer();
        EXPECT_TRUE(o.offer->ADMOD);
        EXPECT_EQ(o.price(), ad_glyph);
        EXPECT_EQ(o.back->color, offer_rig::ad_colour);
        o.frames(30);
        o.offer->press_this();
        // Waiting for the advertisement: the countdown stops, the digit goes,
        // the coins stay.
        EXPECT_TRUE(o.offer->PAUSE);
        EXPECT_EQ(o.digit(), "");
        EXPECT_EQ(o.pl().coins.count, price - 1);
        const float left = o.offer->timer;
        o.frames(300);
        EXPECT_TRUE(o.showing());
        EXPECT_EQ(o.offer->timer, left);
    }
    {
        offer_rig o;
        o.pl().coins.count = price;
        o.show_offer();
        EXPECT_FALSE(o.offer->ADMOD);
        EXPECT_EQ(o.price(), "100" + coin);
        EXPECT_EQ(o.back->color, offer_rig::coin_colour);
        o.frames(30);
        o.offer->press_this();
        EXPECT_EQ(o.pl().coins.count, 0);
        // Paid and saved at once: the store holds the coins left.
        EXPECT_EQ(o.r->fixture->prefs().get_int("cur_coins", -1), 0);
        EXPECT_FALSE(o.showing());
        EXPECT_EQ(o.pl().bonus_progress, 3);
        EXPECT_FALSE(o.r->ui->STARTFADER->active_self());
    }
}

TEST(SaveStars, TheCoinPaymentRunsOncePerOffer) {
    offer_rig o;
    o.pl().coins.count = 1000;
    o.show_offer();
    o.frames(30);
    const int restarts = o.pl().skip_timer;
    o.offer->press_this();
    o.offer->press_this(); // a click and Enter in the same frame
    EXPECT_EQ(o.pl().coins.count, 1000 - price);
    EXPECT_EQ(o.pl().save_stars_used, 1);
    EXPECT_EQ(o.pl().skip_timer, restarts + 1);
}

TEST(SaveStars, CoinsSpentSinceTheOfferOpenedAreNeverDrivenBelowZero) {
    offer_rig o;
    o.pl().coins.count = price;
    o.show_offer();
    ASSERT_FALSE(o.offer->ADMOD);
    o.frames(30);
    o.pl().coins.count = price - 1;
    o.offer->press_this();
    EXPECT_EQ(o.pl().coins.count, price - 1);
    EXPECT_EQ(o.pl().save_stars_used, 0);
    EXPECT_TRUE(o.showing());
    EXPECT_FALSE(o.offer->PAUSE);
}

TEST(SaveStars, EachKeepDoublesThenTriplesThePriceUntilAFullRestart) {
    // Paid with coins, by advertisement, or one of each.
    for (const std::vector<bool>& by_ad :
         {std::vector<bool>{false, false}, std::vector<bool>{true, true}, std::vector<bool>{true, false}}) {
        SCOPED_TRACE(testing::PrintToString(by_ad));
        offer_rig o;
        for (std::size_t i = 0; i < by_ad.size(); ++i) {
            const int cost = price * static_cast<int>(i + 1);
            o.pl().coins.count = by_ad[i] ? cost - 1 : cost;
            o.show_offer();
            EXPECT_EQ(o.price(), by_ad[i] ? ad_glyph : std::to_string(cost) + coin);
            o.frames(30);
            o.offer->press_this();
            if (by_ad[i]) o.offer->ad_reward(o.offer->offer_number());
            ASSERT_FALSE(o.showing());
            EXPECT_EQ(o.pl().save_stars_used, static_cast<int>(i + 1));
        }
        o.pl().coins.count = 3 * price;
        o.show_offer();
        EXPECT_EQ(o.price(), "300" + coin);
        o.offer_go().set_active(false);
        o.pl().coins.count = 3 * price - 1;
        o.show_offer();
        EXPECT_EQ(o.price(), ad_glyph);

        // A lost run starts the count again.
        o.offer_go().set_active(false);
        o.pl().restart_world(false, false, false);
        o.pl().coins.count = price;
        o.show_offer();
        EXPECT_EQ(o.price(), "100" + coin);
    }
}

TEST(SaveStars, TheRewardRestartsKeepingTheStarsOnlyWhileItsOfferIsOpen) {
    // Open and waiting: the level restarts with the meter kept and a whole
    // dome, on a bonus part a bonus part again.
    {
        offer_rig o;
        o.pl().coins.count = 0;
        o.r->WORLD->parts[0]->BONUS = true;
        o.show_offer(4);
        o.frames(30);
        o.offer->press_this();
        const int restarts = o.pl().skip_timer;
        o.offer->ad_reward(o.offer->offer_number());
        EXPECT_EQ(o.pl().skip_timer, restarts + 1);
        EXPECT_EQ(o.pl().bonus_progress, 4);
        EXPECT_EQ(o.pl().save_stars_used, 1);
        EXPECT_TRUE(o.r->WORLD->parts[0]->BONUS);
        EXPECT_FALSE(o.showing());
        EXPECT_EQ(o.pl().coins.count, 0);
    }
    // The run ended while the advertisement played (a tap beside the offer):
    // the restart that followed is the only one.
    {
        offer_rig o;
        o.pl().coins.count = 0;
        o.show_offer(4);
        o.frames(30);
        o.offer->press_this();
        o.offer_go().set_active(false);
        o.pl().restart_world(false, false, false);
        const int restarts = o.pl().skip_timer;
        o.offer->ad_reward(o.offer->offer_number());
        EXPECT_EQ(o.pl().skip_timer, restarts);
        EXPECT_EQ(o.pl().save_stars_used, 0);
        EXPECT_EQ(o.pl().bonus_progress, 0);
    }
    // A reward asked in an earlier offer does not take the one now open.
    {
        offer_rig o;
        o.pl().coins.count = 0;
        o.show_offer(4);
        o.frames(30);
        o.offer->press_this();
        const std::uint32_t first = o.offer->offer_number();
        o.offer_go().set_active(false);
        o.show_offer(2);
        o.frames(30);
        o.offer->press_this();
        const int restarts = o.pl().skip_timer;
        o.offer->ad_reward(first);
        EXPECT_EQ(o.pl().skip_timer, restarts);
        EXPECT_TRUE(o.showing());
        o.offer->ad_reward(o.offer->offer_number());
        EXPECT_EQ(o.pl().skip_timer, restarts + 1);
    }
    // Not accepted yet: nothing to reward.
    {
        offer_rig o;
        o.pl().coins.count = 0;
        o.show_offer(4);
        o.frames(30);
        const int restarts = o.pl().skip_timer;
        o.offer->ad_reward(o.offer->offer_number());
        EXPECT_EQ(o.pl().skip_timer, restarts);
        EXPECT_TRUE(o.showing());
    }
}

} // namespace
