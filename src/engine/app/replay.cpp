/*
 * Turns a recorded run into text and back, and moves its starting state out of and into a live
 * context. On the way out, capture fills a start_state that format_start writes as one line, and
 * format_event writes one line for each input. On the way back, parse walks the text line by line,
 * giving the start line to parse_start and the 'i' lines to parse_event, and restore puts the
 * settings into a context. Both directions use the same name tables and must agree on field order
 * and number forms. parse reports bad input as false plus a message that names the line.
 */
#include "engine/app/replay.h"

#include "engine/core/context.h"
#include "engine/core/text_escape.h"

#include <array>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace engine::replay {
namespace {

// What SDL_GetKeyName calls them, so a recording reads like the keyboard.
constexpr std::string_view key_labels[] = {"Left",   "Right", "Up",     "Down",   "A",        "D",   "Space",
                                           "Escape", "Tab",   "Return", "PageUp", "PageDown", "F11", "N",
                                           "S",      "B",     "W",      "F3",     "Alt"};
// Checks the count only. The order has to follow the key enum too, because key_label and
// label_to_key turn an index straight into a key and back.
static_assert(std::size(key_labels) == static_cast<std::size_t>(key::count));

// Indexed by input_event::type, so a row's place is its meaning: parse_event casts the index it
// finds back to the enum.
constexpr std::string_view event_names[] = {"key_down",   "key_up", "pointer_down", "pointer_move",
                                            "pointer_up", "wheel",  "pad_connect",  "pad_disconnect",
                                            "pad_down",   "pad_up", "focus",        "screen"};
// Covers the enum up to screen. touch_down has no text here, so format_event swaps it for
// pointer_down before it indexes the table.
static_assert(std::size(event_names) == static_cast<std::size_t>(input_event::type::screen) + 1);

// Pointer 1 is the mouse or the first finger; 2 stands for any further touch
// point, which only ever presses (`pointer_down 2 X Y`).
constexpr int primary_pointer = 1;
constexpr int further_touch = 2;

// Exact and short: C hex floats for the settings ("0x1.111112p-6").
template <class T> void append_hex(std::string& out, T v) {
    std::array<char, 64> buf;
    // Infinities and NaN have no hex digits, so they go out bare, without 0x, and read_float takes
    // them through its general format.
    if (!std::isfinite(v)) {
        auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
        out.append(buf.data(), end);
        return;
    }
    // to_chars writes hex without a 0x, so the sign is put out by hand to come before the prefix,
    // and the digits are made from the absolute value. -0.5 becomes "-0x1p-1". signbit also keeps
    // the sign of a negative zero, which v < 0 would lose.
    if (std::signbit(v)) out += '-';
    out += "0x";
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v), std::chars_format::hex);
    out.append(buf.data(), end);
}

// The shortest decimal that reads back to the same bits.
template <class T> void append_short(std::string& out, T v) {
    std::array<char, 64> buf;
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    out.append(buf.data(), end);
}

template <class T> void append_int(std::string& out, T v) {
    // Room for the longest 64-bit value, 20 characters with its sign.
    std::array<char, 24> buf;
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    out.append(buf.data(), end);
}

// Decimal or C hex float, either sign.
template <class T> bool read_float(std::string_view s, T& out) {
    bool negative = false;
    // The sign is taken off first because the 0x prefix follows it, and from_chars knows neither
    // that prefix nor a sign in front of it.
    if (s.starts_with('-')) {
        negative = true;
        s.remove_prefix(1);
    }
    std::chars_format format = std::chars_format::general;
    if (s.starts_with("0x") || s.starts_with("0X")) {
        s.remove_prefix(2);
        format = std::chars_format::hex;
    }
    // from_chars would accept a minus of its own, so without this check "--1" would pass as 1 and
    // "0x-1" as -1.
    if (s.empty() || s.front() == '-' || s.front() == '+') return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, format);
    // The whole word has to be used up: "1.5s" is refused, as is a value out of range for T. `out`
    // may already be written by then, so it counts only when the result is true.
    if (ec != std::errc{} || end != s.data() + s.size()) return false;
    if (negative) out = -out;
    return true;
}

// Decimal only, with no plus sign and no spaces. Trailing characters and values that do not fit T
// are refused, so the type of `out` sets the range.
template <class T> bool read_int(std::string_view s, T& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size();
}

