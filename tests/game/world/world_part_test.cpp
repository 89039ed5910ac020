#include "world_fixture.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::vec3;
using test::world_options;
using test::world_scene;

namespace {

// Draws from the shared generator every frame, as fish schools and effects do
// between the steps of a layout.
class random_noise : public engine::component_of<random_noise> {
public:
    void update() override {
        for (int i = 0; i < 7; ++i)
            ctx().random.range(0, 1000);
    }
};

// Counts the activation hooks a pooled object receives.
class hooks : public engine::component_of<hooks> {
public:
    int enables = 0, disables = 0;
    void on_enable() override { ++enables; }
    void on_disable() override { ++disables; }
};

// What `build` draws before the layout starts, from the seed it should use.
struct build_draws {
    bool border_L, border_R;
    int height;
    int nature_seed;
};
build_draws draws_from(std::int32_t seed) {
    engine::random r(seed);
    build_draws d{};
    d.border_L = r.range(0, 10) >= 7;
    d.border_R = r.range(0, 10) >= 7;
    d.height = r.range(15, 40);
    d.nature_seed = r.range(-1000000, 1000000);
    return d;
}

} // namespace

TEST(WorldPartBuild, SeedsFromTheLevelAndOffsetButLevelTwoAlwaysFromMinusThree) {
    world_scene w;
    struct row {
        int id, offset;
        std::int32_t seed;
    };
    // Levels 1 and 2 are never hard, so nothing is drawn between the height and the seed chain.
    for (row r : std::vector<row>{{2, 0, -3},
                                  {2, 5, -3},
                                  {2, -1000, -3},
                                  {2, INT_MAX, -3},
                                  {3, 0, 3},
                                  {3, 4, 7},
                                  {3, -10, -7},
                                  {3, INT_MAX, INT_MIN + 2}}) {
        SCOPED_TRACE("ID " + std::to_string(r.id) + " offset " + std::to_string(r.offset));
        w.g().dbg_lvls_seed_offset = r.offset;
        w.build_level(r.id, /*restart=*/false);
        build_draws want = draws_from(r.seed);
        EXPECT_EQ(w.part->nature_seed, want.nature_seed);
        EXPECT_EQ(w.height(), static_cast<float>(want.height));
        EXPECT_EQ(w.border_L->active_self(), want.border_L);
        EXPECT_EQ(w.border_R->active_self(), want.border_R);
    }
}

TEST(WorldPartBuild, ThePathStartsFromTheFirstLinkOfTheSeedChain) {
    world_scene w;
    for (int id : {2, 7, 40}) {
        w.build_level(id, /*restart=*/false);
        const std::int32_t seed = w.part->nature_seed;
        w.ctx().random.seed(99); // someone else's draws before the step
        w.frames(2);
        ASSERT_FALSE(w.part->way_points.empty());
        // The start across the corridor is the step's first draw; one step of
        // flight moves it by less than 0.07.
        const float start_x = engine::random(seed).range(-1.85f, 1.85f);
        EXPECT_NEAR(w.part->way_points.front().x, w.origin().x + start_x, 0.07f) << "ID " << id;
    }
}

TEST(WorldPartBuild, LevelTwoLaysTheSameCourseWhateverTheOffset) {
    world_scene w;
    w.build_level(2);
    test::layout plain = w.snapshot();
    ASSERT_FALSE(plain.walls.empty());
    for (int offset : {1, 17, -250}) {
        w.g().dbg_lvls_seed_offset = offset;
        w.build_level(2);
        EXPECT_EQ(w.snapshot(), plain) << "offset " << offset;
    }
}

