// The gift parcel on the small run stage: its opening clip only fires the
// events, the displays are bare objects and each test ends them itself.
#include "../run_fixture.h"
#include "engine/anim/animation_player.h"
#include "engine/core/log.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/text_label.h"
#include "game/vessel/grab_target.h"
#include "game/vessel/parcels.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float burst_at = 0.4f;

// Clip events receive only the animation player, so the parcel is looked up on the same object
// when the event fires. That also lets dress_gift build the clips before it adds the component.
game::parcels* parcel_of(engine::animation_player& p) {
    return p.object().get_component<game::parcels>();
}

engine::scene_object* pool_source(test::run_rig& r, const char* name) {
    return r.g().POOL->get_source(name);
}

// Turns the pool's bare source objects into a working parcel and a grabbable piece of garbage. It
// works on the sources, and gift_stage passes it in as the rig's tuner, so the objects the pool
// later lends out carry these components.
void dress_gift(test::run_rig& r) {
    engine::scene_object& t = *pool_source(r, "gift_parcel");
    engine::scene& s = t.owner_scene();
    auto& anim = t.add_component<engine::animation_player>();
    anim.add_clip(std::make_shared<engine::animation_clip>("idle_parcel", 1.0f, engine::wrap_mode::loop));
    // The burst at 0.4 s is 24 frames into the clip, well inside the 60 frames that
    // gift_stage::burst waits for it.
    auto open = std::make_shared<engine::animation_clip>("open_parcel", 0.5f);
    open->add_event(0.05f, "open_sound", [](engine::animation_player& p) { parcel_of(p)->open_sound(); });
    open->add_event(burst_at, "parcel_fin", [](engine::animation_player& p) { parcel_of(p)->parcel_fin(); });
    anim.add_clip(open);
    // The opening must start only when the game plays it, not whenever the object is activated.
    anim.play_on_enable = false;
    auto& gift = t.add_component<game::parcels>();
    gift.TR = &t.transform();
    gift.ANIM = &anim;
    // Only the mesh hangs below root. The bubbles and the reward displays are children of the
    // parcel itself, so switching root off at the burst hides the box and leaves the displays
    // visible.
    engine::scene_object& root = s.create_template("root", &t.transform());
    root.transform().set_local_position({0.0f, 0.2f, 0.0f});
    gift.root = &root.transform();
    gift.meshTR = &s.create_template("mesh", &root.transform()).transform();
    gift.prtsTR = &s.create_template("bubbles", &t.transform()).transform();
    gift.impact_infoGO = &s.create_template("coin_info", &t.transform());
    gift.impact_infoTM = &gift.impact_infoGO->add_component<engine::text_label>();
    gift.paintGO = &s.create_template("paint", &t.transform());
    gift.impactGO = &s.create_template("garbage_show", &t.transform());
    gift.impactTR = &gift.impactGO->transform();

    // Garbage a claw could take, as the course's.
    engine::scene_object& junk = *pool_source(r, "garbage");
    auto& gt = junk.add_component<game::grab_target>();
    gt.GO = &junk;
    gt.TR = &junk.transform();
    gt.is_garbage = true;

    engine::scene_object& fish = r.fixture->scene().create("back_fishes");
    r.WORLD->back_fishes = &fish.add_component<engine::particle_emitter>();
}

// The level is stored before the game is built from this store, so the rig starts on it without
// playing up to it.
std::unique_ptr<engine::preference_store> store_at(int level) {
    auto store = engine::preference_store::open_in_memory();
    store->set_int("cur_lvl", level);
    return store;
}

