/*
 * Drives the world controller in a small headless scene and checks level numbering, part stacking,
 * parcels, the shift toward the origin, fish schools and level reports. Each test builds its own
 * rig, whose constructor creates the scene inside the fixture's setup callback, then sets player
 * state and either moves the two-part chain or calls one controller method directly. In the chain,
 * parts[0] is the part the player is in and parts[1] the one above; a gate swaps them at the end
 * of the frame, so tests run a frame before looking. Draws that depend on chance are checked by
 * replaying the same seed on a second generator.
 */
#include "../game_fixture.h"
#include "engine/anim/spring_bone_chain.h"
#include "engine/core/random.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/shader_globals.h"
#include "engine/render/text_label.h"
#include "engine/services/analytics_service.h"
#include "game/services/analytic.h"
#include "game/ui/fx_controller.h"
#include "game/ui/reset_jiggle_bones.h"
#include "game/world/pool_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using game::world_controller;
using game::world_part;

// A headless game scene with pools, the effect manager, the world controller
// and its two parts, and stand-ins for the vessel, camera, background, title
// label and bonus star. Pools are listed out of name order so that an index
// lookup that ignored names would show.
struct world_rig {
    using tuner = std::function<void(world_rig&)>;

    // Raw pointers filled in by build(); the scene creates the objects, and the rig never deletes
    // them.
    engine::scene_object* cat = nullptr;
    engine::scene_object* cam = nullptr;
    engine::scene_object* background = nullptr;
    engine::scene_object* label = nullptr;
    engine::scene_object* star = nullptr;
    engine::scene_object* burst = nullptr;
    engine::scene_object* builder = nullptr;
    game::pool_controller* POOL = nullptr;
    game::fx_controller* FX = nullptr;
    engine::particle_emitter* fishes = nullptr;
    world_controller* WORLD = nullptr;
    world_part* part[2] = {nullptr, nullptr};
    engine::memory_analytics_service* events = nullptr;
    // Must stay the last member. Members are initialised in declaration order, and constructing f
    // runs build(), which writes the pointers above; declared earlier, f would have those pointers
    // reset to nullptr after build() had set them.
    test::game_fixture f;

    // The position in this list is the pool index the tests expect: coin is 2, platform1 is 3,
    // platform2 is 1, garbage is 5. Reordering or inserting a name means updating the numbers in
    // the creation tests.
    static constexpr const char* pool_names[] = {"heal",       "platform2",    "coin",
                                                 "platform1",  "gift_parcel",  "garbage",
                                                 "extra_coin", "bonus_parcel", "garbage_collector"};

    explicit world_rig(tuner tune = {})
        : f(engine::preference_store::open_in_memory(),
            [this, tune](test::game_fixture& gf, engine::scene& s) {
                // The tuner runs after build() so that it can override any field build() has set,
                // and inside the callback so that its values are in place before the controller
                // resolves its pools and presets.
                build(gf, s);
                if (tune) tune(*this);
            }) {
        // The context takes ownership of the service; the rig keeps a plain pointer to read the
        // recorded events. It can only be installed once f, and with it the context, exists.
        events = &engine::install_analytics(f.ctx, std::make_unique<engine::memory_analytics_service>());
    }

    game::player& pl() { return *f.pl; }

    // What the level restart does to the chain: two parts at once in restart mode.
    void restart(int L, bool bonus = false) {
        // Each add_part call raises cur_lvl by one and numbers the rebuilt part cur_lvl + 1.
        // Starting from L - 2, the first call gives part L and the second part L + 1, leaving
        // cur_lvl at L: restart(12) ends with parts 12 and 13 at level 12. TEMP_BONUS is dropped
        // between the calls so that only the first part becomes a bonus part. The restart flag
        // stays set, so a test that goes on to normal play must clear it.
        pl().BONUS = bonus;
        pl().TEMP_BONUS = bonus;
        pl().restart_world_mode = true;
        pl().cur_lvl = L - 2;
        WORLD->add_part(true);
        pl().TEMP_BONUS = false;
        WORLD->add_part(true);
        pl().BONUS = false;
    }

    // A gate passed in normal play: the move happens at the end of the frame.
    void pass_gate() {
        pl().restart_world_mode = false;
        WORLD->add_part(false);
        f.frames(1);
    }

    // Walks every pool of that name and skips empty slots and inactive copies, so spare objects
    // waiting for reuse are not counted. An unknown name gives an empty list.
    std::vector<engine::scene_object*> active_in_pool(std::string_view name) {
        std::vector<engine::scene_object*> found;
        for (auto& p : POOL->pool)
            if (p.name == name)
                for (auto& go : p.GOS)
                    if (go && go->active_self()) found.push_back(go.get());
        return found;
    }

