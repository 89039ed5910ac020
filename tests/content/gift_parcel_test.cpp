// Gift parcels in the real game scene: laid on the parcel level, opened when
// the vessel is in that part, paying the reward cycle, showing it and going
// back to the pool, with the world frozen only while the parcel is pending.
#include "content/game_scene.h"
#include "engine/anim/animation_player.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/mesh.h"
#include "engine/render/text_label.h"
#include "engine/ui/ui_button.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/cat_items.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/ui/menu.h"
#include "game/vessel/cat_controller.h"
#include "game/vessel/grab_target.h"
#include "game/vessel/parcels.h"
#include "game/world/atmosphere_preset.h"
#include "game/world/pool_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"
#include "support/key_queue.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One launch of the game on a store, starting at `level`.
struct gift_run {
    engine::context ctx;
    test::key_queue keys;

    // The level goes into the store before the load that reads it. The tune callback runs after
    // the load but before the first frame, so debug switches set there already apply to the level
    // start that lays the parts.
    explicit gift_run(std::unique_ptr<engine::preference_store> store, int level,
                      const std::function<void(game::G&)>& tune = {})
        : ctx(std::move(store)) {
        ctx.prefs().set_int("cur_lvl", level);
        ctx.set_input_source(&keys);
        content::register_scenes(ctx);
        EXPECT_TRUE(ctx.load_scene("game"));
        if (tune) tune(g());
        // Two known amounts, so a coin parcel must pay exactly 10 or 20 in the tests.
        pl().coins4parcel = {10, 20};
        // The first frame's level start lays the level's two parts.
        frames(3);
    }

    game::G& g() { return *game::G::AME; }
    game::player& pl() { return *g().PL; }
    game::world_controller& world() { return *g().WORLD; }
    // The part the vessel is in. The list moves on when the boat goes through a door, so call this
    // again instead of keeping the reference across frames; parts[1] is the part above.
    game::world_part& here() { return *world().parts[0]; }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            ctx.run_frame(1.0 / 60);
    }
    // Frames until `done` holds, at most `seconds` of them.
    bool run_until(const std::function<bool()>& done, double seconds) {
        // The condition is tested before each frame, so one that already holds runs no frame at
        // all. A limit of 4 seconds gives at most 240 frames, and the last of them is still
        // checked by the final return.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            ctx.run_frame(1.0 / 60);
        }
        return done();
    }
    // Null once the parcel has burst, because the part lets go of it then, although the parcel
    // object may stay active to show its reward. Tests that follow the display therefore take this
    // pointer before the burst.
    game::parcels* pending() {
        engine::scene_object* o = here().parcelGO.get();
        return o ? o->get_component<game::parcels>() : nullptr;
    }
    // Pieces of the named pool that are out in use: a resting piece is inactive, and an empty slot
    // is skipped.
    std::vector<engine::scene_object*> active_in_pool(std::string_view name) {
        std::vector<engine::scene_object*> found;
        for (auto& p : g().POOL->pool)
            if (p.name == name)
                for (auto& go : p.GOS)
                    if (go && go->active_self()) found.push_back(go.get());
        return found;
    }
    // Looks through the whole pool rather than one part, so null means that no parcel is out
    // anywhere in the scene.
    engine::scene_object* gift_object() {
        std::vector<engine::scene_object*> out = active_in_pool("gift_parcel");
        return out.empty() ? nullptr : out.front();
    }
};

// A folder of its own for a store that must outlive one context. The process id keeps parallel
// test processes apart and the counter keeps stores within one process apart.
struct temp_store {
    std::filesystem::path dir;
    temp_store() {
        static std::atomic<int> n{0};
        std::string name = "wd_gift_";
        name += std::to_string(::getpid());
        name += '_';
        name += std::to_string(n++);
        dir = std::filesystem::temp_directory_path() / name;
        // A folder left by an earlier process with the same id would bring its saved progress into
        // this test.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~temp_store() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Opens the same file on each call, so a later launch reads what an earlier one saved.
    std::unique_ptr<engine::preference_store> open() const {
        return engine::preference_store::open(dir / "prefs.db");
    }
};

// Compares addresses, not contents, and gives -1 for an entry that is not in the list.
template <class T> int index_in(const std::vector<T*>& list, const T* entry) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == entry) return static_cast<int>(i);
    return -1;
}

} // namespace