// The next space-separated word of `in`.
std::string_view next_word(std::string_view& in) {
    // Runs of spaces count as one separator, and tabs are ordinary characters. An empty result
    // therefore means that nothing but spaces was left, which callers use as their end test.
    while (in.starts_with(' '))
        in.remove_prefix(1);
    std::size_t cut = in.find(' ');
    std::string_view word = in.substr(0, cut);
    in = cut == std::string_view::npos ? std::string_view{} : in.substr(cut);
    return word;
}

// The match is exact, case included; `out` is left alone when no label fits.
bool label_to_key(std::string_view label, key& out) {
    for (std::size_t i = 0; i < std::size(key_labels); ++i)
        if (key_labels[i] == label) {
            out = static_cast<key>(i);
            return true;
        }
    return false;
}

// Returns -1 for a character that is no hex digit, which unquote tests before it combines two of
// them.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the fields strictly left to right, the order in which format_start writes them, so the two
// have to change together. The message carries no line number, since parse adds it. On failure `s`
// may be half filled.
bool parse_start(std::string_view line, start_state& s, std::string& error) {
    std::string_view rest = line;
    if (next_word(rest) != "start") {
        error = "expected the start line ('start level=...')";
        return false;
    }
    // Every field is required and comes in this order, so a line cut short
    // or edited by hand is found rather than half-read.
    auto field = [&](std::string_view name, std::string_view& value) {
        std::string_view word = next_word(rest);
        // The length test comes before the index, so word[name.size()] exists. An empty value such
        // as "level=" gets through here and is refused by the reader of that field.
        if (!word.starts_with(name) || word.size() <= name.size() || word[name.size()] != '=') {
            error = "start line: expected " + std::string(name) + "=..., got '" + std::string(word) + "'";
            return false;
        }
        value = word.substr(name.size() + 1);
        return true;
    };
    auto bad = [&](std::string_view name, std::string_view value) {
        error = "start line: " + std::string(name) + " '" + std::string(value) + "' is not valid";
        return false;
    };
    std::string_view v;
    if (!field("level", v)) return false;
    if (!read_int(v, s.level)) return bad("level", v);
    if (!field("seed", v)) return false;
    {
        std::string_view words = v;
        // Four groups of exactly eight hex digits joined by dots, as in
        // 00000001.0000000a.ffffffff.00000000. The last test wants text left over after the first
        // three groups and none after the fourth, so a missing or a fifth group is refused.
        for (int i = 0; i < 4; ++i) {
            std::size_t dot = words.find('.');
            std::string_view w = words.substr(0, dot);
            words = dot == std::string_view::npos ? std::string_view{} : words.substr(dot + 1);
            auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), s.seed.s[i], 16);
            if (w.size() != 8 || ec != std::errc{} || end != w.data() + w.size() || (i == 3) != words.empty())
                return bad("seed", v);
        }
    }
    if (!field("clock", v)) return false;
    if (!read_float(v, s.clock) || !std::isfinite(s.clock)) return bad("clock", v);
    if (!field("unscaled_clock", v)) return false;
    if (!read_float(v, s.unscaled_clock) || !std::isfinite(s.unscaled_clock)) return bad("unscaled_clock", v);
    if (!field("screen", v)) return false;
    {
        // "540x960" splits at the x into width 540 and height 960. Both must be at least 1.
        std::size_t x = v.find('x');
        if (x == std::string_view::npos || !read_int(v.substr(0, x), s.screen_width) ||
            !read_int(v.substr(x + 1), s.screen_height) || s.screen_width < 1 || s.screen_height < 1)
            return bad("screen", v);
    }
    if (!field("fullscreen", v)) return false;
    if (v != "0" && v != "1") return bad("fullscreen", v);
    s.fullscreen = v == "1";
    if (!field("fixed_step", v)) return false;
    if (!read_float(v, s.fixed_step)) return bad("fixed_step", v);
    if (!field("max_step", v)) return false;
    if (!read_float(v, s.max_step)) return bad("max_step", v);
    if (!field("time_scale", v)) return false;
    if (!read_float(v, s.time_scale)) return bad("time_scale", v);
    if (!field("frame_rate", v)) return false;
    if (!read_int(v, s.frame_rate)) return bad("frame_rate", v);
    if (!field("ads", v)) return false;
    if (auto a = ad_outcome_from_name(v)) {
        s.ads = *a;
    } else {
        return bad("ads", v);
    }
    // Optional, in this order: older recordings end their settings here.
    auto optional_field = [&](std::string_view name, std::string_view& value) {
        // Works on a copy of `rest` and stores it back only on a match. A field that is absent
        // leaves its word in place for the next reader, so a misplaced one ends up in the error
        // for prefs.
        std::string_view ahead = rest;
        std::string_view word = next_word(ahead);
        if (!word.starts_with(name) || word.size() <= name.size() || word[name.size()] != '=') return false;
        value = word.substr(name.size() + 1);
        rest = ahead;
        return true;
    };
    // Set before the optional field is tried, so a line without display= gets the screen's own
    // size as its display size.
    s.display_width = s.screen_width;
    s.display_height = s.screen_height;
    if (optional_field("display", v)) {
        std::size_t x = v.find('x');
        if (x == std::string_view::npos || !read_int(v.substr(0, x), s.display_width) ||
            !read_int(v.substr(x + 1), s.display_height) || s.display_width < 1 || s.display_height < 1)
            return bad("display", v);
    }
    s.scene.clear();
    if (optional_field("scene", v)) {
        // "scene=" with nothing after it is an error; a run without a scene leaves the field out,
        // as format_start does.
        if (v.empty() || v.find('"') != std::string_view::npos) return bad("scene", v);
        s.scene = v;
    }
    if (!field("prefs", v)) return false;
    std::int64_t count = 0;
    // The count says how many entries to read. No memory is reserved from it, so an exaggerated
    // count just fails at the first entry that is not there.
    if (!read_int(v, count) || count < 0) return bad("prefs", v);
    s.prefs.clear();
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string entry =
            "start line: entry " + std::to_string(i + 1) + " of " + std::to_string(count);
        pref_entry p;
        while (rest.starts_with(' '))
            rest.remove_prefix(1);
        // Keys and texts may hold spaces, so they are read by unquote rather than next_word. It
        // wants the quote as the very first character, hence the spaces skipped before each call.
        if (!unquote(rest, p.key)) {
            error = entry + ": expected a key in double quotes";
            return false;
        }
        std::string_view kind = next_word(rest);
        if (kind == "int") {
            p.kind = preference_store::kind::integer;
            std::string_view n = next_word(rest);
            if (!read_int(n, p.integer)) {
                error = entry + ": '" + std::string(n) + "' is not a 32-bit integer";
                return false;
            }
        } else if (kind == "real") {
            p.kind = preference_store::kind::real;
            std::string_view n = next_word(rest);
            if (!read_float(n, p.real)) {
                error = entry + ": '" + std::string(n) + "' is not a number";
                return false;
            }
        } else if (kind == "text") {
            p.kind = preference_store::kind::text;
            while (rest.starts_with(' '))
                rest.remove_prefix(1);
            if (!unquote(rest, p.text)) {
                error = entry + ": expected a text in double quotes";
                return false;
            }
        } else {
            error = entry + ": the kind '" + std::string(kind) + "' is none of int, real, text";
            return false;
        }
        s.prefs.push_back(std::move(p));
    }
    // Catches a count that is too small: with prefs=1 and two entries, the second key turns up
    // here.
    if (std::string_view extra = next_word(rest); !extra.empty()) {
        error = "start line: unexpected '" + std::string(extra) + "' after the entries";
        return false;
    }
    return true;
}