    // Counts over the whole log since the rig was built, so the tests compare running totals
    // rather than the reports of a single step.
    int level_reports() const {
        int n = 0;
        for (const auto& e : events->events)
            if (e.name == "level_achieved") ++n;
        return n;
    }

private:
    // Wires up pools, effects, loose scene objects, the controller and its two parts, and finally
    // the globals through which game code finds them. Runs during construction of f, so it must
    // use the fixture passed in and not the member f.
    void build(test::game_fixture& gf, engine::scene& s) {
        game::G& g = *gf.g;

        engine::scene_object& pool_go = s.create("POOL");
        engine::scene_object& pool_root = s.create("pool_root", &pool_go.transform());
        POOL = &pool_go.add_component<game::pool_controller>();
        POOL->root = &pool_root.transform();
        for (const char* name : pool_names) {
            // Each pool gets a template of its own name and room for six copies. The entry is
            // copied into the list, so it has to be complete before push_back.
            game::pool_controller::_pool p;
            p.name = name;
            p.source = &s.create_template(name);
            p.count = 6;
            POOL->pool.push_back(p);
        }

        engine::scene_object& fx_go = s.create("FX");
        engine::scene_object& fx_root = s.create("effects", &fx_go.transform());
        engine::scene_object& fish_go = s.create("fishes", &fx_root.transform());
        fishes = &fish_go.add_component<engine::particle_emitter>();
        // Zero speed keeps a particle where it was emitted, and a lifetime of 100 seconds keeps it
        // alive through the short tests. Any change in position or count then comes from the
        // controller.
        fishes->start_speed = {0, 0};
        fishes->start_lifetime = {100, 100};
        fishes->max_particles = 100;
        fishes->play_on_awake = false;
        FX = &fx_go.add_component<game::fx_controller>();
        FX->effects_root = &fx_root.transform();

        cat = &s.create("cat");
        cam = &s.create("camera");
        background = &s.create("background");
        label = &s.create("LABLE");
        // Starts hidden so that a test can see the first timed fish school switch it on.
        label->set_active(false);
        star = &s.create("bonus_star");
        // An inactive star means no star is in flight; tests activate it to start a flight.
        star->set_active(false);
        builder = &s.create("builder");

        engine::scene_object& world_go = s.create("WORLD");
        WORLD = &world_go.add_component<world_controller>();
        burst = &s.create("coin_burst", &world_go.transform());
        WORLD->coin_burstGO = burst;
        WORLD->coin_burstTR = &burst->transform();
        WORLD->builder = &builder->transform();
        WORLD->V3inTR_offset = engine::curve{{0.0f, 0.49f}};
        // Only the length matters here: the controller overwrites each slot with the index of the
        // pool for that platform piece.
        WORLD->platforms.assign(2, 0);
        WORLD->background_tr = &background->transform();

        for (int i = 0; i < 2; ++i) {
            engine::scene_object& part_go = s.create(i == 0 ? "part_a" : "part_b");
            // The parts start already stacked: the back of the first is 20 high from y 0, so its
            // top meets the second part at y 20.
            part_go.transform().set_position({0.0f, 20.0f * static_cast<float>(i), 0.0f});
            engine::scene_object& back = s.create("back", &part_go.transform());
            back.transform().set_local_scale({1.0f, 20.0f, 1.0f});
            engine::scene_object& id = s.create("id", &part_go.transform());
            part[i] = &part_go.add_component<world_part>();
            part[i]->TR = &part_go.transform();
            part[i]->back_root = &back.transform();
            part[i]->IDtxt = &id.add_component<engine::text_label>();
            WORLD->parts.push_back(part[i]);
        }

        // The controller is handed the pools, effects, vessel, camera, label and star only through
        // these globals, so they have to be set before the setup callback returns.
        g.POOL = POOL;
        g.FX = FX;
        g.WORLD = WORLD;
        g.catTR = &cat->transform();
        g.cam_t = &cam->transform();
        g.LABLE = label;
        g.BonusStarGO = star;
        g.ANALYT = &gf.GAME->add_component<game::analytic>();
    }
};

float y_of(const engine::scene_object* o) {
    return o->transform().position().y;
}
float y_of(const world_part* p) {
    return p->transform().position().y;
}
// Counts the back's vertical scale as the part's height, measured up from the back's own position.
// The back at y 0 with scale 20 gives a top of 20.
float top_of(const world_part* p) {
    return p->back_root->position().y + p->back_root->local_scale().y;
}

// --- creation -------------------------------------------------------------

TEST(WorldControllerCreation, ResolvesPoolIndicesByName) {
    world_rig r;
    EXPECT_EQ(r.WORLD->coin_index, 2);
    EXPECT_EQ(r.WORLD->extracoin_index, 6);
    EXPECT_EQ(r.WORLD->garbage_index, 5);
    EXPECT_EQ(r.WORLD->garbage_collector_index, 8);
    EXPECT_EQ(r.WORLD->platforms_count, 2);
    // Slot i holds the index of the pool for piece i + 1: platform1 sits at 3 and platform2 at 1,
    // so the result follows the names and not the list order.
    EXPECT_EQ(r.WORLD->platforms, (std::vector<int>{3, 1}));
}

TEST(WorldControllerCreation, APlatformPieceWithoutAPoolGetsMinusOne) {
    // The sevens are junk that has to be replaced. No pool is called platform3, so the third slot
    // becomes -1 while the count still follows the length of the list.
    world_rig r([](world_rig& w) { w.WORLD->platforms.assign(3, 7); });
    EXPECT_EQ(r.WORLD->platforms_count, 3);
    EXPECT_EQ(r.WORLD->platforms, (std::vector<int>{3, 1, -1}));
}