TEST(WorldPartBuild, SameLevelSameLayoutEvenWithOtherDrawsBetweenSteps) {
    world_scene w;
    w.scene().create("noise").add_component<random_noise>();
    // Normal, hard (20, 64, 121, 200) and parcel-sized levels.
    for (int id : {1, 3, 8, 21, 33, 65, 122, 201}) {
        SCOPED_TRACE("ID " + std::to_string(id));
        w.build_level(id);
        test::layout at_once = w.snapshot();
        ASSERT_FALSE(at_once.way.empty());
        ASSERT_FALSE(at_once.walls.empty());

        w.ctx().random.seed(987 + id);
        w.frames(3);
        w.build_level(id, /*restart=*/false);
        w.frames(40);
        ASSERT_FALSE(w.layout_running());
        EXPECT_EQ(w.snapshot(), at_once);

        w.build_level(id);
        EXPECT_EQ(w.snapshot(), at_once);
    }
    w.build_level(5);
    test::layout five = w.snapshot();
    w.build_level(6);
    EXPECT_NE(w.snapshot().way, five.way);
}

TEST(WorldPartBuild, LabelShowsTheLevelNumber) {
    world_scene w;
    for (int id : {1, 17, 250, -3}) {
        w.build_level(id);
        EXPECT_EQ(w.label->text, std::to_string(id));
    }
}

TEST(WorldPartBuild, BonusPartIsFortyTallThenFiveAboveItsPathWithoutBorders) {
    world_scene w;
    int borders_on_normal_parts = 0;
    for (int i = 0; i < 40; ++i) {
        w.ctx().time.time = 3.0 + 1.37 * i;
        w.build_level(10 + i, /*restart=*/false, /*bonus=*/true);
        EXPECT_EQ(w.label->text, "BONUS");
        EXPECT_EQ(w.height(), 40.0f);
        EXPECT_FALSE(w.border_L->active_self());
        EXPECT_FALSE(w.border_R->active_self());
        w.build_level(10 + i, /*restart=*/false, /*bonus=*/false);
        borders_on_normal_parts += w.border_L->active_self() + w.border_R->active_self();
    }
    // About 30% of normal borders show; the bonus rule is what hid them above.
    EXPECT_GT(borders_on_normal_parts, 10);

    w.ctx().time.time = 5.0;
    w.build_level(12, true, true);
    test::layout first = w.snapshot();
    const float n = std::trunc(first.way.back().y - w.origin().y);
    EXPECT_EQ(first.height, w.part->top_offset + n + 5.0f);
    EXPECT_TRUE(w.part->BONUS);

    w.ctx().time.time = 5.0;
    w.build_level(12, true, true);
    EXPECT_EQ(w.snapshot(), first) << "the clock seeds a bonus part";
    w.ctx().time.time = 9.25;
    w.build_level(12, true, true);
    EXPECT_NE(w.snapshot().way, first.way);
}

TEST(WorldPartBuild, MarginFollowsTheCurveAtThePlayersLevel) {
    world_options o;
    o.margin = engine::curve::linear(0, 0.2f, 100, 1.2f);
    world_scene w(o);
    // cur_lvl 52 is not hard: the curve at 52, not at the part's ID 53.
    w.build_level(53, false);
    EXPECT_NEAR(w.part->w_offset, 0.72f, 1e-5f);
    w.build_level(3, false);
    EXPECT_NEAR(w.part->w_offset, 0.22f, 1e-5f);
}

TEST(WorldPartBuild, HardLevelMarginIsExactlyEitherEndOneTimeInSevenEach) {
    world_options o;
    o.margin = engine::curve::constant(0.3f);
    world_scene w(o);
    int low = 0, high = 0, between = 0;
    const int levels = 1400;
    for (int id = 180; id < 180 + levels; ++id) {
        w.build_level(id, /*restart=*/false); // the layout waits; only build runs
        float m = w.part->w_offset;
        ASSERT_GE(m, 0.49f);
        ASSERT_LE(m, 1.0f);
        if (m == 0.49f)
            ++low;
        else if (m == 1.0f)
            ++high;
        else
            ++between;
    }
    // 200 expected of each end; the draws are fixed, so this never flickers.
    EXPECT_GT(low, 150);
    EXPECT_LT(low, 250);
    EXPECT_GT(high, 150);
    EXPECT_LT(high, 250);
    EXPECT_EQ(low + high + between, levels);

    w.build_level(6, false);
    EXPECT_EQ(w.part->w_offset, 0.3f) << "a normal level keeps the curve's margin";
}