// Levels 3, 7, 15 and 21 carry parcels; each launch starts on one of them
// on the store the launch before it left.
TEST(GiftParcel, TheRewardCycleGoesOnAcrossLaunches) {
    temp_store store;
    struct launch {
        int level;
        int kind;
    };
    std::string atmosphere_before, garbage_before;
    // The order matters: each launch takes the reward after the one saved by the launch before it,
    // so the kinds run 1, 2, 0 and then 1 again. Here 1 pays coins, 2 changes the atmosphere and 0
    // changes the garbage look.
    for (const launch& l : std::vector<launch>{{3, 1}, {7, 2}, {15, 0}, {21, 1}}) {
        SCOPED_TRACE(testing::Message() << "level " << l.level);
        gift_run run(store.open(), l.level);
        ASSERT_EQ(run.here().ID, l.level);
        game::parcels* gift = run.pending();
        ASSERT_NE(gift, nullptr) << "a parcel on the parcel level";
        const int coins = run.pl().coins.count;
        const game::atmosphere_preset* water = run.pl().atmosphere;
        const engine::mesh* look = run.pl().garbage;
        // Held by reference because the part drops its parcel at the burst, while the box goes
        // inactive only after the reward has been shown.
        engine::scene_object& box = gift->object();
        ASSERT_TRUE(run.run_until([&] { return !box.active_self(); }, 8)) << "the parcel ends";
        EXPECT_EQ(run.pl().rewardID, l.kind);
        EXPECT_EQ(run.pl().last_parcel_lvl, l.level);
        const auto& items = *run.pl().ITEMS;
        const int paid = run.pl().coins.count - coins;
        if (l.kind == 1)
            EXPECT_TRUE(paid == 10 || paid == 20) << paid;
        else
            EXPECT_EQ(paid, 0);
        // The look moves one place along its list and wraps at the end: with six atmospheres,
        // index 5 leads to (5 + 1) % 6 = 0. For the other kinds the index must stay as it was.
        const int wi = index_in(items.atmospheres, water);
        EXPECT_EQ(index_in(items.atmospheres, run.pl().atmosphere),
                  l.kind == 2 ? (wi + 1) % static_cast<int>(items.atmospheres.size()) : wi);
        const int gi = index_in(items.garbages, look);
        EXPECT_EQ(index_in(items.garbages, run.pl().garbage),
                  l.kind == 0 ? (gi + 1) % static_cast<int>(items.garbages.size()) : gi);
        // Saved as it paid out, not at the next gate.
        engine::preference_store& prefs = run.ctx.prefs();
        // The fallback of -1 is no valid kind, so a key that was never written cannot pass for
        // reward 0.
        EXPECT_EQ(prefs.get_int("rewardID", -1), l.kind);
        EXPECT_EQ(prefs.get_int("last_parcel_lvl", -1), l.level);
        EXPECT_EQ(prefs.get_int("cur_coins", -1), run.pl().coins.count);
        EXPECT_EQ(prefs.get_string("cur_atmosphere"), run.pl().atmosphere->name);
        EXPECT_EQ(prefs.get_string("cur_garbage"), run.pl().garbage->name);
        EXPECT_FALSE(run.world().wait_parcel());
    }
}

