/*
 * Plays a bonus level from end to end: the meter fills, the bonus part appears, the parcel catches
 * the boat, and the gift leads back to the interrupted level. The fixture's steps run in the order
 * begin, into_the_bonus_level, rise_and_be_caught, back_on_the_level, because the last one adds up
 * the coins that the earlier ones noted in banked and collected. The tests differ in how the gift
 * ends: accepted with enter, declined with escape, or paid out as coins with no key.
 */
#include "bonus_gift_fixture.h"
#include "engine/anim/animation_player.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/text_label.h"
#include "engine/ui/ui_text.h"
#include "game/ui/cat_items.h"
#include "game/ui/dialog_screen.h"
#include "game/world/gate.h"
#include "game/world/pool_controller.h"
#include "support/key_queue.h"

#include <glm/geometric.hpp>

namespace {

// The bonus level from the star that fills the meter to the level it
// interrupted, in the real game scene, played through the keys.
struct bonus_level : test::bonus_gift {
    test::key_queue keys;
    int level = 30;
    int banked = 0;
    int collected = 0; // the running coins when the parcel caught the boat

    void begin() {
        start(level);
        ctx.set_input_source(&keys);
        // A known bank makes the closing sum exact: with 500 here, 7 running coins and no extra,
        // the level must end on 507.
        banked = pl().coins.count = 500;
        ASSERT_FALSE(here().BONUS);
    }
    void tap(engine::key k) {
        keys.queue.push_back(k);
        frames(2);
    }
    // Tests the condition before each frame, so one that already holds costs no time, and once
    // more after the loop, so the last frame counts too. The condition must therefore bear
    // repeated calls. At 60 frames a second a limit of 240 is four seconds.
    template <class F> bool run_until(F done, int limit) {
        for (int i = 0; i < limit && !done(); ++i)
            frames(1);
        return done();
    }
    // Pooled parcels that are inactive or hang under another part are passed over. A null result
    // thus also serves as the proof that the parcel is gone once the boat is back.
    game::bonus_parcel* parcel_on_part() {
        for (const game::pool_controller::_pool& p : g->POOL->pool) {
            if (p.name != "bonus_parcel") continue;
            for (const auto& o : p.GOS)
                if (o && o->active_in_hierarchy() && o->transform().is_child_of(here().transform()))
                    return o->get_component<game::bonus_parcel>();
        }
        return nullptr;
    }

    // The last star fills the meter; the flash starts the bonus level under it.
    game::bonus_parcel& into_the_bonus_level() {
        const int req = pl().bonus_progress_req();
        // One short of the requirement, so that the single star switched on next completes the
        // meter.
        pl().bonus_progress = req - 1;
        g->BonusStarGO->set_active(true);
        EXPECT_TRUE(g->WORLD->wait_parcel()) << "the meter-filling star freezes the boat";
        EXPECT_TRUE(run_until([&] { return flash() == "bonus_lvl"; }, 600));
        EXPECT_EQ(pl().bonus_progress, req);
        EXPECT_TRUE(run_until([&] { return here().BONUS; }, 240));
        EXPECT_EQ(pl().cur_lvl, level) << "a bonus level is no level of its own";
        EXPECT_EQ(pl().bonus_progress, req) << "the meter is kept through the bonus level";
        EXPECT_TRUE(ui().bonus_infoGO->active_self());
        const std::string r = std::to_string(req);
        EXPECT_EQ(ui().bonus_infoTM->text, "<size=50>" + r + "/" + r + " \u01F4</size>\nBONUS!");
        game::bonus_parcel* p = parcel_on_part();
        EXPECT_NE(p, nullptr) << "the bonus part holds its parcel";
        // The failure is already recorded; a laid parcel gives the caller a valid reference to go
        // on with.
        if (!p) return lay_parcel();
        EXPECT_FALSE(p->wait4open);
        EXPECT_TRUE(p->ANIM->is_playing(game::bonus_parcel::idle_clip));
        // The parcel hangs 3.5 below the top given by the backdrop's height: a part at y 0 with a
        // scale of 10 would put it at 6.5.
        EXPECT_NEAR(p->TR->position().y,
                    here().transform().position().y + here().back_root->local_scale().y - 3.5f, 1e-3f);
        // Half a second gives the next part's gate time to show any movement before its phase is
        // checked.
        frames(30);
        // Its door out stays shut: the gift is the only way on.
        EXPECT_EQ(g->WORLD->parts[1]->GATE->gate_phase, 0.0f);
        EXPECT_FALSE(g->WORLD->wait_parcel());
        return *p;
    }

