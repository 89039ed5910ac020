/*
 * Checks a pool controller that clones templates up front, lends the clones out in a cycle and
 * takes them back under one root. A test describes its pools in a callback that runs while the
 * scene is being built; loading the scene then builds the clones, unless that is switched off.
 * After that the test borrows by index, name or template and looks at the clone, its parent and
 * the pool's cursor. Templates without a free pooled clone lead to temporary clones, which are
 * kept in a separate list, left out of the counts and destroyed by a full clear.
 */
#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/preference_store.h"
#include "game/world/pool_controller.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using game::pool_controller;
using pool_t = pool_controller::_pool;
using engine::scene_object;

namespace {

// Counts the hooks a pooled clone receives.
class hooks : public engine::component_of<hooks> {
public:
    // Awake counts the creation step, while the enable and disable counts follow changes of the
    // active state. Comparing them shows whether a clone was made anew or just woken again.
    int awakes = 0, enables = 0, disables = 0, destroys = 0;
    void awake() override { ++awakes; }
    void on_enable() override { ++enables; }
    void on_disable() override { ++disables; }
    void on_destroy() override { ++destroys; }
};

// A headless scene with a pool root and the controller on "POOL". `tune`
// plays the scene data: it runs before anything wakes.
struct pool_scene {
    using tuner = std::function<void(pool_scene&, engine::scene&)>;

    engine::context ctx{engine::preference_store::open_in_memory()};
    scene_object* root = nullptr;
    pool_controller* pc = nullptr;

    explicit pool_scene(const tuner& tune, int seed = 0) {
        // Must come before load_scene: the pools draw their random variants while the scene loads,
        // and a test predicts those draws from the same seed.
        ctx.random.seed(seed);
        ctx.register_scene("game", [&](engine::scene& s) {
            root = &s.create("pool_root");
            pc = &s.create("POOL").add_component<pool_controller>();
            pc->root = &root->transform();
            tune(*this, s);
        });
        ctx.load_scene("game");
    }

    engine::scene& scene() { return *ctx.current_scene(); }
    void frame() { ctx.run_frame(1.0 / 60.0); }

