/*
 * Plays bonus parcels through a real game scene and checks what a gift leaves behind: the coin
 * queue, the bank, the display copies, the buttons and the stored preferences. Most tests lay a
 * parcel and call star_bang directly, which skips the catch and the opening; the last one moves
 * the boat and lets frames carry the parcel from idle to burst. The player's queue decides between
 * item and coins, and an item then waits for accept or decline in the menu. Parcels within a test
 * share one player, so their order matters.
 */
#include "bonus_gift_fixture.h"
#include "engine/anim/animation_player.h"
#include "engine/physics/rigid_body.h"
#include "game/ui/cat_items.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace {

using test::bonus_gift;

// At level 30 every gift is open but the golden shell (level 40); the
// catalogue lists them wreath, mask, collar, badge, jelly, shell.
TEST_F(bonus_gift, GiftsAlternateItemCoinsItemByTheCoinQueue) {
    start(30);
    // Queue 0 is the item turn and 1 the coin turn. The three parcels below take it 0 to 1
    // (wreath), 1 to 0 (coins), then 0 to 1 again (mask).
    pl().bonus_coin_queue = 0;
    pl().coins.count = 1000;
    // Price and gift counter are read before any parcel opens, so the later checks compare with
    // the starting state.
    const int price = pl().skip4coins();
    const int gifts_before = pl().bonus_id;

    game::bonus_parcel& first = lay_parcel();
    first.star_bang();
    game::item& wreath = gift("flower_wreath");
    EXPECT_EQ(first.BONUS.get(), &wreath);
    EXPECT_TRUE(wreath.purchased);
    EXPECT_EQ(pl().bonus_coin_queue, 1);
    EXPECT_EQ(pl().coins.count, 1000);
    EXPECT_EQ(pl().bonus_id, gifts_before + 1);
    EXPECT_EQ(pl().bonus_progress, -1);
    EXPECT_TRUE(buttons_shown());
    EXPECT_FALSE(first.root->object().active_self());
    // The wreath stands on the display over the body the cat wears.
    ASSERT_TRUE(first.temp_garbage1 && first.temp_garbage2);
    EXPECT_EQ(first.temp_garbage1->name(), "flower_wreath");
    EXPECT_EQ(first.temp_garbage2->name(), pl().body->object().name());
    for (engine::scene_object* copy : {first.temp_garbage1.get(), first.temp_garbage2.get()}) {
        EXPECT_EQ(copy->transform().parent(), first.impactTR.get());
        EXPECT_TRUE(copy->active_in_hierarchy());
    }
    EXPECT_EQ(first.impactTR->local_scale(), engine::vec3(2.0f));
    ASSERT_FALSE(sent->events.empty());
    const engine::analytics_event& told = sent->events.back();
    EXPECT_EQ(told.name, "recived_item");
    // Looks a parameter up by key. A missing key gives "?", so the comparison fails with a
    // readable value.
    auto param = [&](const char* key) {
        for (const auto& [k, v] : told.parameters)
            if (k == key) return v;
        return std::string("?");
    };
    EXPECT_EQ(param("item"), "flower_wreath");
    EXPECT_EQ(param("reason"), "star_gift");
    // Answering the first gift closes its buttons, so the check further down that none are shown
    // speaks for the second parcel.
    ui().bonus_parcel_decline();

    game::bonus_parcel& second = lay_parcel();
    ASSERT_NE(&second, &first);
    second.star_bang();
    EXPECT_EQ(pl().bonus_coin_queue, 0);
    EXPECT_FALSE(gift("diving_mask").purchased) << "the coin turn keeps the next item";
    // The payout may be one or two prices, so the bank and label checks use the amount the parcel
    // reports. With a price of 100, the bank would end at 1100 or 1200.
    EXPECT_TRUE(second.add_coins_count == price || second.add_coins_count == 2 * price)
        << second.add_coins_count;
    EXPECT_EQ(pl().coins.count, 1000 + second.add_coins_count) << "coins go to the bank";
    EXPECT_EQ(pl().bonus_id, gifts_before + 1);
    EXPECT_FALSE(buttons_shown());
    EXPECT_TRUE(second.impact_infoGO->active_self());
    EXPECT_FALSE(second.glowGO->active_self());
    std::string label = "+";
    label += std::to_string(second.add_coins_count);
    label += " <color=#FFCF31>\u03D5</color>";
    EXPECT_EQ(second.impact_infoTM->text, label);
    EXPECT_EQ(flash(), "bonus_slow_recieved");

    game::bonus_parcel& third = lay_parcel();
    third.star_bang();
    EXPECT_EQ(third.BONUS.get(), &gift("diving_mask"));
    EXPECT_TRUE(gift("diving_mask").purchased);
    EXPECT_EQ(pl().bonus_coin_queue, 1);
    EXPECT_EQ(pl().bonus_id, gifts_before + 2);
    EXPECT_TRUE(buttons_shown());

    // Kept as the store keeps them.
    EXPECT_EQ(ctx.prefs().get_int("bonus_coin_queue", -1), 1);
    EXPECT_TRUE(ctx.prefs().has("shop_flower_wreath"));
    EXPECT_TRUE(ctx.prefs().has("shop_diving_mask"));
}