// `rest` is what follows the tag and frame number. The name picks the event type, then up to four
// values are collected before any is checked, so each case can first ask for its exact number of
// values.
bool parse_event(std::string_view rest, input_event& e, std::string& error) {
    const std::string_view name = next_word(rest);
    std::size_t t = 0;
    while (t < std::size(event_names) && event_names[t] != name)
        ++t;
    if (t == std::size(event_names)) {
        error = "unknown input event '" + std::string(name) + "'";
        return false;
    }
    // Clears whatever the caller passed in, so fields that this event type does not use have their
    // defaults.
    e = input_event{};
    e.what = static_cast<input_event::type>(t);
    std::array<std::string_view, 4> w;
    std::size_t n = 0;
    for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
        // No event takes more than three values. The fourth slot lets need() answer one value too
        // many with the expected form, as for "key_down Left Right"; only a fifth value ends here.
        if (n == w.size()) {
            error = "too many values for '" + std::string(name) + "'";
            return false;
        }
        w[n++] = word;
    }
    // Has to come before a case reads w, since slots past n are empty views.
    auto need = [&](std::size_t count, const char* form) {
        if (n == count) return true;
        // Built step by step: GCC 12 warns falsely about a chain of + here.
        error.assign(1, '\'');
        error.append(name);
        error.append("' takes ");
        error.append(form);
        return false;
    };
    using ty = input_event::type;
    switch (e.what) {
    case ty::key_down:
    case ty::key_up:
        if (!need(1, "a key name (Left, Right, Space...)")) return false;
        if (!label_to_key(w[0], e.k)) {
            error = "unknown key '" + std::string(w[0]) + "'";
            return false;
        }
        return true;
    case ty::touch_down: // written as pointer_down 2, never under its own name
    case ty::pointer_down:
    case ty::pointer_move:
    case ty::pointer_up: {
        if (!need(3, "a pointer number and X Y in pixels")) return false;
        int id = 0;
        // "pointer_down 2 10 20" is a further touch and becomes touch_down below. The same 2 on
        // pointer_move or pointer_up fails the next test, which allows only pointer 1, and so does
        // any other number.
        const bool touch = e.what == ty::pointer_down && read_int(w[0], id) && id == further_touch;
        if (!touch && (!read_int(w[0], id) || id != primary_pointer)) {
            error = "pointer '" + std::string(w[0]) +
                    "': only pointer 1 (the primary one) and 2 (a further touch, "
                    "pressing only) exist";
            return false;
        }
        if (touch) e.what = ty::touch_down;
        // read_float accepts "inf" and "nan", so finiteness is checked separately.
        if (!read_float(w[1], e.position.x) || !read_float(w[2], e.position.y) ||
            !std::isfinite(e.position.x) || !std::isfinite(e.position.y)) {
            error = "the pointer position '" + std::string(w[1]) + " " + std::string(w[2]) + "' is not valid";
            return false;
        }
        return true;
    }
    case ty::wheel:
        if (!need(1, "an amount")) return false;
        if (!read_float(w[0], e.amount) || !std::isfinite(e.amount)) {
            error = "the wheel amount '" + std::string(w[0]) + "' is not valid";
            return false;
        }
        return true;
    case ty::pad_connect:
    case ty::pad_disconnect:
        if (!need(1, "a pad number")) return false;
        if (!read_int(w[0], e.pad)) {
            error = "the pad number '" + std::string(w[0]) + "' is not valid";
            return false;
        }
        return true;
    case ty::pad_down:
    case ty::pad_up:
        if (!need(2, "a pad number and a button (pad_a, pad_left_shoulder...)")) return false;
        if (!read_int(w[0], e.pad)) {
            error = "the pad number '" + std::string(w[0]) + "' is not valid";
            return false;
        }
        // The pad_ prefix belongs to the recording's text and not to the button's name: "pad_a" is
        // looked up as "a", and format_event puts the prefix back.
        if (!w[1].starts_with("pad_") || !pad_button_from_name(w[1].substr(4), e.button)) {
            error = "unknown pad button '" + std::string(w[1]) + "'";
            return false;
        }
        return true;
    case ty::focus:
        if (!need(1, "1 (gained) or 0 (lost)")) return false;
        if (w[0] != "0" && w[0] != "1") {
            error = "focus takes 1 or 0, got '" + std::string(w[0]) + "'";
            return false;
        }
        // focus and screen share this field: here it means focus gained, below it means
        // fullscreen.
        e.flag = w[0] == "1";
        return true;
    case ty::screen:
        if (!need(3, "WIDTH HEIGHT FULLSCREEN(0/1)")) return false;
        if (!read_int(w[0], e.width) || !read_int(w[1], e.height) || e.width < 1 || e.height < 1 ||
            (w[2] != "0" && w[2] != "1")) {
            error = "the screen '" + std::string(w[0]) + " " + std::string(w[1]) + " " + std::string(w[2]) +
                    "' is not valid";
            return false;
        }
        e.flag = w[2] == "1";
        return true;
    }
    // Each name in the table leads to a case that returns, so this only closes the function.
    return false;
}

} // namespace