// A running game with a dressed parcel. At the default level 3 the parcel is already waiting on
// parts[0], while at level 2 it waits on parts[1], so pending and burst, which look only at
// parts[0], suit level 3.
struct gift_stage {
    test::run_rig r;
    // dress_gift runs before the extra tuner, so a test's own settings are applied last. The three
    // frames let the parcel start opening while leaving it far from its burst.
    explicit gift_stage(int level = 3, test::run_rig::tuner extra = {})
        : r(
              true,
              [extra](test::run_rig& rr) {
                  dress_gift(rr);
                  if (extra) extra(rr);
              },
              store_at(level)) {
        r.frames(3);
    }
    game::world_part& here() { return *r.WORLD->parts[0]; }
    game::parcels* pending() {
        engine::scene_object* o = here().parcelGO.get();
        return o ? o->get_component<game::parcels>() : nullptr;
    }
    // Runs to the burst of the pending parcel; false if it never comes.
    game::parcels* burst() {
        // Remembered before the loop, because the part drops its parcelGO mark at the burst and
        // the parcel could not be found through it afterwards.
        game::parcels* gift = pending();
        if (!gift) return nullptr;
        for (int i = 0; i < 60 && here().parcelGO; ++i)
            r.frames(1);
        return here().parcelGO ? nullptr : gift;
    }
    // Lists the pieces of garbage that are active now, that is, those already lent out by the
    // pool.
    std::vector<engine::scene_object*> garbage_out() {
        std::vector<engine::scene_object*> found;
        for (auto& p : r.g().POOL->pool)
            if (p.name == "garbage")
                for (auto& go : p.GOS)
                    if (go && go->active_self()) found.push_back(go.get());
        return found;
    }
};

// Runs to the burst with a chosen reward kind. Setting it after the parcel has begun to open is
// early enough, since the kind is picked only at the burst. In the tests below 0 shows garbage, 2
// changes the atmosphere and 5 is unknown.
game::parcels* forced(gift_stage& st, int kind) {
    st.r.g().dbg_set_force_parcel_id = true;
    st.r.g().dbg_force_parcel_id = kind;
    return st.burst();
}

} // namespace

TEST(Parcels, OpeningOnTheParcelLevelFreezesTheWorldUntilTheBurst) {
    gift_stage st;
    game::parcels* gift = st.pending();
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->WP.get(), &st.here());
    EXPECT_TRUE(gift->ANIM->is_playing("open_parcel"));
    // The world waits from the opening until the burst clears the part's mark; the reward display
    // that follows no longer holds it.
    EXPECT_TRUE(st.r.WORLD->wait_parcel());
    ASSERT_EQ(st.burst(), gift);
    EXPECT_FALSE(gift->root->object().active_self());
    EXPECT_FALSE(gift->prtsTR->object().active_self());
    EXPECT_FALSE(st.r.fader("mid").active_self());
    EXPECT_FALSE(st.r.WORLD->wait_parcel());
}

// The cycle steps 1, 2, 0 from whatever is stored; a stored kind outside it
// (an edited save) starts it over instead of paying nothing or overflowing.
TEST(Parcels, TheRewardKindStepsThroughTheCycle) {
    struct row {
        int stored, paid;
    };
    // The stored kind has to be checked before one is added, since INT_MAX + 1 overflows a signed
    // int. Values outside 0 to 2 give 0, while 2 reaches 0 by the normal step.
    for (const row& w : std::vector<row>{{0, 1}, {1, 2}, {2, 0}, {3, 0}, {-4, 0}, {INT_MAX, 0}}) {
        gift_stage st;
        // Replaced while the parcel is opening, so the burst steps on from this value.
        st.r.pl().rewardID = w.stored;
        ASSERT_NE(st.burst(), nullptr) << w.stored;
        EXPECT_EQ(st.r.pl().rewardID, w.paid) << "stored " << w.stored;
        // The new kind must be saved too. The default of -1 keeps a missing key from passing as
        // kind 0.
        EXPECT_EQ(st.r.ctx().prefs().get_int("rewardID", -1), w.paid);
    }
}

