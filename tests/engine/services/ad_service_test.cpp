/*
 * Drives the ad services frame by frame and compares the callbacks they send with expected lists
 * of text. The local service holds its answers back for the frame loop, so a test makes a call,
 * runs a frame and then reads what the listener heard. Order matters: load needs a finished
 * initialisation, and show needs a loaded placement, which it uses up. With the panel outcome,
 * show opens an overlay that stops the game clock until it is closed or times out; the other
 * outcomes answer without it. The scripted service answers from queues when pumped.
 */
#include "../core_fixture.h"
#include "engine/app/command_line.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/render_world.h"
#include "engine/services/ad_service.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::ad_outcome;
using engine::ad_show_completion;
using engine::local_ad_service;

namespace {

// Writes down every callback it hears, as "kind placement detail".
struct listener : engine::ad_init_listener, engine::ad_load_listener, engine::ad_show_listener {
    std::vector<std::string> heard;
    std::function<void()> on_any; // runs inside each callback

    // The entry is stored before on_any runs, so code inside the hook already finds its own
    // callback at the end of heard.
    void note(std::string s) {
        heard.push_back(std::move(s));
        if (on_any) on_any();
    }
    void on_initialization_complete() override { note("init_complete"); }
    void on_initialization_failed(engine::ad_init_error e, std::string_view) override {
        note("init_failed " + std::string(engine::ad_error_name(e)));
    }
    void on_ad_loaded(std::string_view p) override { note("loaded " + std::string(p)); }
    void on_ad_failed_to_load(std::string_view p, engine::ad_load_error e, std::string_view) override {
        note("load_failed " + std::string(p) + " " + std::string(engine::ad_error_name(e)));
    }
    void on_ad_show_failure(std::string_view p, engine::ad_show_error e, std::string_view) override {
        note("show_failure " + std::string(p) + " " + std::string(engine::ad_error_name(e)));
    }
    void on_ad_show_start(std::string_view p) override { note("show_start " + std::string(p)); }
    void on_ad_show_click(std::string_view p) override { note("show_click " + std::string(p)); }
    void on_ad_show_complete(std::string_view p, ad_show_completion c) override {
        note("show_complete " + std::string(p) + " " + std::string(engine::ad_completion_name(c)));
    }
};

// Counts its ticks and the Enter presses it sees: the game behind the panel.
class ticker : public engine::component_of<ticker> {
public:
    int updates = 0;
    int enters = 0;
    void update() override {
        ++updates;
        if (ctx().input.went_down(engine::key::enter)) ++enters;
    }
};

// Feeds one frame's input.
class feed : public engine::input_source {
public:
    std::function<void(engine::input_state&)> next;
    void poll(engine::input_state& s, std::int64_t) override {
        // An action is used once and then dropped, so a press or release reaches the input state
        // in a single frame.
        if (next) next(s);
        next = nullptr;
    }
};

struct ad_scene : test::core_fixture {
    listener l;
    feed input;
    ticker* game = nullptr;
    local_ad_service* svc = nullptr;

