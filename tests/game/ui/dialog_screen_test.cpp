/*
 * Puts a dialog screen through its questions by clicking its buttons, calling its methods and
 * using the back key, then checks the message, the time scale, the Esc hints, the opened links and
 * the quit request. Each launch builds a fresh scene through dialog_rig, where the yes button
 * calls press_yes and the no button calls press_no. The yes button carries the cross and the no
 * button the tick, so on the exit question the cross quits and the tick stays. Opening a question
 * stops game time, and the answer that finally closes it sets the time scale back to 1.
 */
#include "dialogs_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using test::dialog_rig;

// Labels are compared byte for byte, so both glyphs are spelled as their UTF-8 bytes and do not
// depend on the encoding of this source.
const std::string cross = "\xCE\xA7"; // U+03A7
const std::string tick = "\xCE\xA5";  // U+03A5

// A launch of the game scene with the dialog and the store link.
struct Dialogs : ::testing::Test {
    // Holds raw pointers into the scene that f owns; they go stale at the next launch, when build
    // fills them again.
    dialog_rig d;
    std::unique_ptr<test::game_fixture> f;

    void SetUp() override { launch(); }
    void launch(const std::string& store = test::store_page) {
        // The old pointers are dropped first, then the old game, and only then is the new one
        // built. Without the explicit reset, make_unique would construct the second game while the
        // first was still alive.
        d = {};
        f.reset();
        f = std::make_unique<test::game_fixture>(
            engine::preference_store::open_in_memory(),
            [this, store](test::game_fixture& gf, engine::scene& s) { d.build(s, *gf.g, store); });
        f->frames(2);
    }
    float time_scale() const { return f->ctx.time.time_scale; }
    const std::vector<std::string>& opened() { return test::opened_links(f->ctx); }
    // A frame still passes game time only while the dialog is closed.
    double game_time_over_a_frame() {
        const double before = f->ctx.time.time;
        f->frames(1);
        return f->ctx.time.time - before;
    }
};