TEST(WorldControllerCreation, MaskBurstAndBlendPresets) {
    world_rig r;
    EXPECT_EQ(r.WORLD->world_mask, r.f.ctx.layers.mask({"Default"}));
    EXPECT_EQ(r.WORLD->world_mask, 1u);
    EXPECT_FALSE(r.burst->active_self());
    ASSERT_NE(r.WORLD->atmosphere_old, nullptr);
    ASSERT_NE(r.WORLD->atmosphere_cur, nullptr);
    EXPECT_NE(r.WORLD->atmosphere_old, r.WORLD->atmosphere_cur);
    // The blend presets must be objects apart from the catalogue ones; writing a blend into a
    // catalogue preset would change it for everything else that uses it.
    for (game::atmosphere_preset* catalogue : {&r.f.reef, &r.f.kelp, &r.f.abyss}) {
        EXPECT_NE(r.WORLD->atmosphere_old, catalogue);
        EXPECT_NE(r.WORLD->atmosphere_cur, catalogue);
    }
}

// With decor_V2 set, the controller leaves the presets assigned in the scene alone instead of
// making its own pair.
TEST(WorldControllerCreation, GradientModeKeepsTheScenePresets) {
    world_rig r([](world_rig& w) {
        w.WORLD->decor_V2 = true;
        w.WORLD->atmosphere_old = &w.f.kelp;
        w.WORLD->atmosphere_cur = &w.f.abyss;
    });
    EXPECT_EQ(r.WORLD->atmosphere_old, &r.f.kelp);
    EXPECT_EQ(r.WORLD->atmosphere_cur, &r.f.abyss);
}

// A copy must neither share the original's blend presets nor free them.
TEST(WorldControllerCreation, ACopyMakesBlendPresetsOfItsOwn) {
    world_rig r;
    engine::scene& s = r.f.scene();
    engine::scene_object& holder = s.create("holder");
    // An inactive parent keeps the copy from starting up when it is instantiated, which leaves a
    // moment to see that the preset pointers were not copied. Activating the holder below then
    // lets the copy create its own.
    holder.set_active(false);
    engine::scene_object& copy_go = s.instantiate(r.WORLD->object(), &holder.transform());
    world_controller* copy = copy_go.get_component<world_controller>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->atmosphere_old, nullptr);
    EXPECT_EQ(copy->atmosphere_cur, nullptr);

    holder.set_active(true);
    ASSERT_NE(copy->atmosphere_old, nullptr);
    ASSERT_NE(copy->atmosphere_cur, nullptr);
    EXPECT_NE(copy->atmosphere_old, r.WORLD->atmosphere_old);
    EXPECT_NE(copy->atmosphere_cur, r.WORLD->atmosphere_cur);

    // Destroys the original and runs a frame so that the destruction takes effect. If the copy
    // shared its presets with the original, the writes below would land in freed memory.
    s.destroy(r.WORLD->object());
    r.f.frames(1);
    copy->atmosphere_old->name = "still mine";
    copy->atmosphere_cur->name = "still mine";
    EXPECT_EQ(copy->atmosphere_old->name, "still mine");
}

// --- parcel level ----------------------------------------------------------

TEST(WorldControllerParcels, ParcelLevelOverItsTable) {
    // Levels -2 to 4 lead to the parcel at 3 and levels 5 to 8 to the one at 7; from 9 on the
    // blocks are seven levels wide. The answer is a multiple of seven or one more, as 36 = 7 * 5 +
    // 1. It can also lie behind the player: level 22 still gives 21.
    world_rig r;
    struct row {
        int from, to, want;
    };
    // One parcel per block of seven; the worked levels 3, 7, 15, 21, 28, 36,
    // 42, 49, 56, 63, 71 and 77.
    for (const row& w : std::vector<row>{{-2, 4, 3},
                                         {5, 8, 7},
                                         {9, 15, 15},
                                         {16, 22, 21},
                                         {23, 29, 28},
                                         {30, 36, 36},
                                         {37, 43, 42},
                                         {44, 50, 49},
                                         {51, 57, 56},
                                         {58, 64, 63},
                                         {65, 71, 71},
                                         {72, 78, 77},
                                         // below the first block the division truncates toward zero
                                         {-3, -3, 0},
                                         {-13, -13, -6}}) {
        for (int lvl = w.from; lvl <= w.to; ++lvl) {
            r.pl().cur_lvl = lvl;
            EXPECT_EQ(r.WORLD->parcel_lvl(), w.want) << "level " << lvl;
        }
    }
}

// A newly built part is numbered cur_lvl + 1, so returning exactly that number makes every new
// part a parcel level.
TEST(WorldControllerParcels, DebugSwitchPutsAParcelOnEveryNewPart) {
    world_rig r;
    r.f.g->dbg_parcels_every_lvl = true;
    for (int lvl : {-5, 0, 5, 40, 1000}) {
        r.pl().cur_lvl = lvl;
        EXPECT_EQ(r.WORLD->parcel_lvl(), lvl + 1) << lvl;
    }
}