    explicit ad_scene(ad_outcome o = ad_outcome::panel) {
        engine::log_set_min_level(engine::log_level::warning);
        ctx.set_input_source(&input);
        // The scene owns the ticker, so game is a borrowed pointer that holds good while this
        // scene is loaded.
        load([this](engine::scene& s) { game = &s.create("game").add_component<ticker>(); });
        svc = &engine::install_ads(ctx, std::make_unique<local_ad_service>(ctx, o));
    }
    // Initialised and loaded, as the game's controller leaves it.
    void ready(const char* placement = "rewarded-local") {
        // The initialisation is answered during the first frame, and a load without it is refused
        // with NOT_INITIALIZED, so the two calls need a frame between them. Clearing heard at the
        // end lets a test compare just what follows.
        svc->initialize("whiskerdeep-local", true, true, &l);
        frames(1);
        svc->load(placement, &l);
        frames(1);
        l.heard.clear();
    }
    // Holds the key down for one frame and leaves the release waiting for the next one, so on
    // return the key has not yet been released. Setting input.next before that frame would
    // overwrite the release.
    void press(engine::key k) {
        input.next = [k](engine::input_state& s) { s.press(k); };
        frames(1);
        input.next = [k](engine::input_state& s) { s.release(k); };
    }
    void tap(glm::vec2 at) {
        input.next = [at](engine::input_state& s) { s.pointer_press(at); };
        frames(1);
        input.next = [at](engine::input_state& s) { s.pointer_release(at); };
    }
};

glm::vec2 centre(const engine::screen_rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

TEST(local_ad_service, answers_later_from_the_frame_loop_never_inside_the_call) {
    ad_scene f;
    f.svc->initialize("whiskerdeep-local", true, true, &f.l);
    EXPECT_TRUE(f.l.heard.empty());
    EXPECT_FALSE(f.svc->is_initialized());
    f.frames(1);
    EXPECT_EQ(f.l.heard, (std::vector<std::string>{"init_complete"}));
    EXPECT_TRUE(f.svc->is_initialized());

    // A listener that asks again from its callback hears the answer a frame later.
    f.l.heard.clear();
    f.l.on_any = [&] {
        f.l.on_any = nullptr;
        f.svc->load("rewarded-local", &f.l);
        EXPECT_EQ(f.l.heard.size(), 1u);
    };
    f.svc->load("rewarded-local", &f.l);
    f.frames(1);
    // The hook made its own load during this frame, so that answer is still outstanding and heard
    // holds one entry until the next frame brings the second.
    EXPECT_EQ(f.l.heard, (std::vector<std::string>{"loaded rewarded-local"}));
    EXPECT_TRUE(f.svc->is_ready("rewarded-local"));
    EXPECT_FALSE(f.svc->is_ready("other"));
    f.frames(1);
    EXPECT_EQ(f.l.heard.size(), 2u);
}

TEST(local_ad_service, refuses_what_a_real_service_would) {
    ad_scene f;
    // Load and show come before any initialisation, and the empty game id is refused too. All
    // three refusals arrive in one frame, in the order of the calls.
    f.svc->load("rewarded-local", &f.l);
    f.svc->show("rewarded-local", &f.l);
    f.svc->initialize("", true, true, &f.l);
    f.frames(1);
    EXPECT_EQ(f.l.heard, (std::vector<std::string>{"load_failed rewarded-local NOT_INITIALIZED",
                                                   "show_failure rewarded-local NOT_INITIALIZED",
                                                   "init_failed INVALID_ARGUMENT"}));
    // A failed initialisation is not final: ready initialises again with a proper id. The
    // placement it loads does not make another placement ready.
    f.ready();
    f.svc->show("unloaded", &f.l);
    f.frames(1);
    EXPECT_EQ(f.l.heard, (std::vector<std::string>{"show_failure unloaded NOT_READY"}));
    EXPECT_FALSE(f.svc->panel_open());
}

struct outcome_case {
    ad_outcome outcome;
    std::vector<std::string> heard; // after initialise, load, show and a frame each
};

TEST(local_ad_service, fixed_outcomes_answer_at_once_without_the_panel) {
    // A failure carries forward: with fail_init the later load and show are refused as not
    // initialised, and with fail_load the show finds nothing ready. With silent no callback comes
    // at all.
    const std::vector<outcome_case> cases{
        {ad_outcome::complete, {"init_complete", "loaded p", "show_start p", "show_complete p COMPLETED"}},
        {ad_outcome::skip, {"init_complete", "loaded p", "show_start p", "show_complete p SKIPPED"}},
        {ad_outcome::fail_init,
         {"init_failed INTERNAL_ERROR", "load_failed p NOT_INITIALIZED", "show_failure p NOT_INITIALIZED"}},
        {ad_outcome::fail_load, {"init_complete", "load_failed p NO_FILL", "show_failure p NOT_READY"}},
        {ad_outcome::silent, {}},
    };
    for (const outcome_case& c : cases) {
        SCOPED_TRACE(std::string(engine::ad_outcome_name(c.outcome)));
        ad_scene f(c.outcome);
        f.svc->initialize("g", true, true, &f.l);
        f.frames(1);
        f.svc->load("p", &f.l);
        f.frames(1);
        f.svc->show("p", &f.l);
        f.frames(1);
        EXPECT_EQ(f.l.heard, c.heard);
        EXPECT_FALSE(f.svc->panel_open());
        EXPECT_EQ(f.game->updates, 3);
    }
}

TEST(local_ad_service, the_panel_counts_down_on_unscaled_time_and_the_game_clock_stands_still) {
    ad_scene f;
    f.ready();
    f.ctx.time.time_scale = 0; // even a paused game's panel counts down
    const double clock = f.ctx.time.time;
    const int updates = f.game->updates;
    f.svc->show("rewarded-local", &f.l);
    ASSERT_TRUE(f.svc->panel_open());
    EXPECT_TRUE(f.svc->is_initialized());
    EXPECT_FALSE(f.svc->is_ready("rewarded-local")); // used up: the next needs a load

    std::vector<int> shown;
    for (int i = 0; i < 5; ++i) {
        f.frames(60);
        shown.push_back(f.svc->countdown_left());
    }
    // At 60 frames to the second, 60 frames take one off the countdown: starting from five, it
    // stands at 4 after frame 60 and at 0 after frame 300.
    EXPECT_EQ(shown, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(f.l.heard, (std::vector<std::string>{"show_start rewarded-local"}));
    EXPECT_TRUE(f.svc->panel_open());
    EXPECT_EQ(f.game->updates, updates);
    EXPECT_EQ(f.ctx.time.time, clock);
    // A scale of zero would stop the clock by itself. Back at 1 it must still stand, which shows
    // that the open panel is holding it.
    f.ctx.time.time_scale = 1;
    f.frames(30);
    EXPECT_EQ(f.game->updates, updates);
    EXPECT_EQ(f.ctx.time.time, clock);
}

TEST(local_ad_service, closing_before_the_end_skips_after_it_completes_and_the_key_stays_out_of_the_game) {
    for (bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "after the countdown" : "during the countdown");
        ad_scene f;
        f.ready();
        f.svc->show("rewarded-local", &f.l);
        // The countdown reaches zero in the 300th frame. After 299 frames the press makes the
        // 300th, which completes; after 298 it makes the 299th, at 299 / 60 = 4.98 seconds, which
        // still skips.
        f.frames(wait ? 299 : 298); // the press comes in the panel's 300th or 299th frame
        const int updates = f.game->updates;
        f.press(engine::key::enter);
        EXPECT_FALSE(f.svc->panel_open());
        EXPECT_EQ(f.l.heard.back(),
                  wait ? "show_complete rewarded-local COMPLETED" : "show_complete rewarded-local SKIPPED");
        EXPECT_EQ(f.game->updates, updates) << "the closing frame is still the panel's";
        // This frame delivers the release that press left waiting, so the game runs again but sees
        // no Enter going down.
        f.frames(1);
        EXPECT_EQ(f.game->updates, updates + 1);
        EXPECT_EQ(f.game->enters, 0);
    }
}

TEST(local_ad_service, every_close_key_and_the_close_button_close_it) {
    struct way {
        const char* what;
        std::function<void(ad_scene&)> close;
    };
    const std::vector<way> ways{
        {"space", [](ad_scene& f) { f.press(engine::key::space); }},
        {"escape", [](ad_scene& f) { f.press(engine::key::escape); }},
        {"pad a",
         [](ad_scene& f) {
             f.input.next = [](engine::input_state& s) { s.pad_press(3, engine::pad_button::a); };
             f.frames(1);
         }},
        {"pad b",
         [](ad_scene& f) {
             f.input.next = [](engine::input_state& s) { s.pad_press(3, engine::pad_button::b); };
             f.frames(1);
         }},
        {"close button",
         [](ad_scene& f) {
             // The tap must land where the panel puts its button, so the place comes from the
             // service's own layout function for a 540 by 960 screen. The pointer press is enough
             // to close, since the release is still waiting when the test looks.
             f.tap(centre(local_ad_service::layout_for({540, 960}).close_button));
         }},
    };
    for (const way& w : ways) {
        SCOPED_TRACE(w.what);
        ad_scene f;
        f.ready();
        f.svc->show("rewarded-local", &f.l);
        // Ten frames are far short of the countdown, so closing now must count as skipped.
        f.frames(10);
        w.close(f);
        EXPECT_FALSE(f.svc->panel_open());
        EXPECT_EQ(f.l.heard.back(), "show_complete rewarded-local SKIPPED");
    }
}

TEST(local_ad_service, a_tap_on_the_card_is_a_click_and_nothing_more) {
    ad_scene f;
    f.ready();
    f.svc->show("rewarded-local", &f.l);
    f.frames(1);
    f.tap(centre(local_ad_service::layout_for({540, 960}).card));
    f.frames(1);
    EXPECT_TRUE(f.svc->panel_open());
    EXPECT_EQ(f.l.heard,
              (std::vector<std::string>{"show_start rewarded-local", "show_click rewarded-local"}));
}

TEST(local_ad_service, a_panel_nobody_closes_completes_by_itself) {
    ad_scene f;
    f.ready();
    f.svc->show("rewarded-local", &f.l);
    // The time to the automatic close is the countdown plus the wait after it, in frames at 60 a
    // second. The checks sit two frames before and one frame after that number, which leaves room
    // for rounding in the summed frame times.
    const int frames =
        static_cast<int>((local_ad_service::countdown_seconds + local_ad_service::auto_close_after) * 60);
    f.frames(frames - 2);
    EXPECT_TRUE(f.svc->panel_open());
    f.frames(3);
    EXPECT_FALSE(f.svc->panel_open());
    EXPECT_EQ(f.l.heard.back(), "show_complete rewarded-local COMPLETED");
}

TEST(local_ad_service, draws_over_every_canvas_while_open_only) {
    ad_scene f;
    f.ready();
    auto& world = f.ctx.current_scene()->system<engine::render_world>();
    f.svc->show("rewarded-local", &f.l);
    ASSERT_EQ(world.overlays().size(), 1u);
    EXPECT_EQ(world.overlays().back(), f.svc);
    f.press(engine::key::escape);
    EXPECT_TRUE(world.overlays().empty());
}

TEST(local_ad_service, follows_a_scene_loaded_while_it_is_open) {
    ad_scene f;
    f.ready();
    f.svc->show("rewarded-local", &f.l);
    f.ctx.register_scene("other", [](engine::scene&) {});
    ASSERT_TRUE(f.ctx.load_scene("other"));
    // The render world belongs to a scene, so the one to check is fetched anew after this frame;
    // by then the overlay must be in the current scene.
    f.frames(1);
    auto& world = f.ctx.current_scene()->system<engine::render_world>();
    ASSERT_EQ(world.overlays().size(), 1u);
    f.press(engine::key::escape);
    EXPECT_TRUE(world.overlays().empty());
}

TEST(local_ad_service, a_forgotten_listener_hears_nothing) {
    ad_scene f;
    f.ready();
    f.svc->show("rewarded-local", &f.l);
    // The listener has three interface bases, so the cast names the one that show was given. Even
    // show_start goes unheard, because show does not send it inside the call.
    f.svc->forget(static_cast<const engine::ad_show_listener*>(&f.l));
    f.press(engine::key::escape);
    f.frames(1);
    EXPECT_TRUE(f.l.heard.empty());
}

TEST(scripted_ad_service, answers_from_its_queues_when_pumped) {
    engine::scripted_ad_service s;
    listener l;
    // Answers are used in the order they were queued: the first initialize fails, the second
    // succeeds through the default answer, and the third stays unanswered but still counts as a
    // call.
    s.init_answers.push_back({.ok = false, .error = engine::ad_init_error::internal_error});
    s.init_answers.push_back({});
    s.initialize("g", false, true, &l);
    s.initialize("g", true, false, &l);
    s.initialize("g", true, true, &l); // nothing queued: no answer
    EXPECT_TRUE(l.heard.empty());
    s.pump();
    EXPECT_EQ(l.heard, (std::vector<std::string>{"init_failed INTERNAL_ERROR", "init_complete"}));
    EXPECT_EQ(s.calls.front(), "initialize g test=0 per_placement=1");
    EXPECT_EQ(s.count("initialize"), 3);

    l.heard.clear();
    s.load_answers.push_back({});
    s.load("p", &l);
    // With start_only the show stays unfinished after show_start, so the test ends it by hand with
    // complete_last_show. The placement passed there is the one reported, even though the show was
    // for p.
    s.show_answers.push_back({.what = engine::scripted_ad_service::show_answer::kind::start_only});
    s.pump();
    s.show("p", &l);
    s.pump();
    s.complete_last_show(ad_show_completion::completed, "other");
    s.pump();
    EXPECT_EQ(l.heard,
              (std::vector<std::string>{"loaded p", "show_start p", "show_complete other COMPLETED"}));
}

TEST(ad_outcome_option, parses_the_five_answers_and_refuses_the_rest) {
    const std::vector<std::pair<const char*, ad_outcome>> good{{"complete", ad_outcome::complete},
                                                               {"skip", ad_outcome::skip},
                                                               {"fail-init", ad_outcome::fail_init},
                                                               {"fail-load", ad_outcome::fail_load},
                                                               {"silent", ad_outcome::silent}};
    for (const auto& [text, outcome] : good) {
        auto r = engine::parse_command_line({"--ad-outcome", text});
        EXPECT_EQ(r.error, "") << text;
        EXPECT_EQ(r.options.ad_answers, outcome) << text;
    }
    EXPECT_EQ(engine::parse_command_line({}).options.ad_answers, ad_outcome::panel);
    // The match is exact in case and in the hyphen. The word panel is refused although the enum
    // has that outcome; leaving the option out is what gives it.
    for (const char* bad : {"panel", "Complete", "", "fail_init", "yes"}) {
        auto r = engine::parse_command_line({"--ad-outcome", bad});
        EXPECT_NE(r.error.find("--ad-outcome needs one of complete, skip, fail-init, fail-load, silent"),
                  std::string::npos)
            << bad;
    }
    EXPECT_EQ(engine::parse_command_line({"--ad-outcome"}).error, "--ad-outcome needs a value");
    EXPECT_NE(engine::usage_text("w").find("--ad-outcome"), std::string::npos);
}

TEST(ad_outcome_option, reaches_the_local_service_through_the_context) {
    test::core_fixture f;
    // Set before the service is first asked for, since the local one takes its outcome from the
    // context.
    f.ctx.ad_answers = ad_outcome::skip;
    auto* local = dynamic_cast<local_ad_service*>(&engine::ads(f.ctx));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->outcome(), ad_outcome::skip);
    EXPECT_EQ(&engine::ads(f.ctx), local);
}

} // namespace
