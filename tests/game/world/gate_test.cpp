/*
 * Runs real frames on a scene built in code to check how the gates between two stacked world parts
 * open, shut and bank a pass. A rig leaves the vessel in the lower part; a test then changes that
 * part's garbage, bonus flag or coins, runs frames and reads the gate of the part above. Flying
 * past that gate first shuts it, and later frames bank the coins, save them and swap the order of
 * the parts. The fader test at the end uses the rig just for its scene and vessel.
 */
#include "../game_fixture.h"
#include "engine/core/curve.h"
#include "engine/physics/box_collider.h"
#include "engine/render/text_label.h"
#include "game/ui/fx_controller.h"
#include "game/world/gate.h"
#include "game/world/gate_fader.h"
#include "game/world/pool_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using engine::vec3;
using game::gate;
using game::world_part;

// Two parts with a gate each, the vessel's root, the bonus star and the
// pools a rebuild takes from; the level starts as a restart leaves it.
struct gate_rig {
    engine::scene_object* cat = nullptr;
    engine::scene_object* star = nullptr;
    game::world_controller* WORLD = nullptr;
    world_part* part[2] = {nullptr, nullptr};
    // Must stay the last data member. Members initialise in declaration order and this constructor
    // runs build, which fills the pointers above; placed earlier, their nullptr initialisers would
    // run after build and wipe them.
    test::game_fixture f;

    static constexpr const char* pool_names[] = {"heal",       "platform2",    "coin",
                                                 "platform1",  "gift_parcel",  "garbage",
                                                 "extra_coin", "bonus_parcel", "garbage_collector"};

    explicit gate_rig(int level = 5)
        : f(engine::preference_store::open_in_memory(),
            [this](test::game_fixture& gf, engine::scene& s) { build(gf, s); }) {
        // Far below, so both doors start open; then the vessel sits in the lower part.
        cat->transform().set_position({0.0f, -1000.0f, 0.0f});
        // The flag is up just while the two parts are added. cur_lvl starts two short of the
        // wanted level, 3 for the default 5, because two parts follow.
        pl().restart_world_mode = true;
        pl().cur_lvl = level - 2;
        WORLD->add_part(true);
        WORLD->add_part(true);
        pl().restart_world_mode = false;
        cat->transform().set_position(lower().TR->position() + vec3(0.0f, 0.8f, 0.0f));
        // A hair above 0 instead of 0 itself, so the first frames still have a last bit of
        // shutting to do on this gate. The first test expects it to end at exactly 0 with its
        // collider on.
        lower().GATE->gate_phase = 0.001f;
        // Building the part may have set these, and either one would hold the upper door shut, so
        // both are cleared and a test starts from an open way out.
        lower().garbage_count = 0;
        lower().BONUS = false;
    }

