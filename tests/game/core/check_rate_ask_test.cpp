/*
 * Checks when the question about liking the game appears, and how a level restart treats open
 * dialogs and the time scale. A stored request_rate_ask key is the request: check_rate_ask uses it
 * up, opens the dialog and stops time.
 */
#include "../ui/dialogs_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckRateAsk, WithoutARequestNothingShowsAndWithOneTheFirstQuestionShowsOnce) {
    test::offer_rig o;
    engine::preference_store& prefs = o.r->fixture->prefs();
    ASSERT_FALSE(prefs.has("request_rate_ask"));
    EXPECT_FALSE(o.pl().check_rate_ask());
    EXPECT_FALSE(o.dialogs.open());
    EXPECT_EQ(o.r->ctx().time.time_scale, 1.0f);

    prefs.set_int("request_rate_ask", 1);
    EXPECT_TRUE(o.pl().check_rate_ask());
    EXPECT_TRUE(o.dialogs.open());
    EXPECT_EQ(o.dialogs.message(), "Like the game?");
    EXPECT_EQ(o.r->ctx().time.time_scale, 0.0f);
    EXPECT_FALSE(prefs.has("request_rate_ask"));

    // Closing the dialog does not bring the question back, since the key was removed when it was
    // asked.
    o.dialogs.dialog->back();
    EXPECT_FALSE(o.pl().check_rate_ask());
    EXPECT_FALSE(o.dialogs.open());
}

TEST(CheckRateAsk, APendingRequestIsAskedAtTheEndOfALevelRestart) {
    test::offer_rig o;
    engine::preference_store& prefs = o.r->fixture->prefs();
    prefs.set_int("request_rate_ask", 1);
    o.pl().restart_world(false, false, false);
    EXPECT_TRUE(o.dialogs.open());
    EXPECT_EQ(o.dialogs.message(), "Like the game?");
    EXPECT_EQ(o.r->ctx().time.time_scale, 0.0f);
    EXPECT_FALSE(prefs.has("request_rate_ask"));
    // The level behind it is whole: the question came last.
    EXPECT_EQ(o.pl().cur_lvl, 12);
    EXPECT_EQ(o.r->WORLD->parts[0]->ID, 12);
    EXPECT_FALSE(o.pl().BONUS);
}

TEST(CheckRateAsk, ARestartClosesAnOpenDialogAndTheGameRunsAgain) {
    test::offer_rig o;
    // The exit dialog stops time, so a restart that left it open would also hold up the timed end
    // of the restart mode.
    o.dialogs.dialog->show_exit();
    ASSERT_EQ(o.r->ctx().time.time_scale, 0.0f);
    o.pl().restart_world(false, false, false);
    EXPECT_FALSE(o.dialogs.open());
    EXPECT_EQ(o.r->ctx().time.time_scale, 1.0f);
    // The restart mode ends a second of game time later, as it only can
    // while the game runs.
    o.frames(66);
    EXPECT_FALSE(o.pl().restart_world_mode);
}

TEST(CheckRateAsk, ARestartWithNoDialogOpenLeavesTheTimeScaleAlone) {
    test::offer_rig o;
    // 0.5 is neither the paused nor the normal value, so a write of either by the restart would
    // show.
    o.r->ctx().time.time_scale = 0.5f;
    o.pl().restart_world(false, false, false);
    EXPECT_EQ(o.r->ctx().time.time_scale, 0.5f);
}

} // namespace