TEST_F(Dialogs, EveryDialogPausesTheGameAndLabelsItsButtonsCrossAndTick) {
    struct row {
        const char* name;
        std::function<void(game::dialog_screen&)> open;
        std::string message;
    };
    const std::vector<row> rows = {
        {"exit", [](game::dialog_screen& x) { x.show_exit(); }, "Stay in the game?"},
        {"rate 1", [](game::dialog_screen& x) { x.rate_game1(); }, "Like the game?"},
        {"rate 2", [](game::dialog_screen& x) { x.rate_game2(); }, "Tell us why?"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        // A fresh game for each row, so the pause left by the previous dialog cannot make this one
        // pass.
        launch();
        ASSERT_FALSE(d.open());
        c.open(*d.dialog);
        EXPECT_TRUE(d.open());
        EXPECT_EQ(time_scale(), 0.0f);
        EXPECT_EQ(game_time_over_a_frame(), 0.0);
        EXPECT_EQ(d.message(), c.message);
        // The message text doubles as the dialog's ID.
        EXPECT_EQ(d.dialog->last_ID, c.message);
        EXPECT_EQ(d.dialog->YES->text, cross);
        EXPECT_EQ(d.dialog->NO->text, tick);
    }
}

TEST_F(Dialogs, TheSecondAnswerAndTheBackKeyOnTheExitQuestionStayAndResume) {
    for (const char* how : {"tick", "press_no", "back"}) {
        SCOPED_TRACE(how);
        launch();
        d.dialog->show_exit();
        if (std::string(how) == "tick")
            d.no->on_click.invoke();
        else if (std::string(how) == "press_no")
            d.dialog->press_no();
        else
            d.dialog->back();
        EXPECT_FALSE(d.open());
        EXPECT_EQ(time_scale(), 1.0f);
        EXPECT_GT(game_time_over_a_frame(), 0.0);
        EXPECT_FALSE(f->ctx.quit_requested());
        EXPECT_TRUE(opened().empty());
    }
}

TEST_F(Dialogs, TheExitQuestionsCrossSavesTheSettingsAndQuits) {
    f->pl->enable_music = false;
    f->pl->enable_HD = true;
    d.dialog->show_exit();
    d.yes->on_click.invoke();
    EXPECT_TRUE(f->ctx.quit_requested());
    EXPECT_EQ(time_scale(), 1.0f);
    // The fallback of -1 is neither stored value, so a key that was never written fails the check;
    // false is stored as 0 and true as 1.
    EXPECT_EQ(f->prefs().get_int("enable_music", -1), 0);
    EXPECT_EQ(f->prefs().get_int("enable_HD", -1), 1);
}

TEST_F(Dialogs, EitherAnswerToLikeTheGameAsksTellUsWhyWithTheGameStillPaused) {
    for (bool tick_pressed : {false, true}) {
        SCOPED_TRACE(tick_pressed ? "tick" : "cross");
        launch();
        d.dialog->rate_game1();
        (tick_pressed ? d.no : d.yes)->on_click.invoke();
        EXPECT_TRUE(d.open());
        EXPECT_EQ(d.message(), "Tell us why?");
        EXPECT_EQ(time_scale(), 0.0f);
        EXPECT_EQ(game_time_over_a_frame(), 0.0);
        EXPECT_TRUE(opened().empty());
    }
}

TEST_F(Dialogs, TellUsWhysTickOpensTheStorePageAndItsCrossOnlyCloses) {
    d.dialog->rate_game1();
    // One button serves both questions: this click answers "Like the game?" and brings up the next
    // question, and only the second click reaches the store link.
    d.no->on_click.invoke();
    d.no->on_click.invoke(); // the tick on "Tell us why?"
    EXPECT_EQ(opened(), std::vector<std::string>{test::store_page});
    EXPECT_FALSE(d.open());
    EXPECT_EQ(time_scale(), 1.0f);

    // The new game has its own record of opened links, so the final check sees nothing of the
    // tick's visit above.
    launch();
    d.dialog->rate_game2();
    d.yes->on_click.invoke();
    EXPECT_FALSE(d.open());
    EXPECT_EQ(time_scale(), 1.0f);
    EXPECT_GT(game_time_over_a_frame(), 0.0);
    EXPECT_TRUE(opened().empty());
}

TEST_F(Dialogs, TheBackKeyClosesEitherRatingQuestionWithoutOpeningTheStore) {
    for (int step : {1, 2}) {
        SCOPED_TRACE(step);
        launch();
        if (step == 1)
            d.dialog->rate_game1();
        else
            d.dialog->rate_game2();
        // Only one stderr capture can be active at a time, so each pass ends its own before the
        // next begins.
        testing::internal::CaptureStderr();
        d.dialog->back();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(d.open());
        EXPECT_EQ(time_scale(), 1.0f);
        EXPECT_TRUE(opened().empty());
        EXPECT_EQ(log.find("open android_link"), std::string::npos) << log;
        // A second back, and answers pressed after the close, change nothing.
        d.dialog->back();
        d.dialog->press_no();
        d.dialog->press_yes();
        EXPECT_FALSE(d.open());
        EXPECT_TRUE(opened().empty());
    }
}

TEST_F(Dialogs, TheEscBadgeSitsOnTheButtonTheBackKeyStandsFor) {
    d.dialog->show_exit();
    EXPECT_EQ(d.no->key_hint, "Esc");
    EXPECT_EQ(d.yes->key_hint, "");
    // Focus starts on the answer that stays, so an accidental Enter does not quit.
    EXPECT_EQ(d.scope->first.get(), d.no);
    d.dialog->press_no();

    d.dialog->rate_game1();
    // Both answers here lead on to the second question, so neither button matches the back key,
    // which just closes.
    EXPECT_EQ(d.no->key_hint, "");
    EXPECT_EQ(d.yes->key_hint, "");
    // This does not close the dialog: it moves on to "Tell us why?", whose hints are checked next.
    d.dialog->press_no();
    // "Tell us why?": the cross closes as the back key does, and an
    // accidental Enter lands on it rather than on the store page.
    EXPECT_EQ(d.yes->key_hint, "Esc");
    EXPECT_EQ(d.no->key_hint, "");
    EXPECT_EQ(d.scope->first.get(), d.yes);
}

TEST_F(Dialogs, APlainDialogWithoutCallbacksClosesOnEitherButton) {
    int yes = 0;
    d.dialog->show("Sure?", "a", "b", [&] { ++yes; }, {});
    EXPECT_EQ(d.dialog->YES->text, "a");
    EXPECT_EQ(d.dialog->NO->text, "b");
    // Stopped by hand so that the 1 expected below can only come from the closing.
    f->ctx.time.time_scale = 0; // show leaves the time scale to its caller
    d.dialog->press_no();
    EXPECT_FALSE(d.open());
    EXPECT_EQ(time_scale(), 1.0f);
    EXPECT_EQ(yes, 0);

    // Every show drops the earlier callbacks.
    d.dialog->show("Again?", "a", "b", {}, {});
    // If the first show's callback had survived, this press would raise the count to 1.
    d.dialog->press_yes();
    EXPECT_EQ(yes, 0);
    EXPECT_FALSE(d.open());
}

TEST_F(Dialogs, AnAnswerThatOpensTheNextDialogRunsToItsEnd) {
    // The answer's captures outlive the list it came from, which the next
    // dialog replaces while the answer still runs.
    const std::string note(200, 'n');
    std::string seen;
    d.dialog->show("First?", "a", "b",
                   [this, note, &seen] {
                       d.dialog->show("Second?", "c", "d", {}, {});
                       // Runs after the nested show has replaced the callbacks. At 200 characters
                       // the note is too long for the in-place storage of common string
                       // implementations, so it needs its heap memory to be still alive here.
                       seen = note;
                   },
                   {});
    d.dialog->press_yes();
    EXPECT_EQ(seen, note);
    // The first dialog has to be closed before its callback runs; closing it afterwards would shut
    // the second one.
    EXPECT_TRUE(d.open());
    EXPECT_EQ(d.message(), "Second?");
}

} // namespace