// A key outside the table, key::count included, gives "?", which label_to_key does not accept
// back.
std::string_view key_label(key k) {
    auto i = static_cast<std::size_t>(k);
    return i < std::size(key_labels) ? key_labels[i] : "?";
}

// level and scene are passed in because they are not read from the context; restore does not apply
// them either, so that is left to its caller.
start_state capture(context& ctx, int level, std::string_view scene) {
    start_state s;
    s.level = level;
    s.scene = scene;
    s.display_width = ctx.screen.display_width;
    s.display_height = ctx.screen.display_height;
    s.seed = ctx.random.state();
    s.clock = ctx.time.time;
    s.unscaled_clock = ctx.time.unscaled_time;
    s.screen_width = ctx.screen.width;
    s.screen_height = ctx.screen.height;
    s.fullscreen = ctx.screen.fullscreen;
    s.fixed_step = ctx.time.fixed_delta_time;
    s.max_step = ctx.time.maximum_delta_time;
    s.time_scale = ctx.time.time_scale;
    s.frame_rate = ctx.time.target_frame_rate;
    s.ads = ctx.ad_answers;
    preference_store& prefs = ctx.prefs(); // only read
    for (const std::string& key : prefs.keys()) {
        pref_entry p;
        p.key = key;
        auto kind = prefs.kind_of(key);
        // A key for which the store reports no kind is left out, as an entry cannot be written
        // without one.
        if (!kind) continue;
        p.kind = *kind;
        // Only the member that matches `kind` is filled. restore and format_start switch on the
        // same kind and so never read the other two.
        switch (*kind) {
        case preference_store::kind::integer:
            p.integer = prefs.get_int(key);
            break;
        case preference_store::kind::real:
            p.real = prefs.get_float(key);
            break;
        case preference_store::kind::text:
            p.text = prefs.get_string(key);
            break;
        }
        s.prefs.push_back(std::move(p));
    }
    return s;
}