TEST(WorldPartHardLevel, TableOfLevels) {
    auto hard = [](int L) { return game::world_part::is_hard_lvl(L); };
    std::vector<int> easy;
    for (int L = 1; L <= 19; ++L)
        easy.push_back(L);
    for (int L = 21; L <= 30; ++L)
        easy.push_back(L);
    for (int L = 32; L <= 39; ++L)
        easy.push_back(L);
    easy.push_back(122);
    easy.push_back(178);
    for (int L : easy)
        EXPECT_FALSE(hard(L)) << L;
    for (int L : {20, 31, 40, 64, 93, 121})
        EXPECT_TRUE(hard(L)) << L;
    for (int L = 179; L <= 3000; ++L)
        ASSERT_TRUE(hard(L)) << L;

    // Below 121: 20, 31 and the multiples of 5 from 40, of 4 from 64, of 3 from 93.
    for (int L = 1; L < 121; ++L) {
        bool want = L == 20 || L == 31 || (L >= 40 && L % 5 == 0) || (L >= 64 && L % 4 == 0) ||
                    (L >= 93 && L % 3 == 0);
        EXPECT_EQ(hard(L), want) << L;
    }
    for (int L = 121; L < 179; L += 2)
        EXPECT_TRUE(hard(L)) << L;

    for (int L : {1, 2, 19, 21, 122, 178})
        EXPECT_TRUE(game::world_part::is_hard_lvl(L, /*only_hard_lvls=*/true)) << L;
    // The ends of the 32-bit range are plain levels too.
    EXPECT_FALSE(hard(INT_MIN));
    EXPECT_TRUE(hard(INT_MAX)); // 2147483647 is odd and not a multiple of 9
}

TEST(WorldPartPath, RecordsPushesAndEveryFifthStepUpToTheTop) {
    world_scene w;
    for (int id : {1, 4, 9, 30, 77}) {
        SCOPED_TRACE("ID " + std::to_string(id));
        w.build_level(id, /*restart=*/false);
        const float drawn = w.height();
        w.frames(40);
        const vec3 o = w.origin();
        const auto& way = w.part->way_points;
        ASSERT_FALSE(way.empty());
        const float start = o.y + w.part->bottom_offset;
        EXPECT_GE(way.front().x, o.x - 1.85f - 0.1f);
        EXPECT_LE(way.front().x, o.x + 1.85f + 0.1f);
        EXPECT_LT(way.front().y - start, 0.2f) << "the first step pushes";
        for (std::size_t i = 0; i + 1 < way.size(); ++i)
            EXPECT_LE(way[i].y + 2.0f, o.y + drawn);
        for (const vec3& v : w.part->vel_points) {
            EXPECT_GT(v.y, start + 0.5f);
            EXPECT_NE(std::find(way.begin(), way.end(), v), way.end());
        }
        EXPECT_EQ(w.height(), w.part->top_offset + std::trunc(way.back().y - o.y));
    }
}

TEST(WorldPartPath, StopsAfterAThousandSteps) {
    world_scene w;
    auto path_from = [&](float bottom) {
        w.part->bottom_offset = bottom;
        w.build_level(14);
        return w.part->way_points;
    };
    // Far below the top: only the step limit can end these paths.
    std::vector<vec3> deep = path_from(-500);
    std::vector<vec3> deeper = path_from(-5000);
    ASSERT_EQ(deep.size(), deeper.size());
    for (std::size_t i = 0; i < deep.size(); ++i)
        EXPECT_EQ(deep[i].x, deeper[i].x) << i;
    EXPECT_GE(deep.size(), 200u); // one at least every fifth of 1000 steps
    EXPECT_LT(deep.size(), 1000u);
    EXPECT_LT(deep.back().y, w.origin().y - 300);
    EXPECT_EQ(w.height(), w.part->top_offset + std::trunc(w.part->way_points.back().y - w.origin().y));
}

