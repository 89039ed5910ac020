/*
 * Plays rewarded advertisements through the controllers of a game scene and measures their timing
 * in frames, 60 to a second of game time. A test scripts the service's answers before the scene
 * starts, makes a request, then steps frames and reads the glyph, the mute flag, the recorded
 * service calls and the reward counter. A request passes from ad_controller to the mediation
 * component and its rewarded placement, and its outcome shows as a tick or a cross. The last test
 * uses the local service instead, whose panel stops the game clock.
 */
#include "../game_fixture.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/services/ad_service.h"
#include "engine/services/analytics_service.h"
#include "engine/ui/ui_text.h"
#include "game/audio/audio.h"
#include "game/services/RewardedAd.h"
#include "game/services/ad_controller.h"
#include "game/services/ads_service_controller.h"
#include "game/services/analytic.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

using answer = engine::scripted_ad_service::show_answer;
using engine::ad_show_completion;

namespace {

// What the holder's text reads while a request is pending, after a granted advertisement and after
// a failed one. The tests tell the outcomes apart by these strings, so the three must stay
// different.
const std::string waiting = "\u039E", tick = "\u03A5", cross = "\u03A7";

// The game scene with the advertisement flow wired as the content wires it,
// on a scripted service whose answers go out each frame, one sound source
// to watch the muting, and a recording analytics service.
struct ad_flow {
    // Borrowed pointers into the scene and its context, filled while the fixture is being built.
    // Of ads and local just the one chosen by the constructor's flag is set; the other stays null.
    engine::scripted_ad_service* ads = nullptr;
    engine::local_ad_service* local = nullptr;
    engine::memory_analytics_service* sent = nullptr;
    game::ad_controller* AD = nullptr;
    game::ads_service_controller* MEDIATION = nullptr;
    engine::ui_text* glyph = nullptr;
    engine::audio_source* sound = nullptr;
    int rewards = 0;
    // Owns what the pointers above refer to. Members are destroyed in reverse order, so the scene
    // goes before the counter that the reward callback increments.
    std::unique_ptr<test::game_fixture> f;

    // `scripted` false: the local service with its panel.
    explicit ad_flow(bool scripted = true, std::function<void(engine::scripted_ad_service&)> answers = {}) {
        engine::log_set_min_level(engine::log_level::warning);
        // The builder runs inside the fixture's constructor, before the result is assigned to the
        // member, so it has to work through its own gf argument: the member is still null.
        f = std::make_unique<test::game_fixture>(
            engine::preference_store::open_in_memory(), [&](test::game_fixture& gf, engine::scene& s) {
                if (scripted) {
                    ads = &engine::install_ads(gf.ctx, std::make_unique<engine::scripted_ad_service>());
                    ads->pump_each_frame = true;
                    // The answers have to be queued here: the first initialize call is already
                    // recorded when the constructor returns, as the five second test checks before
                    // it runs a frame.
                    if (answers) answers(*ads);
                } else {
                    local = &engine::install_ads(gf.ctx, std::make_unique<engine::local_ad_service>(
                                                             gf.ctx, engine::ad_outcome::panel));
                }
                sent =
                    &engine::install_analytics(gf.ctx, std::make_unique<engine::memory_analytics_service>());
                gf.g->ANALYT = &gf.GAME->add_component<game::analytic>();

                gf.ctx.set_service(
                    std::make_unique<engine::audio_engine>(gf.ctx, engine::audio_backend::silent));
                engine::scene_object& audio_obj = s.create("AUDIO");
                auto& audio = audio_obj.add_component<game::audio>();
                sound = &s.create("sfx", &audio_obj.transform()).add_component<engine::audio_source>();
                audio.ASS.push_back(sound);
                gf.g->AUDIO = &audio;

                engine::scene_object& ad_obj = s.create("AD");
                AD = &ad_obj.add_component<game::ad_controller>();
                engine::scene_object& holder = s.create("ad_holder", &ad_obj.transform());
                glyph = &holder.add_component<engine::ui_text>();
                AD->ad_holder = &holder;
                AD->ad_holderTXT = glyph;
                gf.g->AD = AD;

                MEDIATION = &s.create("MEDIATION").add_component<game::ads_service_controller>();
                // The Android value comes first and the iOS one second. The tests expect the first
                // in the service's calls, such as "show rewarded-android".
                MEDIATION->GameId = {"game-android", "game-ios"};
                MEDIATION->RewardVideoKey = {"rewarded-android", "rewarded-ios"};
                gf.g->MEDIATION = MEDIATION;
            });
        f->pl->enable_sound = true;
    }

