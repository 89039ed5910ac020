// Where the claw really takes a target, against where the bot flies to for
// it; and a real level where the bot hovered beside the garbage for two
// minutes.
#include "content/autopilot/autopilot.h"
#include "content/autopilot/course_map.h"
#include "content/autopilot/course_reader.h"
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/vessel/cat_controller.h"
#include "game/vessel/grab_target.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <gtest/gtest.h>
#include <memory>

namespace ap = content::autopilot;

namespace {

struct quiet_logs {
    quiet_logs() { engine::log_set_min_level(engine::log_level::warning); }
    ~quiet_logs() { engine::log_set_min_level(engine::log_level::info); }
};

struct claim_case {
    glm::vec2 offset; // the boat's root from the target
    bool takes;       // the claw closes on it there
};

// The boat held still at points around a garbage target in open water (no
// push yet, so it floats where it is put): where the claw closes, the bot's
// claim zone may lie, and where it falls short the zone must not. The old
// zone's upper corners were out of the claw's reach, so the bot stopped
// there as if it had arrived. The zone's middle is where it flies to, so
// the centre must take as well.
TEST(AutopilotClaim, TheClaimZoneLiesWhereTheClawCloses) {
    const quiet_logs quiet;
    const claim_case cases[] = {
        {{0.0f, 1.0f}, true},  {{0.0f, 1.45f}, true}, {{1.1f, 1.0f}, true},  {{-1.1f, 1.0f}, true},
        {{0.8f, 1.2f}, true},  {{-0.8f, 1.2f}, true}, {{0.9f, 1.7f}, false}, {{-0.9f, 1.7f}, false},
        {{0.0f, 2.0f}, false}, {{1.6f, 1.0f}, false}, {{0.0f, 0.7f}, false},
    };
    // A level whose garbage has open water around it, so only the claw
    // decides (139 is the first such, from level 2 on).
    for (int level = 139; level < 200; ++level) {
        engine::context ctx(engine::preference_store::open_in_memory());
        ctx.headless = true;
        ctx.audio_disabled = true;
        content::register_scenes(ctx);
        ASSERT_TRUE(ctx.load_scene("game"));
        game::G* g = game::G::AME.get();
        ASSERT_TRUE(g && g->WORLD && g->catS && g->catS->RB);
        for (int i = 0; i < content::frames_to_first_level; ++i)
            ctx.run_frame(1.0 / 60);
        content::open_level(*g, level, false);
        ctx.run_frame(1.0 / 60);
        game::world_part& lower = *g->WORLD->parts[0];
        const game::grab_target* target = nullptr;
        for (const auto& t : lower.garbage) {
            const auto* gt = t ? t->object().get_component<game::grab_target>() : nullptr;
            if (gt && gt->is_garbage && std::abs(t->position().x) < 0.35f) target = gt;
        }
        if (!target) continue;
        auto map = std::make_unique<ap::course_map>();
        ap::course_reader reader;
        reader.update(*map, *g->WORLD);
        reader.set_doors(*map, *g->WORLD);
        const glm::vec2 at{target->transform().position().x, target->transform().position().y};
        bool open = true;
        for (const claim_case& c : cases)
            open = open && map->distance(at + c.offset) > 0.52f;
        if (!open) continue;

        for (const claim_case& c : cases) {
            engine::context one(engine::preference_store::open_in_memory());
            one.headless = true;
            one.audio_disabled = true;
            content::register_scenes(one);
            ASSERT_TRUE(one.load_scene("game"));
            game::G* h = game::G::AME.get();
            for (int i = 0; i < content::frames_to_first_level; ++i)
                one.run_frame(1.0 / 60);
            content::open_level(*h, level, false);
            one.run_frame(1.0 / 60);
            game::cat_controller& cat = *h->catS;
            const glm::vec2 p = at + c.offset;
            bool took = false;
            for (int f = 0; f < 90 && !took; ++f) {
                cat.RB->set_position({p.x, p.y, cat.RB->position().z});
                cat.RB->set_velocity({0.0f, 0.0f, 0.0f});
                one.run_frame(1.0 / 60);
                took = cat.CARGO_COL && cat.CARGO_COL->enabled();
            }
            EXPECT_EQ(took, c.takes) << "level " << level << " offset " << c.offset.x << "," << c.offset.y;
            if (!c.takes)
                EXPECT_FALSE(ap::claim_zone(at).contains(p))
                    << "the zone at offset " << c.offset.x << "," << c.offset.y;
        }
        EXPECT_TRUE(ap::claim_zone(at).contains(ap::claim_zone(at).center()));
        return;
    }
    FAIL() << "no level with garbage in open water";
}

// A bottle on a shelf beside the left border: the boat can only sink past
// it on the shelf's open side, and the old bot flew there, a little beyond
// the claw's reach, and back, for two minutes without a loss.
TEST(AutopilotClaim, TheBotTakesTheGarbageBesideTheBorder) {
    const quiet_logs quiet;
    engine::context ctx(engine::preference_store::open_in_memory());
    ctx.headless = true;
    ctx.audio_disabled = true;
    constexpr int level = 33;
    ap::options o;
    o.play = true;
    o.start_level = level;
    ap::autopilot bot(o);
    bot.begin(ctx);
    ctx.set_input_source(&bot);
    content::register_scenes(ctx);
    ASSERT_TRUE(ctx.load_scene("game"));
    game::G* g = game::G::AME.get();
    ASSERT_TRUE(g && g->WORLD && g->PL);
    bool carried = false;
    int frames = 0;
    for (; frames < 60 * 60 && !carried; ++frames) {
        ctx.run_frame(1.0 / 60);
        bot.frame_done(ctx, 0.0);
        carried = bot.goal() == ap::goal_kind::deliver || g->PL->cur_lvl != level;
    }
    EXPECT_TRUE(carried) << "no garbage held in a minute, on the way to " << static_cast<int>(bot.goal());
}

} // namespace
