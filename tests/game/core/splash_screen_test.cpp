// The title screen's component on a small stage of its own: no registry,
// a demo vessel in splash mode, a notice and a fader that only record what
// happens to them, and a catalogue of two of everything.
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/material.h"
#include "engine/render/shader_globals.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/splash_screen.h"
#include "game/ui/cat_items.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/vessel/cat_controller.h"
#include "game/world/atmosphere_preset.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using game::item;

// Counts how often its object was switched on.
class enable_count : public engine::component_of<enable_count> {
public:
    int count = 0;
    // Counts switch-ons and not the state, so a splash that closed the notice and showed it again
    // would raise this to 2, where a look at the final state would notice nothing.
    void on_enable() override { ++count; }
};

// The constructor registers both scenes and loads "splash", whose builder fills the pointers
// below. They belong to the scene and are set afresh at each build. The builders capture this, so
// a stage must stay at the address where it was made.
struct splash_stage {
    using tuner = std::function<void(splash_stage&)>;

    // Declared before ctx and so destroyed after it: the scene in the context refers to the
    // presets, the catalogue and the title material.
    game::atmosphere_preset reef{"reef"}, abyss{"abyss"};
    game::items_list ITEMS;
    engine::material title{"title", engine::shader_kind::flat};

    engine::context ctx;
    engine::scripted_input script;
    game::splash_screen* splash = nullptr;
    game::player* pl = nullptr;
    game::cat_controller* cat = nullptr;
    engine::rigid_body* RB = nullptr;
    engine::scene_object* vessel = nullptr;
    enable_count* notice = nullptr;
    enable_count* fader = nullptr;
    int splash_builds = 0;
    int game_loads = 0;
    tuner tune;

    explicit splash_stage(
        tuner t = {}, std::string input = {},
        std::unique_ptr<engine::preference_store> store = engine::preference_store::open_in_memory())
        : ctx(std::move(store)), tune(std::move(t)) {
        // Entries are "frame:action" joined by semicolons, and frames count from 1: a tap written
        // for frame 96 has happened once 96 frames have run. An empty script leaves the context on
        // its own input source.
        if (!input.empty()) {
            std::string error;
            EXPECT_TRUE(engine::scripted_input::parse(input, script, error)) << error;
            ctx.set_input_source(&script);
        }
        ctx.register_scene("splash", [this](engine::scene& s) { build(s); });
        ctx.register_scene("game", [this](engine::scene&) { ++game_loads; });
        ctx.load_scene("splash");
    }

    // Steps by sixtieths of a second, so 90 frames are 1.5 s. The title's phase runs at half that
    // speed when nobody taps, which makes it 0.75 by then.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            ctx.run_frame(1.0 / 60.0);
    }
    bool notice_on() const { return splash && splash->GDPR && splash->GDPR->active_self(); }
    bool fading() const { return splash && splash->FADER && splash->FADER->active_self(); }

    // Makes a template, not a live object; what the cat wears is a clone of it. Boats also get a
    // glass child, as an item refers to its dome's transform, body and collider separately.
    item& add_item(engine::scene& s, const std::string& name, item::_type type,
                   std::vector<engine::ref<item>>& line) {
        engine::scene_object& o = s.create_template(name);
        item& it = o.add_component<item>();
        it.TYPE = type;
        it.TR = &o.transform();
        it.GO = &o;
        line.push_back(&it);
        if (type == item::_type::boat) {
            engine::scene_object& glass = s.create_template("glass", &o.transform());
            auto& body = glass.add_component<engine::rigid_body>();
            body.set_use_gravity(false);
            it.glassTR = &glass.transform();
            it.glassRB = &body;
            it.glassCOL = &glass.add_component<engine::box_collider>();
        }
        return it;
    }

    void build(engine::scene& s) {
        ++splash_builds;
        // The catalogue belongs to the stage and outlives a scene. Without this line the build
        // after a restart would append to the first one: head_line would hold four entries, two of
        // them from the old scene.
        ITEMS = {};
        for (const char* n : {"cap", "crown"})
            add_item(s, n, item::_type::head, ITEMS.head_line);
        for (const char* n : {"scarf", "vest"})
            add_item(s, n, item::_type::body, ITEMS.body_line);
        for (const char* n : {"tub", "teacup"})
            add_item(s, n, item::_type::boat, ITEMS.boat_line);
        reef.atm_color1 = {0.1f, 0.5f, 0.6f, 1};
        abyss.atm_color1 = {0.0f, 0.05f, 0.2f, 1};
        ITEMS.atmospheres = {&reef, &abyss};

        vessel = &s.create("CAT");
        RB = &vessel->add_component<engine::rigid_body>();
        RB->set_use_gravity(false); // the tests place and move the boat themselves
        engine::scene_object& root = s.create("root", &vessel->transform());
        engine::scene_object& figure = s.create("cat", &root.transform());
        auto& worn = vessel->add_component<game::cat_items>();
        worn.root = &root.transform();
        cat = &vessel->add_component<game::cat_controller>();
        cat->SPLASH = true;
        cat->RB = RB;
        cat->TR = &vessel->transform();
        cat->ITEMS = &worn;
        cat->catTR = &figure.transform();

        engine::scene_object& holder = s.create("SPLASH");
        splash = &holder.add_component<game::splash_screen>();
        pl = &holder.add_component<game::player>();
        splash->CAT = cat;
        splash->PL = pl;
        splash->ITEMS = &ITEMS;
        splash->MAT = &title;
        splash->AC = engine::curve({{0, 0}, {1, 1}});
        engine::scene_object& gdpr = s.create("GDPR");
        notice = &gdpr.add_component<enable_count>();
        splash->GDPR = &gdpr;
        engine::scene_object& fade = s.create("FADER");
        fader = &fade.add_component<enable_count>();
        splash->FADER = &fade;
        // Switched off only after the counters are attached, and the counts must still be 0 here:
        // the first test expects exactly 1 once the splash has shown each object.
        gdpr.set_active(false);
        fade.set_active(false);
        // Comes last so a test can override anything made above, such as a list or the curve. An
        // empty function is skipped, since calling it would throw.
        if (tune) tune(*this);
    }
};