// A hand-edited save may hold any 32-bit level: the chain stops at the top
// instead of wrapping to the most negative level.
TEST(WorldControllerChain, TheEndsOfTheLevelRangeNeverOverflow) {
    world_rig r;
    // The restart sets cur_lvl to INT_MAX - 3 and counts up twice, so the part above already
    // carries the highest number. At the first gate the level can still rise by one, but the new
    // part's number cannot; at the second neither can.
    r.restart(INT_MAX - 1);
    EXPECT_EQ(r.pl().cur_lvl, INT_MAX - 1);
    EXPECT_EQ(r.WORLD->parts[0]->ID, INT_MAX - 1);
    EXPECT_EQ(r.WORLD->parts[1]->ID, INT_MAX);
    r.pass_gate();
    EXPECT_EQ(r.pl().cur_lvl, INT_MAX);
    EXPECT_EQ(r.WORLD->parts[1]->ID, INT_MAX);
    r.pass_gate();
    EXPECT_EQ(r.pl().cur_lvl, INT_MAX);

    // 7a + r of the last block, and the first block below zero.
    r.pl().cur_lvl = INT_MAX;
    // 2147483646 is 7 * 306783378, so the parcel lies there or one level higher. INT_MAX ends its
    // block, as 15 and 36 do, which is why INT_MAX - 4 must give the same answer.
    const int top = r.WORLD->parcel_lvl();
    EXPECT_TRUE(top == 2147483646 || top == 2147483647) << top;
    r.pl().cur_lvl = INT_MAX - 4;
    EXPECT_EQ(r.WORLD->parcel_lvl(), top);
    // The lowest level is checked the same way: -2147483639 is -7 * 306783377, and the other
    // accepted value is one above it.
    r.pl().cur_lvl = INT_MIN;
    const int bottom = r.WORLD->parcel_lvl();
    EXPECT_TRUE(bottom == -2147483639 || bottom == -2147483638) << bottom;
    r.f.g->dbg_parcels_every_lvl = true;
    // Adding one to the level would overflow here, so the debug switch has to stop at INT_MAX as
    // well.
    r.pl().cur_lvl = INT_MAX;
    EXPECT_EQ(r.WORLD->parcel_lvl(), INT_MAX);
}

// In normal play the move's fish draw is the first after the rebuilt part's
// own draws (its layout waits two frames before it draws again).
TEST(WorldControllerChain, APartMoveSendsFishTwoTimesInThree) {
    world_rig r;
    r.restart(3);
    int sent = 0, kept = 0;
    for (int i = 0; i < 30; ++i) {
        const int id = r.pl().cur_lvl + 2; // the number the move gives the part left behind
        // A school sent by the move sets the timer to zero. Starting from 1 makes that visible,
        // since the frame's own time only pushes the timer further from zero.
        r.WORLD->front_fish_timer = 1.0f;
        r.pass_gate();
        ASSERT_EQ(r.WORLD->parts[1]->ID, id);
        // The rebuilt part seeds the generator with its number, so a second one with the same seed
        // replays its draws. The calls below throw those away and must match them in order, range
        // and type, or the fish draw would be read from the wrong place in the sequence.
        engine::random d(id);
        d.range(0, 10);
        d.range(0, 10);
        d.range(15, 40);
        if (world_part::is_hard_lvl(id - 1)) {
            d.range(0.49f, 1.0f);
            d.range(0, 7);
        }
        d.range(-1000000, 1000000);
        // The upper bound of an integer range is exclusive, so this yields 0, 1 or 2, and two of
        // the three values send fish.
        const bool fish = d.range(0, 3) != 0;
        EXPECT_EQ(r.WORLD->front_fish_timer == 0.0f, fish) << "ID " << id;
        (fish ? sent : kept) += 1;
    }
    // Guards against a run of numbers that all fall the same way, which would leave one branch
    // untested. The loop covers parts 5 to 34.
    EXPECT_GT(sent, 0);
    EXPECT_GT(kept, 0);
}

TEST(WorldControllerParcels, GiftParcelOnTheParcelLevelOnlyWhileNotYetRewarded) {
    struct row {
        int restart_at, last_parcel_lvl;
        bool gift;
    };
    // Restarting at 5 and passing a gate builds part 7 at cur_lvl 6.
    for (const row& w : std::vector<row>{
             {5, -1, true}, {5, 5, true}, {5, 6, false}, {5, 9, false}, {6, -1, false}, {4, -1, false}}) {
        world_rig r;
        r.restart(w.restart_at);
        // Set after the restart, so it affects just the part built by the gate. That part is built
        // at level 6, and the gift appears while the last rewarded level is below 6: 5 still
        // allows it, 6 and 9 do not.
        r.pl().last_parcel_lvl = w.last_parcel_lvl;
        r.pass_gate();
        world_part* top = r.WORLD->parts[1].get();
        std::vector<engine::scene_object*> gifts;
        // Filters by parent because the part below may hold a gift too: a restart at 6 builds part
        // 7, a parcel level, which becomes the current part after the gate.
        for (engine::scene_object* gift : r.active_in_pool("gift_parcel"))
            if (gift->transform().parent() == &top->transform()) gifts.push_back(gift);
        SCOPED_TRACE(testing::Message() << "restart at " << w.restart_at << ", last " << w.last_parcel_lvl);
        if (!w.gift) {
            EXPECT_TRUE(gifts.empty());
            EXPECT_FALSE(top->parcelGO);
            continue;
        }
        ASSERT_EQ(gifts.size(), 1u);
        EXPECT_EQ(top->ID, 7);
        EXPECT_EQ(top->parcelGO.get(), gifts[0]);
        EXPECT_EQ(gifts[0]->transform().position(), top->transform().position());
        // The parcel is above the door, and these parts have no door to shut it.
        EXPECT_FALSE(r.WORLD->wait_parcel());
    }
}

