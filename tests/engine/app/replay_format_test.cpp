/*
 * Checks the text form of recordings in both directions: what the writers produce is compared with
 * pinned text, then parsed and compared with the values that went in. The tests put together whole
 * files from the header, a start line, 't' lines for frames, 'i' lines for input and 'h' lines for
 * state hashes, because the parser refuses a file without frames or hashes. One test carries the
 * state of one context through the text into a second context. The last one feeds in broken files
 * and checks the reported line number and reason.
 */
#include "engine/app/replay.h"
#include "engine/core/context.h"
#include "engine/prefs/preference_store.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace engine;
namespace rp = engine::replay;

// Valid UTF-8 stays readable in the quoted form, while a control character without a short escape,
// or a byte that is not part of valid UTF-8, becomes \x and two hex digits.
TEST(ReplayFormat, TextValuesAreQuotedReadablyAndReadBackByteForByte) {
    struct row {
        std::string text;
        const char* quoted;
    };
    // The row with a NUL passes its length, 3 + 1 + 4 + 1 + 3 + 1 = 13 bytes, since a plain C
    // string would end at the NUL. Its literal is split after \x07 because a hex escape swallows
    // as many hex digits as follow, and the 'd' and 'e' of "del" are hex digits.
    const row rows[] = {
        {"plain", R"("plain")"},
        {"", R"("")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\saves\\", R"("C:\\saves\\")"},
        {"two\nlines\r\tend", R"("two\nlines\r\tend")"},
        {"Katze \xc3\xa9\xe2\x82\xac \xf0\x9f\x90\x88", "\"Katze \xc3\xa9\xe2\x82\xac \xf0\x9f\x90\x88\""},
        {std::string("nul\0bell\x07"
                     "del\x7f",
                     13),
         R"("nul\x00bell\x07del\x7f")"},
        // Not UTF-8: a lone continuation byte, a cut sequence, an overlong '/'.
        {"\x80 \xe2\x82 \xc0\xaf", R"("\x80 \xe2\x82 \xc0\xaf")"},
        {"spaces  inside ", R"("spaces  inside ")"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(rp::quote(r.text), r.quoted);
        // unquote moves this view past what it has read, so an empty view afterwards shows that
        // nothing was left behind the closing quote.
        std::string_view in = r.quoted;
        std::string back;
        ASSERT_TRUE(rp::unquote(in, back)) << r.quoted;
        EXPECT_EQ(back, r.text) << r.quoted;
        EXPECT_TRUE(in.empty());
    }
    // Refused in turn: no closing quote, an unknown escape, one hex digit where two are needed,
    // letters that are not hex digits, no opening quote, and a backslash with nothing after it.
    for (const char* bad :
         {R"("open)", R"("bad \q escape")", R"("\x4")", R"("\xzz")", "plain", R"("ends \)"}) {
        std::string_view in = bad;
        std::string out;
        EXPECT_FALSE(rp::unquote(in, out)) << bad;
    }
}

// A state in which a loss would show: 0.1 and 0.02f have no exact binary form, the two screen
// sizes differ, one key holds a space and another a quote, and the text holds a newline and a
// backslash. max_step is left at its default, so the pinned line also fixes that default at one
// third.
rp::start_state odd_start() {
    rp::start_state s;
    s.level = 12;
    s.seed = {{0x01234567u, 0x89abcdefu, 0u, 0xffffffffu}};
    s.clock = 1.5;
    s.unscaled_clock = 0.1;
    s.screen_width = 108;
    s.screen_height = 192;
    s.fullscreen = true;
    s.fixed_step = 0.02f;
    s.time_scale = 0.5f;
    s.frame_rate = 30;
    s.ads = engine::ad_outcome::fail_load;
    s.display_width = 1080;
    s.display_height = 2400;
    s.scene = "splash";
    rp::pref_entry level{"cur_lvl", preference_store::kind::integer, 12, 0, ""};
    // The lowest int is written as a subtraction because the literal 2147483648 does not fit in an
    // int.
    rp::pref_entry low{"low", preference_store::kind::integer, -2147483647 - 1, 0, ""};
    rp::pref_entry volume{"music volume", preference_store::kind::real, 0, 0.1f, ""};
    rp::pref_entry name{"na\"me", preference_store::kind::text, 0, 0, "line\none \\ \xc3\xa9"};
    s.prefs = {level, low, volume, name};
    return s;
}

// Floating-point values are written as hex floats, so 1.5 becomes 0x1.8p+0 and no digits are
// rounded away. The count in prefs=4 comes before the entries, which follow in vector order as
// quoted key, kind and value.
TEST(ReplayFormat, TheStartLineIsPinnedAndReadsBackExactly) {
    const rp::start_state s = odd_start();
    const std::string line = rp::format_start(s);
    EXPECT_EQ(line,
              "start level=12 seed=01234567.89abcdef.00000000.ffffffff clock=0x1.8p+0 "
              "unscaled_clock=0x1.999999999999ap-4 screen=108x192 fullscreen=1 fixed_step=0x1.47ae14p-6 "
              "max_step=0x1.555556p-2 time_scale=0x1p-1 frame_rate=30 ads=fail-load display=1080x2400 scene=splash prefs=4 "
              "\"cur_lvl\" int 12 "
              "\"low\" int -2147483648 \"music volume\" real 0x1.99999ap-4 \"na\\\"me\" text "
              "\"line\\none \\\\ \xc3\xa9\"\n");

    rp::file f;
    std::string error;
    ASSERT_TRUE(
        rp::parse(std::string(rp::header) + "\n" + line + "t 1 0.016\nh 1 00000000000000ff\n", f, error))
        << error;
    const rp::start_state& r = f.start;
    EXPECT_EQ(r.level, 12);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.seed.s[i], s.seed.s[i]);
    EXPECT_EQ(r.clock, 1.5);
    // An exact comparison, here and for the floats below: a tolerance would hide a last bit lost
    // in the text.
    EXPECT_EQ(r.unscaled_clock, 0.1);
    EXPECT_EQ(r.screen_width, 108);
    EXPECT_EQ(r.screen_height, 192);
    EXPECT_TRUE(r.fullscreen);
    EXPECT_EQ(r.fixed_step, 0.02f);
    EXPECT_EQ(r.max_step, 1.0f / 3.0f);
    EXPECT_EQ(r.time_scale, 0.5f);
    EXPECT_EQ(r.frame_rate, 30);
    EXPECT_EQ(r.ads, engine::ad_outcome::fail_load);
    EXPECT_EQ(r.display_width, 1080);
    EXPECT_EQ(r.display_height, 2400);
    EXPECT_EQ(r.scene, "splash");
    ASSERT_EQ(r.prefs.size(), 4u);
    EXPECT_EQ(r.prefs[1].integer, -2147483647 - 1);
    EXPECT_EQ(r.prefs[2].key, "music volume");
    EXPECT_EQ(r.prefs[2].real, 0.1f);
    EXPECT_EQ(r.prefs[3].key, "na\"me");
    EXPECT_EQ(r.prefs[3].kind, preference_store::kind::text);
    EXPECT_EQ(r.prefs[3].text, "line\none \\ \xc3\xa9");
    EXPECT_EQ(f.frame_times, std::vector<double>{0.016});
    ASSERT_EQ(f.hashes.size(), 1u);
    EXPECT_EQ(f.hashes[0].value, 0xffu);
}