TEST(WorldPartPlatforms, NextCurPlatformWrapsAtTheCount) {
    world_scene w;
    struct row {
        int count;
        std::vector<int> seen;
    };
    for (const row& r : std::vector<row>{{1, {0, 0, 0}}, {4, {1, 2, 3, 0, 1}}, {2, {1, 0, 1}}, {0, {0, 0}}}) {
        w.WORLD->platforms_count = r.count;
        w.part->cur_platform = 0;
        std::vector<int> seen;
        for (std::size_t i = 0; i < r.seen.size(); ++i) {
            w.part->next_cur_platform();
            seen.push_back(w.part->cur_platform);
        }
        EXPECT_EQ(seen, r.seen) << "count " << r.count;
    }
}

TEST(WorldPartPools, AddPoolGoByIndexRestartsTheObjectAtThePosition) {
    world_scene w;
    w.part_go->transform().set_position({0, 100, 0});
    w.build_level(1, false);
    w.part->pool.clear();
    const int coin = w.POOL->get_index("coin");
    // The next coin is busy elsewhere: the first form takes it anyway and restarts it.
    auto& p = w.POOL->pool[static_cast<std::size_t>(coin)];
    engine::scene_object& next = *p.GOS[static_cast<std::size_t>(p.cur + 1)];
    hooks& h = next.add_component<hooks>();
    engine::scene_object& elsewhere = w.scene().create("elsewhere");
    next.transform().set_parent(&elsewhere.transform());
    next.set_active(true);
    ASSERT_EQ(h.enables, 1);

    engine::transform* t = w.part->add_pool_go(coin, vec3{1, 102, 0});
    ASSERT_EQ(t, &next.transform());
    EXPECT_EQ(h.disables, 1);
    EXPECT_EQ(h.enables, 2);
    EXPECT_EQ(t->parent(), w.part->TR.get());
    EXPECT_EQ(t->position(), (vec3{1, 102, 0}));
    EXPECT_EQ(t->local_position(), (vec3{1, 2, 0}));
    EXPECT_TRUE(next.active_in_hierarchy());
    ASSERT_EQ(w.part->pool.size(), 1u);
    EXPECT_EQ(w.part->pool[0].get(), &next);
    EXPECT_EQ(w.part->tGO.get(), &next);
    EXPECT_EQ(w.part->tTR.get(), t);
}

TEST(WorldPartPools, AddPoolGoByNameKeepsARunningObjectRunning) {
    world_scene w;
    w.build_level(1, false);
    w.part->pool.clear();
    auto& p = w.POOL->pool[static_cast<std::size_t>(w.POOL->get_index("heal"))];
    engine::scene_object& next = *p.GOS[static_cast<std::size_t>(p.cur + 1)];
    hooks& h = next.add_component<hooks>();
    next.transform().set_parent(&w.scene().create("elsewhere").transform());
    next.set_active(true);

    engine::transform* t = w.part->add_pool_go(std::string_view("heal"), vec3{-1, 3, 0});
    ASSERT_EQ(t, &next.transform());
    EXPECT_EQ(h.disables, 0);
    EXPECT_EQ(h.enables, 1);
    EXPECT_EQ(t->position(), (vec3{-1, 3, 0}));
    EXPECT_EQ(t->parent(), w.part->TR.get());

    EXPECT_EQ(w.part->add_pool_go(std::string_view("no such pool"), vec3{0}), nullptr);
    EXPECT_EQ(w.part->add_pool_go(-1, vec3{0}), nullptr);
    EXPECT_EQ(w.part->add_pool_go(999, vec3{0}), nullptr);
    EXPECT_EQ(w.part->add_pool_go(-1, *w.builder), nullptr);
    EXPECT_EQ(w.part->pool.size(), 1u);
}