constexpr int frames_per_second = 60;

// The store starts empty, so no answer is on record. The frame calls add up to 1, 89, 91, 181, 719
// and 720; changing one shifts the later checks against the scripted tap and Enter.
TEST(SplashScreen, AFirstLaunchAsksAndWaitsAndATapBesideTheNoticeOnlyHurriesTheTitle) {
    // A tap at 3 s on nothing but the notice's backdrop, Enter at 12 s.
    splash_stage st({}, "180:tap@50,50;720:enter");
    st.frames(1);
    EXPECT_FALSE(st.notice_on());
    EXPECT_FALSE(st.fading());
    st.frames(88); // phase 0.7417 at 1.483 s
    EXPECT_FALSE(st.notice_on());
    st.frames(2); // past 0.75
    EXPECT_TRUE(st.notice_on());
    EXPECT_FALSE(st.ctx.prefs().has("GDPR"));

    st.frames(90); // the tap at frame 180
    // By time alone the phase would be about 1.51 here (181 / 120), so 3 or more shows that the
    // tap moved the title forward.
    EXPECT_GE(st.splash->splash_phase(), 3.0f);
    EXPECT_TRUE(st.notice_on());
    EXPECT_FALSE(st.fading()) << "the game must wait for the answer";
    st.frames(538); // to frame 719: 12 s of waiting, far past 5 s
    EXPECT_TRUE(st.notice_on());
    EXPECT_FALSE(st.fading());
    EXPECT_EQ(st.game_loads, 0);

    // One key press has three effects in the same frame: the notice closes, the 1 is stored and
    // the fade starts, because the title has long run its course.
    st.frames(1); // Enter
    EXPECT_FALSE(st.notice_on());
    EXPECT_EQ(st.ctx.prefs().get_int("GDPR", 0), 1);
    EXPECT_TRUE(st.fading()) << "accepted after the wait: the fade starts at once";
    st.frames(120);
    // Asked every frame from then on, switched on once.
    EXPECT_EQ(st.fader->count, 1);
    EXPECT_EQ(st.notice->count, 1);
}

