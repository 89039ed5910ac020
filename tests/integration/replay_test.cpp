/*
 * Records runs of the game to replay files and plays them back, comparing state hashes, state
 * reports and the save folder. One headless recording of 150 frames is made for the whole Replay
 * suite, and its cases read it as it is or write changed copies beside it, so the original must
 * stay untouched for the cases that follow. Further tests make their own recordings for the forced
 * advertisement answer, the player's save folder and a windowed run. A small JSON reader checks
 * the state report of the shared run, and a stored recording guards the game's rules.
 */
#include "engine/prefs/preference_store.h"
#include "run_game.h"

#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <variant>

namespace {

namespace fs = std::filesystem;
using test::run_game;

// Each entry is a frame and an action: a bare key is pressed on that frame and released on the
// next, while + and - press and release separately. So 10:right gives key_down at 10 and key_up at
// 11, and 30:+left with 50:-left holds Left for 20 frames. The runs of 70 and 75 frames end before
// the last entries.
const char* const script = "10:right;30:+left;50:-left;70:tap@100,200;80:pad_a;95:+right;140:-right";
// Stored text that a careless format would mangle.
const std::string odd_text = "say \"hi\"\nC:\\saves\\ caf\xc3\xa9 \xf0\x9f\x90\x88";

std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

void write_lines(const fs::path& file, const std::vector<std::string>& lines) {
    std::ofstream out(file);
    for (const auto& l : lines)
        out << l << '\n';
}

// Frame times that wander around 60 per second, as a real display gives.
fs::path jittered_times(const fs::path& dir, int frames) {
    std::ofstream out(dir / "times.txt");
    // A fixed seed and unsigned arithmetic that wraps at 2^32 give the same times on each call.
    std::uint32_t x = 12345;
    for (int i = 0; i < frames; ++i) {
        x = x * 1664525u + 1013904223u;
        // x >> 8 keeps 24 bits, so the quotient runs from 0 to just under 1 and the offset from
        // -0.004 to just under 0.004 seconds. Times thus stay between about 0.0127 and 0.0207; the
        // first x is 87628868, which gives 0.0128299.
        out << 1.0 / 60.0 + (static_cast<double>(x >> 8) / 16777216.0 - 0.5) * 0.008 << '\n';
    }
    return dir / "times.txt";
}

// Fills a store with entries of three kinds that a recording has to carry: an integer, awkward
// text and a real. 0.1f is not exactly a tenth, so rounding it on the way would show.
void seed_store(const fs::path& dir, int level) {
    fs::create_directories(dir);
    auto store = engine::preference_store::open(dir / "prefs.db");
    store->set_int("cur_lvl", level);
    store->set_string("odd", odd_text);
    store->set_float("volume", 0.1f);
}

// Every file below `dir` with its bytes: what a run must leave alone.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    // Folders are entered too, as <dir>, so an empty folder that appears or vanishes changes the
    // map just as a file does.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? test::read_file(e.path()) : "<dir>";
    return out;
}

struct recording {
    test::temp_dir dir;
    fs::path file;
    test::run_result run;
};

// A headless run of 150 jittered frames from a store at level 3.
std::unique_ptr<recording> record_headless() {
    auto r = std::make_unique<recording>();
    seed_store(r->dir.path / "data", 3);
    r->file = r->dir.path / "run.replay";
    // The run's result is kept and not checked here; the suite's cases assert its exit code first,
    // so a failed recording fails them with its output.
    r->run = run_game({"--headless", "--scene", "game", "--frame-times", jittered_times(r->dir.path, 150).string(),
                       "--input", script, "--data-dir", (r->dir.path / "data").string(), "--record", r->file.string(),
                       "--state", (r->dir.path / "recorded.json").string()});
    return r;
}

class Replay : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared_ = record_headless().release(); }
    static void TearDownTestSuite() {
        delete shared_;
        shared_ = nullptr;
    }
    // Valid only between set-up and tear-down of the suite. The cases write replayed.json,
    // edited.replay and bad.replay next to the recording, never over run.replay or recorded.json,
    // which keeps them independent of their order.
    static recording& rec() { return *shared_; }

private:
    static recording* shared_;
};
recording* Replay::shared_ = nullptr;