TEST(WorldPartPools, AddPoolGoCopiesThePoseOfATransform) {
    world_scene w;
    w.part_go->transform().set_position({0, 50, 0});
    w.build_level(1, false);
    w.part->pool.clear();
    w.builder->set_position({1.5f, 57, 0});
    w.builder->set_euler_angles({0, 0, 33});
    w.builder->set_local_scale({2.5f, 0.75f, 1});
    engine::transform* t = w.part->add_pool_go(w.POOL->get_index("platform2"), *w.builder);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->object().name(), "platform2");
    EXPECT_EQ(t->parent(), w.part->TR.get());
    EXPECT_NEAR(glm::distance(t->position(), vec3(1.5f, 57, 0)), 0, 1e-4f);
    EXPECT_NEAR(t->euler_angles().z, 33, 1e-3f);
    EXPECT_NEAR(glm::distance(t->lossy_scale(), vec3(2.5f, 0.75f, 1)), 0, 1e-5f);
    EXPECT_TRUE(t->object().active_in_hierarchy());
    EXPECT_EQ(w.part->pool.size(), 1u);
}

TEST(WorldPartPools, RebuildHidesOnlyWhatThePartStillHolds) {
    world_scene w;
    w.build_level(5);
    std::vector<engine::scene_object*> before;
    for (const auto& o : w.part->pool)
        before.push_back(o.get());
    ASSERT_GT(before.size(), 10u);
    // The other part has since taken one of them.
    engine::scene_object& other_part = w.scene().create("other part");
    engine::scene_object* lent = before[3];
    lent->transform().set_parent(&other_part.transform());

    w.build_level(6, false); // the layout has not started: only the hand-back ran
    EXPECT_TRUE(w.part->pool.empty());
    EXPECT_TRUE(lent->active_self());
    for (engine::scene_object* o : before)
        if (o != lent) {
            EXPECT_FALSE(o->active_self()) << o->name();
        }
}

TEST(WorldPartDebug, MarkersFollowThePathAndTheSpotsAndGoOnRebuild) {
    world_scene w;
    w.g().dbg_show_way = true;
    w.g().dbg_show_coins = true;
    w.build_level(9);
    const std::size_t markers = w.part->way_points.size() + w.part->coins.size();
    ASSERT_EQ(w.part->temp.size(), markers);
    EXPECT_EQ(w.part->temp.front()->transform().position(), w.part->way_points.front());
    EXPECT_EQ(w.part->temp.back()->transform().position(), w.part->coins.back());
    std::vector<engine::ref<engine::scene_object>> old = w.part->temp;

    w.g().dbg_show_way = false;
    w.g().dbg_show_coins = false;
    w.build_level(9);
    EXPECT_TRUE(w.part->temp.empty());
    w.frames(1);
    for (const auto& m : old)
        EXPECT_FALSE(m) << "destroyed with the frame";
}