TEST(GiftParcel, ACoinParcelPaysIntoTheBankedCoinsAndItsLabelFadesItsGlyph) {
    gift_run run(engine::preference_store::open_in_memory(), 3);
    game::parcels* gift = run.pending();
    ASSERT_NE(gift, nullptr);
    // Different starting values in the two counters show which of them the parcel pays into.
    run.pl().coins.count = 500;
    run.pl().coins_temp.count = 7;
    // The reward id changes in the frame of the burst, so the checks below see the label as it
    // first appears.
    ASSERT_TRUE(run.run_until([&] { return run.pl().rewardID == 1; }, 4));
    const int paid = run.pl().coins.count - 500;
    EXPECT_TRUE(paid == 10 || paid == 20) << paid;
    EXPECT_EQ(run.pl().coins_temp.count, 7) << "never the running counter";
    EXPECT_EQ(gift->add_coins_count, paid);
    ASSERT_TRUE(gift->impact_infoGO->active_self());
    EXPECT_EQ(gift->impact_infoTM->font_size, 80);
    EXPECT_FALSE(run.here().parcelGO) << "the world no longer waits";
    EXPECT_FALSE(gift->root->object().active_self());

    // The glyph follows the label's alpha while it fades.
    run.frames(80);
    ASSERT_TRUE(gift->impact_infoGO->active_self());
    // The label's own alpha is the reference for the two hex digits inside the colour tag of its
    // text.
    const float alpha = gift->impact_infoTM->color.w;
    EXPECT_LT(alpha, 1.0f);
    // Rebuilt every frame from the alpha the fade has reached (a frame behind at most).
    const std::string& text = gift->impact_infoTM->text;
    const std::string head = paid == 10 ? "+10 <color=#FFCF31" : "+20 <color=#FFCF31";
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    // Skips the two alpha digits after the colour; the rest of the tag and the glyph must be
    // unchanged.
    EXPECT_EQ(text.substr(head.size() + 2), ">\u03D5</color>");
    // Reads the digits as base 16, so "80" becomes 128, to be compared with an alpha near 0.5
    // times 255. The tolerance of 7 covers the frame by which the text may lag.
    const int shown = std::stoi(text.substr(head.size(), 2), nullptr, 16);
    EXPECT_NEAR(shown, alpha * 255.0f, 7.0f) << text;
    ASSERT_TRUE(run.run_until([&] { return !gift->object().active_self(); }, 3)) << "the fade ends it";
}

// With the glass broken the coin reward turns into a repair: the coin count stays the same and no
// label is shown, yet the reward still counts as kind 1.
TEST(GiftParcel, WithACrackedDomeTheCoinParcelHealsAndEndsAtOnce) {
    gift_run run(engine::preference_store::open_in_memory(), 3,
                 [](game::G& g) { g.dbg_broken_glass_on_start = true; });
    game::item* boat = run.g().catS->ITEMS->boat.get();
    ASSERT_TRUE(boat && boat->broken_glassGO);
    ASSERT_TRUE(boat->broken_glassGO->active_self()) << "the level starts cracked";
    game::parcels* gift = run.pending();
    ASSERT_NE(gift, nullptr);
    const int coins = run.pl().coins.count;
    ASSERT_TRUE(run.run_until([&] { return run.pl().rewardID == 1; }, 4));
    EXPECT_FALSE(boat->broken_glassGO->active_self()) << "healed";
    // Nothing runs between the burst and this check, so the parcel must have ended within that
    // same frame.
    EXPECT_FALSE(gift->object().active_self()) << "no display: ended in the burst's frame";
    EXPECT_FALSE(gift->impact_infoGO->active_self());
    EXPECT_EQ(run.pl().coins.count, coins);
    EXPECT_GT(run.g().catS->hit_culldown, 0.9f);
    EXPECT_FALSE(run.world().wait_parcel());
}