TEST_F(Replay, AHeadlessRecordingKeepsItsStartInputAndHashesAndReplaysExactly) {
    ASSERT_EQ(rec().run.exit_code, 0) << rec().run.output;
    EXPECT_NE(rec().run.output.find("record: 150 frames written to"), std::string::npos) << rec().run.output;
    const auto lines = lines_of(rec().file);
    // Two opening lines, 150 frame times, 10 input events from the script and 3 hashes come to
    // 165.
    ASSERT_GT(lines.size(), 160u);
    EXPECT_EQ(lines[0], "whiskerdeep-replay 1");
    EXPECT_EQ(lines[1].rfind("start level=3 seed=", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" \"cur_lvl\" int 3"), std::string::npos) << lines[1];
    // The whole start fits on one line because the newline in the text is written as \n, with
    // quotes and backslashes escaped; the UTF-8 bytes go through unchanged.
    EXPECT_NE(
        lines[1].find(" \"odd\" text \"say \\\"hi\\\"\\nC:\\\\saves\\\\ caf\xc3\xa9 \xf0\x9f\x90\x88\""),
        std::string::npos)
        << lines[1];
    // Hexadecimal notation holds the float's exact value: 0x1.99999ap-4 is 0.1f, with nothing lost
    // to decimal rounding.
    EXPECT_NE(lines[1].find(" \"volume\" real 0x1.99999ap-4"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].rfind("t 1 0.01", 0), 0u) << lines[2];
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // Taps are a press and the release the next frame; pads as scripts name them.
    for (const char* l : {"i 10 key_down Right", "i 11 key_up Right", "i 30 key_down Left",
                          "i 50 key_up Left", "i 70 pointer_down 1 100 200", "i 71 pointer_up 1 100 200",
                          "i 80 pad_down -1 pad_a", "i 81 pad_up -1 pad_a"})
        EXPECT_TRUE(has(l)) << l;
    // Hashes fall on multiples of 60 and on the last frame, so 150 frames give 60, 120 and 150.
    int hashes = 0;
    for (const auto& l : lines)
        if (l.starts_with("h ")) {
            ++hashes;
            EXPECT_TRUE(l.starts_with("h 60 ") || l.starts_with("h 120 ") || l.starts_with("h 150 ")) << l;
            // Sixteen characters follow the space after the frame number: in an "h 60" line that
            // space is at index 4, so the length must be 21.
            EXPECT_EQ(l.size(), l.find(' ', 2) + 17) << l;
        }
    EXPECT_EQ(hashes, 3);

    auto replayed =
        run_game({"--replay", rec().file.string(), "--state", (rec().dir.path / "replayed.json").string()});
    EXPECT_EQ(replayed.exit_code, 0) << replayed.output;
    EXPECT_NE(replayed.output.find("replay: 150 frames, all 3 state hashes match"), std::string::npos)
        << replayed.output;
    EXPECT_EQ(test::read_file(rec().dir.path / "replayed.json"),
              test::read_file(rec().dir.path / "recorded.json"));
}

TEST_F(Replay, AnEditedFrameTimeDivergesAtTheFirstHashAfterIt) {
    ASSERT_EQ(rec().run.exit_code, 0) << rec().run.output;
    const auto lines = lines_of(rec().file);
    struct row {
        int edited_frame;
        int diverged;
    };
    // The edit shows at the first hash on or after the edited frame: 60 is caught at 60 itself, 61
    // not before 120, and 149 at the closing hash of 150.
    for (const row r : {row{100, 120}, row{1, 60}, row{60, 60}, row{61, 120}, row{149, 150}}) {
        auto edited = lines;
        // The closing space keeps frame 1 from matching the lines of 10 or 100.
        const std::string mark = "t " + std::to_string(r.edited_frame) + " ";
        auto at =
            std::find_if(edited.begin(), edited.end(), [&](const auto& l) { return l.starts_with(mark); });
        ASSERT_NE(at, edited.end());
        *at = mark + "0.0175";
        const fs::path file = rec().dir.path / "edited.replay";
        write_lines(file, edited);
        auto replayed = run_game({"--replay", file.string()});
        EXPECT_EQ(replayed.exit_code, 1) << replayed.output;
        EXPECT_NE(replayed.output.find("replay diverged at frame " + std::to_string(r.diverged) + "\n"),
                  std::string::npos)
            << "edited frame " << r.edited_frame << ":\n"
            << replayed.output;
    }
    // So does a screen change the run never had: the camera fits itself to it.
    auto edited = lines;
    auto at =
        std::find_if(edited.begin(), edited.end(), [](const auto& l) { return l.starts_with("t 65 "); });
    ASSERT_NE(at, edited.end());
    // An input line belongs after the time of its own frame, hence at + 1. The insertion
    // invalidates the iterator, which is not used again.
    edited.insert(at + 1, "i 65 screen 960 540 0");
    write_lines(rec().dir.path / "edited.replay", edited);
    auto replayed = run_game({"--replay", (rec().dir.path / "edited.replay").string()});
    EXPECT_EQ(replayed.exit_code, 1) << replayed.output;
    EXPECT_NE(replayed.output.find("replay diverged at frame 120\n"), std::string::npos) << replayed.output;
}