TEST(WorldPartNpoint, StepsAQuarterTowardTheOffsetInThePartsPlane) {
    world_scene w;
    engine::transform& t = w.scene().create("probe").transform();
    struct row {
        vec3 pos, euler, scale, offset, want;
    };
    for (const row& r : std::vector<row>{
             {{1, 2, 0}, {0, 0, 0}, {1, 1, 1}, {3, 0, 0}, {1.35f, 2, -0.75f}},
             {{1, 2, 0}, {0, 0, 0}, {1, 1, 1}, {0, -1, 5}, {1, 1.65f, -0.75f}},
             {{1, 2, 4}, {0, 0, 90}, {1, 1, 1}, {0, 2, 0}, {1, 2.35f, -0.75f}},
             {{0, 0, 0},
              {0, 0, 0},
              {2, 2, 1},
              {1, 1, 0},
              {0.7f / std::sqrt(2.0f), 0.7f / std::sqrt(2.0f), -0.75f}},
             {{3, 4, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {3, 4, -0.75f}},
         }) {
        t.set_position(r.pos);
        t.set_euler_angles(r.euler);
        t.set_local_scale(r.scale);
        vec3 got = game::world_part::Npoint(t, r.offset);
        EXPECT_NEAR(glm::distance(got, r.want), 0, 1e-5f) << got.x << ", " << got.y << ", " << got.z;
    }
}

TEST(WorldPartTask, RestartModeLaysEverythingInsideBuild) {
    world_scene w;
    w.build_level(8);
    EXPECT_FALSE(w.layout_running());
    EXPECT_FALSE(w.part->coins.empty());
    EXPECT_FALSE(w.part->walls.empty());
    EXPECT_TRUE(w.side->active_self());
}

TEST(WorldPartTask, NormalPlaySpreadsTheStepsTwoFramesApart) {
    world_scene w;
    w.build_level(8);
    test::layout at_once = w.snapshot();

    w.build_level(8, /*restart=*/false);
    // Frame by frame: path after the first wait, platforms after the second,
    // coin spots after the eleventh, the last step after the fifteenth.
    std::vector<std::size_t> way, platforms, spots;
    int frames = 0;
    while (w.layout_running() && frames < 100) {
        way.push_back(w.part->way_points.size());
        platforms.push_back(w.part->platform_points.size());
        spots.push_back(w.part->coins.size());
        w.frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 30);
    ASSERT_GE(way.size(), 24u);
    EXPECT_EQ(way[1], 0u);
    EXPECT_GT(way[2], 0u);
    EXPECT_EQ(platforms[3], 0u);
    EXPECT_EQ(platforms[4], at_once.platforms.size());
    EXPECT_EQ(spots[21], 0u);
    EXPECT_GT(spots[22], 0u);
    EXPECT_EQ(w.snapshot(), at_once);
}

TEST(WorldPartTask, DeactivationStopsTheLayoutAndABuildStartsAfresh) {
    world_scene w;
    w.build_level(11);
    test::layout at_once = w.snapshot();

    w.build_level(11, false);
    w.frames(5);
    ASSERT_FALSE(w.part->way_points.empty());
    w.part_go->set_active(false);
    EXPECT_FALSE(w.layout_running());
    w.frames(40);
    EXPECT_TRUE(w.part->coins.empty()) << "no step ran after the part went";

    w.part_go->set_active(true); // still in normal play: spread again, from the start
    EXPECT_TRUE(w.part->way_points.empty());
    w.frames(40);
    EXPECT_EQ(w.snapshot(), at_once);

    // A build asked for directly while one runs replaces it, not runs beside it.
    w.part->build();
    w.frames(9);
    w.part->build();
    w.frames(40);
    EXPECT_EQ(w.snapshot(), at_once);
}

TEST(WorldPartTask, ASwitchedOffPartKeepsBuilding) {
    world_scene w;
    w.build_level(12);
    test::layout at_once = w.snapshot();
    w.build_level(12, false);
    w.frames(28);
    w.part->set_enabled(false);
    EXPECT_TRUE(w.layout_running());
    EXPECT_FALSE(w.side->active_self()) << "the decoration is under way";
    w.frames(10);
    EXPECT_FALSE(w.layout_running());
    EXPECT_TRUE(w.side->active_self());
    EXPECT_EQ(w.snapshot(), at_once);
}

TEST(WorldPartTask, SideCollidersComeBackWhenTheDecorationIsCutShort) {
    world_scene w;
    w.build_level(11, false);
    // Step 14 runs after its wait at frame 28; step 15 would run at frame 30.
    w.frames(28);
    ASSERT_TRUE(w.layout_running());
    ASSERT_FALSE(w.side->active_self());
    w.part_go->set_active(false);
    EXPECT_TRUE(w.side->active_self());

    w.build_level(11, false);
    w.frames(28);
    ASSERT_FALSE(w.side->active_self());
    w.part->build();
    EXPECT_TRUE(w.side->active_self());
}

TEST(WorldPartBuild, WithoutTheWorldControllerOnlyTheResetRuns) {
    world_scene w;
    w.build_level(7);
    ASSERT_FALSE(w.part->pool.empty());
    std::vector<engine::ref<engine::scene_object>> old = w.part->pool;
    w.g().WORLD = nullptr;
    w.build_level(8);
    EXPECT_FALSE(w.layout_running());
    EXPECT_TRUE(w.part->way_points.empty());
    EXPECT_TRUE(w.part->pool.empty());
    for (const auto& o : old)
        EXPECT_FALSE(o->active_self());
    EXPECT_EQ(w.label->text, "8");
}

TEST(WorldPartHardLevel, ALayoutSpreadOverFramesKeepsTheRuleItStartedWith) {
    world_scene w;
    // Level 21 is laid out after level 20, a hard one: it gets obstacles.
    w.build_level(21);
    test::layout at_once = w.snapshot();
    w.build_level(21, /*restart=*/false);
    w.frames(5);
    w.pl().cur_lvl = 5; // an easy level, long before the obstacle step runs
    w.frames(40);
    ASSERT_FALSE(w.layout_running());
    EXPECT_EQ(w.snapshot(), at_once);
}

// The first steps worked out by hand. The first step pushes: v = 0.75 × the
// push (3.75 s, 7.5) = (2.8125 s, 5.625). Then every step vx loses 1.3 %,
// vy loses 0.18 and the boat moves by v × 0.0166. The next record is the
// sixth step: no push before the hold of 5 and the segment run out.
TEST(WorldPartPath, TheFirstStepsFollowThePushTheDragAndTheFall) {
    world_scene w;
    int checked = 0;
    for (int seed = 1; seed <= 16; ++seed) {
        engine::random r(seed);
        const float x0 = r.range(-1.85f, 1.85f);
        if (std::abs(x0) > 1.4f) continue; // no border push within six steps
        const float s = static_cast<float>(r.range(0, 2) * 2 - 1);
        SCOPED_TRACE("seed " + std::to_string(seed));
        w.reset_for_steps();
        w.ctx().random.seed(seed);
        w.step(1);
        const auto& way = w.part->way_points;
        ASSERT_GE(way.size(), 3u);
        // x: 2.8125 × 0.987 × 0.0166 = 0.0460806; y: 4 + 5.445 × 0.0166.
        EXPECT_NEAR(way[0].x, x0 + s * 0.0460806f, 1e-5f);
        EXPECT_NEAR(way[0].y, 4.090387f, 1e-5f);
        // x: 2.8125 × (0.987 + 0.987² + … + 0.987⁶) × 0.0166 = 2.8125 × 5.7328387 × 0.0166;
        // y: 4 + (5.445 + 5.265 + … + 4.545) × 0.0166 = 4 + 29.97 × 0.0166.
        EXPECT_NEAR(way[1].x, x0 + s * 0.2676519f, 2e-5f);
        EXPECT_NEAR(way[1].y, 4.497502f, 2e-5f);
        EXPECT_EQ(way[0].z, 0.0f);
        ++checked;
    }
    EXPECT_GE(checked, 5);
}

// Far right of the corridor every push goes left, one every fifth step (the
// hold), and every one of them is recorded.
TEST(WorldPartPath, OutsideTheCorridorItPushesBackAfterEveryHold) {
    world_scene w;
    w.part_go->transform().set_position({10, 0, 0});
    for (int seed : {3, 8}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        w.reset_for_steps();
        w.ctx().random.seed(seed);
        w.step(1);
        const float x0 = 10 + engine::random(seed).range(-1.85f, 1.85f);
        const auto& way = w.part->way_points;
        const auto& vel = w.part->vel_points;
        ASSERT_GE(way.size(), 4u);
        ASSERT_GE(vel.size(), 2u);
        // Step 1: v = (-2.8125, 5.625), then the drag and the fall.
        EXPECT_NEAR(way[0].x, x0 - 0.0460806f, 1e-5f);
        EXPECT_NEAR(way[0].y, 4.090387f, 1e-5f);
        // Step 6 pushes again: vy 4.725 + 0.75 × (7.5 - 4.725) = 6.80625, less 0.18;
        // y = 4 + (5.445 + 5.265 + 5.085 + 4.905 + 4.725 + 6.62625) × 0.0166.
        EXPECT_NEAR(way[1].y, 4.5320508f, 2e-5f);
        // Step 11: 5.90625 + 0.75 × (7.5 - 5.90625) - 0.18 = 6.9215625;
        // y += (6.44625 + 6.26625 + 6.08625 + 5.90625 + 6.9215625) × 0.0166.
        EXPECT_NEAR(way[2].y, 5.0570517f, 3e-5f);
        EXPECT_LT(way[1].x, way[0].x);
        EXPECT_LT(way[2].x, way[1].x);
        // More than half a unit up, every push is a velocity point.
        EXPECT_EQ(vel[0], way[1]);
        EXPECT_EQ(vel[1], way[2]);
    }
}

// A record is at most five steps after the last, so five steps of falling at
// the limit of 3 drop it by 5 × 3 × 0.0166 = 0.249, and never more.
TEST(WorldPartPath, TheFallStopsAtThreeUnitsASecond) {
    world_scene w;
    float steepest = 0;
    for (int id = 1; id <= 40; ++id) {
        w.build_level(id);
        const auto& way = w.part->way_points;
        for (std::size_t i = 1; i < way.size(); ++i)
            steepest = std::min(steepest, way[i].y - way[i - 1].y);
    }
    EXPECT_GE(steepest, -0.249f - 1e-4f);
    EXPECT_LE(steepest, -0.249f + 1e-4f) << "some paths fall at the limit";
}

// Seeds whose segment draws hit exactly 61: that arms the four short
// segments, and the rest of the path follows from it. Level 1's part height.
TEST(WorldPartPath, ASegmentOfSixtyOneArmsTheShortOnes) {
    world_scene w;
    struct row {
        int seed;
        std::size_t way, vel;
    };
    for (row r : {row{6, 49, 8}, row{45, 73, 11}}) {
        w.reset_for_steps(1);
        w.ctx().random.seed(r.seed);
        w.step(1);
        EXPECT_EQ(w.part->way_points.size(), r.way) << "seed " << r.seed;
        EXPECT_EQ(w.part->vel_points.size(), r.vel) << "seed " << r.seed;
    }
}

// From level 179 on every level is hard: after the borders and the height
// the margin draws a value, then the seven-way pick that may replace it by
// one of its ends.
TEST(WorldPartBuild, HardLevelMarginTakesItsEndsFromTheSevenWayPick) {
    world_options o;
    o.margin = engine::curve::constant(0.3f);
    world_scene w(o);
    int low = 0, high = 0, drawn = 0;
    for (int id = 180; id < 260; ++id) {
        w.build_level(id, /*restart=*/false);
        engine::random r(id);
        r.range(0, 10);
        r.range(0, 10);
        r.range(15, 40);
        const float value = r.range(0.49f, 1.0f);
        const int pick = r.range(0, 7);
        const float want = pick == 1 ? 0.49f : pick == 0 ? 1.0f : value;
        EXPECT_EQ(w.part->w_offset, want) << "ID " << id;
        EXPECT_EQ(w.part->nature_seed, r.range(-1000000, 1000000)) << "ID " << id;
        (pick == 1 ? low : pick == 0 ? high : drawn) += 1;
    }
    EXPECT_GT(low, 0);
    EXPECT_GT(high, 0);
    EXPECT_GT(drawn, 0);
}

// The level-2 seed comes after the bonus part's clock seed, so it wins.
TEST(WorldPartBuild, LevelTwoIsSeededFromMinusThreeEvenAsABonusPart) {
    world_scene w;
    for (double clock : {3.0, 7.25, 123.25}) {
        SCOPED_TRACE(testing::Message() << "clock " << clock);
        w.ctx().time.time = clock;
        // A bonus part draws its two borders (hidden whatever they draw) but no height.
        w.build_level(2, /*restart=*/false, /*bonus=*/true);
        engine::random level_two(-3);
        level_two.range(0, 10);
        level_two.range(0, 10);
        EXPECT_EQ(w.part->nature_seed, level_two.range(-1000000, 1000000));

        w.build_level(5, /*restart=*/false, /*bonus=*/true);
        engine::random by_clock(static_cast<std::int32_t>(std::lround(clock * 101)));
        by_clock.range(0, 10);
        by_clock.range(0, 10);
        EXPECT_EQ(w.part->nature_seed, by_clock.range(-1000000, 1000000));
    }
}