TEST(WorldControllerParcels, AGiftOnTheRestartedLevelFreezesTheFishTimer) {
    world_rig r;
    // Part 3 is built while cur_lvl is 2, whose parcel level is 3, so the gift lands on the part
    // the player starts in.
    r.restart(3);
    world_part* here = r.WORLD->parts[0].get();
    ASSERT_EQ(here->ID, 3);
    ASSERT_TRUE(here->parcelGO);
    EXPECT_EQ(here->parcelGO->transform().position(), here->transform().position());
    EXPECT_TRUE(r.WORLD->wait_parcel());

    r.pl().restart_world_mode = false;
    r.WORLD->front_fish_timer = 0.5f;
    // The limit is far out of reach, so no school can reset the timer. Five frames would otherwise
    // add about 0.083 to it, and the waiting parcel is what keeps it at 0.5.
    r.WORLD->front_fish_timer_limit = 100;
    r.f.frames(5);
    EXPECT_EQ(r.WORLD->front_fish_timer, 0.5f);
}

TEST(WorldControllerParcels, BonusRestartPutsTheBonusParcelAtTheTopOfTheBonusPart) {
    world_rig r;
    // 3 is a parcel level: the bonus parcel takes the gift's place.
    r.restart(3, true);
    world_part* here = r.WORLD->parts[0].get();
    ASSERT_EQ(here->ID, 3);
    EXPECT_TRUE(here->BONUS);
    EXPECT_FALSE(r.WORLD->parts[1]->BONUS);

    std::vector<engine::scene_object*> bonus = r.active_in_pool("bonus_parcel");
    ASSERT_EQ(bonus.size(), 1u);
    EXPECT_EQ(bonus[0]->transform().parent(), &here->transform());
    const engine::vec3 offset = bonus[0]->transform().position() - here->transform().position();
    EXPECT_FLOAT_EQ(offset.x, 0.0f);
    // Reads the height from the back instead of assuming 20, so the check holds for whatever
    // height the rebuild gave the part. With a height of 20 the parcel would sit 16.5 above the
    // part's position.
    EXPECT_NEAR(offset.y, here->back_root->local_scale().y - 3.5f, 1e-4f);
    EXPECT_FLOAT_EQ(offset.z, 0.0f);

    EXPECT_TRUE(r.active_in_pool("gift_parcel").empty());
    EXPECT_FALSE(here->parcelGO);
    EXPECT_FALSE(r.WORLD->wait_parcel());
}

// --- waiting on a parcel or the star ----------------------------------------

TEST(WorldControllerWait, CasesReachableWithoutGatesAndParcels) {
    struct row {
        const char* what;
        bool parcel_here, parcel_above, star_flying;
        int bonus_progress;
        bool want;
    };
    // bonus_ids {2, 3, 5} at bonus_id 0: the meter needs 2 stars.
    for (const row& w : std::vector<row>{{"nothing", false, false, false, 1, false},
                                         {"parcel on the current part", true, false, false, 0, true},
                                         {"parcel above an open door", false, true, false, 0, false},
                                         {"star fills the meter", false, false, true, 1, true},
                                         {"star overfills the meter", false, false, true, 4, true},
                                         {"star leaves the meter short", false, false, true, 0, false},
                                         {"meter full, no star flying", false, false, false, 1, false}}) {
        // A fresh rig for each row, because parcels and star state left by one case would carry
        // over into the next.
        world_rig r;
        r.pl().bonus_id = 0;
        r.pl().bonus_progress = w.bonus_progress;
        // The builder serves as the parcel; for this check it matters only that the part refers to
        // a live object.
        if (w.parcel_here) r.WORLD->parts[0]->parcelGO = r.builder;
        if (w.parcel_above) r.WORLD->parts[1]->parcelGO = r.builder;
        // A flying star counts as one more toward the 2 needed: progress 1 makes 2 and 4 makes 5,
        // so both wait, while 0 makes 1 and does not.
        r.star->set_active(w.star_flying);
        EXPECT_EQ(r.WORLD->wait_parcel(), w.want) << w.what;
    }
}

// --- the chain ---------------------------------------------------------------

