/*
 * Runs the logger against real files in a scratch directory and compares them with what reaches
 * stderr. One test covers the start of a run, where the existing file is moved aside and a header
 * is written; the other covers the size cap, after which only stderr continues. The logger's open
 * file is shared by the whole process, so the fixture closes it after each test.
 */
#include "engine/core/log.h"
#include "engine/core/version.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class log_dir : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests running at the same time out of each other's
        // directories; the removal below clears anything left by an earlier run.
        dir_ = fs::path(testing::TempDir()) / ("wd-log-" + std::to_string(getpid()) + "-" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Repeats the close made in the tests, because a failed ASSERT returns early and would
        // leave the log open for the next test.
        engine::log_close_file();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

using LogFile = log_dir;

const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})";

TEST_F(LogFile, EachRunStartsItsOwnStampedFileAndKeepsThePreviousOne) {
    const fs::path path = dir_ / "whiskerdeep.log";
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // log_to_file moves the file.
    std::ofstream(path) << "the previous run\n";
    std::ofstream(dir_ / "whiskerdeep.log.1") << "the run before that\n";

    testing::internal::CaptureStderr();
    ASSERT_TRUE(engine::log_to_file(path));
    engine::log_info("app: hello");
    engine::log_warning("prefs: careful");
    engine::log_close_file();
    const std::string console = testing::internal::GetCapturedStderr();

    // The older backup has been replaced, not shifted to a further number: just one previous run
    // is kept.
    EXPECT_EQ(lines_of(dir_ / "whiskerdeep.log.1"), std::vector<std::string>{"the previous run"});
    const auto lines = lines_of(path);
    ASSERT_EQ(lines.size(), 3u);
    const std::regex header(stamp + R"( [+-]\d{4} run started, version )" +
                            std::string(engine::application_version()) + ", process " +
                            std::to_string(getpid()));
    EXPECT_TRUE(std::regex_match(lines[0], header)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + R"( \[info\] app: hello)"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + R"( \[warning\] prefs: careful)"))) << lines[2];
    // The console keeps the plain lines.
    EXPECT_EQ(console, "[info] app: hello\n[warning] prefs: careful\n");
}

TEST_F(LogFile, ARunStopsWritingTheFileAtItsCapAndSaysSo) {
    const fs::path path = dir_ / "whiskerdeep.log";
    constexpr std::uintmax_t cap = 2000;
    const std::string text(60, 'x');
    testing::internal::CaptureStderr();
    ASSERT_TRUE(engine::log_to_file(path, cap));
    // Each line takes about 100 bytes with its stamp, so 200 of them are roughly ten times the
    // cap.
    for (int i = 0; i < 200; ++i)
        engine::log_info("line ", i, " ", text);
    const std::string console = testing::internal::GetCapturedStderr();
    engine::log_close_file();

    const auto lines = lines_of(path);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines.front().find("run started"), std::string::npos) << "the start of the run was lost";
    EXPECT_NE(lines[1].find("line 0 "), std::string::npos);
    EXPECT_NE(lines.back().find("reached its cap of 2000 bytes; the rest of this run logs to stderr only"),
              std::string::npos)
        << lines.back();
    // The closing notice may go over the cap, so its length and newline are allowed on top; the
    // ordinary lines have to fit within it.
    EXPECT_LE(fs::file_size(path), cap + lines.back().size() + 1);
    EXPECT_GT(fs::file_size(path), cap - 200) << "stopped well before the cap";
    EXPECT_NE(console.find("line 199 "), std::string::npos) << "stderr must get every line";
}

} // namespace