TEST_F(bonus_gift, WithEveryGiftOwnedOrLockedEachParcelPaysCoinsAndTheQueueStays) {
    start(30);
    // Leaves nothing to give in two different ways: the other gifts are owned, while the golden
    // shell is unowned but locked above the player's level.
    for (const auto& it : pl().ITEMS->bonuses)
        if (it->object().name() != "golden_shell") it->purchased = true;
    ASSERT_GT(gift("golden_shell").lvl_lock, pl().cur_lvl);
    // Starting from both queue values shows that coins are paid even on an item turn, and that
    // this fallback does not use up the turn.
    for (int queue : {0, 1, 0}) {
        SCOPED_TRACE(queue);
        pl().bonus_coin_queue = queue;
        const int coins = pl().coins.count;
        game::bonus_parcel& p = lay_parcel();
        p.star_bang();
        EXPECT_EQ(p.BONUS.get(), nullptr);
        EXPECT_EQ(pl().bonus_coin_queue, queue);
        EXPECT_GT(p.add_coins_count, 0);
        EXPECT_EQ(pl().coins.count, coins + p.add_coins_count);
        EXPECT_FALSE(gift("golden_shell").purchased);
        EXPECT_FALSE(buttons_shown());
        EXPECT_FALSE(ctx.prefs().has("gift_id"));
    }
}

TEST_F(bonus_gift, TheGiftCounterCountsItemsOnlyAndAMatchAsksForARating) {
    start(30);
    pl().rate_ask_at_rewardID = {2, 9};
    pl().bonus_coin_queue = 0;
    ASSERT_FALSE(ctx.prefs().has("gift_id"));
    // What is expected after a parcel: whether it gave an item, the running item count, and
    // whether a rating request is stored. The request stays once made, so the last coin parcel
    // still expects it.
    struct step {
        bool item;
        int gift_id;
        bool rate_ask;
    };
    // item, coins, item, coins: the second item is gift 2.
    const step steps[] = {{true, 1, false}, {false, 1, false}, {true, 2, true}, {false, 2, true}};
    for (const step& s : steps) {
        game::bonus_parcel& p = lay_parcel();
        p.star_bang();
        // The null test comes first because a parcel without an item may have no BONUS to read.
        EXPECT_EQ(p.BONUS && p.BONUS->purchased && buttons_shown(), s.item);
        EXPECT_EQ(ctx.prefs().get_int("gift_id", -1), s.gift_id);
        EXPECT_EQ(ctx.prefs().has("request_rate_ask"), s.rate_ask);
        if (s.rate_ask) {
            EXPECT_EQ(ctx.prefs().get_int("request_rate_ask", -1), 1);
        }
        if (buttons_shown()) ui().bonus_parcel_decline();
    }
    // A counter kept from earlier runs goes on from where it stood.
    ctx.prefs().set_int("gift_id", 8);
    // The request left by gift 2 must go first, or the final check would pass on the old value.
    // The counter then steps from 8 to 9, the second listed number.
    ctx.prefs().remove("request_rate_ask");
    pl().bonus_coin_queue = 0;
    lay_parcel().star_bang();
    EXPECT_EQ(ctx.prefs().get_int("gift_id", -1), 9);
    EXPECT_EQ(ctx.prefs().get_int("request_rate_ask", -1), 1);
}

// One answer per scene: two game scenes cannot live at once.
struct gift_answer : bonus_gift {
    // Gives the wreath, answers it one way, and checks what differs (the worn head and its stored
    // name) apart from what both answers share.
    void answer(bool accept) {
        start(30);
        pl().bonus_coin_queue = 0;
        game::item* worn_head = pl().head.get();
        game::bonus_parcel& p = lay_parcel();
        // As the parcel does when it catches the boat.
        here().parcelGO = &p.object();
        p.star_bang();
        ASSERT_EQ(p.BONUS.get(), &gift("flower_wreath"));
        // Taken before the answer, so the later checks do not depend on what the parcel's own
        // fields hold by then. The copies are expected to be detached and inactive, yet still
        // readable.
        engine::scene_object* copy1 = p.temp_garbage1.get();
        engine::scene_object* copy2 = p.temp_garbage2.get();
        ASSERT_TRUE(copy1 && copy2);
        // Calling star_bang directly skips the catch, which is what raises the fader in play.
        // Raising it by hand gives the later check something to see closed.
        ui().MIDFADER->set_active(true);
        accept ? ui().bonus_parcel_accept() : ui().bonus_parcel_decline();
        const game::cat_items& worn = *g->catS->ITEMS;
        if (accept) {
            EXPECT_EQ(pl().head.get(), &gift("flower_wreath"));
            ASSERT_TRUE(worn.head);
            EXPECT_EQ(worn.head->object().name(), "flower_wreath");
            EXPECT_EQ(ctx.prefs().get_string("cur_head"), "flower_wreath");
        } else {
            EXPECT_EQ(pl().head.get(), worn_head);
            EXPECT_EQ(worn.head->object().name(), worn_head->object().name());
            EXPECT_EQ(ctx.prefs().get_string("cur_head"), worn_head->object().name());
        }
        // Ownership comes from opening the parcel, not from the answer, so these checks stand
        // outside the branch.
        EXPECT_TRUE(gift("flower_wreath").purchased);
        EXPECT_TRUE(ctx.prefs().has("shop_flower_wreath"));
        // The display copies go back, the parcel and the buttons close.
        for (engine::scene_object* copy : {copy1, copy2}) {
            EXPECT_EQ(copy->transform().parent(), nullptr);
            EXPECT_FALSE(copy->active_self());
        }
        EXPECT_FALSE(p.object().active_self());
        EXPECT_FALSE(ui().MIDFADER->active_self());
        EXPECT_FALSE(buttons_shown());
        EXPECT_EQ(flash(), "bonus_recieved");
    }
};