TEST(WorldControllerChain, RestartThenGateNumbersAndStacksTheParts) {
    world_rig r;
    // A disabled part component is switched back on when the part is reused.
    r.WORLD->parts[0]->set_enabled(false);
    r.restart(12);
    EXPECT_EQ(r.pl().cur_lvl, 12);
    world_part* here = r.WORLD->parts[0].get();
    world_part* above = r.WORLD->parts[1].get();
    EXPECT_EQ(here->ID, 12);
    EXPECT_EQ(above->ID, 13);
    EXPECT_TRUE(here->enabled());
    EXPECT_TRUE(above->enabled());
    // The label shows the new number: the number was set before the rebuild.
    EXPECT_EQ(here->IDtxt->text, "12");
    EXPECT_EQ(above->IDtxt->text, "13");
    // The parts must meet without a gap or overlap: the upper one begins exactly where the lower
    // one's back ends.
    EXPECT_FLOAT_EQ(y_of(above), top_of(here));
    // The world is shifted in steps of 5, so the current part ends up at most half a step from the
    // origin.
    EXPECT_LE(std::abs(y_of(here)), 2.5f);

    r.pl().restart_world_mode = false;
    const float cat_before = y_of(r.cat);
    const float above_before = y_of(above);
    // The level number goes up inside this call, but the parts are swapped and rebuilt only when
    // the frame ends, so code running in between sees the new level with the old chain.
    r.WORLD->add_part(false);
    EXPECT_EQ(r.pl().cur_lvl, 13);
    // Nothing moves before the end of the frame.
    EXPECT_EQ(r.WORLD->parts[0].get(), here);
    EXPECT_EQ(here->ID, 12);

    r.f.frames(1);
    // The two parts trade places: the upper one becomes current and keeps its number 13, and the
    // one left behind is rebuilt on top as 14.
    ASSERT_EQ(r.WORLD->parts[0].get(), above);
    ASSERT_EQ(r.WORLD->parts[1].get(), here);
    EXPECT_EQ(above->ID, 13);
    EXPECT_EQ(here->ID, 14);
    EXPECT_EQ(here->IDtxt->text, "14");
    EXPECT_EQ(r.pl().cur_lvl, 13);
    EXPECT_FLOAT_EQ(y_of(here), top_of(above));
    EXPECT_LE(std::abs(y_of(above)), 2.5f);
    // The vessel went down with the part it is in.
    EXPECT_FLOAT_EQ(y_of(r.cat) - cat_before, y_of(above) - above_before);
}

TEST(WorldControllerChain, LevelReachedIsReportedOncePerGateAndNeverForRestarts) {
    world_rig r;
    r.restart(12);
    EXPECT_EQ(r.level_reports(), 0);
    r.restart(12, true);
    EXPECT_EQ(r.level_reports(), 0);

    r.pl().restart_world_mode = false;
    r.WORLD->add_part(false);
    // Sent at once, before the move at the end of the frame.
    ASSERT_EQ(r.level_reports(), 1);
    r.f.frames(1);
    EXPECT_EQ(r.level_reports(), 1);
    const engine::analytics_event& sent = r.events->events.back();
    ASSERT_FALSE(sent.parameters.empty());
    // The report carries the level just reached, so leaving 12 sends 13.
    EXPECT_EQ(sent.parameters[0], (std::pair<std::string, std::string>{"number", "13"}));

    r.pass_gate();
    EXPECT_EQ(r.level_reports(), 2);

    // A gate passed while the player is in bonus mode adds no report, so the total stays at 2.
    r.pl().BONUS = true;
    r.WORLD->add_part(false);
    r.f.frames(1);
    EXPECT_EQ(r.level_reports(), 2);
}

// --- the shift toward the origin -------------------------------------------

TEST(WorldControllerShift, RoundsToFiveUnitStepsHalvesToEven) {
    // One rig serves all rows, since each row sets every position again. The shift d is five times
    // y0 / 5 rounded to a whole number, ties going to the even one: 12.5 / 5 = 2.5 becomes 2 and
    // gives 10, while 17.5 / 5 = 3.5 becomes 4 and gives 20.
    world_rig r;
    struct row {
        float y0, d;
    };
    for (const row& w : std::vector<row>{{12.5f, 10.0f},
                                         {17.5f, 20.0f},
                                         {-2.4f, 0.0f},
                                         {2.5f, 0.0f},
                                         {7.5f, 10.0f},
                                         {-12.5f, -10.0f},
                                         {-7.6f, -10.0f},
                                         {22.4f, 20.0f},
                                         {1002.6f, 1005.0f}}) {
        struct piece {
            engine::transform* TR;
            engine::vec3 at;
        };
        // Everything that has to keep its distance to the current part: both parts, the vessel,
        // the camera and the background. All of them must drop by the same d, with x and z
        // untouched.
        std::vector<piece> moved{{&r.WORLD->parts[0]->transform(), {0.3f, w.y0, 0.2f}},
                                 {&r.WORLD->parts[1]->transform(), {-0.1f, w.y0 + 20.0f, 0.0f}},
                                 {&r.cat->transform(), {1.0f, w.y0 + 1.0f, 0.0f}},
                                 {&r.cam->transform(), {0.5f, w.y0 + 3.0f, -10.0f}},
                                 {&r.background->transform(), {0.0f, w.y0 - 5.0f, 5.0f}}};
        for (piece& p : moved)
            p.TR->set_position(p.at);
        r.builder->transform().set_position({0.0f, w.y0, 0.0f});
        r.star->transform().set_position({0.0f, w.y0, 0.0f});

        r.WORLD->offset_world();
        SCOPED_TRACE(testing::Message() << "y0 " << w.y0);
        for (const piece& p : moved) {
            const engine::vec3 now = p.TR->position();
            EXPECT_FLOAT_EQ(now.x, p.at.x) << p.TR->object().name();
            EXPECT_FLOAT_EQ(now.y, p.at.y - w.d) << p.TR->object().name();
            EXPECT_FLOAT_EQ(now.z, p.at.z) << p.TR->object().name();
        }
        // Compared exactly, because these two must not be moved at all.
        EXPECT_EQ(y_of(r.builder), w.y0);
        EXPECT_EQ(y_of(r.star), w.y0); // not in flight
    }
}

