/*
 * Checks what the analytics component sends to its service and what it writes to the log. The
 * typed events take their numbers from the player's state, turn them into text and go out as a
 * name with ordered parameters; with the debug flag set they are printed as well. The generic
 * report carries one value given by the caller, always logs a line and needs no player. Most tests
 * compare the events kept by a recording service and the captured error stream, and the last one
 * reads the file of the local service.
 */
#include "../game_fixture.h"
#include "engine/core/log.h"
#include "engine/core/version.h"
#include "engine/services/analytics_service.h"
#include "game/services/analytic.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using engine::analytics_parameters;
using game::analytic;

namespace {

// Asked from the engine and not written out, so the expected events stay right when the version
// changes.
const std::string version{engine::application_version()};

// The game scene with the analytics component on "GAME" and a recording
// service, at level 12 with 340 banked coins and 3 stars.
struct analytic_scene {
    test::game_fixture f;
    analytic* an = nullptr;
    engine::memory_analytics_service* sent = nullptr;

    analytic_scene() {
        // Debug output is written at info level, so a higher minimum would swallow the lines that
        // the tests compare.
        engine::log_set_min_level(engine::log_level::info);
        // Has to be installed before an event is sent; without it events go to the local service,
        // as the last test here shows.
        sent = &engine::install_analytics(f.ctx, std::make_unique<engine::memory_analytics_service>());
        an = &f.GAME->add_component<analytic>();
        f.g->ANALYT = an;
        // The numbers differ from one another so that a swapped field is noticed. coins.count goes
        // out as "coins" and bonus_progress as "stars", while 17 appears in no expected event.
        f.pl->cur_lvl = 12;
        f.pl->coins.count = 340;
        f.pl->coins_temp.count = 17; // the running coins never go out
        f.pl->bonus_progress = 3;
        f.pl->bonus_id = 2;
    }
};

// One typed event: how to send it, and the exact name and parameters the service must receive.
struct typed_case {
    const char* what;
    std::function<void(analytic&, test::game_fixture&)> send;
    std::string event;
    analytics_parameters parameters;
};

// Shared by the tests for sending, for debug printing and for a missing player. Parameters are
// compared in order, so their sequence is part of the expectation. The level's key is "number" in
// level_achieved and "lvl" in the other events, and recived_item carries bonus_id where the others
// carry stars.
std::vector<typed_case> typed_cases() {
    return {
        {"level",
         [](analytic& a, test::game_fixture&) { a.report_level_achieved(); },
         "level_achieved",
         {{"number", "12"}, {"coins", "340"}, {"stars", "3"}, {"version", version}}},
        {"ad",
         [](analytic& a, test::game_fixture&) { a.report_rewarded_ad_start("skip lvl for AD"); },
         "rewarded_ad_start",
         {{"reason", "skip lvl for AD"},
          {"lvl", "12"},
          {"coins", "340"},
          {"stars", "3"},
          {"version", version}}},
        {"item",
         [](analytic& a, test::game_fixture& f) {
             // The component gets the item itself and reports its name. The pointer is followed
             // unchecked, so the fixture must have an item called head_cap.
             a.report_recived_item(*f.item_named("head_cap"), "purchase_4coin");
         },
         "recived_item",
         {{"item", "head_cap"},
          {"reason", "purchase_4coin"},
          {"lvl", "12"},
          {"coins", "340"},
          {"bonus_id", "2"},
          {"version", version}}},
        {"crash",
         [](analytic& a, test::game_fixture&) { a.report_crash(); },
         "crash",
         {{"lvl", "12"}, {"coins", "340"}, {"stars", "3"}, {"version", version}}},
    };
}

TEST(AnalyticEvents, EachTypedEventSendsThePlayersProgressAsTextInOrder) {
    for (const typed_case& c : typed_cases()) {
        // A new scene for each case starts with an empty record, so a size of 1 means that this
        // call sent exactly one event.
        analytic_scene s;
        c.send(*s.an, s.f);
        ASSERT_EQ(s.sent->events.size(), 1u) << c.what;
        EXPECT_EQ(s.sent->events[0].name, c.event) << c.what;
        EXPECT_EQ(s.sent->events[0].parameters, c.parameters) << c.what;
    }
}

TEST(AnalyticEvents, NumbersAreDecimalTextWhateverTheirSign) {
    analytic_scene s;
    s.f.pl->cur_lvl = -1;
    // The lowest int has no positive counterpart, so a conversion that wrote the sign and then
    // negated the value would overflow here.
    s.f.pl->coins.count = std::numeric_limits<int>::min();
    s.f.pl->bonus_progress = 0;
    s.an->report_crash();
    ASSERT_EQ(s.sent->events.size(), 1u);
    EXPECT_EQ(s.sent->events[0].parameters,
              (analytics_parameters{
                  {"lvl", "-1"}, {"coins", "-2147483648"}, {"stars", "0"}, {"version", version}}));
}

TEST(AnalyticEvents, VersionIsTheBuildsApplicationVersion) {
    EXPECT_EQ(engine::application_version(), WD_VERSION);
    EXPECT_FALSE(engine::application_version().empty());
}

TEST(AnalyticDebug, TypedEventsReachTheLogOnlyWhenDebugIsSet) {
    for (const typed_case& c : typed_cases()) {
        analytic_scene s;
        // Capturing starts after the scene is built, so log lines from building it stay out of the
        // exact comparison.
        testing::internal::CaptureStderr();
        c.send(*s.an, s.f);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;

        s.an->debug = true;
        testing::internal::CaptureStderr();
        c.send(*s.an, s.f);
        // Rebuilds the printed entry: a header with the event's name, then an indented line for
        // each parameter, such as "   number = 12", with a newline at the very end.
        std::string want = "[info] " + c.event;
        for (const auto& [name, value] : c.parameters)
            want += "\n   " + name + " = " + value;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), want + "\n") << c.what;
        EXPECT_EQ(s.sent->events.size(), 2u) << c.what << ": printing does not replace sending";
    }
}

