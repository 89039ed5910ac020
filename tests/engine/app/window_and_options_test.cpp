/*
 * Tests the window and command-line helpers around the main loop without opening a window.
 * fit_window is given a request, a usable area and frame borders as plain numbers, and vsync_check
 * is fed made-up frame intervals. The frame-time functions are tested as a pair, since
 * parse_frame_times must return the exact doubles that format_frame_time wrote.
 */
#include "engine/app/command_line.h"
#include "engine/app/sdl_window.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace {

using engine::desktop_rect;
using engine::window_request;

struct fit_case {
    const char* name;
    window_request request;
    desktop_rect usable;
    // x and y are the left and top frame widths; w and h are the totals of both sides.
    desktop_rect borders;
    desktop_rect expected;
};

TEST(WindowFit, TheDefaultShrinksToTheUsableAreaKeepingNineBySixteenAndAnExactSizeStays) {
    // A default size shrinks in whole steps of 9 by 16. With the panel, 728 - 32 = 696 rows are
    // left, which holds 43 steps: 387 x 688. It is then centred with its frame: x = (1366 - 391) /
    // 2 + 2 = 489, y = 40 + (728 - 720) / 2 + 30 = 74. An exact size is centred too, but its top
    // stays at 0 when it is too tall.
    const fit_case cases[] = {
        {"laptop screen", {540, 960, false, false}, {0, 0, 1366, 768}, {}, {467, 0, 432, 768}},
        {"fits as it is", {540, 960, false, false}, {0, 0, 1920, 1040}, {}, {690, 40, 540, 960}},
        {"panel on top, window frame",
         {540, 960, false, false},
         {0, 40, 1366, 728},
         {2, 30, 4, 32},
         {489, 74, 387, 688}},
        {"second display to the right",
         {540, 960, false, false},
         {1920, 0, 1280, 720},
         {},
         {2357, 0, 405, 720}},
        {"narrow and tall", {540, 960, false, false}, {0, 0, 400, 1000}, {}, {2, 148, 396, 704}},
        {"exact, even too big", {540, 960, true, false}, {0, 0, 1366, 768}, {}, {413, 0, 540, 960}},
        {"exact and small", {300, 200, true, false}, {0, 0, 1366, 768}, {}, {533, 284, 300, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const desktop_rect got = engine::fit_window(c.request, c.usable, c.borders);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.w, c.expected.w);
        EXPECT_EQ(got.h, c.expected.h);
        if (!c.request.exact) {
            EXPECT_EQ(got.w * 16, got.h * 9) << "not 9:16";
            EXPECT_LE(got.h + c.borders.h, c.usable.h);
        }
    }
}

TEST(VsyncCheck, AClaimedVsyncThatNeverWaitsIsDroppedAndARealOneStays) {
    struct run {
        const char* name;
        double fast_interval;
        int fast_every; // every Nth frame is fast, the others take a refresh
        bool believed_after;
    };
    const double refresh = 1.0 / 60.0;
    const run runs[] = {
        {"swaps that never wait", 0.002, 1, false},
        {"a real vsync", 0.002, 0, true},
        {"a real vsync with a few quick frames", 0.004, 3, true},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        engine::vsync_check check(refresh);
        for (int i = 1; i <= 300; ++i) {
            // The test for zero comes first, as it also keeps the remainder from dividing by zero.
            const bool fast = r.fast_every > 0 && i % r.fast_every == 0;
            check.note(fast ? r.fast_interval : refresh);
        }
        EXPECT_EQ(check.believed(), r.believed_after);
    }
    // Slow start-up frames are not held against it, and it is judged soon.
    engine::vsync_check quick(refresh);
    // Counts the calls that still returned true. Ten are slow, so the limit of 80 leaves at most
    // 70 fast frames before vsync is given up; the bound of 1000 ends the loop if that does not
    // happen.
    int frames = 0;
    while (quick.note(frames < 10 ? 0.5 : 0.001) && frames < 1000)
        ++frames;
    EXPECT_LE(frames, 80);
}

TEST(LaunchOptions, OnlyAGivenWindowSizeIsExact) {
    EXPECT_FALSE(engine::parse_command_line({}).options.window_size_given);
    auto given = engine::parse_command_line({"--window", "540x960"});
    ASSERT_TRUE(given.error.empty()) << given.error;
    EXPECT_TRUE(given.options.window_size_given);
}

TEST(FrameTimeTrack, EveryDoubleIsWrittenSoItReadsBackBitForBit) {
    using lim = std::numeric_limits<double>;
    const double values[] = {0.0,     1.0 / 60.0,   1.0 / 3.0,         0.1,
                             16.6e-3, 2.243e-06,    lim::denorm_min(), lim::min(),
                             1e-300,  28800.000001, lim::max()};
    std::string text;
    for (double v : values) {
        std::array<char, 40> line;
        const std::string_view written = engine::format_frame_time(v, line);
        // The newline belongs to the written text, so the pieces can be joined into a file with
        // one value per line.
        ASSERT_TRUE(written.ends_with('\n'));
        text.append(written);
    }
    std::vector<double> back;
    std::string error;
    ASSERT_TRUE(engine::parse_frame_times(text, back, error)) << error;
    ASSERT_EQ(back.size(), std::size(values));
    // Comparing bits also tells 0.0 from -0.0, which == does not.
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back[i]), std::bit_cast<std::uint64_t>(values[i]))
            << values[i];
}

TEST(FrameTimeTrack, ReadsDecimalsAndHexFloatsAndSkipsCommentsAndBlankLines) {
    std::vector<double> times;
    std::string error;
    ASSERT_TRUE(
        engine::parse_frame_times("# recorded\r\n0x1.1111111111111p-6\r\n\n  0.05  \n1e-3", times, error))
        << error;
    EXPECT_EQ(times, (std::vector<double>{1.0 / 60.0, 0.05, 0.001}));
    // Text without a single value is an error, and one bad line fails the whole text even after a
    // good one.
    for (const char* bad : {"", "# only a note\n", "0.1\n0x\n", "inf\n", "+0.1\n", "0.1 0.2\n", "1,5\n"}) {
        EXPECT_FALSE(engine::parse_frame_times(bad, times, error)) << "'" << bad << "' was taken";
    }
}

} // namespace