TEST(WorldControllerShift, MovesLiveParticlesAFlyingStarAndTheHeroPosition) {
    world_rig r;
    r.fishes->transform().set_position({1.0f, 40.0f, -3.0f});
    r.fishes->emit(1);
    ASSERT_EQ(r.fishes->particle_count(), 1u);
    r.star->set_active(true);
    r.star->transform().set_position({0.0f, 44.0f, 0.0f});
    // The part at 36 sets the shift: 36 / 5 = 7.2 rounds to 7, so everything moves down by 35. The
    // star goes from 44 to 9, the particle from 40 to 5 and the camera from 41 to 6, which is the
    // height the shader receives.
    r.WORLD->parts[0]->transform().set_position({0.0f, 36.0f, 0.0f});
    r.cam->transform().set_position({0.5f, 41.0f, -10.0f});

    r.WORLD->offset_world();
    EXPECT_EQ(r.f.ctx.service<engine::shader_globals>().get_vector("_HeroPos"),
              glm::vec4(0.5f, 6.0f, 1.0f, 0.0f));
    const engine::vec3 p = r.fishes->particles()[0].position;
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 5.0f);
    EXPECT_FLOAT_EQ(p.z, -3.0f);
    // The live particles are moved one by one while the emitter itself stays where it was.
    EXPECT_FLOAT_EQ(r.fishes->transform().position().y, 40.0f);
    EXPECT_FLOAT_EQ(y_of(r.star), 9.0f);
}

TEST(WorldControllerShift, LeavesTheSpringBonesOfTheVesselStill) {
    world_rig r;
    engine::scene_object& ear = r.f.scene().create("ear", &r.cat->transform());
    ear.transform().set_local_position({0.0f, 0.4f, 0.0f});
    auto& springs = r.cat->add_component<engine::spring_bone_chain>();
    engine::spring_bone_chain::chain c;
    // The chain runs from the vessel to the ear, with the ear 0.4 above its parent.
    c.bones.emplace_back().target = &r.cat->transform();
    c.bones.emplace_back().target = &ear.transform();
    springs.chains.push_back(c);
    r.cat->add_component<game::reset_jiggle_bones>();
    r.cat->transform().set_position({0.0f, 37.0f, 0.0f});
    // Lets the springs settle and the reset component register itself with the controller before
    // the jump.
    r.f.frames(5);
    ASSERT_EQ(r.WORLD->reset_jiggle_boneses.size(), 1u);

    r.WORLD->parts[0]->transform().set_position({0.0f, 36.0f, 0.0f});
    r.WORLD->offset_world();
    ASSERT_FLOAT_EQ(y_of(r.cat), 2.0f);
    // The vessel drops from 37 to 2 in one step, so the ear belongs at 2.4. Spring state still
    // holding the old position would pull the ear away, and watching 30 frames catches a swing
    // that builds up late.
    for (int i = 0; i < 30; ++i) {
        r.f.frames(1);
        EXPECT_NEAR(ear.transform().position().y, 2.4f, 1e-5f);
        EXPECT_NEAR(ear.transform().position().x, 0.0f, 1e-5f);
    }
}

// --- fish schools ------------------------------------------------------------