    game::player& pl() { return *f.pl; }
    // Looked up by position at each call. A pass swaps the two parts, so a test that compares
    // objects across a pass must keep its own pointers from before it.
    world_part& lower() { return *WORLD->parts[0]; }
    world_part& upper() { return *WORLD->parts[1]; }
    gate& door() { return *upper().GATE; }
    // A door held shut by garbage keeps its blocker off; the blocker comes on once the vessel is
    // past. Reading the collider therefore tells a passed door from one that may still open.
    bool shut_for_good() { return door().COL->enabled(); }
    void frames(int n) { f.frames(n); }
    // Just above the upper part's gate: more than one unit past its doors.
    void fly_through() { cat->transform().set_position(upper().TR->position() + vec3(0.0f, 1.5f, 0.0f)); }

private:
    void build(test::game_fixture& gf, engine::scene& s) {
        game::G& g = *gf.g;
        engine::scene_object& pool_go = s.create("POOL");
        auto& POOL = pool_go.add_component<game::pool_controller>();
        POOL.root = &s.create("pool_root", &pool_go.transform()).transform();
        for (const char* name : pool_names) {
            game::pool_controller::_pool p;
            p.name = name;
            p.source = &s.create_template(name);
            p.count = 6;
            POOL.pool.push_back(p);
        }
        cat = &s.create("cat");
        star = &s.create("bonus_star");
        star->set_active(false);

        WORLD = &s.create("WORLD").add_component<game::world_controller>();
        WORLD->builder = &s.create("builder").transform();
        WORLD->V3inTR_offset = engine::curve{{0.0f, 0.49f}};
        WORLD->platforms.assign(2, 0);
        for (int i = 0; i < 2; ++i) {
            engine::scene_object& part_go = s.create(i == 0 ? "part_a" : "part_b");
            engine::scene_object& back = s.create("back", &part_go.transform());
            back.transform().set_local_scale({1.0f, 20.0f, 1.0f});
            world_part& p = part_go.add_component<world_part>();
            p.TR = &part_go.transform();
            p.back_root = &back.transform();
            p.IDtxt = &s.create("id", &part_go.transform()).add_component<engine::text_label>();

            engine::scene_object& gate_go = s.create("gate", &part_go.transform());
            gate& gt = gate_go.add_component<gate>();
            gt.WP = &p;
            gt.gateL = &s.create("door_L", &gate_go.transform()).transform();
            gt.gateR = &s.create("door_R", &gate_go.transform()).transform();
            // With a straight line from 0 to 1 the door offset follows gate_phase directly: 2.5 at
            // phase 0, 3.5 at 0.5 and 4.5 at 1, mirrored for the left door.
            gt.gate_anim = engine::curve::linear(0, 0, 1, 1);
            gt.COL = &s.create("blocker", &gate_go.transform()).add_component<engine::box_collider>();
            gt.IDTXT = p.IDtxt;
            engine::scene_object& goal = s.create("goal", &gate_go.transform());
            gt.coin_progress = &goal.add_component<engine::text_label>();
            gt.coin_progressTR = &goal.transform();
            gt.fade1 = &s.create("fade1", &gate_go.transform());
            p.GATE = &gt;
            part[i] = &p;
            WORLD->parts.push_back(&p);
        }
        g.POOL = &POOL;
        g.WORLD = WORLD;
        g.catTR = &cat->transform();
        g.BonusStarGO = star;
        gf.pl->coin_color = {1.0f, 0.8f, 0.2f, 1.0f};
    }
};

// The upper door opens when the lower part has no garbage and is not a bonus part, with or without
// its parcel in place. The debug flag overrides both conditions. Thirty frames are enough for the
// doors to travel fully, so the phase is compared exactly.
TEST(Gate, TheDoorOutFollowsTheGarbageBelowIt) {
    struct row {
        const char* what;
        int garbage;
        bool bonus;
        bool parcel; // the bonus part holds its parcel
        bool dbg_open;
        bool open;
    };
    const row rows[] = {
        {"nothing left below", 0, false, false, false, true},
        {"garbage left below", 1, false, false, false, false},
        {"garbage left, though every coin is in", 1, false, false, false, false},
        {"a bonus part below with its parcel", 0, true, true, false, false},
        {"a bonus part below before the boat reached its parcel", 0, true, false, false, false},
        {"a bonus part below, gates forced open", 0, true, true, true, true},
        {"garbage left, gates forced open", 2, false, false, true, true},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        gate_rig r;
        r.lower().garbage_count = w.garbage;
        r.lower().BONUS = w.bonus;
        if (w.parcel) r.lower().parcelGO = &r.f.scene().create("parcel");
        r.f.g->dbg_gates_are_open = w.dbg_open;
        // The coin goal is met in each row, so a door that stays shut shows that coins alone do
        // not open it.
        r.pl().coins_temp.count = r.lower().total_coins;
        r.frames(30);
        EXPECT_FALSE(r.shut_for_good());
        EXPECT_EQ(r.door().gate_phase, w.open ? 1.0f : 0.0f);
        EXPECT_NEAR(r.door().gateR->local_position().x, w.open ? 4.5f : 2.5f, 1e-5f);
        EXPECT_NEAR(r.door().gateL->local_position().x, w.open ? -4.5f : -2.5f, 1e-5f);
        EXPECT_EQ(r.door().gateR->local_position().z, 1.5f);
        EXPECT_EQ(r.door().fade1->active_self(), !w.open);
        // The door under the vessel stays shut whatever lies below it.
        EXPECT_TRUE(r.lower().GATE->COL->enabled());
        EXPECT_EQ(r.lower().GATE->gate_phase, 0.0f);
    }
}