    // The boat rises to the parcel on a push and is caught.
    void rise_and_be_caught(game::bonus_parcel& p) {
        engine::rigid_body& rb = *g->catS->RB;
        // Placed at rest 2.5 under the parcel, so that one push is enough to reach it.
        rb.set_position(p.TR->position() - engine::vec3(0.0f, 2.5f, 0.0f));
        rb.set_velocity(engine::vec3(0.0f));
        frames(1);
        pl().coins_temp.count = 7; // what the boat took on its way up
        tap(engine::key::right);
        ASSERT_TRUE(run_until([&] { return p.wait4open; }, 120));
        // Read at the catch and not assumed to be 7, since the boat may take more coins while it
        // rises.
        collected = pl().coins_temp.count;
        EXPECT_GE(collected, 7);
        EXPECT_TRUE(g->WORLD->wait_parcel());
        EXPECT_TRUE(ui().MIDFADER->active_self());
        // The world waits: pushes do nothing while it opens.
        const engine::vec3 before = rb.velocity();
        tap(engine::key::left);
        // An upper bound and not an equality: the caught boat may lose speed, but the key must not
        // add any beyond the small tolerance.
        EXPECT_LE(glm::length(rb.velocity()), glm::length(before) + 0.01f);
        ASSERT_TRUE(run_until([&] { return !p.root->object().active_self(); }, 240)) << "the box bursts";
        // The meter holds -1 from here until the return, where back_on_the_level expects 0.
        EXPECT_EQ(pl().bonus_progress, -1);
    }

    // The gift's flash takes the boat back to the level it left, coins banked.
    void back_on_the_level(int extra) {
        // The lambda calls here() afresh each frame, so it sees the change even if another part
        // takes the first place.
        EXPECT_TRUE(run_until([&] { return !here().BONUS; }, 240));
        EXPECT_EQ(pl().cur_lvl, level);
        EXPECT_EQ(here().ID, level);
        EXPECT_FALSE(parcel_on_part());
        // The extra is 0 for a gift that is worn or kept, and the parcel's payout for a coin gift.
        EXPECT_EQ(pl().coins.count, banked + collected + extra);
        EXPECT_EQ(pl().coins_temp.count, 0);
        EXPECT_EQ(pl().bonus_progress, 0);
        EXPECT_TRUE(ui().bonus_scoreTXT->transform().parent()->object().active_self())
            << "the meter shows, empty";
        EXPECT_FALSE(ui().bonus_infoGO->active_self());
        EXPECT_FALSE(g->WORLD->wait_parcel());
        // The saved value is checked beside the live one; the default of -1 keeps a missing key
        // from passing as a sum.
        EXPECT_EQ(ctx.prefs().get_int("cur_coins", -1), banked + collected + extra);
        // And the level plays on: a push moves the boat again.
        const float y = g->catS->TR->position().y;
        tap(engine::key::right);
        frames(10);
        EXPECT_GT(g->catS->TR->position().y, y);
    }
};

TEST_F(bonus_level, AStarGiftAcceptedWithEnterIsWornAndTheLevelGoesOn) {
    begin();
    game::bonus_parcel& p = into_the_bonus_level();
    rise_and_be_caught(p);
    ASSERT_TRUE(buttons_shown());
    ASSERT_TRUE(p.BONUS);
    game::item& won = *p.BONUS;
    EXPECT_TRUE(p.impactTR->object().active_self());
    tap(engine::key::enter);
    EXPECT_FALSE(buttons_shown());
    EXPECT_EQ(flash(), "bonus_recieved");
    back_on_the_level(0);
    EXPECT_TRUE(won.purchased);
    const game::cat_items& worn = *g->catS->ITEMS;
    // The slot to look in follows the gift's type, with anything but head or body looked up as the
    // boat. The match is by object name, not by address.
    game::item* now = won.TYPE == game::item::_type::head   ? worn.head.get()
                      : won.TYPE == game::item::_type::body ? worn.body.get()
                                                            : worn.boat.get();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->object().name(), won.object().name());
}

TEST_F(bonus_level, AStarGiftDeclinedWithEscapeStaysOwnedButUnworn) {
    begin();
    // Noted before the gift is won, so that the check after declining can show the head slot
    // unchanged.
    const std::string head = pl().head->object().name();
    game::bonus_parcel& p = into_the_bonus_level();
    rise_and_be_caught(p);
    ASSERT_TRUE(buttons_shown());
    ASSERT_TRUE(p.BONUS);
    game::item& won = *p.BONUS;
    tap(engine::key::escape);
    EXPECT_FALSE(buttons_shown());
    EXPECT_EQ(flash(), "bonus_recieved");
    EXPECT_FALSE(g->DIALOG->is_open()) << "the key answered the gift, not the exit question";
    back_on_the_level(0);
    EXPECT_TRUE(won.purchased);
    EXPECT_EQ(pl().head->object().name(), head);
    EXPECT_TRUE(ctx.prefs().has("shop_" + won.object().name()));
}

TEST_F(bonus_level, ACoinGiftEndsTheBonusLevelThroughItsOwnFlash) {
    begin();
    // Set before the parcel is caught, as it decides what the gift turns out to be; it must be
    // back at 0 by the end.
    pl().bonus_coin_queue = 1; // the coin turn
    game::bonus_parcel& p = into_the_bonus_level();
    rise_and_be_caught(p);
    EXPECT_FALSE(buttons_shown());
    EXPECT_EQ(flash(), "bonus_slow_recieved");
    EXPECT_FALSE(ui().MIDFADER->active_self());
    // Copied while the parcel is still on the part, because the return to the level takes it away.
    const int paid = p.add_coins_count;
    EXPECT_GT(paid, 0);
    back_on_the_level(paid);
    EXPECT_EQ(pl().bonus_coin_queue, 0);
}

} // namespace