// The freeze: a push while the parcel is pending does nothing; once it has
// burst the same push lifts the boat.
TEST(GiftParcel, TheWorldWaitsWhileTheParcelIsPendingAndPlaysOnAfter) {
    // Starting one level below puts the parcel in the part above, so the test can watch the world
    // change from running to waiting as the boat passes the door.
    gift_run run(engine::preference_store::open_in_memory(), 2);
    game::world_part& above = *run.world().parts[1];
    ASSERT_EQ(above.ID, 3);
    ASSERT_TRUE(above.parcelGO);
    game::parcels* gift = above.parcelGO->get_component<game::parcels>();
    ASSERT_NE(gift, nullptr);
    EXPECT_FALSE(run.world().wait_parcel()) << "the door to it is open";
    EXPECT_TRUE(gift->ANIM->is_playing("idle_parcel"));

    // Through the door: it shuts behind the boat, and the part with the
    // parcel becomes the current one.
    game::menu& m = *run.g().MENU;
    run.frames(90); // past the level start
    game::cat_controller& cat = *run.g().catS;
    const engine::vec3 through = above.transform().position() + engine::vec3(0.0f, 1.6f, 0.0f);
    // The transform and the rigid body are moved together so that both agree on the position
    // before the next frame.
    run.g().catTR->set_position(through);
    cat.RB->set_position(through);
    run.frames(2);
    EXPECT_TRUE(run.world().wait_parcel()) << "behind the shut door";
    // Compares addresses afresh after each frame, since the part above becomes parts[0] when the
    // world moves on.
    ASSERT_TRUE(run.run_until([&] { return &run.here() == &above; }, 2));
    EXPECT_TRUE(run.world().wait_parcel());
    EXPECT_TRUE(gift->ANIM->is_playing("open_parcel"));
    EXPECT_TRUE(m.MIDFADER->active_self());
    EXPECT_FALSE(m.skip_coinBTN->enabled());
    EXPECT_FALSE(m.skip_adBTN->enabled());
    EXPECT_FALSE(m.bonus_infoGO->active_self());

    // Taken after the parcel's part has become the current one, so any later change in height
    // would come from the boat moving while the world should wait.
    const float y = run.g().catTR->position().y;
    run.keys.queue = {engine::key::right, engine::key::left};
    run.frames(6);
    EXPECT_FALSE(cat.start_playing) << "pushes are ignored";
    EXPECT_NEAR(run.g().catTR->position().y, y, 1e-4f);

    ASSERT_TRUE(run.run_until([&] { return !run.world().wait_parcel(); }, 3));
    EXPECT_FALSE(m.MIDFADER->active_self()) << "the burst lifts the fader";
    // The same key that was ignored above, so the only difference between the two halves is the
    // pending parcel.
    run.keys.queue = {engine::key::right};
    run.frames(6);
    EXPECT_TRUE(cat.start_playing);
    EXPECT_GT(cat.RB->velocity().y, 1.0f);
}

// A parcel comes on the parcel level, and only while that level has not paid
// out: dying on it after the reward brings no second parcel, and a missing
// "last_parcel_lvl" counts as 0.
TEST(GiftParcel, TheParcelLevelLaysOneParcelUntilItHasPaid) {
    // Shared by all the launches below. Each run sits in its own block so that its context is gone
    // before the next one opens the store.
    temp_store store;
    {
        gift_run run(store.open(), 3);
        EXPECT_FALSE(run.ctx.prefs().has("last_parcel_lvl"));
        game::parcels* gift = run.pending();
        ASSERT_NE(gift, nullptr);
        ASSERT_TRUE(run.run_until([&] { return !gift->object().active_self(); }, 8));
        EXPECT_EQ(run.pl().last_parcel_lvl, 3);
        // Lays the same level again within this launch, as after a death; the recorded payout must
        // hold without a reload.
        run.pl().restart_world(false, false, false);
        run.frames(2);
        EXPECT_EQ(run.here().ID, 3);
        EXPECT_FALSE(run.here().parcelGO);
        EXPECT_EQ(run.gift_object(), nullptr);
        EXPECT_FALSE(run.world().wait_parcel());
    }
    {
        gift_run run(store.open(), 3);
        // Read back from the store, so this shows that the payout was saved and not merely
        // remembered by the player object.
        EXPECT_EQ(run.pl().last_parcel_lvl, 3);
        EXPECT_FALSE(run.here().parcelGO) << "paid out in the launch before";
        EXPECT_EQ(run.gift_object(), nullptr);
    }
    // The parcel on 3 is laid while the part below it is built, at level 2:
    // a reward recorded at 2 already keeps it away.
    for (int last : {1, 2}) {
        auto prefs = store.open();
        // Replaces the 3 left by the runs above. With 1 recorded the parcel on level 3 is
        // expected, with 2 it is not.
        prefs->set_int("last_parcel_lvl", last);
        gift_run run(std::move(prefs), 3);
        EXPECT_EQ(run.pending() != nullptr, last == 1) << "last_parcel_lvl " << last;
    }
}