TEST(AnalyticDebug, PrintReportWritesOneEntryWithEmptyValuesShownEmpty) {
    analytic_scene s;
    testing::internal::CaptureStderr();
    // Calls the printer directly, so the debug flag plays no part. An empty value leaves the space
    // after the equals sign at the end of its line.
    s.an->print_report("crash", {{"lvl", "12"}, {"note", ""}});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[info] crash\n   lvl = 12\n   note = \n");
    EXPECT_TRUE(s.sent->events.empty()) << "printing sends nothing";
}

// One call of the generic report and the text its value must become. The argument in the lambda
// sets the type: -42 goes in as an int, 0.1f as a float.
struct report_case {
    const char* what;
    std::function<void(analytic&)> send;
    std::string value;
};

TEST(AnalyticReport, AlwaysLogsItsLineAndSendsOneParameter) {
    for (const report_case& c : std::vector<report_case>{
             {"text", [](analytic& a) { a.report("tutorial", "step", "intro"); }, "intro"},
             {"empty text", [](analytic& a) { a.report("tutorial", "step", ""); }, ""},
             {"int", [](analytic& a) { a.report("tutorial", "step", -42); }, "-42"},
             {"float", [](analytic& a) { a.report("tutorial", "step", 0.1f); }, "0.1"},
             {"whole float", [](analytic& a) { a.report("tutorial", "step", 100.0f); }, "100"},
             {"large float", [](analytic& a) { a.report("tutorial", "step", 1e10f); }, "1e+10"},
         }) {
        // Unlike the typed events, report writes its line with debug off too, and setting the flag
        // must not add a second one.
        for (bool debug : {false, true}) {
            analytic_scene s;
            s.an->debug = debug;
            testing::internal::CaptureStderr();
            c.send(*s.an);
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      "[info] ANALYT: tutorial; step = " + c.value + "\n")
                << c.what << " debug " << debug;
            ASSERT_EQ(s.sent->events.size(), 1u) << c.what;
            EXPECT_EQ(s.sent->events[0].name, "tutorial");
            EXPECT_EQ(s.sent->events[0].parameters, (analytics_parameters{{"step", c.value}})) << c.what;
        }
    }
}

TEST(AnalyticReport, FloatsUseTheShortestTextThatReadsBack) {
    struct row {
        float value;
        const char* want;
    };
    // Compared as text, because NaN equals nothing, itself included, and -0 equals 0. One third
    // needs eight digits to read back as the same float, while 1e-45 needs just one to name the
    // smallest positive float. 16777216 stays plain because its exponent form would be longer.
    for (const row& r : std::vector<row>{{0.1f, "0.1"},
                                         {1.5f, "1.5"},
                                         {-0.0f, "-0"},
                                         {1.0f / 3.0f, "0.33333334"},
                                         {16777216.0f, "16777216"},
                                         {3.4028235e38f, "3.4028235e+38"},
                                         {1e-45f, "1e-45"},
                                         {std::numeric_limits<float>::infinity(), "inf"},
                                         {std::numeric_limits<float>::quiet_NaN(), "nan"}})
        EXPECT_EQ(analytic::float_text(r.value), r.want) << r.want;
}

TEST(AnalyticEvents, WithoutAPlayerTypedEventsAreDroppedWithAWarning) {
    for (const typed_case& c : typed_cases()) {
        analytic_scene s;
        // Typed events read the level, the coins and the bonus from the player, so without one
        // they are dropped whole and not sent with invented numbers.
        s.f.g->PL = nullptr;
        testing::internal::CaptureStderr();
        c.send(*s.an, s.f);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(s.sent->events.empty()) << c.what;
        EXPECT_NE(err.find("[warning] analytics: no player state"), std::string::npos) << err;
        // The warning quotes the event's name, so the log tells which one was lost.
        EXPECT_NE(err.find("'" + c.event + "'"), std::string::npos) << err;
    }
    analytic_scene s;
    s.f.g->PL = nullptr;
    testing::internal::CaptureStderr();
    s.an->report("tutorial", "step", 1);
    // Ends the capture and discards the text, which keeps the report's line out of the test
    // output.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.sent->events.size(), 1u) << "the generic form needs no player";
}

TEST(AnalyticEvents, GoToTheLocalServiceWhenNoneIsInstalled) {
    // Declared before the fixture, so the directory object outlives the service that writes into
    // it.
    test::temp_dir dir;
    test::game_fixture f;
    // Must be set before the first event, which is when the service is needed and its file gets
    // written.
    f.ctx.data_dir = dir.path;
    auto& an = f.GAME->add_component<analytic>();
    f.pl->cur_lvl = 5;
    an.report_level_achieved();
    // The cast gives null for another type of service, so this checks which one the context fell
    // back to.
    auto* local = dynamic_cast<engine::local_analytics_service*>(&engine::analytics(f.ctx));
    ASSERT_NE(local, nullptr);
    ASSERT_TRUE(local->writes_file());
    // The file is read while the service is still alive, so the event has to reach it as soon as
    // it is sent.
    std::ifstream in(local->path());
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_NE(
        line.find(R"("parameters":{"number":"5","coins":"0","stars":"0","version":")" + version + "\"}"),
        std::string::npos)
        << line;
}

} // namespace