TEST_F(Replay, ABadFileIsRefusedWithItsLineAndExitCode2) {
    ASSERT_EQ(rec().run.exit_code, 0) << rec().run.output;
    const auto lines = lines_of(rec().file);
    // The line of frame 20's time, 1-based.
    const auto t20 =
        std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with("t 20 "); });
    ASSERT_NE(t20, lines.end());
    const std::size_t l20 = static_cast<std::size_t>(t20 - lines.begin()) + 1;
    const std::string at20 = "line " + std::to_string(l20) + ": ";
    const std::string after20 = "line " + std::to_string(l20 + 1) + ": ";
    struct row {
        std::size_t line; // 1-based
        bool insert;      // before `line`, else in its place
        std::string text;
        std::string says;
    };
    // A row for l20 + 1 is inserted before the line that follows frame 20's time, so the bad text
    // itself becomes line l20 + 1 and after20 names it. Frame 20's own time stays in place, and
    // only the added line is wrong.
    const row rows[] = {
        {1, false, "whiskerdeep-replay 7", "line 1: not a Whisker Deep recording"},
        {2, false, "start level=3", "line 2: start line: expected seed="},
        {3, true, "t 2 0.016", "line 3: frame 2 out of order (frame 1 comes next)"},
        {l20, false, "t 21 0.016", at20 + "frame 21 out of order (frame 20 comes next)"},
        {l20, false, "t 20 fast", at20 + "'fast' is not an elapsed time"},
        {l20 + 1, true, "i 20 key_down Hyper", after20 + "unknown key 'Hyper'"},
        {l20 + 1, true, "i 21 key_down Left", after20 + "an 'i' line for frame 21 belongs after"},
        {l20 + 1, true, "h 20 12345", after20 + "'12345' is not a state hash"},
        {l20, false, "bogus", at20 + "expected a 't', 'i' or 'h' line"},
    };
    for (const row& r : rows) {
        auto edited = lines;
        ASSERT_LT(r.line - 1, edited.size());
        if (r.insert)
            edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(r.line - 1), r.text);
        else
            edited[r.line - 1] = r.text;
        const fs::path file = rec().dir.path / "bad.replay";
        write_lines(file, edited);
        auto replayed = run_game({"--replay", file.string()});
        EXPECT_EQ(replayed.exit_code, 2) << replayed.output;
        EXPECT_NE(replayed.output.find("--replay " + file.string() + ": " + r.says), std::string::npos)
            << r.text << ":\n"
            << replayed.output;
        EXPECT_EQ(replayed.output.find("AddressSanitizer"), std::string::npos) << replayed.output;
    }
    // A start level its own entries contradict is not the run it claims to be.
    auto edited = lines;
    const std::size_t at = edited[1].find("\"cur_lvl\" int 3");
    ASSERT_NE(at, std::string::npos);
    // 15 is the length of the text found, so only the entry's digit changes and the start level
    // field keeps its 3.
    edited[1].replace(at, 15, "\"cur_lvl\" int 4");
    write_lines(rec().dir.path / "bad.replay", edited);
    auto level = run_game({"--replay", (rec().dir.path / "bad.replay").string()});
    EXPECT_EQ(level.exit_code, 2) << level.output;
    EXPECT_NE(
        level.output.find("line 2: the recording says it starts at level 3 but its saved entries start at "
                          "level 4"),
        std::string::npos)
        << level.output;

    // A recording that cannot be read gives 2, the code for refused input, where a replay that
    // diverges gives 1.
    auto missing = run_game({"--replay", (rec().dir.path / "nothing-here.replay").string()});
    EXPECT_EQ(missing.exit_code, 2) << missing.output;
    EXPECT_NE(missing.output.find("cannot read"), std::string::npos) << missing.output;
    auto clash = run_game({"--replay", rec().file.string(), "--input", "5:left"});
    EXPECT_EQ(clash.exit_code, 2) << clash.output;
    EXPECT_NE(clash.output.find("--input cannot go with it"), std::string::npos) << clash.output;
}