// The state goes from one context through capture, format_start, parse and restore into a fresh
// one, so a field dropped at any of these steps shows up at the end.
TEST(ReplayFormat, CaptureAndRestoreCarryTheStoreTheGeneratorAndTheClocks) {
    context from(preference_store::open_in_memory());
    from.prefs().set_int("cur_lvl", 7);
    from.prefs().set_float("f", -0.0f);
    // Five bytes with a NUL in the middle; the explicit length keeps the part after it.
    from.prefs().set_string("t", std::string("a\0b\"\n", 5));
    from.random.seed(99);
    from.time.time = 3.25;
    from.screen.width = 300;
    const rp::start_state s = rp::capture(from, 7, "game");
    ASSERT_EQ(s.prefs.size(), 3u);

    rp::file f;
    std::string error;
    ASSERT_TRUE(rp::parse(
        std::string(rp::header) + "\n" + rp::format_start(s) + "t 1 0\nh 1 0000000000000000\n", f, error))
        << error;
    context to(preference_store::open_in_memory());
    rp::restore(f.start, to);
    EXPECT_EQ(to.prefs().get_int("cur_lvl"), 7);
    EXPECT_EQ(to.prefs().kind_of("f"), preference_store::kind::real);
    // -0.0f equals 0.0f in a comparison, so the sign bit is tested instead. The fallback of 1.0f
    // has no sign bit, so a missing key fails as well.
    EXPECT_TRUE(std::signbit(to.prefs().get_float("f", 1.0f)));
    EXPECT_EQ(to.prefs().get_string("t"), std::string("a\0b\"\n", 5));
    // Nothing has been drawn from the first generator since the capture, so equal next numbers
    // mean that both stand at the same state.
    EXPECT_EQ(to.random.next_u32(), from.random.next_u32());
    EXPECT_EQ(to.time.time, 3.25);
    EXPECT_EQ(to.screen.width, 300);
}