// The phase moves by 3 per second: a frame of 1/6 s adds 0.5, and two of them open the door.
// Shutting runs at the same rate, so one frame of 0.2 s takes the phase from 1 to 1 - 0.6 = 0.4.
TEST(Gate, DeliveringTheGarbageOpensTheDoorInAThirdOfASecond) {
    gate_rig r;
    r.lower().garbage_count = 1;
    r.frames(30);
    ASSERT_EQ(r.door().gate_phase, 0.0f);
    r.lower().garbage_count = 0;
    r.f.frames(1, 1.0 / 6.0);
    EXPECT_NEAR(r.door().gate_phase, 0.5f, 1e-5f);
    EXPECT_NEAR(r.door().gateR->local_position().x, 3.5f, 1e-5f);
    r.f.frames(1, 1.0 / 6.0);
    EXPECT_EQ(r.door().gate_phase, 1.0f);
    // A long frame is taken whole: the doors run on the unclamped frame time.
    r.lower().garbage_count = 1;
    r.f.frames(1, 0.2);
    EXPECT_NEAR(r.door().gate_phase, 0.4f, 1e-5f);
}

TEST(Gate, PassingBanksTheCoinsSavesAndAsksForOnePart) {
    struct row {
        const char* what;
        int banked, collected, goal;
        int expect_banked;
        bool star;
    };
    // The star needs equality, so 7 of 7 earns it while 6 and 8 do not, though their coins are
    // banked all the same. In the last row INT_MAX - 3 plus 7 would overflow by 4, so the sum must
    // stop at INT_MAX.
    const row rows[] = {
        {"the goal met exactly", 100, 7, 7, 107, true},
        {"one coin short of the goal", 100, 6, 7, 106, false},
        {"one coin past the goal", 100, 8, 7, 108, false},
        {"a bank at the top stops there", INT_MAX - 3, 7, 7, INT_MAX, true},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        gate_rig r;
        const int lvl = r.pl().cur_lvl;
        world_part* left = &r.lower();
        world_part* next = &r.upper();
        r.pl().coins.count = w.banked;
        r.pl().coins_temp.count = w.collected;
        r.lower().total_coins = w.goal;
        r.frames(5);
        ASSERT_EQ(r.door().gate_phase, 1.0f);
        r.fly_through();
        // One frame is enough to switch the blocker on but not to finish the pass. The 60 frames
        // further down let the door shut and leave time in which a second, unwanted part request
        // would show.
        r.frames(1);
        EXPECT_TRUE(next->GATE->COL->enabled()) << "the door shuts behind the vessel";
        EXPECT_EQ(r.pl().cur_lvl, lvl) << "nothing is banked before the door is down";
        r.frames(60);
        EXPECT_EQ(r.pl().cur_lvl, lvl + 1) << "one part asked for, once";
        EXPECT_EQ(r.WORLD->parts[0].get(), next);
        EXPECT_EQ(r.WORLD->parts[1].get(), left);
        EXPECT_EQ(r.pl().coins.count, w.expect_banked);
        EXPECT_EQ(r.pl().coins_temp.count, 0);
        EXPECT_EQ(r.star->active_self(), w.star);
        // The default of -1 tells a key that was never written from a stored 0.
        EXPECT_EQ(r.f.prefs().get_int("cur_coins", -1), w.expect_banked);
        // The product is taken in unsigned arithmetic, where overflow wraps instead of being
        // undefined. For INT_MAX it wraps to 2147475729, which fits an int again.
        EXPECT_EQ(r.f.prefs().get_int("hash", -1),
                  static_cast<int>(static_cast<unsigned>(w.expect_banked) * 7919u));
        EXPECT_EQ(r.f.prefs().get_int("cur_lvl", -1), lvl + 1);
    }
}