TEST(SplashScreen, WithConsentKeptTheNoticeNeverShowsAndATapAfterOneAndAHalfSecondsFadesAtOnce) {
    struct row {
        const char* what;
        const char* input;
        int frames;
        bool fading;
    };
    // The first two rows sit a frame either side of 5 s, so rounding in the summed frame times
    // can't decide the result: 299 frames are 4.983 s, 301 are 5.017 s. The early tap is checked
    // at 1.333 s, when a fade could only come from the tap.
    const row rows[] = {
        {"no tap: the fade starts at 5 s", "", 299, false},
        {"no tap, just past 5 s", "", 301, true},
        {"a tap at 1 s is too early", "60:tap@10,10", 80, false},
        {"a tap at 1.6 s", "96:tap@10,10", 96, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto store = engine::preference_store::open_in_memory();
        store->set_int("GDPR", 1);
        splash_stage st({}, r.input, std::move(store));
        // Sampled after every frame, because a notice that came up and closed again would be
        // missed by one check at the end.
        bool seen = false;
        for (int i = 0; i < r.frames; ++i) {
            st.frames(1);
            seen = seen || st.notice_on();
        }
        EXPECT_FALSE(seen);
        EXPECT_EQ(st.fading(), r.fading) << "phase " << st.splash->splash_phase();
    }
}

TEST(SplashScreen, TheAcceptButtonStoresConsentAsTheIntegerOne) {
    splash_stage st;
    st.frames(100);
    ASSERT_TRUE(st.notice_on());
    st.splash->press_accept();
    EXPECT_FALSE(st.notice_on());
    EXPECT_EQ(st.ctx.prefs().kind_of("GDPR"), engine::preference_store::kind::integer);
    EXPECT_EQ(st.ctx.prefs().get_int("GDPR", 0), 1);
    // Before 5 s the title still runs its course; then the fade.
    st.frames(1);
    EXPECT_FALSE(st.fading());
    // The wait goes from frame 101, at 1.683 s, to frame 301, at 5.017 s, just past the title's
    // end.
    st.frames(200);
    EXPECT_TRUE(st.fading());
}

TEST(SplashScreen, LargeDisplaysAreLoweredUnlessFullResolutionWasChosenAndTheFullSizeIsKept) {
    struct row {
        int w, h;
        int hd; // -1: never chosen
        int want_w, want_h;
    };
    // For a large display only a stored 1 keeps full resolution: no choice, 0 and 2 all halve it.
    // A width of 800 is left alone, while 801x1201 is halved with the remainder dropped, to
    // 400x600. A wanted size of 0 means no request.
    const row rows[] = {
        {1080, 1920, -1, 540, 960}, {720, 1280, -1, 0, 0},       {800, 1280, -1, 0, 0},
        {801, 1201, -1, 400, 600},  {1080, 1920, 1, 0, 0},       {1080, 1920, 0, 540, 960},
        {1080, 1920, 2, 540, 960},  {2560, 1600, -1, 1280, 800},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h) + " hd " + std::to_string(r.hd));
        auto store = engine::preference_store::open_in_memory();
        if (r.hd >= 0) store->set_int("enable_HD", r.hd);
        // A size kept by an earlier launch on another display is replaced.
        store->set_float("default_resolution_x", 333);
        engine::context* ctx = nullptr;
        splash_stage st(
            [&](splash_stage& s) {
                ctx = &s.ctx;
                // Display and window get different sizes so that a mix-up shows: for 1080x1920 the
                // window is 540x960, and keeping 540 as the default width would fail below.
                s.ctx.screen.display_width = r.w;
                s.ctx.screen.display_height = r.h;
                // The window: a launch that lowered it before must not halve the kept size again.
                s.ctx.screen.width = r.w / 2;
                s.ctx.screen.height = r.h / 2;
            },
            {}, std::move(store));
        st.frames(1);
        const engine::screen_state& screen = st.ctx.screen;
        if (r.want_w) {
            EXPECT_EQ(screen.resolution_requests, 1);
            EXPECT_EQ(screen.requested_width, r.want_w);
            EXPECT_EQ(screen.requested_height, r.want_h);
            EXPECT_TRUE(screen.requested_fullscreen);
        } else {
            EXPECT_EQ(screen.resolution_requests, 0);
        }
        EXPECT_EQ(st.ctx.prefs().kind_of("default_resolution_x"), engine::preference_store::kind::real);
        EXPECT_EQ(st.ctx.prefs().get_float("default_resolution_x", 0), static_cast<float>(r.w));
        EXPECT_EQ(st.ctx.prefs().get_float("default_resolution_y", 0), static_cast<float>(r.h));
        EXPECT_EQ(st.ctx.time.target_frame_rate, 60);
    }
}

