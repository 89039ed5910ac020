/*
 * Checks how the command line parser treats --screenshot: a PNG path is kept as given and may go
 * with --frames, while a missing value, another file type or --headless yields an error text.
 */
#include "engine/app/command_line.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(ScreenshotOption, TakesAPngFileAndWorksWithFrames) {
    auto r = engine::parse_command_line({"--frames", "30", "--screenshot", "shots/course.PNG"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.screenshot, std::filesystem::path("shots/course.PNG"));
    EXPECT_EQ(r.options.frames, 30);
    EXPECT_TRUE(engine::parse_command_line({}).options.screenshot.empty());
}

TEST(ScreenshotOption, RefusesWhatCannotWork) {
    struct bad_case {
        std::vector<std::string> args;
        const char* says;
    };
    // The bare word png has the right letters but no dot, so a check of the last three letters
    // alone would wrongly let it through.
    const bad_case cases[] = {
        {{"--screenshot"}, "--screenshot needs a value"},
        {{"--screenshot", "frame.jpg"}, "ending in .png"},
        {{"--screenshot", "png"}, "ending in .png"},
        {{"--headless", "--frames", "5", "--screenshot", "a.png"}, "--headless leaves out"},
    };
    for (const bad_case& c : cases) {
        auto r = engine::parse_command_line(c.args);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
    EXPECT_NE(engine::usage_text("whiskerdeep").find("--screenshot FILE"), std::string::npos);
}

} // namespace
