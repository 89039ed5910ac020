/*
 * Records how long each frame of a run took, feeds the times back to other runs and compares the
 * state digests they print at the end. Equal times and equal input must give equal digests,
 * windowed or headless, while one changed time must give another. The track file passes through
 * lines_of and write_lines, and final_state picks the digest out of the output. Runs whose digests
 * are compared get separate data folders, so none starts from what another saved.
 */
#include "run_game.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using test::run_game;

// The state digest of the run's last line, or empty.
std::string final_state(const std::string& output) {
    // Searched from the end, so the last mention counts if the text occurs more than once.
    const std::string mark = "frames, state ";
    const std::size_t at = output.rfind(mark);
    return at == std::string::npos ? std::string() : output.substr(at + mark.size(), 16);
}

std::vector<std::string> lines_of(const fs::path& file) {
    // A file that cannot be opened gives no lines, which the callers' checks on the content then
    // report.
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

void write_lines(const fs::path& file, const std::vector<std::string>& lines) {
    // The stream is flushed and closed on return, so the game started next reads the whole file.
    std::ofstream out(file);
    for (const auto& l : lines)
        out << l << '\n';
}

// Every run of the first test gets this same script and window size, which leaves the frame times
// and the kind of run as the differences.
const char* const script = "5:right;12:+left;20:-left;25:tap@50,100;31:space";

TEST(FrameTimes, AWindowedRunsTrackReplaysHeadlessToTheSameState) {
    test::temp_dir dir;
    const fs::path track = dir.path / "track.txt";
    auto windowed = run_game({"--frames", "40", "--no-audio", "--window", "108x192", "--input", script,
                              "--write-frame-times", track.string(), "--data-dir", (dir.path / "w").string()},
                             test::offscreen());
    ASSERT_EQ(windowed.exit_code, 0) << windowed.output;
    EXPECT_NE(windowed.output.find("frame times: 40 written to " + track.string()), std::string::npos)
        << windowed.output;
    const auto recorded = lines_of(track);
    ASSERT_EQ(recorded.size(), 40u);
    const std::string windowed_state = final_state(windowed.output);
    // final_state gives an empty string when the digest is missing. Without this check, two runs
    // that both printed none would count as equal.
    ASSERT_EQ(windowed_state.size(), 16u) << windowed.output;

    // No --frames is passed: the track alone must end the replay, after its 40 lines.
    auto replay = [&](const fs::path& times, const char* data) {
        return run_game({"--headless", "--frame-times", times.string(), "--window", "108x192", "--input",
                         script, "--data-dir", (dir.path / data).string()});
    };
    auto first = replay(track, "h1");
    ASSERT_EQ(first.exit_code, 0) << first.output;
    EXPECT_NE(first.output.find("stopped after 40 frames"), std::string::npos) << first.output;
    EXPECT_EQ(final_state(first.output), windowed_state) << first.output;
    // A second replay in a fresh folder shows that the match is repeatable.
    EXPECT_EQ(final_state(replay(track, "h2").output), windowed_state);
    // A windowed run fed the track plays the same frames as well.
    auto shown = run_game({"--frame-times", track.string(), "--no-audio", "--window", "108x192", "--input",
                           script, "--data-dir", (dir.path / "w2").string()},
                          test::offscreen());
    ASSERT_EQ(shown.exit_code, 0) << shown.output;
    EXPECT_EQ(final_state(shown.output), windowed_state) << shown.output;

    // One frame a hair longer is another run: the track is what drives it.
    auto changed = recorded;
    // The line is compared as text, and 0.021 stands in if the recording already has 0.02, so the
    // new time differs from the old one in either case. It is the 21st frame, which leaves 19 more
    // to run on the altered state.
    changed[20] = changed[20] == "0.02" ? "0.021" : "0.02";
    write_lines(dir.path / "changed.txt", changed);
    auto other = replay(dir.path / "changed.txt", "h3");
    ASSERT_EQ(other.exit_code, 0) << other.output;
    EXPECT_NE(final_state(other.output), windowed_state);
}

TEST(FrameTimes, TheTrackSetsTheRunLengthAndIsWrittenBackExactly) {
    test::temp_dir dir;
    const fs::path hex = dir.path / "hex.txt";
    // Nine lines but seven times, because the comment and the empty line do not count as frames.
    // Hexadecimal, decimal and exponent forms are mixed, and 0.0 and 0.25 stand for a frame of no
    // length and a long stall.
    write_lines(hex, {"# a stutter and a stall", "0x1.1111111111111p-6", "", "0.1", "0x1.5555555555555p-5",
                      "1e-3", "0.0", "0.25", "0x1.999999999999ap-4"});
    struct length_case {
        std::vector<std::string> frames;
        const char* says;
    };
    // The shorter of track and --frames wins: 3 against 7 stops after 3, while 100 against 7 stops
    // after 7, since the track is not repeated.
    const length_case cases[] = {
        {{}, "stopped after 7 frames"},
        {{"--frames", "3"}, "stopped after 3 frames"},
        {{"--frames", "100"}, "stopped after 7 frames"},
    };
    for (const auto& c : cases) {
        // The three runs can share one data folder because only their frame counts are checked,
        // not their state.
        std::vector<std::string> args{"--headless", "--frame-times", hex.string(), "--data-dir",
                                      (dir.path / "d").string()};
        args.insert(args.end(), c.frames.begin(), c.frames.end());
        auto r = run_game(args);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }

    const fs::path copy = dir.path / "copy.txt";
    // Written back, 0.1 and 0x1.999999999999ap-4 both become "0.1", as they are the same double,
    // and 0.0 becomes "0".
    auto from_hex = run_game({"--headless", "--frame-times", hex.string(), "--write-frame-times",
                              copy.string(), "--data-dir", (dir.path / "a").string()});
    ASSERT_EQ(from_hex.exit_code, 0) << from_hex.output;
    // Shortest round-trip decimals of the very doubles the frames got.
    EXPECT_EQ(lines_of(copy), (std::vector<std::string>{"0.016666666666666666", "0.1", "0.041666666666666664",
                                                        "0.001", "0", "0.25", "0.1"}));
    // The decimals read back as the same doubles, so this run must end in the same state as the
    // one fed the hexadecimal file.
    auto from_copy =
        run_game({"--headless", "--frame-times", copy.string(), "--data-dir", (dir.path / "b").string()});
    EXPECT_EQ(final_state(from_copy.output), final_state(from_hex.output));
}

TEST(FrameTimes, ATrackThatCannotBeWrittenFailsTheRunBeforeItStarts) {
    test::temp_dir dir;
    // The parent folder does not exist, so the file cannot be created; the last check makes sure
    // the game did not make the folder to get its way.
    const fs::path target = dir.path / "missing" / "track.txt";
    auto r = run_game({"--headless", "--frames", "5", "--write-frame-times", target.string(), "--data-dir",
                       (dir.path / "d").string()});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("frame times: cannot write " + target.string()), std::string::npos) << r.output;
    // The closing message must be absent as well: the run is refused up front, not played and then
    // failed when the track is written.
    EXPECT_EQ(r.output.find("stopped after"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir.path / "missing"));
}

} // namespace