TEST(Parcels, CoinsGoToTheBankedCountAndTheLabelStartsInTheCoinYellow) {
    gift_stage st(3, [](test::run_rig& rr) {
        rr.pl().coins4parcel = {10, 20};
        rr.pl().coin_color = {1.0f, 0xCF / 255.0f, 0x31 / 255.0f, 1.0f};
    });
    // Different starting counts tell the banked coins apart from those of the current run, which
    // must stay at 3.
    st.r.pl().coins.count = 100;
    st.r.pl().coins_temp.count = 3;
    game::parcels* gift = st.pending();
    ASSERT_NE(gift, nullptr);
    // Right at the burst, before a frame rewrites it with the label's alpha.
    gift->ANIM->stop();
    gift->get_reward();
    // One of the two prizes is drawn at random, so either is accepted and the label is then
    // compared with the one that was paid.
    const int paid = st.r.pl().coins.count - 100;
    EXPECT_TRUE(paid == 10 || paid == 20) << paid;
    EXPECT_EQ(st.r.pl().coins_temp.count, 3);
    EXPECT_TRUE(gift->impact_infoGO->active_self());
    EXPECT_EQ(gift->impact_infoTM->text,
              paid == 10 ? "+10 <color=#FFCF31>\u03D5</color>" : "+20 <color=#FFCF31>\u03D5</color>");
    EXPECT_EQ(gift->impact_infoTM->font_size, 80);
    EXPECT_EQ(gift->impact_infoGO->transform().position(), gift->root->position());
    EXPECT_TRUE(gift->object().active_self()) << "the label's fade ends it";
    // Half alpha is 0.5 · 255 = 127.5, rounded to 128, which is 80 in hex. The coin sign has its
    // own colour tag, so the label's alpha has to be written into that tag each frame for the sign
    // to fade with the number.
    gift->impact_infoTM->color.w = 0.5f;
    st.r.frames(1);
    EXPECT_EQ(gift->impact_infoTM->text,
              paid == 10 ? "+10 <color=#FFCF3180>\u03D5</color>" : "+20 <color=#FFCF3180>\u03D5</color>");
    gift->finish();
    EXPECT_FALSE(gift->object().active_self());
}

// Nothing to pay with: the parcel ends at the burst instead of hanging on.
TEST(Parcels, AnEmptyPrizeListOrAnUnknownKindEndsTheParcelAtOnce) {
    {
        gift_stage st(3, [](test::run_rig& rr) { rr.pl().coins4parcel.clear(); });
        const int coins = st.r.pl().coins.count;
        game::parcels* gift = st.burst();
        ASSERT_NE(gift, nullptr);
        // An empty list leaves the count as it was, and the parcel switches itself off because no
        // label fade would ever end it.
        EXPECT_EQ(st.r.pl().coins.count, coins);
        EXPECT_FALSE(gift->object().active_self());
    }
    {
        gift_stage st;
        game::parcels* gift = forced(st, 5);
        ASSERT_NE(gift, nullptr);
        EXPECT_FALSE(gift->object().active_self());
        // An unknown kind must also release the world, or the run would stay frozen behind a
        // parcel that is gone.
        EXPECT_FALSE(st.r.WORLD->wait_parcel());
    }
}

TEST(Parcels, TheAtmosphereRewardStopsTheBackgroundFishUntilItsDisplayEnds) {
    for (bool cut_short : {false, true}) {
        gift_stage st;
        engine::particle_emitter& fish = *st.r.WORLD->back_fishes;
        // Switched on first, so that the emission found off below is the reward's doing.
        fish.set_emission(true);
        const game::atmosphere_preset* before = st.r.pl().atmosphere;
        game::parcels* gift = forced(st, 2);
        ASSERT_NE(gift, nullptr);
        EXPECT_NE(st.r.pl().atmosphere, before);
        EXPECT_TRUE(gift->paintGO->active_self());
        EXPECT_EQ(gift->paintGO->transform().position(), gift->root->position());
        EXPECT_FALSE(fish.emission_enabled());
        // The fish must return on both ways out. In the cut-short case finish is not called here,
        // so the parcel has to restore them when it is taken away with its part.
        if (cut_short)
            st.r.pl().restart_world(false, false, false); // the part is rebuilt under it
        else
            gift->finish();
        // Checked through the hierarchy, so a parent being switched off counts as well.
        EXPECT_FALSE(gift->object().active_in_hierarchy());
        EXPECT_TRUE(fish.emission_enabled()) << (cut_short ? "cut short" : "finished");
    }
}

// Every piece of garbage lent out (to the parts, or resting nowhere): the
// display is skipped rather than taking one a part needs.
TEST(Parcels, TheGarbageDisplayNeverTakesAPieceThatIsOut) {
    gift_stage st;
    // With every piece active the pool has no idle one left to lend for the display.
    for (auto& go : st.r.g().POOL->pool[static_cast<std::size_t>(st.r.WORLD->garbage_index)].GOS)
        go->set_active(true);
    game::parcels* gift = forced(st, 0);
    ASSERT_NE(gift, nullptr);
    EXPECT_FALSE(gift->temp_garbage);
    EXPECT_FALSE(gift->object().active_self()) << "no display, no wait";
    for (auto& go : st.r.g().POOL->pool[static_cast<std::size_t>(st.r.WORLD->garbage_index)].GOS) {
        EXPECT_TRUE(go->active_self());
        // A displayed piece has its grab_target disabled, so finding them all enabled shows that
        // none was borrowed.
        EXPECT_TRUE(go->get_component<game::grab_target>()->enabled());
    }
}

