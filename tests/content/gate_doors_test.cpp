// The door out of a part with undelivered garbage is shut, and a shut door
// stops the boat: it cannot be flown through to skip the garbage.
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/vessel/cat_controller.h"
#include "game/world/gate.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <gtest/gtest.h>

TEST(GateDoors, AShutDoorOutStopsTheBoatAndAnOpenOneLetsItThrough) {
    for (bool delivered : {false, true}) {
        SCOPED_TRACE(delivered ? "garbage delivered" : "garbage still there");
        engine::context ctx(engine::preference_store::open_in_memory());
        ctx.headless = true;
        ctx.audio_disabled = true;
        ASSERT_TRUE(ctx.prefs().set_int("cur_lvl", 2)); // a level with garbage
        content::register_scenes(ctx);
        ASSERT_TRUE(ctx.load_scene("game"));
        for (int i = 0; i < content::frames_to_first_level + 1; ++i)
            ctx.run_frame(1.0 / 60);
        game::G& g = *game::G::AME;
        game::world_part& here = *g.WORLD->parts[0];
        game::world_part& above = *g.WORLD->parts[1];
        ASSERT_GE(here.garbage_count, 1);
        g.dbg_god_mod = true; // knocks on the door must not end the run first
        if (delivered) here.garbage_count = 0;
        game::cat_controller& cat = *g.catS;
        const float gate_y = above.GATE->transform().position().y;
        // Just under the door out, in the middle, pushing up again and again.
        cat.RB->set_position({0, gate_y - 1.5f, 0});
        cat.RB->set_velocity({0, 0, 0});
        ctx.run_frame(1.0 / 60);
        float highest = -1e9f;
        for (int i = 0; i < 150; ++i) {
            if (i % 10 == 0) cat.add_force(i % 20 == 0 ? 1.0f : -1.0f);
            ctx.run_frame(1.0 / 60);
            highest = std::max(highest, g.catTR->position().y);
            if (g.PL->cur_lvl != 2) break; // through and shut behind
        }
        if (delivered)
            EXPECT_GT(highest, gate_y + 0.5f);
        else
            EXPECT_LT(highest, gate_y);
    }
}