// Puts back what capture took from the context, preferences first. Keys are set on top of what the
// store already holds; none that the recording lacks is removed.
void restore(const start_state& s, context& ctx) {
    preference_store& prefs = ctx.prefs();
    {
        // Groups the writes below into one batch; the inner scope ends it before the clocks,
        // screen and other settings are touched.
        preference_batch batch(prefs);
        for (const pref_entry& p : s.prefs) {
            switch (p.kind) {
            case preference_store::kind::integer:
                prefs.set_int(p.key, p.integer);
                break;
            case preference_store::kind::real:
                prefs.set_float(p.key, p.real);
                break;
            case preference_store::kind::text:
                prefs.set_string(p.key, p.text);
                break;
            }
        }
        batch.commit();
    }
    ctx.random.set_state(s.seed);
    ctx.time.time = s.clock;
    ctx.time.unscaled_time = s.unscaled_clock;
    ctx.screen.width = s.screen_width;
    ctx.screen.height = s.screen_height;
    ctx.screen.fullscreen = s.fullscreen;
    ctx.screen.display_width = s.display_width;
    ctx.screen.display_height = s.display_height;
    ctx.time.fixed_delta_time = s.fixed_step;
    ctx.time.maximum_delta_time = s.max_step;
    ctx.time.time_scale = s.time_scale;
    ctx.time.target_frame_rate = s.frame_rate;
    ctx.ad_answers = s.ads;
}

// The counterpart of unquote, which has to understand each escape that this style writes. Line
// breaks must be escaped, because parse cuts the text into lines before any quoted text is read.
std::string quote(std::string_view text) {
    return quote_text(text, escape_style::replay);
}