// The garbage look shows on a pooled piece that rests in the pool; the part's
// own garbage, still to be delivered, stays where it is and claimable.
TEST(GiftParcel, TheGarbageDisplayTakesAPieceFromThePoolAndGivesItBack) {
    gift_run run(engine::preference_store::open_in_memory(), 3, [](game::G& g) {
        // On a fresh store the parcel on level 3 would pay coins, so the kind is forced to 0, the
        // garbage look. It is set before the first frame, ahead of the parcel opening.
        g.dbg_set_force_parcel_id = true;
        g.dbg_force_parcel_id = 0;
    });
    game::parcels* gift = run.pending();
    ASSERT_NE(gift, nullptr);
    // The level's own garbage, out in the course.
    std::vector<engine::scene_object*> out_before = run.active_in_pool("garbage");
    ASSERT_TRUE(run.run_until([&] { return static_cast<bool>(gift->temp_garbage); }, 4));
    // Kept as a plain pointer because the parcel clears temp_garbage when it ends, and the piece
    // itself must still be examined after that.
    engine::scene_object* copy = gift->temp_garbage.get();
    for (engine::scene_object* o : out_before)
        EXPECT_NE(o, copy) << "a piece the course holds";
    EXPECT_TRUE(gift->impactGO->active_self());
    EXPECT_EQ(copy->transform().parent(), gift->impactTR.get());
    // The piece hangs under the parcel as a display, so its target is off and the vessel cannot
    // grab it.
    EXPECT_FALSE(copy->get_component<game::grab_target>()->enabled()) << "never claimed";
    for (engine::scene_object* o : out_before) {
        EXPECT_TRUE(o->active_self());
        EXPECT_TRUE(o->get_component<game::grab_target>()->enabled());
    }
    EXPECT_FALSE(run.world().wait_parcel());

    ASSERT_TRUE(run.run_until([&] { return !gift->object().active_self(); }, 4)) << "the turntable ends it";
    EXPECT_FALSE(gift->temp_garbage);
    EXPECT_FALSE(copy->active_self());
    EXPECT_EQ(copy->transform().parent(), run.g().POOL->root.get());
    // The target must be on again when the piece is back, or the next part to draw it from the
    // pool would hold garbage that cannot be claimed.
    EXPECT_TRUE(copy->get_component<game::grab_target>()->enabled());
}

// A display cut short by a level restart still gives its piece back.
TEST(GiftParcel, ARestartDuringTheGarbageDisplayGivesThePieceBack) {
    gift_run run(engine::preference_store::open_in_memory(), 3, [](game::G& g) {
        g.dbg_set_force_parcel_id = true;
        g.dbg_force_parcel_id = 0;
    });
    game::parcels* gift = run.pending();
    ASSERT_NE(gift, nullptr);
    ASSERT_TRUE(run.run_until([&] { return static_cast<bool>(gift->temp_garbage); }, 4));
    engine::scene_object* copy = gift->temp_garbage.get();
    // Goes some way into the turntable display, so the restart interrupts it before its normal
    // end.
    run.frames(20);
    run.pl().restart_world(false, false, false);
    // No frame runs after the restart, so the piece must be handed back within that call and not
    // by a later update.
    EXPECT_FALSE(gift->object().active_in_hierarchy());
    EXPECT_FALSE(gift->temp_garbage);
    EXPECT_EQ(copy->transform().parent(), run.g().POOL->root.get());
    EXPECT_TRUE(copy->get_component<game::grab_target>()->enabled());
    EXPECT_FALSE(run.world().wait_parcel());
}

TEST(GiftParcel, TheAtmosphereParcelSplashesPaintAndTheSplashEndsIt) {
    gift_run run(engine::preference_store::open_in_memory(), 3, [](game::G& g) {
        g.dbg_set_force_parcel_id = true;
        g.dbg_force_parcel_id = 2;
    });
    game::parcels* gift = run.pending();
    ASSERT_NE(gift, nullptr);
    const game::atmosphere_preset* before = run.pl().atmosphere;
    // The new atmosphere is set at the burst, which makes its change the signal that the splash
    // has begun.
    ASSERT_TRUE(run.run_until([&] { return run.pl().atmosphere != before; }, 4));
    EXPECT_TRUE(gift->paintGO->active_self());
    EXPECT_FALSE(run.world().wait_parcel());
    ASSERT_TRUE(run.run_until([&] { return !gift->object().active_self(); }, 4));
    // Asks about the hierarchy because the splash counts as hidden once its parent is off,
    // whatever its own flag says.
    EXPECT_FALSE(gift->paintGO->active_in_hierarchy());
}
