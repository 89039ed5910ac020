/*
 * Merges keyboard, pad, pointer and touch events into the input a game reads for one frame, and
 * plays scripted events into that same state. Feeding calls report to the listener first, then
 * record what their own device holds; a pad button also passes its state on to the key it is bound
 * to. A per-key record of who pressed it lets a press be consumed for one source without losing
 * another's. begin_frame has to run before the frame's events are fed, because it wipes everything
 * that lasts a single frame.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace engine {
namespace {

// Indexed by the value of key, so the order must follow the enum. The assert below compares only
// the counts: two swapped names would still compile.
constexpr std::string_view names[] = {"left",   "right", "up",    "down",    "a",         "d",   "space",
                                      "escape", "tab",   "enter", "page_up", "page_down", "f11", "n",
                                      "s",      "b",     "w",     "f3",      "alt"};
static_assert(std::size(names) == static_cast<std::size_t>(key::count));

// In pad_button order. The d-pad entries share names such as "left" with keys, which is why
// scripts put "pad_" in front of buttons.
constexpr std::string_view button_names[] = {
    "a", "b", "x", "y", "back", "start", "left_shoulder", "right_shoulder", "up", "down", "left", "right"};
static_assert(std::size(button_names) == static_cast<std::size_t>(pad_button::count));

// Strips '\r' too, so script lines that end in "\r\n" parse like those that end in "\n".
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// from_chars skips no leading blanks, hence the trim. The number must fill the whole text: " 12 "
// gives 12, while "12x" and empty text fail.
template <class T> bool parse_number(std::string_view s, T& out) {
    s = trim(s);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size();
}

} // namespace

std::string_view key_name(key k) {
    auto i = static_cast<std::size_t>(k);
    return i < std::size(names) ? names[i] : "?";
}

// The match is exact, case included, and out keeps its value when no name fits.
bool key_from_name(std::string_view name, key& out) {
    for (std::size_t i = 0; i < std::size(names); ++i)
        if (names[i] == name) {
            out = static_cast<key>(i);
            return true;
        }
    return false;
}

std::string_view pad_button_name(pad_button b) {
    auto i = static_cast<std::size_t>(b);
    return i < std::size(button_names) ? button_names[i] : "?";
}

bool pad_button_from_name(std::string_view name, pad_button& out) {
    for (std::size_t i = 0; i < std::size(button_names); ++i)
        if (button_names[i] == name) {
            out = static_cast<pad_button>(i);
            return true;
        }
    return false;
}

input_state::input_state() {
    // key::count marks a button as unbound. Zeroed entries would mean key::left, so x, y and start
    // would push left.
    bindings_.fill(key::count);
    // The boat is pushed with the shoulders or the d-pad. A is the button a
    // player presses to start, and every push has a side: it pushes right,
    // like Right Arrow. B and Back back out, like Escape.
    bindings_[index(pad_button::left_shoulder)] = key::left;
    bindings_[index(pad_button::dpad_left)] = key::left;
    bindings_[index(pad_button::right_shoulder)] = key::right;
    bindings_[index(pad_button::dpad_right)] = key::right;
    bindings_[index(pad_button::a)] = key::right;
    bindings_[index(pad_button::dpad_up)] = key::up;
    bindings_[index(pad_button::dpad_down)] = key::down;
    bindings_[index(pad_button::b)] = key::escape;
    bindings_[index(pad_button::back)] = key::escape;
}

// Held flags, the pointer position and the last device carry over; only the edges, the wheel sum
// and the press list start again.
void input_state::begin_frame() {
    went_down_.fill(false);
    pressed_by_.fill(0);
    pad_went_down_.fill(false);
    pointer_went_down_ = false;
    pointer_went_up_ = false;
    wheel_ = 0;
    press_count_ = 0;
}

void input_state::press(key k) {
    tell({.what = input_event::type::key_down, .k = k});
    // Tested before the held flag is set, so a repeated press of a key already down on the
    // keyboard is not recorded as a new one.
    if (!keyboard_held_[index(k)]) pressed_by_[index(k)] |= keyboard_bit;
    keyboard_held_[index(k)] = true;
    last_device_ = input_device::keyboard;
    refresh_key(k);
}

void input_state::release(key k) {
    tell({.what = input_event::type::key_up, .k = k});
    keyboard_held_[index(k)] = false;
    refresh_key(k);
}

// Recomputes the key from all its sources. went_down_ is set only on the change from up to down,
// so pressing pad A while the keyboard holds Right gives no second press. A release leaves
// went_down_ alone, so a press and release within one frame still shows.
void input_state::refresh_key(key k) {
    bool now = keyboard_held_[index(k)];
    for (std::size_t b = 0; b < button_count && !now; ++b)
        now = bindings_[b] == k && pad_held_[b];
    if (now && !held_[index(k)]) went_down_[index(k)] = true;
    held_[index(k)] = now;
}

// Merges the button over all connected pads, then passes the result on to its bound key.
void input_state::refresh_button(pad_button b) {
    bool now = false;
    for (const pad_slot& p : pads_)
        now = now || (p.used && p.held[index(b)]);
    const key bound = bindings_[index(b)];
    if (now && !pad_held_[index(b)]) {
        pad_went_down_[index(b)] = true;
        if (bound != key::count) pressed_by_[index(bound)] |= 1u << index(b);
    }
    // Must be stored before refresh_key, which reads pad_held_ to decide whether the key is down.
    pad_held_[index(b)] = now;
    if (bound != key::count) refresh_key(bound);
}

void input_state::consume(key k) {
    if (k >= key::count) return;
    went_down_[index(k)] = false;
    // Reads the pressed_by_ bits to find the buttons behind this press, so they can be cleared
    // only after the loop.
    for (std::size_t b = 0; b < button_count; ++b)
        if (pressed_by_[index(k)] & (1u << b)) pad_went_down_[b] = false;
    pressed_by_[index(k)] = 0;
}

// With A bound to right and both A and the keyboard pressing it this frame, the bits are 1 and
// 4096. Taking A leaves 4096, so the key's went_down_ stays; with A alone, 0 is left and it is
// cleared.
void input_state::consume_pad(pad_button b) {
    if (b >= pad_button::count) return;
    pad_went_down_[index(b)] = false;
    const key bound = bindings_[index(b)];
    if (bound == key::count) return;
    std::uint32_t& by = pressed_by_[index(bound)];
    // The button did not press the key this frame, for instance because it was already held, so
    // the key's press belongs to another source and stays.
    if (!(by & (1u << index(b)))) return;
    by &= ~(1u << index(b));
    if (by == 0) went_down_[index(bound)] = false;
}

void input_state::bind_pad_button(pad_button b, key k) {
    if (b >= pad_button::count) return;
    if (k > key::count) k = key::count;
    const key old = bindings_[index(b)];
    bindings_[index(b)] = k;
    // The old key must not stay held by a button no longer bound to it.
    if (old != key::count) refresh_key(old);
    // A button held during the change presses its new key at once, and this counts as going down
    // if nothing else held that key.
    if (k != key::count) refresh_key(k);
}

int input_state::pads_connected() const {
    return static_cast<int>(
        std::count_if(pads_.begin(), pads_.end(), [](const pad_slot& p) { return p.used; }));
}

input_state::pad_slot* input_state::find_pad(std::int32_t id) {
    for (pad_slot& p : pads_)
        if (p.used && p.id == id) return &p;
    return nullptr;
}

bool input_state::pad_connect(std::int32_t id) {
    tell({.what = input_event::type::pad_connect, .pad = id});
    return connect_pad(id);
}

// Tells the listener nothing, so pad_press can connect a pad while only the pad_down is heard;
// replaying that event connects the pad again in the same way.
bool input_state::connect_pad(std::int32_t id) {
    if (find_pad(id)) return true;
    for (pad_slot& p : pads_)
        if (!p.used) {
            // Replaces the whole slot, which drops the held buttons left by the pad that used it
            // before.
            p = pad_slot{true, id, {}};
            return true;
        }
    return false;
}

void input_state::pad_disconnect(std::int32_t id) {
    tell({.what = input_event::type::pad_disconnect, .pad = id});
    pad_slot* p = find_pad(id);
    if (!p) return;
    p->used = false; // its buttons no longer count; a reconnect starts afresh
    // The slot is already marked unused, so refresh_button skips it. A button that a second pad
    // also holds therefore stays held.
    for (std::size_t b = 0; b < button_count; ++b)
        if (p->held[b]) refresh_button(static_cast<pad_button>(b));
}

void input_state::pad_press(std::int32_t id, pad_button b) {
    tell({.what = input_event::type::pad_down, .button = b, .pad = id});
    if (b >= pad_button::count || !connect_pad(id)) return;
    find_pad(id)->held[index(b)] = true;
    last_device_ = input_device::pad;
    refresh_button(b);
}

void input_state::pad_release(std::int32_t id, pad_button b) {
    tell({.what = input_event::type::pad_up, .button = b, .pad = id});
    pad_slot* p = find_pad(id);
    if (b >= pad_button::count || !p) return;
    p->held[index(b)] = false;
    refresh_button(b);
}

void input_state::pointer_press(glm::vec2 position) {
    tell({.what = input_event::type::pointer_down, .position = position});
    pointer_position_ = position;
    last_device_ = input_device::pointer;
    // A second press without a release moves the pointer but starts no new press.
    if (!pointer_held_) {
        pointer_went_down_ = true;
        add_press(position);
    }
    pointer_held_ = true;
}

// Leaves the primary pointer's position and held state untouched; the touch shows up only in
// presses().
void input_state::touch_press(glm::vec2 position) {
    tell({.what = input_event::type::touch_down, .position = position});
    last_device_ = input_device::pointer;
    add_press(position);
}

// More fingers than a hand has in one frame are dropped, not stored.
void input_state::add_press(glm::vec2 position) {
    if (press_count_ < max_presses) presses_[press_count_++] = position;
}

void input_state::pointer_release(glm::vec2 position) {
    tell({.what = input_event::type::pointer_up, .position = position});
    pointer_position_ = position;
    if (pointer_held_) pointer_went_up_ = true;
    pointer_held_ = false;
}

void input_state::pointer_move(glm::vec2 position) {
    tell({.what = input_event::type::pointer_move, .position = position});
    pointer_position_ = position;
}

void input_state::add_wheel(float amount) {
    tell({.what = input_event::type::wheel, .amount = amount});
    wheel_ += amount;
}

// Goes through the public feeding calls, so a listener set on this state hears the replayed events
// as well.
void input_state::apply(const input_event& e) {
    switch (e.what) {
    case input_event::type::key_down:
        // press and release index their arrays unchecked, so a key out of range is stopped here.
        // The pad calls check their button themselves.
        if (e.k < key::count) press(e.k);
        break;
    case input_event::type::key_up:
        if (e.k < key::count) release(e.k);
        break;
    case input_event::type::pointer_down:
        pointer_press(e.position);
        break;
    case input_event::type::pointer_move:
        pointer_move(e.position);
        break;
    case input_event::type::pointer_up:
        pointer_release(e.position);
        break;
    case input_event::type::wheel:
        add_wheel(e.amount);
        break;
    case input_event::type::pad_connect:
        pad_connect(e.pad);
        break;
    case input_event::type::pad_disconnect:
        pad_disconnect(e.pad);
        break;
    case input_event::type::pad_down:
        pad_press(e.pad, e.button);
        break;
    case input_event::type::pad_up:
        pad_release(e.pad, e.button);
        break;
    case input_event::type::touch_down:
        touch_press(e.position);
        break;
    case input_event::type::focus:
    case input_event::type::screen:
        break;
    }
}

scripted_input::scripted_input(std::vector<event> events) : events_(std::move(events)) {
    // Stable, so events of one frame keep the order they were given in: a hold followed by a
    // release must not swap.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const event& a, const event& b) { return a.frame < b.frame; });
}

void scripted_input::add(event e) {
    // Searches only the events not yet played, so next_ stays valid. An event for a frame already
    // past lands at next_ and plays at the next poll; one for an equal frame goes after those
    // already there.
    auto at = std::upper_bound(events_.begin() + static_cast<std::ptrdiff_t>(next_), events_.end(), e.frame,
                               [](std::int64_t f, const event& x) { return f < x.frame; });
    events_.insert(at, e);
}

// Builds the list on the side, so a malformed entry returns with out unchanged. Blank entries are
// skipped, which allows a trailing ';' or empty lines.
bool scripted_input::parse(std::string_view text, scripted_input& out, std::string& error) {
    std::vector<event> events;
    while (!text.empty()) {
        std::size_t cut = text.find_first_of(";\n");
        std::string_view entry = trim(text.substr(0, cut));
        text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
        if (entry.empty()) continue;
        std::size_t colon = entry.find(':');
        event e{};
        if (colon == std::string_view::npos || !parse_number(entry.substr(0, colon), e.frame) ||
            e.frame < 1) {
            error = "expected FRAME:ACTION with a frame number from 1, got '" + std::string(entry) + "'";
            return false;
        }
        std::string_view action = trim(entry.substr(colon + 1));
        if (action.starts_with("tap@")) {
            std::string_view xy = action.substr(4);
            std::size_t comma = xy.find(',');
            // nan and inf parse as floats but name no place, and a run recorded
            // with them would not replay.
            if (comma == std::string_view::npos || !parse_number(xy.substr(0, comma), e.position.x) ||
                !parse_number(xy.substr(comma + 1), e.position.y) || !std::isfinite(e.position.x) ||
                !std::isfinite(e.position.y)) {
                error = "expected tap@X,Y with X and Y in pixels, got '" + std::string(action) + "'";
                return false;
            }
            e.what = event::type::pointer_tap;
        } else {
            e.what = event::type::key_tap;
            // The sign is read as a key event first and turned into its pad counterpart below.
            // "12:+pad_left" becomes key_down, loses the '+', finds dpad_left and ends as pad_down
            // on frame 12. A sign before "tap@" fails as an unknown key.
            if (action.starts_with('+')) e.what = event::type::key_down;
            if (action.starts_with('-')) e.what = event::type::key_up;
            if (e.what != event::type::key_tap) action.remove_prefix(1);
            if (action.starts_with("pad_")) {
                if (!pad_button_from_name(action.substr(4), e.button)) {
                    error = "unknown pad button '" + std::string(action) + "'";
                    return false;
                }
                e.what = e.what == event::type::key_down ? event::type::pad_down
                         : e.what == event::type::key_up ? event::type::pad_up
                                                         : event::type::pad_tap;
            } else if (!key_from_name(action, e.k)) {
                error = "unknown key '" + std::string(action) + "'";
                return false;
            }
        }
        events.push_back(e);
    }
    // Replaces out completely, so playback begins at the first event with no tap releases pending.
    out = scripted_input(std::move(events));
    return true;
}

// Releases come before new presses, so taps of one key on frames 3 and 4 go down twice; in the
// other order the key would still be held at the second.
void scripted_input::poll(input_state& state, std::int64_t frame) {
    // A tap holds for one frame and is released at the next poll.
    for (key k : release_next_frame_)
        state.release(k);
    release_next_frame_.clear();
    for (pad_button b : pad_release_next_frame_)
        state.pad_release(pad_id, b);
    pad_release_next_frame_.clear();
    // Lets go wherever the pointer is now, as pointer_release also sets the position.
    if (pointer_release_next_) state.pointer_release(state.pointer_position());
    pointer_release_next_ = false;

    // Takes every event that is due, so those of frames poll was not called for arrive late
    // instead of being lost.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const event& e = events_[next_++];
        switch (e.what) {
        case event::type::key_down:
            state.press(e.k);
            break;
        case event::type::key_up:
            state.release(e.k);
            break;
        case event::type::key_tap:
            state.press(e.k);
            release_next_frame_.push_back(e.k);
            break;
        case event::type::pointer_tap:
            state.pointer_press(e.position);
            pointer_release_next_ = true;
            break;
        case event::type::pad_down:
            state.pad_press(pad_id, e.button);
            break;
        case event::type::pad_up:
            state.pad_release(pad_id, e.button);
            break;
        case event::type::pad_tap:
            state.pad_press(pad_id, e.button);
            pad_release_next_frame_.push_back(e.button);
            break;
        }
    }
}

} // namespace engine