TEST(SplashScreen, PresentationModeHoldsTheTitleNeverStartsTheGameAndSpaceStartsItOver) {
    auto store = engine::preference_store::open_in_memory();
    store->set_int("GDPR", 1);
    splash_stage st([](splash_stage& s) { s.splash->infinity_wait = true; }, "1300:space", std::move(store));
    st.frames(20 * frames_per_second);
    // After 20 s an unheld phase would be 10, and the fade starts at 2.5. Holding at 2 keeps the
    // title fully visible and short of the fade, with consent already stored.
    EXPECT_FLOAT_EQ(st.splash->splash_phase(), 2.0f);
    EXPECT_FLOAT_EQ(st.splash->alpha(), 1.0f);
    EXPECT_FALSE(st.fading());
    EXPECT_EQ(st.game_loads, 0);
    EXPECT_EQ(st.splash_builds, 1);
    st.frames(100); // Space at frame 1300
    EXPECT_EQ(st.splash_builds, 2);
    EXPECT_EQ(st.game_loads, 0);
    ASSERT_EQ(st.ctx.current_scene()->name(), "splash");
    // The new title screen starts from the beginning.
    EXPECT_LT(st.splash->splash_phase(), 1.0f);
}

TEST(SplashScreen, TheFadersEndLoadsTheGame) {
    splash_stage st;
    st.frames(1);
    // Called directly, with no consent stored and no fade shown: start_game itself waits for
    // neither. The load counts at once, without another frame.
    st.splash->start_game();
    EXPECT_EQ(st.game_loads, 1);
}

TEST(SplashScreen, TheTitleFollowsTheCurveAndTheUnscaledClock) {
    // The curve gives half the phase, unlike the stage's own, so an alpha that simply copied the
    // phase would be caught: 0.75 must give 0.375.
    splash_stage st([](splash_stage& s) { s.splash->AC = engine::curve::linear(0, 0, 1, 0.5f); });
    st.frames(90); // phase 0.75
    EXPECT_NEAR(st.splash->splash_phase(), 0.75f, 1e-4f);
    EXPECT_NEAR(st.splash->alpha(), 0.375f, 1e-4f);
    EXPECT_FLOAT_EQ(st.title.get_float("_Fade"), st.splash->alpha());
    EXPECT_NEAR(st.title.get_float("_UnscaledTime"), static_cast<float>(st.ctx.time.unscaled_time * 0.2),
                1e-5f);
    // The clamped frame time: one long frame moves the phase by 0.065 s at most.
    const float before = st.splash->splash_phase();
    // Unclamped, 0.3 s would add 0.15 at the title's half speed; clamped to 0.065 s it adds
    // 0.0325.
    st.ctx.run_frame(0.3);
    EXPECT_NEAR(st.splash->splash_phase() - before, 0.065f * 0.5f, 1e-5f);
}

TEST(SplashScreen, TheDemoCatIsDressedFromTheCatalogueAndWearsItThroughTheSplashPlayer) {
    splash_stage st;
    st.frames(1);
    ASSERT_TRUE(st.pl->head && st.pl->body && st.pl->boat);
    game::cat_items& worn = *st.cat->ITEMS;
    ASSERT_TRUE(worn.head && worn.body && worn.boat);
    EXPECT_EQ(worn.PL(), st.pl);
    EXPECT_EQ(item::CAT(*st.ctx.current_scene()), st.cat);
    // Clones of the player's picks, in their places on the demo cat.
    EXPECT_EQ(worn.head->object().name(), st.pl->head->object().name());
    EXPECT_EQ(worn.boat->object().name(), st.pl->boat->object().name());
    EXPECT_EQ(worn.boat->TR->parent(), worn.root.get());
    EXPECT_EQ(worn.head->TR->parent(), st.cat->catTR.get());
    EXPECT_TRUE(st.cat->alive());
    // The player lends its data only: no registry, no level start.
    st.frames(10);
    EXPECT_EQ(st.pl->cur_lvl, 0);
    EXPECT_FALSE(st.pl->restart_world_mode);
    EXPECT_EQ(game::G::AME.get(), nullptr);
}