TEST(ReplayFormat, EventLinesNameKeysAsSdlDoesAndPadButtonsAsScriptsDo) {
    using ty = input_event::type;
    struct row {
        input_event e;
        const char* line;
    };
    // Touches share the pointer lines: pointer 1 is the mouse-like pointer and pointer 2 a touch,
    // so touch_down is written as pointer_down 2. Some names differ from the enum, such as Return
    // for key::enter and pad_left for dpad_left.
    const row rows[] = {
        {{.what = ty::key_down, .k = key::left}, "i 7 key_down Left\n"},
        {{.what = ty::key_up, .k = key::page_down}, "i 7 key_up PageDown\n"},
        {{.what = ty::key_down, .k = key::enter}, "i 7 key_down Return\n"},
        {{.what = ty::key_down, .k = key::space}, "i 7 key_down Space\n"},
        {{.what = ty::pointer_down, .position = {135.5f, 0.1f}}, "i 7 pointer_down 1 135.5 0.1\n"},
        {{.what = ty::pointer_move, .position = {-1, 2}}, "i 7 pointer_move 1 -1 2\n"},
        {{.what = ty::pointer_up, .position = {3, 4}}, "i 7 pointer_up 1 3 4\n"},
        {{.what = ty::touch_down, .position = {900, 12}}, "i 7 pointer_down 2 900 12\n"},
        {{.what = ty::wheel, .amount = -1.25f}, "i 7 wheel -1.25\n"},
        {{.what = ty::pad_connect, .pad = 3}, "i 7 pad_connect 3\n"},
        {{.what = ty::pad_disconnect, .pad = -1}, "i 7 pad_disconnect -1\n"},
        {{.what = ty::pad_down, .button = pad_button::left_shoulder, .pad = 0},
         "i 7 pad_down 0 pad_left_shoulder\n"},
        {{.what = ty::pad_up, .button = pad_button::dpad_left, .pad = 0}, "i 7 pad_up 0 pad_left\n"},
        {{.what = ty::focus, .flag = false}, "i 7 focus 0\n"},
        {{.what = ty::screen, .flag = true, .width = 1920, .height = 1080}, "i 7 screen 1920 1080 1\n"},
    };
    // An 'i' line must name the frame of the latest 't' line, so frames 1 to 7 come first and the
    // events for frame 7 can follow.
    std::string text = std::string(rp::header) + "\n" + rp::format_start({}) +
                       "t 1 0\nt 2 0\nt 3 0\nt 4 0\n" + "t 5 0\nt 6 0\nt 7 0.5\n";
    for (const row& r : rows) {
        EXPECT_EQ(rp::format_event(7, r.e), r.line);
        text += r.line;
    }
    text += "h 7 0123456789abcdef\n";
    rp::file f;
    std::string error;
    ASSERT_TRUE(rp::parse(text, f, error)) << error;
    ASSERT_EQ(f.events.size(), std::size(rows));
    // The parsed event is formatted again and compared as text, which covers just the fields that
    // matter to its type.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(f.events[i].frame, 7);
        EXPECT_EQ(rp::format_event(7, f.events[i].e), rows[i].line);
    }
}

TEST(ReplayFormat, ABadFileNamesTheLineAndWhatIsWrong) {
    const std::string head = std::string(rp::header) + "\n" + rp::format_start({});
    struct row {
        std::string text;
        const char* error_start;
    };
    // Frame numbers must rise by one from 1, so frame 3 after frame 1 is refused. Pointer 2 is
    // known to pointer_down but refused for pointer_up.
    const row rows[] = {
        {"", "line 1:"},
        {"whiskerdeep-replay 2\n", "line 1: not a Whisker Deep recording"},
        {std::string(rp::header) + "\nt 1 0\n", "line 2: expected the start line"},
        {std::string(rp::header) + "\nstart level=x\n", "line 2: start line: level 'x'"},
        {std::string(rp::header) + "\nstart level=1 clock=0\n", "line 2: start line: expected seed="},
        {head + "t 1 0\nt 3 0\n", "line 4: frame 3 out of order (frame 2 comes next)"},
        {head + "t 2 0\n", "line 3: frame 2 out of order"},
        {head + "t 1 -0.5\n", "line 3: '-0.5' is not an elapsed time"},
        {head + "t 1 soon\n", "line 3: 'soon' is not an elapsed time"},
        {head + "t 1 0\ni 2 key_down Left\n", "line 4: an 'i' line for frame 2"},
        {head + "t 1 0\ni 1 key_down Shift\n", "line 4: unknown key 'Shift'"},
        {head + "t 1 0\ni 1 jump\n", "line 4: unknown input event 'jump'"},
        {head + "t 1 0\ni 1 pointer_down 3 1 1\n", "line 4: pointer '3'"},
        {head + "t 1 0\ni 1 pointer_up 2 1 1\n", "line 4: pointer '2'"},
        {head + "t 1 0\ni 1 pad_down 0 a\n", "line 4: unknown pad button 'a'"},
        {head + "t 1 0\nh 1 12345\n", "line 4: '12345' is not a state hash"},
        {head + "t 1 0\nx 1\n", "line 4: expected a 't', 'i' or 'h' line"},
        {head + "t 1 0\n", "after line 3 (the end of the file): the file holds no state hashes"},
        {head, "after line 2 (the end of the file): the file holds no frames"},
        {std::string(rp::header) + "\n",
         "after line 1 (the end of the file): the file ends before the start"},
    };
    for (const row& r : rows) {
        rp::file f;
        std::string error;
        EXPECT_FALSE(rp::parse(r.text, f, error)) << r.text;
        // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
        // test; the rest of the message may change freely.
        EXPECT_EQ(error.rfind(r.error_start, 0), 0u) << "got: " << error << "\nfor: " << r.text;
    }
}

} // namespace