TEST(Parcels, TheGarbageCopyGoesHomeWhenTheDisplayEndsOrIsCutShort) {
    for (bool cut_short : {false, true}) {
        SCOPED_TRACE(cut_short ? "cut short" : "finished");
        gift_stage st;
        // Recorded before the burst, so the copy can be compared with the pieces that were already
        // in use.
        const std::vector<engine::scene_object*> out = st.garbage_out();
        game::parcels* gift = forced(st, 0);
        ASSERT_NE(gift, nullptr);
        engine::scene_object* copy = gift->temp_garbage.get();
        ASSERT_NE(copy, nullptr);
        for (engine::scene_object* o : out)
            EXPECT_NE(o, copy);
        EXPECT_EQ(copy->transform().parent(), gift->impactTR.get());
        EXPECT_EQ(copy->transform().local_position(), engine::vec3(0.0f));
        EXPECT_EQ(copy->transform().local_scale(), engine::vec3(1.0f));
        EXPECT_TRUE(copy->active_in_hierarchy());
        // Disabled while on display, so the claw cannot claim the piece.
        EXPECT_FALSE(copy->get_component<game::grab_target>()->enabled());
        // Deactivation alone has to do the same clean-up as finish.
        if (cut_short)
            gift->object().set_active(false);
        else
            gift->finish();
        EXPECT_FALSE(gift->temp_garbage);
        EXPECT_FALSE(copy->active_self());
        // The piece has to return under the pool's root with its grab_target enabled again.
        // Otherwise it would stay tied to the parcel, and its next user would get garbage that
        // cannot be grabbed.
        EXPECT_EQ(copy->transform().parent(), st.r.g().POOL->root.get());
        EXPECT_TRUE(copy->get_component<game::grab_target>()->enabled());
        // A second end finds nothing left to give back.
        gift->finish();
        EXPECT_FALSE(copy->active_self());
    }
}

// A display that ends late must not free a part that waits on another parcel.
TEST(Parcels, FinishingLeavesAnotherParcelsMarkAlone) {
    gift_stage st;
    game::parcels* gift = forced(st, 2);
    ASSERT_NE(gift, nullptr);
    engine::scene_object& other = st.r.fixture->scene().create("other_parcel");
    // The burst has already cleared the part's mark, and this stands for a new parcel arriving
    // while the old display is still running. finish may clear only a mark that points to its own
    // object.
    st.here().parcelGO = &other;
    gift->finish();
    EXPECT_EQ(st.here().parcelGO.get(), &other);
}

TEST(Parcels, TheParcelComesTowardTheCameraWithTheDoorAndBobs) {
    gift_stage st(2);
    game::world_part& above = *st.r.WORLD->parts[1];
    ASSERT_TRUE(above.parcelGO);
    game::parcels& gift = *above.parcelGO->get_component<game::parcels>();
    EXPECT_EQ(gift.WP.get(), &above);
    // Set by hand and followed by a direct update, so no frame can move the gate on before the
    // parcel reads its phase.
    above.GATE->gate_phase = 0.5f;
    gift.update();
    EXPECT_FLOAT_EQ(gift.pos.z, -1.125f);
    // No frame runs between the update and this read, so both use the same clock value.
    const float t = static_cast<float>(st.r.ctx().time.time);
    // pos holds the place without the bob, and the sine and cosine are added to it only for the
    // transform. The bob therefore never builds up, and the depth follows the gate alone.
    const engine::vec3 at = gift.TR->local_position();
    EXPECT_NEAR(at.x, gift.pos.x + 0.1f * std::sin(t), 1e-5f);
    EXPECT_NEAR(at.y, gift.pos.y + 0.25f * std::cos(1.26f * t), 1e-5f);
    EXPECT_FLOAT_EQ(at.z, -1.125f);
    // The bubbles ride behind the box at its size.
    gift.root->set_local_scale({1.3f, 1.3f, 1.3f});
    gift.late_update();
    EXPECT_EQ(gift.prtsTR->position(), gift.root->position() + engine::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(gift.prtsTR->local_scale(), engine::vec3(1.3f));
}