TEST(Gate, AStoredPassReadsBackLiterally) {
    gate_rig r;
    r.pl().coins.count = 100;
    r.pl().coins_temp.count = 7;
    r.frames(5);
    r.fly_through();
    r.frames(60);
    EXPECT_EQ(r.f.prefs().get_int("cur_coins", -1), 107);
    // 107 * 7919 written out, so a change to the stored form shows up even if the formula in the
    // test above were changed along with it.
    EXPECT_EQ(r.f.prefs().get_int("hash", -1), 847333);
}

// No frame runs here, so phase, blocker and door offset must come from the activation itself. It
// compares heights: the vessel 1.5 above the part gives a shut door, 3 below gives an open one.
TEST(Gate, ADoorActivatedUnderTheVesselStartsShut) {
    gate_rig r;
    r.fly_through();
    gate& g = r.door();
    g.object().set_active(false);
    g.object().set_active(true);
    EXPECT_EQ(g.gate_phase, 0.0f);
    EXPECT_TRUE(g.COL->enabled());
    EXPECT_NEAR(g.gateR->local_position().x, 2.5f, 1e-5f);
    r.cat->transform().set_position(r.upper().TR->position() + vec3(0.0f, -3.0f, 0.0f));
    g.object().set_active(false);
    g.object().set_active(true);
    EXPECT_EQ(g.gate_phase, 1.0f);
    EXPECT_FALSE(g.COL->enabled());
}

TEST(Gate, TheGoalLabelCountsTheCoins) {
    const std::string coin = " <color=#FFCF31>\u03D5</color>";
    struct row {
        const char* what;
        int collected, goal;
        std::string text;
        bool met;
    };
    // Met means equal, so 13 of 12 stays in the dim colour. With no goal the text is empty, yet 0
    // of 0 still counts as equal and takes the coin colour.
    const row rows[] = {
        {"on the way", 3, 12, "3/12" + coin, false},
        {"the goal met", 12, 12, "12/12" + coin, true},
        {"past the goal, never shown as met", 13, 12, "13/12" + coin, false},
        {"no goal", 0, 0, "", true},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        gate_rig r;
        gate& g = *r.lower().GATE;
        r.pl().coins_temp.count = w.collected;
        r.lower().total_coins = w.goal;
        // Starts away from 35, so the check below proves that the update itself sets the size.
        g.coin_progress->font_size = 20;
        g.update_coin_progress();
        EXPECT_EQ(g.coin_progress->text, w.text);
        EXPECT_EQ(g.coin_progress->font_size, 35.0f);
        EXPECT_EQ(g.coin_progress->color, w.met ? r.pl().coin_color : engine::color(0, 0, 0, 0.3f));
    }
}

// The star needs three things together: the goal met, the door above open, and the vessel high
// enough. The height mark lies between 1.6 and 1.4 below the upper part, and the steps below
// withhold one condition at a time.
TEST(Gate, TheGoalStarShowsOnceAndStays) {
    gate_rig r;
    gate& g = *r.lower().GATE;
    r.lower().total_coins = 4;
    r.pl().coins_temp.count = 4;
    g.update_coin_progress();
    r.frames(5);
    ASSERT_EQ(r.door().gate_phase, 1.0f);
    // Below the mark under the door above, the star waits.
    r.cat->transform().set_position(r.upper().TR->position() + vec3(0.0f, -1.6f, 0.0f));
    r.frames(1);
    EXPECT_EQ(g.coin_progress->font_size, 35.0f);
    // Nor while the door above is shut.
    r.lower().garbage_count = 1;
    r.frames(30);
    r.cat->transform().set_position(r.upper().TR->position() + vec3(0.0f, -1.4f, 0.0f));
    r.frames(1);
    EXPECT_EQ(g.coin_progress->font_size, 35.0f);
    r.lower().garbage_count = 0;
    r.frames(30);
    EXPECT_EQ(g.coin_progress->text, "\u01F4");
    EXPECT_EQ(g.coin_progress->font_size, 55.0f);
    EXPECT_EQ(g.coin_progress->color, r.pl().coin_color);
    // More coins keep the star; the count is not written over it.
    r.pl().coins_temp.count = 5;
    g.update_coin_progress();
    EXPECT_EQ(g.coin_progress->text, "\u01F4");
    // A rebuild of the part resets it.
    r.lower().object().set_active(false);
    r.lower().object().set_active(true);
    EXPECT_EQ(g.coin_progress->text, "");
    EXPECT_EQ(g.coin_progress->font_size, 35.0f);
}

