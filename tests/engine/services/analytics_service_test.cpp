/*
 * Checks how analytics events become lines of JSON and where those lines end up. The local service
 * appends each event as one line to analytics.jsonl in its folder; when the file cannot be opened
 * or a write fails, it warns once and keeps events in a bounded list in memory instead. The tests
 * read the file back, look at the kept list and count the warnings on the error stream. The last
 * ones cover how a context gets its service, by first use or by an explicit install.
 */
#include "../../support/count_of.h"
#include "engine/core/context.h"
#include "engine/prefs/preference_store.h"
#include "engine/services/analytics_service.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using test::count_of;

namespace fs = std::filesystem;
using namespace std::chrono;
using engine::analytics_parameters;
using engine::local_analytics_service;

struct temp_dir {
    fs::path path;
    temp_dir() {
        // The process id and the counter make the name differ between test processes and between
        // folders of one process. Anything left under the same name is removed first, so a test
        // starts with an empty folder.
        static std::atomic<int> counter{0};
        path = fs::temp_directory_path() /
               ("wd_analytics_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~temp_dir() {
        // The overload with an error code does not throw when the removal fails; an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
};

std::vector<std::string> read_lines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

const system_clock::time_point may_day = sys_days{2024y / May / 1} + 12h + 34min + 56s + 789ms;

TEST(AnalyticsJson, OneObjectPerLineWithTheParametersInTheGivenOrder) {
    // The keys are not in alphabetical order, so a writer that sorts them would fail here.
    analytics_parameters params{{"lvl", "12"}, {"coins", "340"}, {"alpha", "3"}, {"version", "0.1.0"}};
    EXPECT_EQ(engine::analytics_json_line("crash", params, may_day),
              R"({"event":"crash","time":"2024-05-01T12:34:56.789Z","parameters":)"
              R"({"lvl":"12","coins":"340","alpha":"3","version":"0.1.0"}})");
    EXPECT_EQ(engine::analytics_json_line("start", {}, may_day),
              R"({"event":"start","time":"2024-05-01T12:34:56.789Z","parameters":{}})");
}

TEST(AnalyticsJson, EscapesEveryTextAndSurvivesBrokenUtf8) {
    struct row {
        std::string raw, escaped;
    };
    for (const row& r : std::vector<row>{
             {"say \"hi\"", R"(say \"hi\")"},
             {"back\\slash", R"(back\\slash)"},
             {"two\nlines\ttab\r", R"(two\nlines\ttab\r)"},
             {std::string("nul\0bell\x07", 9), R"(nul\u0000bell\u0007)"},
             {"coin \xCF\x95", "coin \xCF\x95"}, // kept as UTF-8
             {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
             {"</script>", "</script>"},
         }) {
        // One text serves as event name, parameter key and value, so all three places are checked
        // for escaping.
        std::string line = engine::analytics_json_line(r.raw, {{r.raw, r.raw}}, may_day);
        EXPECT_NE(line.find("\"event\":\"" + r.escaped + "\""), std::string::npos) << line;
        EXPECT_NE(line.find("{\"" + r.escaped + "\":\"" + r.escaped + "\"}"), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one event, one line";
        auto parsed = nlohmann::json::parse(line);
        // The row with the byte FF is left out of the round trip: that byte is not valid UTF-8 and
        // was replaced by U+FFFD, so the raw text cannot come back. The line must still parse.
        if (r.raw.find('\xFF') == std::string::npos) {
            EXPECT_EQ(parsed["parameters"][r.raw], r.raw) << "reads back as sent";
        }
    }
}

TEST(AnalyticsJson, TimesAreUtcWithMilliseconds) {
    struct row {
        system_clock::time_point when;
        const char* want;
    };
    // Fractions of a millisecond are cut off, so 999 microseconds print as .000. The time before
    // 1970 needs rounding down, not towards zero: minus 500 ms is half a second before midnight
    // and gives 23:59:59.500 of the day before.
    for (const row& r : std::vector<row>{
             {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
             {sys_days{2024y / February / 29} + 23h + 59min + 59s + 999ms, "2024-02-29T23:59:59.999Z"},
             {sys_days{2024y / March / 1} + 999us, "2024-03-01T00:00:00.000Z"},
             {system_clock::time_point{} - 500ms, "1969-12-31T23:59:59.500Z"},
         })
        EXPECT_EQ(engine::iso8601_utc(r.when), r.want);
}

TEST(AnalyticsLocal, AppendsToTheFileInTheDataFolderAcrossRuns) {
    temp_dir dir;
    const fs::path folder = dir.path / "not yet there";
    {
        // This service is destroyed before the second opens the same file, as when the game is
        // started again; the older lines must still be there.
        local_analytics_service first(folder);
        EXPECT_TRUE(first.writes_file());
        EXPECT_EQ(first.path(), folder / "analytics.jsonl");
        first.custom_event("level_achieved", {{"number", "1"}});
        first.custom_event("crash", {{"lvl", "1"}});
        // Each event is on disk at once: a crash of the game loses none.
        EXPECT_EQ(read_lines(first.path()).size(), 2u);
    }
    local_analytics_service second(folder);
    second.custom_event("level_achieved", {{"number", "2"}});
    EXPECT_TRUE(second.kept().empty());

    std::vector<std::string> lines = read_lines(folder / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    std::vector<std::string> names, firsts;
    for (const std::string& line : lines) {
        // The plain json type sorts its keys and would put event first in any case; ordered_json
        // keeps the order of the file, so begin shows what was written first.
        auto j = nlohmann::ordered_json::parse(line);
        names.push_back(j["event"]);
        firsts.push_back(j["parameters"].begin().value());
        EXPECT_EQ(j.begin().key(), "event");
        EXPECT_EQ(std::string(j["time"]).back(), 'Z');
    }
    EXPECT_EQ(names, (std::vector<std::string>{"level_achieved", "crash", "level_achieved"}));
    EXPECT_EQ(firsts, (std::vector<std::string>{"1", "1", "2"}));
}

TEST(AnalyticsLocal, WithoutAWritableFolderKeepsEventsInMemoryAfterOneWarning) {
    temp_dir dir;
    const fs::path plain_file = dir.path / "a file";
    std::ofstream(plain_file) << "not a folder";
    // One case has no folder at all, the other a path that is a plain file and so cannot serve as
    // a folder.
    for (const fs::path& where : {fs::path{}, plain_file}) {
        testing::internal::CaptureStderr();
        {
            local_analytics_service service(where);
            EXPECT_FALSE(service.writes_file());
            service.custom_event("crash", {{"lvl", "3"}});
            service.custom_event("level_achieved", {{"number", "4"}});
            ASSERT_EQ(service.kept().size(), 2u);
            EXPECT_EQ(service.kept()[1].name, "level_achieved");
            EXPECT_EQ(service.kept()[1].parameters, (analytics_parameters{{"number", "4"}}));
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count_of(err, "[warning] analytics: "), 1u) << where << ": " << err;
        EXPECT_EQ(count_of(err, "kept in memory"), 1u) << err;
    }
    EXPECT_TRUE(fs::is_regular_file(plain_file));
}

TEST(AnalyticsLocal, AFileThatStopsTakingWritesFallsBackToMemory) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to play a full disk";
    temp_dir dir;
    // Opening /dev/full succeeds but writes to it fail for lack of space, so the service starts
    // with a file and finds out at the first event.
    fs::create_symlink("/dev/full", dir.path / "analytics.jsonl");
    testing::internal::CaptureStderr();
    local_analytics_service service(dir.path);
    EXPECT_TRUE(service.writes_file());
    service.custom_event("crash", {{"lvl", "1"}});
    service.custom_event("crash", {{"lvl", "2"}});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(service.writes_file());
    ASSERT_EQ(service.kept().size(), 2u) << "the event that failed is kept too";
    EXPECT_EQ(service.kept()[0].parameters[0].second, "1");
    EXPECT_EQ(count_of(err, "[warning] analytics: cannot write "), 1u) << err;
}

// Appending, not `"e" + ...`: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
std::string numbered(std::size_t i) {
    return std::string("e").append(std::to_string(i));
}

TEST(AnalyticsLocal, MemoryKeepsOnlyTheNewestEvents) {
    testing::internal::CaptureStderr();
    local_analytics_service service{fs::path{}};
    testing::internal::GetCapturedStderr();
    const std::size_t extra = 10;
    for (std::size_t i = 0; i < local_analytics_service::kept_limit + extra; ++i)
        service.custom_event(numbered(i), {});
    ASSERT_EQ(service.kept().size(), local_analytics_service::kept_limit);
    // With ten events too many, e0 to e9 are dropped: the front is e10 and the back carries the
    // number kept_limit + 9.
    EXPECT_EQ(service.kept().front().name, numbered(extra));
    EXPECT_EQ(service.kept().back().name, numbered(local_analytics_service::kept_limit + extra - 1));
}

TEST(AnalyticsService, FirstUseInstallsTheLocalFileServiceOfTheDataFolder) {
    temp_dir dir;
    engine::context ctx(engine::preference_store::open_in_memory());
    // Must be set before the first analytics call, which builds the local service from it.
    ctx.data_dir = dir.path;
    engine::analytics_service& first = engine::analytics(ctx);
    EXPECT_NE(dynamic_cast<local_analytics_service*>(&first), nullptr);
    EXPECT_EQ(&engine::analytics(ctx), &first);
    first.custom_event("crash", {{"lvl", "7"}});
    EXPECT_EQ(read_lines(dir.path / "analytics.jsonl").size(), 1u);
}

TEST(AnalyticsService, AnInstalledServiceReplacesWhicheverWasThere) {
    engine::context ctx(engine::preference_store::open_in_memory());
    testing::internal::CaptureStderr();
    engine::analytics(ctx); // no data folder: the local one in memory
    testing::internal::GetCapturedStderr();
    // The returned reference has the concrete type, which lets the test read events, a list it
    // could not reach through the general interface.
    auto& memory = engine::install_analytics(ctx, std::make_unique<engine::memory_analytics_service>());
    EXPECT_EQ(&engine::analytics(ctx), &memory);
    engine::analytics(ctx).custom_event("rewarded_ad_start", {{"reason", "coins for AD"}, {"lvl", "2"}});
    ASSERT_EQ(memory.events.size(), 1u);
    EXPECT_EQ(memory.events[0].name, "rewarded_ad_start");
    EXPECT_EQ(memory.events[0].parameters, (analytics_parameters{{"reason", "coins for AD"}, {"lvl", "2"}}));
}

} // namespace
