#include "content/game_scene.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/prefs/preference_store.h"
#include "engine/services/ad_service.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_text.h"
#include "game/core/G.h"
#include "game/services/ad_controller.h"
#include "game/services/ads_service_controller.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using engine::scripted_input;

// The real game scene on the local service, with a request made at frame 20
// and the keys of `taps` (frame, key) pressed; returns the state digest of
// every frame, and how many times the reward ran.
struct run_result {
    std::vector<std::uint64_t> digests;
    int rewards = 0;
    bool closed_by_itself = false;
};

run_result run(std::vector<scripted_input::event> taps, int frames) {
    engine::log_set_min_level(engine::log_level::warning);
    run_result r;
    engine::context ctx{engine::preference_store::open_in_memory()};
    scripted_input input(std::move(taps));
    ctx.set_input_source(&input);
    content::register_scenes(ctx);
    EXPECT_TRUE(ctx.load_scene("game"));
    auto* local = dynamic_cast<engine::local_ad_service*>(&engine::ads(ctx));
    EXPECT_NE(local, nullptr);
    bool was_open = false;
    for (int n = 1; n <= frames; ++n) {
        // Uneven frame times, the same in every run.
        ctx.run_frame(n % 3 ? 1.0 / 60 : 1.0 / 45);
        if (n == 20) game::G::AME->AD->show("coins for AD", [&r] { ++r.rewards; });
        if (local && was_open && !local->panel_open() && !ctx.input.went_down(engine::key::enter))
            r.closed_by_itself = true;
        was_open = local && local->panel_open();
        r.digests.push_back(engine::digest_state(ctx));
    }
    return r;
}

scripted_input::event tap(std::int64_t frame, engine::key k) {
    return {.frame = frame, .what = scripted_input::event::type::key_tap, .k = k};
}

TEST(ad_panel, builds_the_holder_and_the_service_controller_into_the_registry) {
    engine::log_set_min_level(engine::log_level::warning);
    engine::context ctx{engine::preference_store::open_in_memory()};
    content::register_scenes(ctx);
    ASSERT_TRUE(ctx.load_scene("game"));
    game::G* g = game::G::AME.get();
    ASSERT_TRUE(g && g->AD && g->MEDIATION);
    EXPECT_EQ(g->AD->object().name(), "AD");
    EXPECT_EQ(g->MEDIATION->object().name(), "MEDIATION");
    EXPECT_EQ(g->MEDIATION->GameId.get(), "whiskerdeep-local");
    EXPECT_EQ(g->MEDIATION->RewardVideoKey.get(), "rewarded-local");
    ASSERT_TRUE(g->AD->ad_holder && g->AD->ad_holderTXT);
    // Under the canvas, so it draws and lays out with the rest of the UI.
    EXPECT_EQ(g->AD->object().transform().parent(), &g->CANVAS->transform());
    ctx.run_frame(1.0 / 60);
    EXPECT_FALSE(g->AD->busy());
    ctx.run_frame(1.0 / 60);
    EXPECT_TRUE(engine::ads(ctx).is_ready("rewarded-local"));
}

TEST(ad_panel, a_shown_and_closed_advertisement_runs_the_same_from_the_same_input_and_frame_times) {
    // Closed with Enter 5.5 s into the panel: completed.
    const std::vector<scripted_input::event> taps{tap(400, engine::key::enter)};
    const run_result a = run(taps, 520);
    const run_result b = run(taps, 520);
    EXPECT_EQ(a.digests, b.digests);
    EXPECT_EQ(a.rewards, 1);
    EXPECT_FALSE(a.closed_by_itself);

    // Closed earlier, it is a skip: the runs part where the input differs.
    const run_result skipped = run({tap(200, engine::key::enter)}, 520);
    EXPECT_EQ(skipped.rewards, 0);
    ASSERT_EQ(skipped.digests.size(), a.digests.size());
    EXPECT_EQ(skipped.digests[198], a.digests[198]);
    EXPECT_NE(skipped.digests.back(), a.digests.back());

    // Nobody closing it: completed by itself.
    const run_result waited = run({}, 700);
    EXPECT_EQ(waited.rewards, 1);
    EXPECT_TRUE(waited.closed_by_itself);
}

} // namespace