TEST_F(gift_answer, AcceptingWearsTheGift) {
    answer(true);
}

TEST_F(gift_answer, DecliningKeepsTheGiftOwnedButNotWorn) {
    answer(false);
}

TEST_F(bonus_gift, AParcelOpensOnlyForALiveBoatAndGivesOnlyOnceOpened) {
    start(30);
    game::bonus_parcel& p = lay_parcel(3);
    engine::transform& boat = *g->catS->TR;
    // A given gift sets the meter to -1, so an unchanged meter shows that nothing was given.
    const int meter = pl().bonus_progress;
    frames(3);
    ASSERT_FALSE(p.wait4open) << "the boat rests far below";

    // An idle parcel whose clip has stopped is still shut: no gift.
    p.ANIM->stop();
    frames(3);
    EXPECT_TRUE(p.root->object().active_self());
    EXPECT_EQ(pl().bonus_progress, meter);
    EXPECT_FALSE(buttons_shown());
    // Puts the parcel back to its normal waiting state; the stages below reuse this same parcel
    // and boat.
    p.ANIM->play(game::bonus_parcel::idle_clip);

    // A wreck floating up to it is not caught.
    game::item& hull = *g->catS->ITEMS->boat;
    // The boat counts as alive while its glass body is kinematic. Freeing the glass makes it a
    // wreck, and setting it back below makes it whole.
    hull.glassRB->set_is_kinematic(false);
    ASSERT_FALSE(g->catS->alive());
    engine::rigid_body& rb = *g->catS->RB;
    // Half a unit below is within reach: the whole boat is later caught without being placed
    // again, so distance is not what keeps the wreck out.
    rb.set_position(p.TR->position() - engine::vec3(0, 0.5f, 0));
    frames(3);
    EXPECT_FALSE(p.wait4open);
    EXPECT_FALSE(here().parcelGO);

    // A whole boat is.
    hull.glassRB->set_is_kinematic(true);
    ASSERT_TRUE(g->catS->alive());
    // Gravity and a sideways, rising velocity are set so that the catch has something to cancel;
    // otherwise the gravity and speed checks below would prove little.
    rb.set_use_gravity(true);
    rb.set_velocity({1.0f, 3.0f, 0.0f});
    frames(1);
    EXPECT_TRUE(p.wait4open);
    EXPECT_EQ(here().parcelGO.get(), &p.object());
    EXPECT_TRUE(g->WORLD->wait_parcel());
    EXPECT_TRUE(ui().MIDFADER->active_self());
    EXPECT_FALSE(rb.use_gravity());
    EXPECT_TRUE(p.ANIM->is_playing(game::bonus_parcel::open_clip));

    // Held ever more firmly a unit below the parcel until the box bursts.
    auto off_hold = [&] { return glm::length(boat.position() - (p.TR->position() - engine::vec3(0, 1, 0))); };
    // The hold point is one unit below the parcel and the boat was placed half a unit below it, so
    // roughly 0.5 is left to close, less any drift. The halving check needs a real gap to start
    // from.
    const float caught_at = off_hold();
    ASSERT_GT(caught_at, 0.3f);
    // The root is hidden when the box bursts. The limit of 240 frames makes a parcel that never
    // opens fail the next check instead of hanging the test.
    for (int i = 0; i < 240 && p.root->object().active_self(); ++i)
        frames(1);
    EXPECT_FALSE(p.root->object().active_self());
    EXPECT_LT(off_hold(), 0.5f * caught_at);
    EXPECT_LT(glm::length(rb.velocity()), 0.2f);
    // Pushes do nothing while the gift is given.
    g->catS->add_force(1);
    // Read straight after the push with no frame in between, so the hold has had no chance to damp
    // a speed the push might have added.
    EXPECT_LT(glm::length(rb.velocity()), 0.2f);
    EXPECT_EQ(pl().bonus_progress, -1);
    EXPECT_TRUE(buttons_shown());
    EXPECT_GE(p.open_phase, 1.0f);
}

} // namespace
