// The dialogs in the real game scene, answered with the keys alone.
#include "../support/key_queue.h"
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "engine/services/url_service.h"
#include "engine/ui/ui_input.h"
#include "game/core/G.h"
#include "game/ui/dialog_screen.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(DialogKeys, EnterTwiceOnTheRatingQuestionsNeverOpensTheStorePage) {
    // "Like the game?" has its focus on the tick; either answer asks "Tell us
    // why?", whose focus must move to the cross: the same panel shows the
    // second question in the frame of the first answer.
    engine::log_set_min_level(engine::log_level::warning);
    engine::context ctx(engine::preference_store::open_in_memory());
    ctx.headless = true;
    ctx.audio_disabled = true;
    auto& links = engine::install_url_opener(ctx, std::make_unique<engine::recording_url_service>());
    test::key_queue keys;
    ctx.set_input_source(&keys);
    content::register_scenes(ctx);
    ASSERT_TRUE(ctx.load_scene("game"));
    for (int i = 0; i < content::frames_to_first_level; ++i)
        ctx.run_frame(1.0 / 60);
    game::dialog_screen& dialog = *game::G::AME->DIALOG;
    dialog.rate_game1();
    for (int i = 0; i < 2; ++i)
        ctx.run_frame(1.0 / 60);
    // The focus shown on the tick, as a key walk puts it; Enter presses it.
    auto* ui = ctx.current_scene()->find_system<engine::ui_input>();
    ASSERT_TRUE(ui);
    ui->set_focus(dialog.noBTN.get());
    keys.queue = {engine::key::enter};
    for (int i = 0; i < 30; ++i)
        ctx.run_frame(1.0 / 60);
    ASSERT_TRUE(dialog.is_open());
    EXPECT_EQ(dialog.last_ID, "Tell us why?");
    keys.queue = {engine::key::enter};
    for (int i = 0; i < 30; ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_FALSE(dialog.is_open());
    EXPECT_TRUE(links.opened.empty()) << links.opened.front();
    EXPECT_EQ(ctx.time.time_scale, 1.0f);
    engine::log_set_min_level(engine::log_level::info);
}

} // namespace