// After these frames both gates are shut, yet the upper label is invisible and the lower one half
// visible. A label's alpha therefore cannot come from its own gate's phase.
TEST(Gate, TheLevelLabelFadesWithTheDoorAbove) {
    gate_rig r;
    r.lower().garbage_count = 1;
    r.frames(30);
    EXPECT_EQ(r.door().IDTXT->color, engine::color(1, 1, 1, 0));
    EXPECT_EQ(r.lower().GATE->IDTXT->color, engine::color(1, 1, 1, 0.5f));
}

// The star object serves as the parcel, since just its presence matters. No frame runs after the
// collider is set, so nothing can change it before wait_parcel reads it.
TEST(Gate, AParcelAboveWaitsOnlyBehindAShutDoor) {
    for (bool shut : {false, true}) {
        SCOPED_TRACE(shut ? "door shut" : "door open");
        gate_rig r;
        r.upper().parcelGO = r.star;
        r.door().COL->set_enabled(shut);
        EXPECT_EQ(r.WORLD->wait_parcel(), shut);
    }
}

// A fader pair beside a gate at height 10, and the vessel above or below it.
TEST(GateFader, TheSideAwayFromTheVesselIsPushedOff) {
    struct row {
        const char* what;
        vec3 cat;
        bool parent_stays;
    };
    const row rows[] = {
        {"vessel above: the lower fader stays", {1.0f, 14.0f, 0.0f}, true},
        {"vessel below: the upper fader stays", {1.0f, 6.0f, 0.0f}, false},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        gate_rig r;
        engine::scene& s = r.f.scene();
        engine::scene_object& root = s.create("side");
        root.transform().set_position({1.0f, 7.0f, 0.0f});
        engine::scene_object& a = s.create("fader_a", &root.transform());
        engine::scene_object& b = s.create("fader_b", &root.transform());
        b.transform().set_local_position({0.0f, 3.0f, 0.0f});
        auto& fd = s.create("fader").add_component<game::gate_fader>();
        fd.TR = &a.transform();
        fd.parentTR = &b.transform();
        r.cat->transform().set_position(w.cat);
        // The second pass repeats the call on faders that have already moved and expects the same
        // places, so offsets must not add up. fader_b starts at 7 + 3 = 10, the anchor height.
        // With the vessel at 14 it stays there and fader_a goes to -20; with the vessel at 6,
        // fader_a comes to 10 and fader_b goes to 40.
        for (int i = 0; i < 2; ++i) {
            fd.set_fader();
            const vec3 anchor{1.0f, 10.0f, 0.0f};
            const vec3 away = anchor + vec3(0.0f, w.parent_stays ? -30.0f : 30.0f, 0.0f);
            const vec3 stay = w.parent_stays ? b.transform().position() : a.transform().position();
            const vec3 off = w.parent_stays ? a.transform().position() : b.transform().position();
            EXPECT_NEAR(stay.y, anchor.y, 1e-4f);
            EXPECT_NEAR(off.y, away.y, 1e-4f);
            EXPECT_NEAR(off.x, away.x, 1e-4f);
        }
    }
}

} // namespace