TEST(WorldControllerFishes, SchoolFollowsTheClockSeededDraws) {
    struct row {
        double clock;
        std::int32_t seed;
    };
    // Record which directions the clocks in the table produced; the checks at the end fail if one
    // of them never occurred.
    bool swam_forward = false, swam_back = false;
    // Weeks of play wrap the seed instead of overflowing it.
    for (const row& w : std::vector<row>{{12.345, 14937},
                                         {0.5, 605},
                                         {1.25, 1512},
                                         {3.0, 3630},
                                         {7.75, 9378},
                                         {2000000.0, -1874967296}}) {
        world_rig r;
        r.cam->transform().set_position({0.5f, 7.0f, -10.0f});
        // The expected seed is the clock times 1210, rounded with ties to even: 1.25 gives 1512.5
        // and so 1512, 7.75 gives 9377.5 and so 9378. At 2000000 the product 2420000000 exceeds 32
        // bits signed and wraps by 4294967296 to -1874967296.
        r.f.ctx.time.time = w.clock;
        const std::size_t before = r.fishes->particle_count();
        r.WORLD->front_fish_timer = 1.5f;
        r.WORLD->add_forward_fishes();

        // Replays the controller's draws in their order: side, height, depth, change of height,
        // direction, then the wait. Adding or swapping a draw on one side breaks every value after
        // it.
        engine::random ref(w.seed);
        const int s = ref.range(0, 2);
        const float u = ref.range(-2.0f, 2.0f);
        const float z = ref.range(-20.0f, -12.0f);
        const float c = s == 1 ? 4.0f : -4.0f;
        // The height is taken relative to the camera at y 7, plus 1: a draw of 0.5 puts the school
        // at 8.5. It starts at x 4 or -4 and crosses to the opposite side.
        const engine::vec3 from{c, u + 7.0f + 1.0f, z};
        engine::vec3 to{-c, u + 7.0f + 1.0f + ref.range(-2.0f, 2.0f), -1.0f};
        const bool back = ref.range(0, 3) == 0;
        // A returning school gets a wider far end, 4.6 instead of 4, and the stored end point
        // includes this widening.
        if (back) to.x *= 1.15f;
        const engine::vec3 n = glm::normalize(from - to);
        // n points from the far end to the near one. Either way the school starts 3 units outside
        // its first end point, on the line through both, and heads for the other.
        const engine::vec3 start = back ? to - 3.0f * n : from + 3.0f * n;
        const engine::vec3 end = back ? from : to;
        (back ? swam_back : swam_forward) = true;

        SCOPED_TRACE(testing::Message() << "clock " << w.clock);
        EXPECT_EQ(r.WORLD->fishpos_from, from);
        EXPECT_EQ(r.WORLD->fishpos_to, to);
        EXPECT_EQ(r.WORLD->front_fish_timer, 0.0f);
        // The wait is the sixth draw after the seed: the burst's particles draw
        // from their emitter's own stream, never from this one.
        EXPECT_EQ(r.WORLD->front_fish_timer_limit, ref.range(3.0f, 6.0f));
        EXPECT_EQ(r.fishes->particle_count(), before + 2);
        const engine::vec3 at = r.fishes->transform().position();
        EXPECT_NEAR(glm::distance(at, start), 0.0f, 1e-4f);
        // Both vectors have length one, so a dot product of 1 means the emitter faces along the
        // path.
        EXPECT_NEAR(glm::dot(r.fishes->transform().forward(), glm::normalize(end - start)), 1.0f, 1e-4f);

        // The same clock sends the same school with the same wait after it.
        world_rig again;
        again.cam->transform().set_position({0.5f, 7.0f, -10.0f});
        again.f.ctx.time.time = w.clock;
        again.WORLD->add_forward_fishes();
        EXPECT_EQ(again.WORLD->fishpos_to, to);
        EXPECT_EQ(again.WORLD->front_fish_timer_limit, r.WORLD->front_fish_timer_limit);
        // Equal next values show that both runs left the shared generator in the same state, so
        // the school used the same number of draws each time.
        EXPECT_EQ(again.f.ctx.random.next_u32(), r.f.ctx.random.next_u32());
    }
    EXPECT_TRUE(swam_forward);
    EXPECT_TRUE(swam_back);
}

TEST(WorldControllerFishes, TimerRunsWithTheFrameAndSendsASchoolPastItsLimit) {
    world_rig r;
    r.WORLD->front_fish_timer = 0;
    r.WORLD->front_fish_timer_limit = 100;
    r.f.frames(3);
    EXPECT_NEAR(r.WORLD->front_fish_timer, 3.0f / 60.0f, 1e-5f);
    EXPECT_FALSE(r.label->active_self());

    const std::size_t before = r.fishes->particle_count();
    // The limit is set 0.01 ahead, less than the 1/60 a frame adds, so the very next frame passes
    // it.
    r.WORLD->front_fish_timer_limit = r.WORLD->front_fish_timer + 0.01f;
    r.f.frames(1);
    EXPECT_TRUE(r.label->active_self());
    EXPECT_EQ(r.WORLD->front_fish_timer, 0.0f);
    // Sending a school also draws the next wait, which must fall between 3 and 6 seconds.
    EXPECT_GE(r.WORLD->front_fish_timer_limit, 3.0f);
    EXPECT_LE(r.WORLD->front_fish_timer_limit, 6.0f);
    EXPECT_EQ(r.fishes->particle_count(), before + 2);
}

TEST(WorldControllerFishes, TimerStandsStillWhileTheStarFillsTheMeter) {
    world_rig r;
    r.pl().bonus_id = 0;
    // One star collected and one in flight make the 2 this meter needs, so the controller waits.
    r.pl().bonus_progress = 1;
    r.star->set_active(true);
    r.WORLD->front_fish_timer = 0.25f;
    r.WORLD->front_fish_timer_limit = 100;
    r.f.frames(3);
    EXPECT_EQ(r.WORLD->front_fish_timer, 0.25f);
    r.star->set_active(false);
    r.f.frames(1);
    // The timer goes on from 0.25 instead of starting again, and the three frames spent waiting
    // are not added afterwards.
    EXPECT_NEAR(r.WORLD->front_fish_timer, 0.25f + 1.0f / 60.0f, 1e-5f);
}

} // namespace