TEST(SplashScreen, TheDrawsAreAtmosphereHeadBodyBoatAndAnEmptyListDrawsNothing) {
    struct row {
        const char* what;
        bool no_atmospheres, no_heads;
    };
    for (const row r : {row{"full", false, false}, row{"no atmospheres", true, false},
                        row{"no heads", false, true}, row{"neither", true, true}}) {
        SCOPED_TRACE(r.what);
        engine::random expect;
        splash_stage st([&](splash_stage& s) {
            s.ctx.random.seed(77);
            expect.seed(77);
            if (r.no_atmospheres) s.ITEMS.atmospheres.clear();
            if (r.no_heads) s.ITEMS.head_line.clear();
        });
        st.frames(1);
        // A second generator with the same seed replays the draws, and their order is the thing
        // under test. An empty list takes no number, so without atmospheres the first number goes
        // to the head, and with neither list to the body. The upper bound is excluded: range(0, 2)
        // gives 0 or 1.
        const int atm = r.no_atmospheres ? -1 : expect.range(0, 2);
        const int head = r.no_heads ? -1 : expect.range(0, 2);
        const int body = expect.range(0, 2);
        const int boat = expect.range(0, 2);
        // Nothing else drew in the first frame: the first push waits 0.1 s.
        EXPECT_EQ(st.ctx.random.state().s[0], expect.state().s[0]);
        EXPECT_EQ(st.pl->body.get(), st.ITEMS.body_line[static_cast<std::size_t>(body)].get());
        EXPECT_EQ(st.pl->boat.get(), st.ITEMS.boat_line[static_cast<std::size_t>(boat)].get());
        if (head >= 0) {
            EXPECT_EQ(st.pl->head.get(), st.ITEMS.head_line[static_cast<std::size_t>(head)].get());
        } else {
            EXPECT_FALSE(st.pl->head);
            EXPECT_FALSE(st.cat->ITEMS->head);
        }
        const engine::texture* shown = st.ctx.service<engine::shader_globals>().find_texture("_AtmTex1");
        if (atm >= 0) {
            const game::atmosphere_preset* want = st.ITEMS.atmospheres[static_cast<std::size_t>(atm)];
            EXPECT_EQ(shown, want->atm_colors.get());
        } else {
            EXPECT_EQ(shown, nullptr);
        }
    }
}

TEST(SplashScreen, TheDemoCatIsPushedBackFromTheEdgesAndUpAgainWhenLow) {
    struct row {
        const char* what;
        engine::vec3 at;
        engine::vec3 v;
        float timer_after; // < 0: the timer runs on
        // A 2 in the table means either side: it matches neither 1 nor -1, so only the size of the
        // sideways speed is checked.
        float vx_sign;     // of the velocity after the push; 0: no push
    };
    // The first push comes at 0.1 s; the stage's first frames cover it.
    const row rows[] = {
        {"low in the middle: a random side, soon again", {0.3f, 0, 0}, {0, 0, 0}, 0.5f, 2},
        {"high on the left: toward +x, a long rest", {-1.5f, 5, 0}, {0, 0, 0}, 3.0f, 1},
        {"on the right: toward -x", {1.5f, 0, 0}, {0, 0, 0}, 0.5f, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        splash_stage st;
        st.frames(1);
        // Body and transform are moved together, so that the position is the same whichever of the
        // two is read.
        st.RB->set_position(r.at);
        st.vessel->transform().set_position(r.at);
        st.RB->set_velocity(r.v);
        // Up to the frame whose tick takes the timer below zero.
        while (st.splash->next_push_in() >= 0 && st.splash->next_push_in() < 0.2f)
            st.ctx.run_frame(1.0 / 60.0);
        const float t = st.splash->next_push_in();
        EXPECT_GE(t, r.timer_after);
        EXPECT_LE(t, r.timer_after == 3.0f ? 4.0f : 0.75f);
        const engine::vec3 v = st.RB->velocity();
        EXPECT_GT(v.y, 2.0f) << "every timed push lifts the boat";
        if (r.vx_sign == 1) {
            EXPECT_GT(v.x, 0.5f);
        } else if (r.vx_sign == -1) {
            EXPECT_LT(v.x, -0.5f);
        } else {
            EXPECT_GT(std::abs(v.x), 0.5f);
        }
    }

    // Between the timed pushes, a boat heading out past the edge is turned.
    splash_stage st;
    st.frames(10);
    // The checks below run four frames, about 0.067 s. With more than 0.3 s to go, no timed push
    // can fall among them and be mistaken for the turn at the edge.
    ASSERT_GT(st.splash->next_push_in(), 0.3f);
    for (float side : {-1.0f, 1.0f}) {
        st.RB->set_position({2.5f * side, 0, 0});
        st.vessel->transform().set_position({2.5f * side, 0, 0});
        st.RB->set_velocity({0.5f * side, 0, 0});
        st.frames(1);
        // Multiplying by side lets one check serve both edges: a product below zero means inward,
        // which is +x on the left and -x on the right.
        EXPECT_LT(st.RB->velocity().x * side, 0.0f) << "side " << side;
        // Heading back in already: left alone.
        const engine::vec3 back{-1.0f * side, 0.25f, 0};
        // A push would lift the boat well above the 0.25 it is given here, so a vertical speed
        // under 1 shows that it was left alone.
        st.RB->set_velocity(back);
        st.frames(1);
        EXPECT_LT(st.RB->velocity().y, 1.0f) << "pushed again on its way back, side " << side;
    }
}

} // namespace
