// The bot and the dialogs that stop the game: it answers them as a player
// who only wants to play on, so a run never stands still behind one.
#include "content/autopilot/autopilot.h"
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/services/url_service.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/dialog_screen.h"

#include <gtest/gtest.h>
#include <memory>

namespace ap = content::autopilot;

namespace {

// Runs the whole game headless with the bot as its input source, on a throwaway in-memory store,
// so each test starts with fresh preferences and only has to open a dialog and step frames.
class AutopilotDialog : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log_set_min_level(engine::log_level::warning);
        ctx_.headless = true;
        ctx_.audio_disabled = true;
        // Goes in before the scene loads, so a link the game opens is recorded here. Ownership
        // moves into the call; links_ only borrows.
        links_ = &engine::install_url_opener(ctx_, std::make_unique<engine::recording_url_service>());
        ap::options o;
        o.play = true;
        o.start_level = 5;
        bot_ = std::make_unique<ap::autopilot>(o);
        bot_->begin(ctx_);
        ctx_.set_input_source(bot_.get());
        content::register_scenes(ctx_);
        ASSERT_TRUE(ctx_.load_scene("game"));
        g_ = game::G::AME.get();
        ASSERT_TRUE(g_ && g_->DIALOG && g_->PL);
        for (int i = 0; i < content::frames_to_first_level; ++i)
            step();
    }
    // gtest calls this even when an ASSERT in SetUp fails, so the quieter log level does not leak
    // into later tests.
    void TearDown() override { engine::log_set_min_level(engine::log_level::info); }

    void step() {
        ctx_.run_frame(1.0 / 60);
        bot_->frame_done(ctx_, 0.0);
    }

    engine::context ctx_{engine::preference_store::open_in_memory()};
    engine::recording_url_service* links_ = nullptr;
    std::unique_ptr<ap::autopilot> bot_;
    game::G* g_ = nullptr;
};

TEST_F(AutopilotDialog, TheRateQuestionAfterAStarGiftIsAnsweredNoAndThePlayGoesOn) {
    // A star gift asks for the question at the next level start.
    ctx_.prefs().set_int("request_rate_ask", 1);
    content::open_level(*g_, 5, false);
    ASSERT_TRUE(g_->DIALOG->is_open());
    ASSERT_EQ(ctx_.time.time_scale, 0.0f);
    // Taken while the time scale is 0, so it marks where the game stood still.
    const double game_time = ctx_.time.time;
    int frames = 0;
    // Waits for both the closed dialog and running time, for at most 600 frames, which is 10 s at
    // 1/60.
    while (frames < 600 && (g_->DIALOG->is_open() || ctx_.time.time_scale == 0)) {
        step();
        ++frames;
    }
    EXPECT_FALSE(g_->DIALOG->is_open()) << "still open after 10 s";
    EXPECT_EQ(ctx_.time.time_scale, 1.0f);
    EXPECT_TRUE(links_->opened.empty()) << "the bot sent the player to the store page";
    EXPECT_FALSE(ctx_.prefs().has("request_rate_ask"));
    EXPECT_FALSE(ctx_.quit_requested());
    for (int i = 0; i < 120; ++i)
        step();
    // The 120 frames above are 2 s of play; asking for 1.5 leaves half a second of slack.
    EXPECT_GT(ctx_.time.time, game_time + 1.5) << "the game stood still after the answer";
}

TEST_F(AutopilotDialog, TheExitQuestionIsAnsweredStay) {
    g_->DIALOG->show_exit();
    ASSERT_TRUE(g_->DIALOG->is_open());
    for (int i = 0; i < 300 && g_->DIALOG->is_open(); ++i)
        step();
    EXPECT_FALSE(g_->DIALOG->is_open());
    EXPECT_FALSE(ctx_.quit_requested());
    // The loop stops on the frame the dialog closes, so time must already be running again by
    // then.
    EXPECT_EQ(ctx_.time.time_scale, 1.0f);
}

} // namespace
