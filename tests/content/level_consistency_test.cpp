// A level's number seeds its layout, so a part must come out the same whether
// it is laid out at once (a restart, behind the covered screen) or spread over
// frames during play, with physics steps in between.
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct layout {
    std::vector<engine::vec3> way_points, platform_points, coins, walls;
    int total_coins = 0;
    float height = 0;
    bool border_L = false, border_R = false;
};

// The point lists are kept where the layout made them, and the world shift
// since then differs between the two roads: they are taken relative to the
// path's start. What the layout placed moves with its part.
layout layout_of(const game::world_part& part) {
    const engine::vec3 origin = part.object().transform().position();
    const engine::vec3 start = part.way_points.empty() ? engine::vec3{0.0f} : part.way_points.front();
    layout l;
    for (const engine::vec3& p : part.way_points)
        l.way_points.push_back(p - start);
    for (const engine::vec3& p : part.platform_points)
        l.platform_points.push_back(p - start);
    for (const engine::vec3& p : part.coins)
        l.coins.push_back(p - start);
    for (const auto& w : part.walls)
        if (w) l.walls.push_back(w->position() - origin);
    l.total_coins = part.total_coins;
    l.height = part.back_root ? part.back_root->local_scale().y : 0.0f;
    l.border_L = part.border_L && part.border_L->active_self();
    l.border_R = part.border_R && part.border_R->active_self();
    return l;
}

game::world_part* part_numbered(game::world_controller& world, int id) {
    for (const auto& p : world.parts)
        if (p && p->ID == id) return p.get();
    return nullptr;
}

void expect_near(const std::vector<engine::vec3>& a, const std::vector<engine::vec3>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_LT(glm::length(a[i] - b[i]), 1e-3f) << what << " " << i;
}

// The same part on the same course below, laid out at once (as a restart
// does, behind the covered screen) or spread over frames during play.
layout part_after_a_move(int level, bool at_once) {
    engine::context ctx(engine::preference_store::open_in_memory());
    content::register_scenes(ctx);
    EXPECT_TRUE(ctx.load_scene("game"));
    for (int i = 0; i < content::frames_to_first_level; ++i)
        ctx.run_frame(1.0 / 60);
    game::G& g = *game::G::AME;
    content::open_level(g, level - 2, false);
    ctx.run_frame(1.0 / 60);
    g.PL->restart_world_mode = at_once;
    g.WORLD->add_part(false); // the gate out of level - 2 was passed
    ctx.run_frame(1.0 / 60);  // the move, at the end of the frame
    g.PL->restart_world_mode = false;
    for (int i = 0; i < 90; ++i)
        ctx.run_frame(1.0 / 60);
    game::world_part* part = part_numbered(*g.WORLD, level);
    EXPECT_NE(part, nullptr);
    return part ? layout_of(*part) : layout{};
}

} // namespace

TEST(LevelConsistency, APartLaidOutAtOnceMatchesTheSamePartLaidOutOverFrames) {
    for (int level : {28, 45, 65, 101, 200}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const layout at_once = part_after_a_move(level, true);
        const layout over_frames = part_after_a_move(level, false);
        EXPECT_FALSE(at_once.way_points.empty());
        EXPECT_EQ(at_once.total_coins, over_frames.total_coins);
        EXPECT_EQ(at_once.height, over_frames.height);
        EXPECT_EQ(at_once.border_L, over_frames.border_L);
        EXPECT_EQ(at_once.border_R, over_frames.border_R);
        expect_near(at_once.way_points, over_frames.way_points, "way point");
        expect_near(at_once.platform_points, over_frames.platform_points, "platform");
        expect_near(at_once.coins, over_frames.coins, "coin");
        expect_near(at_once.walls, over_frames.walls, "wall");
    }
}
