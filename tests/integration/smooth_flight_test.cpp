// The boat and the camera move in the fixed steps; a window draws them at its
// own rate. Every drawn frame must show them a little further along, never
// standing still for a frame and then jumping (judder).
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/vessel/cat_controller.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct drawn_heights {
    std::vector<float> boat, camera;
};

drawn_heights fly(double hz, bool interpolated) {
    engine::context ctx(engine::preference_store::open_in_memory());
    ctx.headless = true;
    ctx.audio_disabled = true;
    content::register_scenes(ctx);
    EXPECT_TRUE(ctx.load_scene("game"));
    for (int i = 0; i < content::frames_to_first_level + 1; ++i)
        ctx.run_frame(1.0 / hz);
    game::G* g = game::G::AME.get();
    drawn_heights out;
    if (!g || !g->catS || !g->cam_t) {
        ADD_FAILURE() << "no vessel or camera";
        return out;
    }
    if (!interpolated) ctx.current_scene()->poses().untrack(*g->cam_t);
    // One push from the level start: the boat shoots up for about half a second.
    g->catS->add_force(1);
    const std::function<void()> render = [&] {
        out.boat.push_back(g->catTR->position().y);
        out.camera.push_back(g->cam_t->position().y);
    };
    const int frames = static_cast<int>(0.4 * hz);
    for (int i = 0; i < frames; ++i)
        ctx.run_frame(1.0 / hz, render);
    return out;
}

// Every frame after the first few shows the piece higher than the last.
int frames_standing_still(const std::vector<float>& ys) {
    int still = 0;
    for (std::size_t i = 3; i < ys.size(); ++i)
        if (!(ys[i] > ys[i - 1])) ++still;
    return still;
}

} // namespace

TEST(SmoothFlight, TheBoatAndTheCameraAdvanceInEveryDrawnFrameWhileTheBoatRises) {
    for (double hz : {60.0, 75.0, 120.0, 144.0}) {
        SCOPED_TRACE(hz);
        const drawn_heights h = fly(hz, true);
        ASSERT_GT(h.boat.size(), 10u);
        EXPECT_EQ(frames_standing_still(h.boat), 0);
        EXPECT_EQ(frames_standing_still(h.camera), 0);
    }
}

TEST(SmoothFlight, WithoutTheDrawnBlendAFastDisplayShowsTheCameraStandingStill) {
    // The check above is able to see judder: at 144 Hz a step comes every
    // 2.4 frames, so a camera drawn at its stepped height stands still between.
    const drawn_heights h = fly(144.0, false);
    EXPECT_GT(frames_standing_still(h.camera), 10);
}