    // The service started and the placement loaded.
    static void ready(engine::scripted_ad_service& s) {
        // A default answer means success, so one of each is enough to reach a loaded placement.
        // The tests that use this run three frames for both to be heard.
        s.init_answers.push_back({});
        s.load_answers.push_back({});
    }

    // The reward callback keeps a pointer to this object, so the object must not be moved or
    // destroyed while a request is pending.
    void request(const char* id = "coins for AD") {
        AD->show(id, [this] { ++rewards; });
    }
    void frames(int n) { f->frames(n); }
    // Frames until `done` holds, at most `limit`; how many it took.
    int frames_until(const std::function<bool()>& done, int limit = 2000) {
        // A frame is run before the first check, so the smallest result is 1 even if the condition
        // already held. Running out of frames gives -1, which fails a comparison with an expected
        // count.
        for (int n = 1; n <= limit; ++n) {
            frames(1);
            if (done()) return n;
        }
        return -1;
    }
    // Counts the accepted requests: the controller sends this event when it takes one, so a
    // refused request leaves the number as it was.
    int ad_starts() const {
        int n = 0;
        for (const auto& e : sent->events)
            if (e.name == "rewarded_ad_start") ++n;
        return n;
    }
};

// The timetable of one request, in frames from the first tap: shown on 30, answered with the tick
// on 31, rewarded on 61.
TEST(ad_controller, a_completed_advertisement_ticks_restores_the_audio_and_rewards_once_half_a_second_later) {
    ad_flow a(true, [](engine::scripted_ad_service& s) {
        ad_flow::ready(s);
        s.show_answers.push_back({});
    });
    a.frames(3);
    ASSERT_TRUE(a.ads->is_ready("rewarded-android"));

    a.request();
    a.request(); // a second tap in the same request
    a.frames(1);
    // A frame has passed and the first request is still under way, so this one is refused, not
    // queued for later.
    a.request();
    EXPECT_EQ(a.ad_starts(), 1);
    ASSERT_EQ(a.sent->events.size(), 1u);
    EXPECT_EQ(a.sent->events[0].parameters[0],
              (std::pair<std::string, std::string>{"reason", "coins for AD"}));
    EXPECT_EQ(a.AD->last_ID, "coins for AD");
    EXPECT_TRUE(a.AD->busy());
    EXPECT_EQ(a.glyph->text, waiting);
    EXPECT_TRUE(a.sound->mute);

    // Half a second of game time later the placement is shown, once.
    EXPECT_EQ(a.frames_until([&] { return a.ads->count("show") > 0; }), 29);
    EXPECT_EQ(a.ads->calls.back(), "show rewarded-android");
    // Its answers come a frame later: the tick, the sound back, no reward yet.
    EXPECT_EQ(a.frames_until([&] { return a.glyph->text == tick; }), 1);
    EXPECT_FALSE(a.sound->mute);
    EXPECT_EQ(a.rewards, 0);
    EXPECT_EQ(a.ads->calls.back(), "load rewarded-android"); // the next one is made ready at once

    // The sound came back with the tick, but the reward waits another 30 frames, and the
    // controller stays busy until then.
    EXPECT_EQ(a.frames_until([&] { return a.rewards > 0; }), 30);
    EXPECT_FALSE(a.AD->busy());
    EXPECT_EQ(a.glyph->text, tick);
    // Ten more seconds give a second reward or a second show time to appear.
    a.frames(600);
    EXPECT_EQ(a.rewards, 1);
    EXPECT_EQ(a.ads->count("show"), 1);

    // Free again: the next request is taken.
    a.request("skip lvl for AD");
    // No second show answer is scripted and none is needed: the start event and the busy state
    // come from the request itself, before a frame runs.
    EXPECT_EQ(a.ad_starts(), 2);
    EXPECT_TRUE(a.AD->busy());
}

// One way for an advertisement to end without a reward: the scripted answers, and the frame on
// which the cross is due, give or take one.
struct failure_case {
    const char* what;
    std::function<void(engine::scripted_ad_service&)> answers;
    int cross_after; // frames from the request until the cross shows
};

// A refused completion shows the cross about one frame after the show: 30 + 1 = 31, inside the
// tolerance. Where no completion arrives, the holder's own time decides: 4 x 60 = 240 frames.
TEST(ad_controller, skips_failures_and_an_absent_service_end_with_the_cross_and_grant_nothing) {
    auto skipped = [](engine::scripted_ad_service& s) {
        ad_flow::ready(s);
        s.show_answers.push_back({.completion = ad_show_completion::skipped});
    };
    auto unknown = [](engine::scripted_ad_service& s) {
        ad_flow::ready(s);
        s.show_answers.push_back({.completion = ad_show_completion::unknown});
    };
    auto other_placement = [](engine::scripted_ad_service& s) {
        ad_flow::ready(s);
        // Completed, but under another name than the placement shown, rewarded-android. The name
        // has to match as well as the completion state before anything is granted.
        s.show_answers.push_back({.placement = "rewarded-ios"});
    };
    auto show_failure = [](engine::scripted_ad_service& s) {
        ad_flow::ready(s);
        s.show_answers.push_back({.what = answer::kind::failure});
    };
    // Initialisation succeeds but the load gets no answer, so there is nothing to show.
    auto never_loaded = [](engine::scripted_ad_service& s) { s.init_answers.push_back({}); };
    auto uninitialised = [](engine::scripted_ad_service&) {};
    const std::vector<failure_case> cases{
        {"skipped", skipped, 30},
        {"another completion state", unknown, 30},
        {"completed for another placement", other_placement, 30},
        // The rest wait out the holder's 4 s of game time.
        {"show failure", show_failure, 240},
        {"nothing loaded", never_loaded, 240},
        {"service never initialised", uninitialised, 240},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        ad_flow a(true, c.answers);
        a.frames(3);
        a.request();
        // Stops at the first change of the glyph, whatever it changes to, so a wrong tick is
        // caught by the checks that follow.
        const int n = a.frames_until([&] { return a.glyph->text != waiting; });
        EXPECT_NEAR(n, c.cross_after, 1);
        EXPECT_EQ(a.glyph->text, cross);
        EXPECT_FALSE(a.sound->mute);
        EXPECT_TRUE(a.AD->busy());
        // A failure holds the controller for the same half second as a success, so a new request
        // has to wait until the cross has been up that long.
        EXPECT_EQ(a.frames_until([&] { return !a.AD->busy(); }), 30);
        a.frames(600);
        EXPECT_EQ(a.rewards, 0);
        EXPECT_EQ(a.glyph->text, cross);
    }
}

// The time-out settles the request for good. A late completion is sent twice, while the controller
// is still busy and after it is free, since either state could mistake it for a valid answer.
TEST(ad_controller, a_completion_after_the_time_out_is_ignored) {
    ad_flow a(true, [](engine::scripted_ad_service& s) {
        ad_flow::ready(s);
        // The show starts and then stays silent; its completion is sent by hand below.
        s.show_answers.push_back({.what = answer::kind::start_only});
    });
    a.frames(3);
    a.request();
    a.frames_until([&] { return a.glyph->text == cross; });
    a.ads->complete_last_show(ad_show_completion::completed); // in the final half second
    // Gives the late completion time to arrive while about 25 of the final 30 frames are still
    // left.
    a.frames(5);
    EXPECT_EQ(a.glyph->text, cross);
    a.frames_until([&] { return !a.AD->busy(); });
    a.ads->complete_last_show(ad_show_completion::completed); // and once the holder is gone
    a.frames(120);
    EXPECT_EQ(a.rewards, 0);
    EXPECT_FALSE(a.AD->busy());
    EXPECT_EQ(a.ad_starts(), 1);
}

TEST(ad_controller, a_request_while_the_game_stands_still_is_ignored) {
    ad_flow a(true, [](engine::scripted_ad_service& s) {
        ad_flow::ready(s);
        s.show_answers.push_back({});
    });
    a.frames(3);
    a.f->ctx.time.time_scale = 0;
    a.request();
    EXPECT_FALSE(a.AD->busy());
    EXPECT_EQ(a.ad_starts(), 0);
    EXPECT_FALSE(a.sound->mute);
    // Letting time run again must not revive the request: 120 frames are four times the usual wait
    // before a show.
    a.f->ctx.time.time_scale = 1;
    a.frames(120);
    EXPECT_EQ(a.ads->count("show"), 0);
    EXPECT_EQ(a.rewards, 0);
}

TEST(ads_service_controller, initialisation_is_tried_again_every_five_seconds_until_it_works) {
    ad_flow a(true, [](engine::scripted_ad_service& s) {
        s.init_answers.push_back({.ok = false});
        s.init_answers.push_back({.ok = false});
        s.init_answers.push_back({});
        s.load_answers.push_back({});
    });
    EXPECT_EQ(a.ads->calls.front(), "initialize game-android test=1 per_placement=1");
    std::vector<int> attempts_at; // frames after the first attempt
    // The first attempt was made while the scene was built, so the loop sees the retries. 1200
    // frames are 20 seconds, long enough for a needless fourth attempt, due near frame 903, to
    // show up.
    for (int n = 1; n <= 1200; ++n) {
        const int before = a.ads->count("initialize");
        a.frames(1);
        if (a.ads->count("initialize") > before) attempts_at.push_back(n);
    }
    // The failure is heard on frame 1, its retry waits 5 s from there.
    ASSERT_EQ(attempts_at.size(), 2u);
    EXPECT_NEAR(attempts_at[0], 301, 1);
    // The second failure is heard a frame after its attempt, and 300 frames of waiting follow: 1 +
    // 300 = 301.
    EXPECT_NEAR(attempts_at[1] - attempts_at[0], 301, 1);
    EXPECT_TRUE(a.ads->is_initialized());
    // The placement is loaded once, after the attempt that worked; a failed attempt must not lead
    // to a load.
    EXPECT_EQ(a.ads->count("load rewarded-android"), 1);
    EXPECT_TRUE(a.ads->is_ready("rewarded-android"));
}

TEST(RewardedAd, a_failed_load_is_tried_again_five_seconds_later_and_a_missing_one_on_show) {
    ad_flow a(true, [](engine::scripted_ad_service& s) {
        s.init_answers.push_back({});
        s.load_answers.push_back({.ok = false});
        s.load_answers.push_back({.ok = false});
        s.load_answers.push_back({});
    });
    // Two frames cover the answer to the initialisation and the failure of the first load.
    a.frames(2);
    EXPECT_EQ(a.ads->count("load"), 1);
    // Asked to show with nothing loaded: no show, and still one retry waiting.
    a.MEDIATION->rewarded()->ShowAd();
    EXPECT_EQ(a.ads->count("show"), 0);
    EXPECT_TRUE(a.MEDIATION->rewarded()->reload_pending());
    // If ShowAd had loaded at once or added a second wait, the next load would come too early or
    // the count would end too high.
    EXPECT_NEAR(a.frames_until([&] { return a.ads->count("load") == 2; }), 300, 1);
    EXPECT_NEAR(a.frames_until([&] { return a.ads->count("load") == 3; }), 301, 1);
    a.frames(1);
    EXPECT_TRUE(a.ads->is_ready("rewarded-android"));
    // Fifteen seconds are three retry periods, so a retry left pending after the success would add
    // a fourth load.
    a.frames(900);
    EXPECT_EQ(a.ads->count("load"), 3);
}

// The holder counts its 4 seconds in game time, which stands still while the panel is open, so a
// long advertisement can't time out.
TEST(ad_controller, the_holder_outlasts_a_long_advertisement_on_the_local_panel) {
    ad_flow a(false);
    a.frames(3);
    ASSERT_TRUE(a.local->is_ready("rewarded-android"));
    a.request("save star AD");
    a.frames_until([&] { return a.local->panel_open(); });
    const double clock = a.f->ctx.time.time;
    a.frames(420); // 7 s on the panel, far past the holder's 4 s
    EXPECT_TRUE(a.local->panel_open());
    // Exact equality is right here: a stopped clock is not advanced at all, so no rounding enters.
    EXPECT_EQ(a.f->ctx.time.time, clock);
    EXPECT_EQ(a.glyph->text, waiting);

    // Presses Enter on its first poll and nothing after that, so the panel gets a single key
    // press.
    struct enter : engine::input_source {
        bool sent = false;
        void poll(engine::input_state& s, std::int64_t) override {
            if (!sent) s.press(engine::key::enter);
            sent = true;
        }
    } press;
    a.f->ctx.set_input_source(&press);
    a.frames(1);
    // The source is a local that is destroyed before the scene, so the context must not be left
    // pointing to it.
    a.f->ctx.set_input_source(nullptr);
    EXPECT_FALSE(a.local->panel_open());
    // One frame both closes the panel and delivers the completion. The usual 30 frames to the
    // reward follow once the game clock runs again.
    EXPECT_EQ(a.glyph->text, tick);
    EXPECT_EQ(a.frames_until([&] { return a.rewards > 0; }), 30);
    a.frames(60);
    EXPECT_EQ(a.rewards, 1);
}

} // namespace