    // The hooks component sits on the template so that its clones carry one too. The layer marks
    // which template a clone came from, because clones of variants take the source's name and
    // cannot be told apart by it.
    static scene_object& make_template(engine::scene& s, std::string_view name, int layer = 0) {
        scene_object& t = s.create_template(name);
        t.set_layer(layer);
        t.add_component<hooks>();
        return t;
    }
    pool_t& add_pool(engine::scene& s, std::string_view name, int count, int layer = 0) {
        pool_t p;
        p.name = std::string(name);
        p.source = &make_template(s, name, layer);
        p.count = count;
        pc->pool.push_back(std::move(p));
        // The reference points into a vector, so the next add_pool may leave it dangling. Finish
        // with one pool before adding another.
        return pc->pool.back();
    }
    // The name must belong to a pool. For an unknown one get_index gives -1, which turns into a
    // huge index here.
    pool_t& pool(std::string_view name) { return pc->pool[static_cast<std::size_t>(pc->get_index(name))]; }
    scene_object* at(std::string_view name, int i) {
        return pool(name).GOS[static_cast<std::size_t>(i)].get();
    }
};

// Index in GOS of each of `n` objects handed out by `get`.
std::vector<int> cycle(pool_scene& f, std::string_view name, int n) {
    std::vector<int> seen;
    const auto& gos = f.pool(name).GOS;
    for (int i = 0; i < n; ++i) {
        scene_object* o = f.pc->get(name);
        // Stays -1 when the object handed out is not one of the pool's own clones, so a stray
        // object shows up in the comparison.
        int at = -1;
        for (std::size_t k = 0; k < gos.size(); ++k)
            if (gos[k].get() == o) at = static_cast<int>(k);
        seen.push_back(at);
    }
    return seen;
}

TEST(PoolBuild, ClonesSleepUnderTheRootNamedAfterTheSourceAfterOneCreationStep) {
    std::vector<std::string> events;
    pool_scene f([&](pool_scene& p, engine::scene& s) {
        p.add_pool(s, "coin", 4);
        p.add_pool(s, "none", 0);
        p.add_pool(s, "negative", -3);
        p.pc->start_pool_event.add(
            [&] { events.push_back("start " + std::to_string(p.pool("coin").GOS.size())); });
        p.pc->end_pool_event.add(
            [&] { events.push_back("end " + std::to_string(p.pool("coin").GOS.size())); });
    });
    // The start event fires before the first clone exists and the end event after the last, so
    // listeners see sizes 0 and 4.
    EXPECT_EQ(events, (std::vector<std::string>{"start 0", "end 4"}));
    const pool_t& coin = f.pool("coin");
    ASSERT_EQ(coin.GOS.size(), 4u);
    for (const auto& o : coin.GOS) {
        ASSERT_TRUE(o);
        EXPECT_FALSE(o->is_template());
        EXPECT_FALSE(o->active_self());
        EXPECT_EQ(o->name(), "coin");
        EXPECT_EQ(o->transform().parent(), &f.root->transform());
        // Instantiated active like its template: it woke once and went to sleep.
        const hooks* h = o->get_component<hooks>();
        EXPECT_EQ(h->awakes, 1);
        EXPECT_EQ(h->enables, 1);
        EXPECT_EQ(h->disables, 1);
    }
    // The cursor names the clone handed out last, not the next one. Starting at 0 means that the
    // first get gives index 1 in a pool of two or more.
    EXPECT_EQ(coin.cur, 0);
    EXPECT_TRUE(f.pool("none").GOS.empty());
    EXPECT_TRUE(f.pool("negative").GOS.empty());

    // Borrowing again runs the activation hooks, not the creation step.
    scene_object* o = f.pc->get("coin");
    o->set_active(true);
    EXPECT_EQ(o->get_component<hooks>()->awakes, 1);
    EXPECT_EQ(o->get_component<hooks>()->enables, 2);
}

// A clone copies its template's active state. From an inactive template it is asleep from the
// start, so the build does not trigger its creation step, unlike the clones in the test above.
TEST(PoolBuild, AnInactiveTemplateGivesClonesThatHaveNotWoken) {
    pool_scene f([](pool_scene& p, engine::scene& s) { p.add_pool(s, "heal", 2).source->set_active(false); });
    for (const auto& o : f.pool("heal").GOS) {
        EXPECT_FALSE(o->active_self());
        EXPECT_EQ(o->get_component<hooks>()->awakes, 0);
    }
}

TEST(PoolBuild, WaitsForStartPoolWhenNotStartedOnCreation) {
    int starts = 0;
    pool_scene f([&](pool_scene& p, engine::scene& s) {
        p.pc->start_on_creation = false;
        p.add_pool(s, "coin", 3);
        p.pc->start_pool_event.add([&] { ++starts; });
    });
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(f.pool("coin").GOS.empty());
    // The pool is already listed, but it has no clones until start_pool runs, so borrowing gives
    // nothing instead of failing.
    EXPECT_EQ(f.pc->get("coin"), nullptr);
    f.pc->start_pool();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(f.pool("coin").GOS.size(), 3u);
}

// The build walks through the variants and then the source, so two variants make a cycle of three
// and clone i takes entry i mod 3. Seven rocks get layers 1, 2, 3, 1, 2, 3, 1.
TEST(PoolVariants, QueueCyclesTheVariantsThenTheSourceAndLeavesTheListAsDesigned) {
    scene_object* a = nullptr;
    scene_object* b = nullptr;
    pool_scene f([&](pool_scene& p, engine::scene& s) {
        pool_t& rock = p.add_pool(s, "rock", 7, 3);
        a = &pool_scene::make_template(s, "rock_a", 1);
        b = &pool_scene::make_template(s, "rock_b", 2);
        rock.variants = {a, b};
        // The source also listed as a variant: the list must come out unchanged.
        pool_t& wall = p.add_pool(s, "wall", 4, 5);
        wall.variants = {wall.source, a};
    });
    std::vector<int> layers;
    for (const auto& o : f.pool("rock").GOS) {
        layers.push_back(o->layer());
        EXPECT_EQ(o->name(), "rock");
    }
    EXPECT_EQ(layers, (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
    // A size of two shows that the source, though part of the cycle, is not left behind in the
    // list.
    ASSERT_EQ(f.pool("rock").variants.size(), 2u);
    EXPECT_EQ(f.pool("rock").variants[0].get(), a);
    EXPECT_EQ(f.pool("rock").variants[1].get(), b);

    layers.clear();
    for (const auto& o : f.pool("wall").GOS)
        layers.push_back(o->layer());
    // The cycle is source, rock_a, source, because the source is listed and then comes again as
    // the closing entry. The fourth clone wraps to the first entry, which gives 5, 1, 5, 5.
    EXPECT_EQ(layers, (std::vector<int>{5, 1, 5, 5}));
    ASSERT_EQ(f.pool("wall").variants.size(), 2u);
    EXPECT_EQ(f.pool("wall").variants[0].get(), f.pool("wall").source.get());
    EXPECT_EQ(f.pool("wall").variants[1].get(), a);
}

// The order of draws matters, since the generator is shared. The plain pool is built first; if it
// drew a number for each of its five clones, the whole gift sequence would shift and no longer
// match.
TEST(PoolVariants, RandomDrawsEachCloneFromTheSharedGenerator) {
    constexpr int seed = 1234;
    constexpr int count = 24;
    pool_scene f(
        [](pool_scene& p, engine::scene& s) {
            // A random pool without variants draws nothing.
            p.add_pool(s, "plain", 5).variants_emission = pool_controller::_variants_emission::random;
            pool_t& gift = p.add_pool(s, "gift", count, 3);
            gift.variants = {&pool_scene::make_template(s, "gift_a", 1),
                             &pool_scene::make_template(s, "gift_b", 2)};
            gift.variants_emission = pool_controller::_variants_emission::random;
        },
        seed);
    // A second generator with the same seed replays the expected draws, one for each clone.
    // Indices 0 and 1 are the variants on layers 1 and 2, hence the + 1.
    engine::random expected(seed);
    std::vector<int> want, got;
    for (int i = 0; i < count; ++i)
        want.push_back(expected.range(0, 3) + 1); // index 2 is the source, layer 3
    for (const auto& o : f.pool("gift").GOS)
        got.push_back(o->layer());
    EXPECT_EQ(got, want);
    for (int layer : {1, 2, 3})
        EXPECT_NE(std::count(got.begin(), got.end(), layer), 0) << layer;
    // Comparing the next raw number also catches a surplus draw made after the last clone, which
    // the list of layers would not show.
    EXPECT_EQ(f.ctx.random.next_u32(), expected.next_u32()) << "the generator is where those draws leave it";
}

// Pools from groups are appended, so the indices of plain pools do not shift. The null entry is
// skipped without leaving a gap: coin is 0, platform1 is 1, platform2 is 2 and rock is 3.
TEST(PoolGroups, ExpandIntoOnePoolPerTemplateAfterThePlainOnes) {
    pool_scene f([](pool_scene& p, engine::scene& s) {
        p.add_pool(s, "coin", 1);
        pool_controller::_pool_multiply group;
        group.group_name = "platforms";
        group.sources = {&pool_scene::make_template(s, "platform1"), nullptr,
                         &pool_scene::make_template(s, "platform2")};
        group.count = 2;
        p.pc->pool_multiply.push_back(group);
        pool_controller::_pool_multiply defaults;
        defaults.sources = {&pool_scene::make_template(s, "rock")};
        p.pc->pool_multiply.push_back(defaults);
    });
    ASSERT_EQ(f.pc->pool.size(), 4u);
    EXPECT_EQ(f.pc->get_index("platform1"), 1);
    EXPECT_EQ(f.pc->get_index("platform2"), 2);
    EXPECT_EQ(f.pc->get_index("rock"), 3);
    EXPECT_EQ(f.pc->get_index("platforms"), -1) << "the group's label is not a pool";
    for (const char* name : {"platform1", "platform2"}) {
        const pool_t& p = f.pool(name);
        EXPECT_EQ(p.source->name(), name);
        EXPECT_TRUE(p.variants.empty());
        EXPECT_EQ(p.variants_emission, pool_controller::_variants_emission::queue);
        EXPECT_EQ(p.count, 2);
        ASSERT_EQ(p.GOS.size(), 2u);
        EXPECT_EQ(p.GOS[0]->name(), name);
    }
    EXPECT_EQ(f.pool("rock").GOS.size(), 3u) << "a group's default count is 3";
}

// get steps the cursor first and then hands out that clone. From 0 in a pool of three this gives
// 1, 2, 0 and so on; in a pool of one the step wraps straight back to 0.
TEST(PoolCycle, HandsOutInAFixedCycleStartingAfterIndexZero) {
    struct row {
        int count;
        std::vector<int> want;
    };
    for (const row& r : std::vector<row>{{1, {0, 0, 0, 0}}, {2, {1, 0, 1, 0}}, {3, {1, 2, 0, 1, 2, 0, 1}}}) {
        pool_scene f([&](pool_scene& p, engine::scene& s) { p.add_pool(s, "coin", r.count); });
        EXPECT_EQ(cycle(f, "coin", static_cast<int>(r.want.size())), r.want) << r.count;
        EXPECT_EQ(f.pool("coin").cur, r.want.back());
    }
}

TEST(PoolCycle, ByIndexNameAndObjectShareOneCursor) {
    pool_scene f([](pool_scene& p, engine::scene& s) {
        // Takes index 0, so that coin sits at 1 and a lookup that wrongly fell back to the first
        // pool would be noticed.
        p.add_pool(s, "extra", 1);
        p.add_pool(s, "coin", 3);
    });
    const int index = f.pc->get_index("coin");
    ASSERT_EQ(index, 1);
    EXPECT_EQ(f.pc->get(index), f.at("coin", 1));
    EXPECT_EQ(f.pc->get("coin"), f.at("coin", 2));
    EXPECT_EQ(f.pc->get(*f.pool("coin").source), f.at("coin", 0));
    EXPECT_EQ(f.pc->get(index), f.at("coin", 1));
    // An empty list shows that borrowing by template found the pool and did not make a temporary
    // clone.
    EXPECT_TRUE(f.pc->temp_pool.empty());
}

// With two clones the order is 1, 0, 1, so the third call returns the first clone although it is
// awake and hangs under a part. Callers of get must allow for taking an object away from its
// present user.
TEST(PoolCycle, HandsOutAnObjectStillInUseWhenTheCycleComesBack) {
    pool_scene f([](pool_scene& p, engine::scene& s) { p.add_pool(s, "coin", 2); });
    scene_object& part = f.scene().create("part");
    scene_object* first = f.pc->get("coin");
    first->transform().set_parent(&part.transform());
    first->set_active(true);
    f.pc->get("coin");
    EXPECT_EQ(f.pc->get("coin"), first);
    EXPECT_TRUE(first->active_self()) << "get never looks at or changes the state";
    EXPECT_EQ(first->transform().parent(), &part.transform());
}

TEST(PoolCycle, BadIndicesUnknownNamesAndEmptyPoolsGiveNothing) {
    pool_scene f([](pool_scene& p, engine::scene& s) {
        p.add_pool(s, "empty", 0);
        p.add_pool(s, "coin", 2);
    });
    // With two pools, 2 is the first index past the end. Index 0 is valid but belongs to the empty
    // pool, which must give nothing and leave its cursor at 0.
    for (int index : {-1, 2, 1000})
        EXPECT_EQ(f.pc->get(index), nullptr) << index;
    EXPECT_EQ(f.pc->get(0), nullptr);
    EXPECT_EQ(f.pool("empty").cur, 0);
    EXPECT_EQ(f.pc->get("Coin"), nullptr) << "names compare case-sensitively";
    EXPECT_EQ(f.pc->get_index("Coin"), -1);
    EXPECT_EQ(f.pc->get_hiden("empty"), nullptr);
    EXPECT_EQ(f.pc->get_hiden("empty", false), nullptr);
    EXPECT_EQ(f.pc->get_hiden("nope", false), nullptr);

    // A cursor typed out of range wraps to the start.
    f.pool("coin").cur = -7;
    EXPECT_EQ(f.pc->get("coin"), f.at("coin", 0));
    f.pool("coin").cur = 99;
    EXPECT_EQ(f.pc->get("coin"), f.at("coin", 0));
}

// The check looks at one clone, the one after the cursor. While that clone is awake the cursor
// stays put, so repeated calls wait for the same clone and the cycle keeps its order.
TEST(PoolHidden, OnlyNextGivesNothingAndKeepsTheCursorWhileTheNextIsInUse) {
    pool_scene f([](pool_scene& p, engine::scene& s) { p.add_pool(s, "coin", 3); });
    scene_object& part = f.scene().create("part");
    f.at("coin", 1)->set_active(true);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(f.pc->get_hiden("coin"), nullptr);
        EXPECT_EQ(f.pool("coin").cur, 0);
    }
    scene_object* next = f.at("coin", 1);
    next->transform().set_parent(&part.transform());
    next->set_active(false);
    EXPECT_EQ(f.pc->get_hiden("coin"), next);
    EXPECT_EQ(f.pool("coin").cur, 1);
    EXPECT_EQ(next->transform().parent(), &f.root->transform()) << "handed out from under the root";
    EXPECT_FALSE(next->active_self());
}

// Passing false lets the search go on past clones in use. From cursor 0 it skips 1 and 2 and gives
// 3, then wraps to 0. With all four awake it tries each once and stops, so a full pool cannot loop
// forever.
TEST(PoolHidden, SearchingSkipsObjectsInUseAndGivesNothingOnlyWhenAllAre) {
    pool_scene f([](pool_scene& p, engine::scene& s) { p.add_pool(s, "coin", 4); });
    f.at("coin", 1)->set_active(true);
    f.at("coin", 2)->set_active(true);
    EXPECT_EQ(f.pc->get_hiden("coin", false), f.at("coin", 3));
    EXPECT_EQ(f.pool("coin").cur, 3);
    f.at("coin", 3)->set_active(true);
    EXPECT_EQ(f.pc->get_hiden("coin", false), f.at("coin", 0));
    f.at("coin", 0)->set_active(true);
    EXPECT_EQ(f.pc->get_hiden("coin", false), nullptr);
    EXPECT_EQ(f.pool("coin").cur, 0) << "one whole turn ends where it began";
}

// By object the hidden form searches past objects in use; by name it looks
// at the next one only.
TEST(PoolHidden, TheDefaultsSearchByObjectAndLookAtTheNextByName) {
    pool_scene f([](pool_scene& p, engine::scene& s) { p.add_pool(s, "parcel", 3); });
    f.at("parcel", 1)->set_active(true);
    EXPECT_EQ(f.pc->get_hiden(*f.pool("parcel").source), f.at("parcel", 2));
    EXPECT_TRUE(f.pc->temp_pool.empty()) << "a pooled one was free";
    // The search above left the cursor at 2, where the next clone would be the free one at 0. Back
    // at 0, the next is clone 1, which is awake.
    f.pool("parcel").cur = 0;
    EXPECT_EQ(f.pc->get_hiden("parcel"), nullptr);
    EXPECT_EQ(f.pool("parcel").cur, 0);
}

TEST(PoolHidden, ObjectsThatNoLongerExistAreNeverHandedOutAsHidden) {
    pool_scene f([](pool_scene& p, engine::scene& s) { p.add_pool(s, "coin", 3); });
    // A world part destroyed while it held borrowed objects takes them along.
    scene_object& part = f.scene().create("part");
    f.at("coin", 1)->transform().set_parent(&part.transform());
    f.scene().destroy(part);
    // Destruction is put off to the end of the frame, so the clone still exists here. It must be
    // refused already, or the borrower would lose it moments later.
    EXPECT_EQ(f.pc->get_hiden("coin"), nullptr) << "going this frame";
    f.pool("coin").cur = 0;
    f.frame();
    EXPECT_EQ(f.pool("coin").GOS[1].get(), nullptr);
    // A lost clone gives nothing once but does move the cursor, unlike a clone in use. Otherwise
    // the pool would be stuck before the empty slot for good.
    EXPECT_EQ(f.pc->get_hiden("coin"), nullptr);
    EXPECT_EQ(f.pc->get_hiden("coin"), f.at("coin", 2)) << "the cursor moved past the lost one";
    f.pool("coin").cur = 0;
    EXPECT_EQ(f.pc->get_hiden("coin", false), f.at("coin", 2));
    EXPECT_EQ(f.pc->get_active_count("coin"), 0);
    // The slot of the lost clone stays in the list as null, so both ways of clearing have to step
    // over it. The calls just need to get through.
    f.pc->clear();
    f.pc->clear_range(-100, 100);
}

// The template belongs to no pool, so a clone is made on demand, asleep and without a parent.
// While the first is awake a second one is made; once the first sleeps again it is reused and the
// list stays at two.
TEST(PoolTemporary, AnUnpooledObjectGetsATemporaryCloneReusedOnceAsleep) {
    scene_object* hat = nullptr;
    pool_scene f([&](pool_scene&, engine::scene& s) { hat = &pool_scene::make_template(s, "head_cap"); });
    scene_object& display = f.scene().create("display");

    scene_object* first = f.pc->get_hiden(*hat);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, hat);
    EXPECT_FALSE(first->is_template());
    EXPECT_EQ(first->name(), "head_cap");
    EXPECT_EQ(first->transform().parent(), nullptr);
    EXPECT_FALSE(first->active_self()) << "the borrower wakes it";
    EXPECT_EQ(f.pc->temp_pool.size(), 1u);

    first->transform().set_parent(&display.transform());
    first->set_active(true);
    scene_object* second = f.pc->get_hiden(*hat);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(f.pc->temp_pool.size(), 2u);

    second->set_active(true);
    first->set_active(false);
    EXPECT_EQ(f.pc->get_hiden(*hat), first);
    EXPECT_EQ(first->transform().parent(), nullptr) << "moved back to the top of the scene";
    EXPECT_EQ(f.pc->temp_pool.size(), 2u);
}

// get takes the first temporary clone of the template whatever its state, so the list stays at
// one. get_hiden cannot use an awake clone and has to make another.
TEST(PoolTemporary, GetByObjectTakesTheFirstTemporaryCloneEvenInUse) {
    scene_object* hat = nullptr;
    pool_scene f([&](pool_scene&, engine::scene& s) { hat = &pool_scene::make_template(s, "head_cap"); });
    scene_object* clone = f.pc->get(*hat);
    ASSERT_NE(clone, nullptr);
    clone->set_active(true);
    EXPECT_EQ(f.pc->get(*hat), clone);
    EXPECT_EQ(f.pc->temp_pool.size(), 1u);
    EXPECT_NE(f.pc->get_hiden(*hat), clone) << "the hidden form needs an inactive one";
}

// Borrowing by template does not end with nothing when the pool runs dry. The one pooled parcel is
// awake, so a temporary clone steps in and the pool itself does not grow.
TEST(PoolTemporary, APoolWithEveryObjectInUseFallsBackToATemporaryClone) {
    pool_scene f([](pool_scene& p, engine::scene& s) { p.add_pool(s, "parcel", 1); });
    f.at("parcel", 0)->set_active(true);
    scene_object* o = f.pc->get_hiden(*f.pool("parcel").source);
    ASSERT_NE(o, nullptr);
    EXPECT_NE(o, f.at("parcel", 0));
    EXPECT_EQ(f.pc->temp_pool.size(), 1u);
    EXPECT_EQ(f.pc->get_active_count("parcel"), 1) << "temporary clones are not counted";
}

TEST(PoolLookups, SizeIsTheDesignedCountAndTemplatesAreFoundByName) {
    scene_object* cap = nullptr;
    pool_scene f([&](pool_scene& p, engine::scene& s) {
        p.add_pool(s, "coin", 3);
        p.add_pool(s, "coin", 5); // a second pool of that name is never the first match
        pool_t& orphan = p.add_pool(s, "orphan", 4);
        // Cleared before the scene loads, so the build meets a pool with no template. It makes no
        // clones, yet the size lookup still reports the count of 4.
        orphan.source = nullptr;
        cap = &s.create_template("head_cap");
        // The leading null must be skipped by the name lookup, and of two templates with the same
        // name the first one wins.
        p.pc->templates = {nullptr, cap, &s.create_template("head_cap")};
    });
    // Raised after the build, so the designed count and the number of clones differ. get_size
    // reports 10 although three clones exist.
    f.pc->pool[0].count = 10;
    EXPECT_EQ(f.pc->get_size("coin"), 10);
    EXPECT_EQ(f.pc->pool[0].GOS.size(), 3u);
    EXPECT_EQ(f.pc->get_size("orphan"), 4);
    EXPECT_TRUE(f.pc->pool[2].GOS.empty()) << "no source, no clones";
    EXPECT_EQ(f.pc->get_size("nope"), 0);
    EXPECT_EQ(f.pc->get_source("coin"), f.pc->pool[0].source.get());
    EXPECT_EQ(f.pc->get_source("nope"), nullptr);
    EXPECT_EQ(f.pc->get_template("head_cap"), cap);
    EXPECT_EQ(f.pc->get_template(*cap), cap);
    EXPECT_EQ(f.pc->get_template("coin"), nullptr) << "pools are not templates";
}

// Unlike the index lookup, which stops at the first match, the count covers both coin pools: two
// awake in the first and one in the last make 3.
TEST(PoolLookups, ActiveCountAddsUpEveryPoolOfThatName) {
    pool_scene f([](pool_scene& p, engine::scene& s) {
        p.add_pool(s, "coin", 3);
        p.add_pool(s, "gem", 2);
        p.add_pool(s, "coin", 2);
    });
    EXPECT_EQ(f.pc->get_active_count("coin"), 0);
    f.pc->pool[0].GOS[0]->set_active(true);
    f.pc->pool[0].GOS[2]->set_active(true);
    f.pc->pool[1].GOS[0]->set_active(true);
    f.pc->pool[2].GOS[1]->set_active(true);
    EXPECT_EQ(f.pc->get_active_count("coin"), 3);
    EXPECT_EQ(f.pc->get_active_count("gem"), 1);
    EXPECT_EQ(f.pc->get_active_count("nope"), 0);
}

TEST(PoolReturn, HideAndParentBackPutObjectsUnderTheRoot) {
    pool_scene f([](pool_scene& p, engine::scene& s) { p.add_pool(s, "coin", 1); });
    // The root is moved off the origin so that the kind of reparenting shows. Keeping the world
    // pose leaves x at 1, while keeping the local one would give 11.
    f.root->transform().set_position({10, 0, 0});
    scene_object& part = f.scene().create("part");
    scene_object* o = f.pc->get("coin");
    o->transform().set_parent(&part.transform());
    o->transform().set_position({1, 2, 0});
    o->set_active(true);
    f.pc->parent_back(o->transform());
    EXPECT_EQ(o->transform().parent(), &f.root->transform());
    EXPECT_TRUE(o->active_self());
    EXPECT_FLOAT_EQ(o->transform().position().x, 1.0f) << "returning keeps the world pose";
    // The clone is borrowed again because parent_back left it awake. hide_in_pool does both steps,
    // moving it under the root and putting it to sleep.
    o->transform().set_parent(&part.transform());
    f.pc->hide_in_pool(*o);
    EXPECT_EQ(o->transform().parent(), &f.root->transform());
    EXPECT_FALSE(o->active_self());
}

// Four pooled objects of two pools placed at x = -1, 0, 1, 2 on a live part.
struct range_case {
    const char* what;
    std::function<void(pool_controller&)> clear;
    std::vector<bool> returned; // coin at -1, coin at 0, rock at 1, rock at 2
};

// Both ends count as inside, so 0 to 0 still catches the clone at exactly 0, while a reversed
// range catches nothing. The list of names works as a filter: an empty one names no pool and so
// returns nothing, unlike a call without a list.
TEST(PoolClearRange, ComparesWorldXWithTheClosedRange) {
    for (const range_case& c : std::vector<range_case>{
             {"exactly zero", [](pool_controller& p) { p.clear_range(0, 0); }, {false, true, false, false}},
             {"both ends", [](pool_controller& p) { p.clear_range(0, 1); }, {false, true, true, false}},
             {"reversed range",
              [](pool_controller& p) { p.clear_range(1, 0); },
              {false, false, false, false}},
             {"everything", [](pool_controller& p) { p.clear_range(-1, 2); }, {true, true, true, true}},
             {"excluding rocks",
              [](pool_controller& p) { p.clear_range_exclude(-1, 2, {"rock"}); },
              {true, true, false, false}},
             {"only rocks",
              [](pool_controller& p) { p.clear_range(0, 2, {"rock"}); },
              {false, false, true, true}},
             {"empty list",
              [](pool_controller& p) { p.clear_range(-1, 2, {}); },
              {false, false, false, false}},
         }) {
        pool_scene f([](pool_scene& p, engine::scene& s) {
            p.add_pool(s, "coin", 2);
            p.add_pool(s, "rock", 2);
        });
        // Moves the cursor to 1, so that the last check can tell an untouched cursor from one that
        // clearing had reset to 0.
        f.pc->get("coin");
        scene_object& part = f.scene().create("part");
        // The parent's offset keeps local and world x apart. The coin at world -1 has local x 4,
        // so a comparison by local position would return the wrong clones.
        part.transform().set_position({-5, 3, 0});
        std::vector<scene_object*> placed{f.at("coin", 0), f.at("coin", 1), f.at("rock", 0), f.at("rock", 1)};
        for (std::size_t i = 0; i < placed.size(); ++i) {
            placed[i]->transform().set_parent(&part.transform());
            placed[i]->transform().set_position({static_cast<float>(i) - 1.0f, 4, 0});
            placed[i]->set_active(true);
        }
        c.clear(*f.pc);
        for (std::size_t i = 0; i < placed.size(); ++i) {
            bool back = placed[i]->transform().parent() == &f.root->transform();
            EXPECT_EQ(back, c.returned[i]) << c.what << ", object " << i;
            EXPECT_EQ(placed[i]->active_self(), !c.returned[i]) << c.what << ", object " << i;
        }
        EXPECT_EQ(f.pool("coin").cur, 1) << c.what << ": clearing never moves a cursor";
    }
}

// Temporary clones are not part of any pool, so a range clear does not look at them. They go away
// with the full clear instead.
TEST(PoolClearRange, LeavesTemporaryClonesAlone) {
    scene_object* hat = nullptr;
    pool_scene f([&](pool_scene&, engine::scene& s) { hat = &pool_scene::make_template(s, "head_cap"); });
    scene_object* clone = f.pc->get(*hat);
    clone->set_active(true);
    f.pc->clear_range(-10, 10);
    EXPECT_TRUE(clone->active_self());
}

TEST(PoolClear, ByNameMatchesTheTemplatesNameNotThePools) {
    pool_scene f([](pool_scene& p, engine::scene& s) {
        pool_t& coins = p.add_pool(s, "coins", 2);
        // Renamed before the build, so the pool is called coins while its template is
        // coin_template. Clearing by the pool's name touches nothing; clearing by the template's
        // name returns both clones.
        coins.source->set_name("coin_template");
        p.add_pool(s, "rock", 1);
    });
    for (const auto& o : f.pool("coins").GOS)
        o->set_active(true);
    f.at("rock", 0)->set_active(true);
    f.pc->clear("coins");
    EXPECT_EQ(f.pc->get_active_count("coins"), 2);
    f.pc->clear("coin_template");
    EXPECT_EQ(f.pc->get_active_count("coins"), 0);
    EXPECT_EQ(f.pc->get_active_count("rock"), 1);
}

// Pooled clones must be moved back under the root before the temporary ones are destroyed, because
// destroying an object takes its children along. The coin hung under the temporary clone below
// would be lost in the other order.
TEST(PoolClear, ReturnsEverythingDestroysTemporaryClonesAndKeepsTheCursors) {
    scene_object* hat = nullptr;
    int cleared = 0;
    pool_scene f([&](pool_scene& p, engine::scene& s) {
        p.add_pool(s, "coin", 3);
        hat = &pool_scene::make_template(s, "head_cap");
        p.pc->clear_pool_event.add([&] {
            ++cleared;
            EXPECT_TRUE(p.pc->temp_pool.empty()) << "the event comes last";
        });
    });
    scene_object& part = f.scene().create("part");
    scene_object* coin = f.pc->get("coin");
    // The second borrow leaves the cursor at 2, so the later checks show that clearing keeps it
    // there and does not restart the cycle.
    f.pc->get("coin");
    scene_object* clone = f.pc->get_hiden(*hat);
    clone->set_active(true);
    // A pooled object hanging under a temporary clone must not go with it.
    coin->transform().set_parent(&clone->transform());
    coin->set_active(true);
    f.at("coin", 0)->transform().set_parent(&part.transform());
    f.at("coin", 0)->set_active(true);
    // This reference turns empty once the object is destroyed, which a raw pointer could not show.
    engine::ref<scene_object> gone = clone;

    f.pc->clear();
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(f.pc->temp_pool.empty());
    EXPECT_EQ(f.pool("coin").cur, 2);
    for (const auto& o : f.pool("coin").GOS) {
        EXPECT_EQ(o->transform().parent(), &f.root->transform());
        EXPECT_FALSE(o->active_self());
    }
    EXPECT_TRUE(gone) << "destroying waits for the end of the frame";
    EXPECT_TRUE(gone->is_destroy_pending());
    // The old clone has left the list but still exists until the frame ends. Borrowing now must
    // make a new one, which is the single entry left after the frame.
    EXPECT_NE(f.pc->get_hiden(*hat), clone) << "a doomed clone is never handed out again";

    f.frame();
    EXPECT_FALSE(gone);
    for (const auto& o : f.pool("coin").GOS)
        EXPECT_TRUE(o) << "pooled objects live as long as the pools";
    EXPECT_EQ(f.pc->temp_pool.size(), 1u) << "only the clone made after the clear";
    EXPECT_EQ(f.pool("coin").cur, 2);
}

// Copying an object tree must redirect references that point inside the tree to their counterparts
// in the copy, and keep the ones that point outside. Otherwise the copy would clone from, and
// return to, the original's objects.
TEST(PoolRemap, ACopiedControllerPointsIntoTheCopy) {
    pool_scene f([](pool_scene&, engine::scene&) {});
    engine::scene& s = f.scene();
    scene_object& tpl = s.create_template("pools");
    scene_object& inner_root = s.create_template("inner_root", &tpl.transform());
    scene_object& outside = s.create_template("coin");
    auto& pc = tpl.add_component<pool_controller>();
    // Keeps the copy from building its pools when it is created, so the test sees just the
    // redirected references.
    pc.start_on_creation = false;
    pc.root = &inner_root.transform();
    scene_object& inner_gem = s.create_template("gem", &tpl.transform());
    pool_t coin;
    coin.name = "coin";
    coin.source = &outside;
    pc.pool.push_back(coin);
    pool_t gem;
    gem.name = "gem";
    gem.source = &inner_gem;
    gem.variants = {&inner_gem};
    pc.pool.push_back(gem);
    pc.templates = {&inner_gem};

    scene_object& copy = s.instantiate(tpl);
    auto* copied = copy.get_component<pool_controller>();
    ASSERT_NE(copied, nullptr);
    // Children keep the order in which they were created: inner_root is child 0 and gem is child
    // 1. Creating them in another order would break these lookups.
    scene_object* copied_gem = &copy.transform().child(1)->object();
    EXPECT_EQ(copied->root.get(), copy.transform().child(0));
    EXPECT_EQ(copied->pool[0].source.get(), &outside) << "references outside the copy are kept";
    EXPECT_EQ(copied->pool[1].source.get(), copied_gem);
    EXPECT_EQ(copied->pool[1].variants[0].get(), copied_gem);
    EXPECT_EQ(copied->get_template("gem"), copied_gem);
}

} // namespace