// Reads one quoted text from the front of `in` and moves `in` past the closing quote. Given
// "a\x0ab" int 3, `out` becomes a, a line break and b, and ` int 3` remains. On failure `in` has
// not moved, while `out` may hold the part read so far.
bool unquote(std::string_view& in, std::string& out) {
    out.clear();
    if (!in.starts_with('"')) return false;
    std::size_t i = 1;
    while (i < in.size()) {
        char c = in[i++];
        if (c == '"') {
            in.remove_prefix(i);
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape.
        if (i >= in.size()) return false;
        char e = in[i++];
        switch (e) {
        case '"':
        case '\\':
            out += e;
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            // Exactly two hex digits are taken, so a digit that follows them is plain text. \xe9
            // gives 14 * 16 + 9 = 233, one byte.
            if (i + 2 > in.size()) return false;
            int hi = hex_digit(in[i]), lo = hex_digit(in[i + 1]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        // Unknown escapes are refused instead of being copied, so damaged text is noticed.
        default:
            return false;
        }
    }
    return false; // no closing quote
}

// Writes the fields in the order parse_start demands, ending with the line break. Floating-point
// settings go out in hex so that they read back to the same bits.
std::string format_start(const start_state& s) {
    std::string out = "start level=";
    append_int(out, s.level);
    out += " seed=";
    for (int i = 0; i < 4; ++i) {
        char buf[12];
        // Zero-padded, because parse_start insists on eight digits: 10 is written as 0000000a.
        // With the dot and the terminating null a group needs 10 of the 12 bytes.
        std::snprintf(buf, sizeof buf, i ? ".%08" PRIx32 : "%08" PRIx32, s.seed.s[i]);
        out += buf;
    }
    out += " clock=";
    append_hex(out, s.clock);
    out += " unscaled_clock=";
    append_hex(out, s.unscaled_clock);
    out += " screen=";
    append_int(out, s.screen_width);
    out += 'x';
    append_int(out, s.screen_height);
    out += s.fullscreen ? " fullscreen=1" : " fullscreen=0";
    out += " fixed_step=";
    append_hex(out, s.fixed_step);
    out += " max_step=";
    append_hex(out, s.max_step);
    out += " time_scale=";
    append_hex(out, s.time_scale);
    out += " frame_rate=";
    append_int(out, s.frame_rate);
    out += " ads=";
    out += ad_outcome_name(s.ads);
    out += " display=";
    append_int(out, s.display_width);
    out += 'x';
    append_int(out, s.display_height);
    // Left out when empty, since parse_start treats an empty scene value as an error.
    if (!s.scene.empty()) {
        out += " scene=";
        out += s.scene;
    }
    out += " prefs=";
    // parse_start relies on this number to know where the entries end, so it must match the loop
    // below.
    append_int(out, s.prefs.size());
    for (const pref_entry& p : s.prefs) {
        out += ' ';
        out += quote(p.key);
        switch (p.kind) {
        case preference_store::kind::integer:
            out += " int ";
            append_int(out, p.integer);
            break;
        case preference_store::kind::real:
            out += " real ";
            append_hex(out, p.real);
            break;
        case preference_store::kind::text:
            out += " text ";
            out += quote(p.text);
            break;
        }
    }
    out += '\n';
    return out;
}

// Writes one 'i' line in the form that parse and parse_event read, value for value. `frame` counts
// from 1, as parse refuses anything lower.
std::string format_event(std::int64_t frame, const input_event& e) {
    std::string out = "i ";
    append_int(out, frame);
    out += ' ';
    using ty = input_event::type;
    out += e.what == ty::touch_down ? event_names[static_cast<std::size_t>(ty::pointer_down)]
                                    : event_names[static_cast<std::size_t>(e.what)];
    switch (e.what) {
    case ty::key_down:
    case ty::key_up:
        out += ' ';
        out += key_label(e.k);
        break;
    case ty::touch_down:
    case ty::pointer_down:
    case ty::pointer_move:
    case ty::pointer_up:
        out += ' ';
        // The number alone tells the two presses apart once both are written as pointer_down: 2 is
        // read back as touch_down, 1 as pointer_down.
        append_int(out, e.what == ty::touch_down ? further_touch : primary_pointer);
        out += ' ';
        append_short(out, e.position.x);
        out += ' ';
        append_short(out, e.position.y);
        break;
    case ty::wheel:
        out += ' ';
        append_short(out, e.amount);
        break;
    case ty::pad_connect:
    case ty::pad_disconnect:
        out += ' ';
        append_int(out, e.pad);
        break;
    case ty::pad_down:
    case ty::pad_up:
        out += ' ';
        append_int(out, e.pad);
        out += " pad_";
        out += pad_button_name(e.button);
        break;
    case ty::focus:
        out += e.flag ? " 1" : " 0";
        break;
    case ty::screen:
        out += ' ';
        append_int(out, e.width);
        out += ' ';
        append_int(out, e.height);
        out += e.flag ? " 1" : " 0";
        break;
    }
    out += '\n';
    return out;
}

// Checks the whole text in one pass and stops at the first error. `out` is emptied first and
// filled along the way, so after a false result it may hold part of a recording and should not be
// used.
bool parse(std::string_view text, file& out, std::string& error) {
    out = file{};
    std::size_t line_number = 0;
    bool have_start = false;
    std::int64_t frame = 0; // the last 't' line's
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line_number) + ": " + why;
        return false;
    };
    while (!text.empty()) {
        // Counted before blank lines and comments are skipped, so messages give the line's real
        // place in the file.
        ++line_number;
        std::size_t cut = text.find('\n');
        std::string_view line = text.substr(0, cut);
        text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
        // Accepts files saved with CR LF line ends.
        if (line.ends_with('\r')) line.remove_suffix(1);
        // The header test comes before the skipping of blank lines and comments, so neither may
        // stand above it.
        if (line_number == 1) {
            if (line != header)
                return fail("not a Whisker Deep recording (expected '" + std::string(header) + "')");
            continue;
        }
        if (line.empty() || line.starts_with('#')) continue;
        if (!have_start) {
            // The reason passed to fail is `error` itself. That works because the new message is
            // built in full before it is assigned.
            if (!parse_start(line, out.start, error)) return fail(error);
            have_start = true;
            continue;
        }
        std::string_view rest = line;
        const std::string_view tag = next_word(rest);
        const std::string_view number = next_word(rest);
        std::int64_t n = 0;
        if (tag != "t" && tag != "i" && tag != "h")
            return fail("expected a 't', 'i' or 'h' line, got '" + std::string(line) + "'");
        if (!read_int(number, n) || n < 1)
            return fail("'" + std::string(number) + "' is not a frame number from 1");
        if (tag == "t") {
            // Frames run 1, 2, 3 without gaps, so frame_times[n - 1] is the time of frame n. After
            // frame 2, a line for frame 5 is refused with the hint that frame 3 comes next.
            if (n != frame + 1)
                return fail("frame " + std::to_string(n) + " out of order (frame " +
                            std::to_string(frame + 1) + " comes next)");
            frame = n;
            std::string_view seconds = next_word(rest);
            double v = 0;
            // signbit turns away "-0", which v < 0 lets through. The last test refuses further
            // words on the line.
            if (!read_float(seconds, v) || !std::isfinite(v) || v < 0 || std::signbit(v) ||
                !next_word(rest).empty())
                return fail("'" + std::string(seconds) +
                            "' is not an elapsed time in seconds (a number from 0)");
            out.frame_times.push_back(v);
            continue;
        }
        // `frame` is 0 until the first 't' line and n is at least 1, so no input or hash can come
        // before a frame. It also keeps events and hashes in frame order.
        if (n != frame)
            return fail("an '" + std::string(tag) + "' line for frame " + std::to_string(n) +
                        " belongs after the 't' line of that frame (the last was frame " +
                        std::to_string(frame) + ")");
        if (tag == "i") {
            event e{n, {}};
            std::string why;
            if (!parse_event(rest, e.e, why)) return fail(why);
            out.events.push_back(e);
            continue;
        }
        std::string_view digits = next_word(rest);
        hash h{n, 0};
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), h.value, 16);
        // The full width is required, leading zeros included, so a hash that was cut short is not
        // taken for a smaller number.
        if (digits.size() != 16 || ec != std::errc{} || end != digits.data() + digits.size() ||
            !next_word(rest).empty())
            return fail("'" + std::string(digits) + "' is not a state hash of 16 hex digits");
        // Frames never go backwards here, so comparing with the last stored hash is enough to find
        // a duplicate. A frame without a hash is fine.
        if (!out.hashes.empty() && out.hashes.back().frame == n)
            return fail("a second hash for frame " + std::to_string(n));
        out.hashes.push_back(h);
    }
    // With no text the loop never runs, so the header test inside it could not report this case.
    if (line_number == 0) {
        error = "line 1: the file is empty";
        return false;
    }
    auto at_end = [&](const char* why) {
        error = "after line " + std::to_string(line_number) + " (the end of the file): " + why;
        return false;
    };
    // Tested in the order the parts appear in the file, so the message names the first one
    // lacking. A recording needs a start line, at least one frame and at least one hash.
    if (!have_start) return at_end("the file ends before the start line");
    if (out.frame_times.empty()) return at_end("the file holds no frames");
    if (out.hashes.empty()) return at_end("the file holds no state hashes to check");
    return true;
}

} // namespace engine::replay