// A run made with the advertisements' answer forced replays with that answer:
// the recording keeps it, and the replay takes no other.
TEST(ReplayFormat, TheAdvertisementsAnswerTravelsWithTheRecording) {
    test::temp_dir dir;
    const fs::path file = dir.path / "ads.replay";
    auto made = run_game(
        {"--headless", "--frames", "30", "--scene", "game", "--ad-outcome", "skip", "--record", file.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const auto lines = lines_of(file);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[1].find(" frame_rate=60 ads=skip display=540x960 scene=game prefs="), std::string::npos)
        << lines[1];
    auto replayed = run_game({"--replay", file.string()});
    EXPECT_EQ(replayed.exit_code, 0) << replayed.output;
    auto clash = run_game({"--replay", file.string(), "--ad-outcome", "complete"});
    EXPECT_EQ(clash.exit_code, 2) << clash.output;
    EXPECT_NE(clash.output.find("--ad-outcome cannot go with it"), std::string::npos) << clash.output;
}

TEST(ReplaySave, AReplayNeverTouchesThePlayersSaveOrDataFolder) {
    test::temp_dir dir;
    const fs::path xdg = dir.path / "xdg";
    const fs::path real = xdg / "WhiskerDeep" / "whiskerdeep";
    // XDG_DATA_HOME moves the default data folder into the temporary one, so the game's own choice
    // of folder is tested without a real save at stake.
    test::run_options how{{"XDG_DATA_HOME=" + xdg.string()}, {}, {}};
    seed_store(real, 5);
    const fs::path file = dir.path / "run.replay";
    // Recorded from the player's own save, in the default folder.
    auto recorded =
        run_game({"--headless", "--frames", "70", "--input", script, "--record", file.string()}, how);
    ASSERT_EQ(recorded.exit_code, 0) << recorded.output;
    ASSERT_NE(test::read_file(file).find("\"cur_lvl\" int 5"), std::string::npos);

    // The player plays on; the recording must still replay from its own start.
    engine::preference_store::open(real / "prefs.db")->set_int("cur_lvl", 9);
    const auto before = snapshot(xdg);
    // Without this, an empty snapshot of the wrong folder would equal itself and prove nothing.
    ASSERT_TRUE(before.count("WhiskerDeep/whiskerdeep/prefs.db"));
    auto replayed = run_game({"--replay", file.string()}, how);
    EXPECT_EQ(replayed.exit_code, 0) << replayed.output;
    EXPECT_EQ(snapshot(xdg), before);
    // Opened read-only, because the folder is compared with the earlier snapshot once more after
    // this.
    EXPECT_EQ(engine::preference_store::open(real / "prefs.db", engine::preference_store::access::read_only)
                  ->get_int("cur_lvl"),
              9);
    auto refused = run_game({"--replay", file.string(), "--data-dir", real.string()}, how);
    EXPECT_EQ(refused.exit_code, 2) << refused.output;
    EXPECT_EQ(snapshot(xdg), before);
}

TEST(ReplayWindow, AWindowedRecordingWithSoundReplaysHeadless) {
    test::temp_dir dir;
    const fs::path file = dir.path / "window.replay";
    // Sound stays on, as --no-audio is not given. With 75 frames, hashes are due at 60 and 75, the
    // 2 that the replay reports.
    auto recorded = run_game({"--frames", "75", "--window", "108x192", "--input", script, "--data-dir",
                              (dir.path / "data").string(), "--record", file.string()},
                             test::offscreen());
    ASSERT_EQ(recorded.exit_code, 0) << recorded.output;
    const auto lines = lines_of(file);
    ASSERT_GT(lines.size(), 2u);
    EXPECT_NE(lines[1].find(" screen=108x192 "), std::string::npos) << lines[1];
    auto replayed = run_game({"--replay", file.string()});
    EXPECT_EQ(replayed.exit_code, 0) << replayed.output;
    EXPECT_NE(replayed.output.find("all 2 state hashes match"), std::string::npos) << replayed.output;
}

// Just enough JSON to read a state report back.
struct json;
using json_object = std::vector<std::pair<std::string, json>>;
struct json {
    // Objects are a list of pairs and not a map, so the report's key order survives for keys_of to
    // compare.
    std::variant<std::nullptr_t, bool, double, std::string, std::vector<json>, json_object> v;
    const json* at(const std::string& k) const {
        // Gives a null pointer for a missing key and for a value that is no object. The pointer
        // reaches into this value and lasts only as long as it does.
        if (auto* o = std::get_if<json_object>(&v))
            for (const auto& [key, value] : *o)
                if (key == k) return &value;
        return nullptr;
    }
};

// Recursive-descent reader that eats s from the front. s is a view, so the text must outlive the
// reader. Once ok turns false it stays so, and what is returned after that may be only part of a
// value; check ok, and that s is empty, before using the result.
struct json_reader {
    std::string_view s;
    bool ok = true;
    void space() {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
            s.remove_prefix(1);
    }
    bool eat(char c) {
        space();
        if (s.empty() || s.front() != c) return false;
        s.remove_prefix(1);
        return true;
    }
    std::string string() {
        std::string out;
        if (!eat('"')) return ok = false, out;
        while (!s.empty() && s.front() != '"') {
            if (s.front() == '\\') {
                s.remove_prefix(1);
                if (s.empty()) break;
                const char e = s.front();
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
            } else {
                out += s.front();
            }
            s.remove_prefix(1);
        }
        if (!eat('"')) ok = false;
        return out;
    }
    json value() {
        space();
        if (s.empty()) return ok = false, json{};
        if (s.front() == '"') return {string()};
        if (eat('{')) {
            json_object o;
            // The empty object is settled first, because the loop below expects at least one
            // member.
            if (eat('}')) return {o};
            do {
                std::string k = string();
                if (!eat(':')) ok = false;
                o.emplace_back(k, value());
            } while (ok && eat(','));
            if (!eat('}')) ok = false;
            return {o};
        }
        if (eat('[')) {
            std::vector<json> a;
            if (eat(']')) return {a};
            do
                a.push_back(value());
            while (ok && eat(','));
            if (!eat(']')) ok = false;
            return {a};
        }
        for (auto [word, j] :
             {std::pair{"null", json{nullptr}}, {"true", json{true}}, {"false", json{false}}})
            if (s.starts_with(word)) {
                s.remove_prefix(std::string_view(word).size());
                return j;
            }
        std::size_t used = 0;
        // Reads a number up to the next delimiter: "150," gives 150 with used at 3, and the comma
        // is left for the caller. Text that is no number makes stod throw, which fails the test
        // without passing through ok.
        double d = std::stod(std::string(s.substr(0, s.find_first_of(",]}"))), &used);
        s.remove_prefix(used);
        return {d};
    }
};

std::vector<std::string> keys_of(const json& j) {
    std::vector<std::string> out;
    if (auto* o = std::get_if<json_object>(&j.v))
        for (const auto& kv : *o)
            out.push_back(kv.first);
    return out;
}

bool is_number(const json* j) {
    return j && std::holds_alternative<double>(j->v);
}

std::string text_or_null(const json* j) {
    // Separates a key that is missing from one that holds null, since some fields may be null but
    // must be present.
    if (!j) return "<missing>";
    if (std::holds_alternative<std::nullptr_t>(j->v)) return "null";
    if (auto* s = std::get_if<std::string>(&j->v)) return *s;
    return "<not a string>";
}

TEST_F(Replay, TheStateReportIsJsonWithItsFieldsNamedAndTyped) {
    ASSERT_EQ(rec().run.exit_code, 0) << rec().run.output;
    const std::string text = test::read_file(rec().dir.path / "recorded.json");
    json_reader reader{text};
    const json state = reader.value();
    // Skips trailing white space, so that an empty rest means the whole text was one value.
    reader.space();
    ASSERT_TRUE(reader.ok && reader.s.empty()) << text;
    // The order counts as well as the names, so a new or moved field must be entered here.
    EXPECT_EQ(keys_of(state), (std::vector<std::string>{
                                  "scene", "frame",      "game_time",      "time_scale",    "level",
                                  "coins", "coins_temp", "bonus_progress", "start_playing", "alive",
                                  "dome",  "boat",       "cargo",          "part",          "worn",
                                  "owned", "atmosphere", "garbage",        "menu",          "settings"}))
        << text;
    EXPECT_EQ(text_or_null(state.at("scene")), "game");
    // Asserted before std::get, which throws on another type; a missing key would also leave a
    // null pointer to follow.
    ASSERT_TRUE(is_number(state.at("frame")));
    EXPECT_EQ(std::get<double>(state.at("frame")->v), 150);
    ASSERT_TRUE(is_number(state.at("game_time")));
    // 150 frames near 1/60 second come to about 2.5, so 2.0 leaves room for the jitter.
    EXPECT_GT(std::get<double>(state.at("game_time")->v), 2.0);
    EXPECT_TRUE(is_number(state.at("time_scale")));
    ASSERT_TRUE(is_number(state.at("level")));
    EXPECT_EQ(std::get<double>(state.at("level")->v), 3); // the store's level
    for (const char* k : {"coins", "coins_temp", "bonus_progress"})
        EXPECT_TRUE(is_number(state.at(k))) << k;
    for (const char* k : {"start_playing", "alive"})
        EXPECT_TRUE(state.at(k) && std::holds_alternative<bool>(state.at(k)->v)) << k;
    // For the dome, null is a proper answer; cargo and menu need one of the words listed.
    const std::string dome = text_or_null(state.at("dome"));
    EXPECT_TRUE(dome == "null" || dome == "whole" || dome == "cracked" || dome == "broken") << dome;
    const std::string cargo = text_or_null(state.at("cargo"));
    EXPECT_TRUE(cargo == "none" || cargo == "claimed" || cargo == "held" || cargo == "stuck") << cargo;
    const std::string menu = text_or_null(state.at("menu"));
    EXPECT_TRUE(menu == "menu" || menu == "playing" || menu == "wrecked" || menu == "shop" ||
                menu == "settings" || menu == "dialog" || menu == "star_offer" || menu == "advertisement")
        << menu;
    const json* settings = state.at("settings");
    ASSERT_TRUE(settings);
    EXPECT_EQ(keys_of(*settings), (std::vector<std::string>{"sound", "music", "hd", "vibration"})) << text;
    for (const char* k : {"sound", "music", "hd", "vibration"})
        EXPECT_TRUE(settings->at(k) && std::holds_alternative<bool>(settings->at(k)->v)) << k;
    // A null boat is accepted and its fields are then not looked at; the key list above already
    // requires the key itself.
    if (const json* boat = state.at("boat"); boat && !std::holds_alternative<std::nullptr_t>(boat->v)) {
        EXPECT_EQ(keys_of(*boat), (std::vector<std::string>{"position", "velocity", "angular_velocity"}));
    }
    const json* part = state.at("part");
    ASSERT_TRUE(part);
    EXPECT_EQ(keys_of(*part),
              (std::vector<std::string>{"id", "garbage_count", "total_coins", "collected", "gate_open"}))
        << text;
    EXPECT_EQ(std::get<double>(part->at("collected")->v), std::get<double>(state.at("coins_temp")->v));
    const json* worn = state.at("worn");
    ASSERT_TRUE(worn);
    EXPECT_EQ(keys_of(*worn), (std::vector<std::string>{"head", "body", "boat"}));
    ASSERT_TRUE(state.at("owned") && std::holds_alternative<std::vector<json>>(state.at("owned")->v));
    for (const json& name : std::get<std::vector<json>>(state.at("owned")->v))
        EXPECT_TRUE(std::holds_alternative<std::string>(name.v));
    // Null passes here; only a missing field fails.
    EXPECT_NE(text_or_null(state.at("atmosphere")), "<missing>");
}

TEST(StateReport, AFileThatCannotBeWrittenFailsTheRun) {
    test::temp_dir dir;
    auto r = run_game({"--headless", "--frames", "3", "--data-dir", (dir.path / "d").string(), "--state",
                       (dir.path / "no-such-folder" / "state.json").string()});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("[error] state: "), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir.path / "no-such-folder"));
}

} // namespace

// A committed recording of the autopilot clearing two levels: the claw, the
// machine, coins and two gates, replayed frame by frame against its hashes.
// A change to the game's rules shows here first (record it anew with
// scripts/record-test-replay.sh when the change is meant).
TEST(CommittedReplay, TheRecordingOfTwoLevelsStillPlaysTheSame) {
    const std::string file = std::string(WD_TEST_DATA) + "/replays/two_levels.replay";
    auto r = test::run_game({"--replay", file});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    // The count of hashes is left out of the text, so a new recording of another length needs no
    // change here.
    EXPECT_NE(r.output.find("state hashes match"), std::string::npos) << r.output;
}
