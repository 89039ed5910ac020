#pragma once

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

enum class key : std::uint8_t {
    left,
    right,
    up,
    down,
    a,
    d,
    space,
    escape,
    tab,
    enter,
    page_up,
    page_down,
    f11,
    n,
    s,
    b,
    w,
    f3,
    alt, // either Alt key: Alt+Enter
    count
};

std::string_view key_name(key k);
bool key_from_name(std::string_view name, key& out);

// Game controller buttons, by position on an Xbox-style pad.
enum class pad_button : std::uint8_t {
    a,
    b,
    x,
    y,
    back,
    start,
    left_shoulder,
    right_shoulder,
    dpad_up,
    dpad_down,
    dpad_left,
    dpad_right,
    count
};

// "a", "left_shoulder", "left" for the d-pad's left...
std::string_view pad_button_name(pad_button b);
bool pad_button_from_name(std::string_view name, pad_button& out);

enum class input_device : std::uint8_t { none, keyboard, pointer, pad };

// One thing an input source did to the input the game reads, as a recorded
// run keeps it. Focus and screen changes are not `input_state`'s, but they
// steer the game like input does, so they travel the same way.
struct input_event {
    enum class type : std::uint8_t {
        key_down,
        key_up,
        pointer_down,
        pointer_move,
        pointer_up,
        wheel,
        pad_connect,
        pad_disconnect,
        pad_down,
        pad_up,
        focus,
        screen,
        touch_down, // a touch point beside the primary pointer
    };
    type what = type::key_down;
    key k = key::space;
    pad_button button = pad_button::a;
    std::int32_t pad = 0;
    glm::vec2 position{0.0f}; // pointer, in pixels
    float amount = 0;         // wheel
    bool flag = false;        // focus: gained; screen: full screen
    int width = 0, height = 0;
};

class input_listener {
public:
    virtual ~input_listener() = default;
    virtual void heard(const input_event& e) = 0;
};

// Keys, game controllers and the primary pointer (mouse button or first
// touch) for one frame. Screen positions are in pixels with the origin at
// the bottom left.
//
// Every connected pad counts: a button is held while any pad holds it, so a
// player who picks up the other pad just plays on. Pad buttons bound to a key
// (`pad_binding`) hold that key as well, so whatever reads keys reads pads
// too; a key held by the keyboard and a pad is released when both let go.
class input_state {
public:
    static constexpr int max_pads = 8;

    input_state();
    void begin_frame();

    bool held(key k) const { return held_[index(k)]; }
    bool went_down(key k) const { return went_down_[index(k)]; }
    bool pad_held(pad_button b) const { return pad_held_[index(b)]; }
    bool pad_went_down(pad_button b) const { return pad_went_down_[index(b)]; }
    int pads_connected() const;
    // What the player last pressed with: a prompt can show pad buttons after
    // a pad press and keys after a key press.
    input_device last_device() const { return last_device_; }
    // The key a pad button holds; `key::count` for none.
    key pad_binding(pad_button b) const { return bindings_[index(b)]; }
    void bind_pad_button(pad_button b, key k);
    // Something used this frame's press (the UI pressed a button with it):
    // `went_down` reads false for everyone after, and so does each pad button
    // that pressed the key this frame. Held state stays.
    void consume(key k);
    // The same for a pad button, and for the key it holds when no other
    // source (the keyboard, another button) pressed that key this frame, so
    // pad A taken by the UI does not also push, while a keyboard Right
    // pressed with it still does.
    void consume_pad(pad_button b);
    bool pointer_held() const { return pointer_held_; }
    bool pointer_went_down() const { return pointer_went_down_; }
    bool pointer_went_up() const { return pointer_went_up_; }
    glm::vec2 pointer_position() const { return pointer_position_; }
    // Every press that began this frame: the primary pointer's and every
    // further touch point's, in the order they came.
    std::span<const glm::vec2> presses() const { return {presses_.data(), press_count_}; }
    float wheel() const { return wheel_; }

    // Fed by an input source.
    void press(key k);
    void release(key k);
    void pointer_press(glm::vec2 position);
    void pointer_move(glm::vec2 position);
    void pointer_release(glm::vec2 position);
    // A touch point beside the primary one: counts as a press, moves nothing.
    void touch_press(glm::vec2 position);
    void add_wheel(float amount);
    // Pads by any id the source keeps apart (SDL's instance ids). A press
    // from a pad not seen before connects it. False when all slots are taken.
    bool pad_connect(std::int32_t id);
    // Lets go of everything the pad held, so a pad pulled out mid-press
    // leaves nothing pressed.
    void pad_disconnect(std::int32_t id);
    void pad_press(std::int32_t id, pad_button b);
    void pad_release(std::int32_t id, pad_button b);
    // Feeds one recorded event; focus and screen events are the context's
    // and do nothing here.
    void apply(const input_event& e);

    // Hears every change fed in from now on (a recorder); null for none.
    void set_listener(input_listener* l) { listener_ = l; }
    input_listener* listener() const { return listener_; }

private:
    static constexpr std::size_t key_count = static_cast<std::size_t>(key::count);
    static constexpr std::size_t button_count = static_cast<std::size_t>(pad_button::count);
    struct pad_slot {
        bool used = false;
        std::int32_t id = 0;
        std::array<bool, button_count> held{};
    };
    static std::size_t index(key k) { return static_cast<std::size_t>(k); }
    static std::size_t index(pad_button b) { return static_cast<std::size_t>(b); }
    pad_slot* find_pad(std::int32_t id);
    bool connect_pad(std::int32_t id);
    void tell(const input_event& e) {
        if (listener_) listener_->heard(e);
    }
    void refresh_button(pad_button b);
    void refresh_key(key k);

    std::array<bool, key_count> keyboard_held_{};
    std::array<bool, key_count> held_{};
    std::array<bool, key_count> went_down_{};
    // What pressed each key this frame: a bit per pad button, and
    // `keyboard_bit` for the keyboard.
    static constexpr std::uint32_t keyboard_bit = 1u << button_count;
    std::array<std::uint32_t, key_count> pressed_by_{};
    std::array<pad_slot, max_pads> pads_{};
    std::array<bool, button_count> pad_held_{};
    std::array<bool, button_count> pad_went_down_{};
    std::array<key, button_count> bindings_{};
    input_device last_device_ = input_device::none;
    bool pointer_held_ = false;
    bool pointer_went_down_ = false;
    bool pointer_went_up_ = false;
    glm::vec2 pointer_position_{0.0f};
    float wheel_ = 0;
    static constexpr std::size_t max_presses = 10;
    std::array<glm::vec2, max_presses> presses_{};
    std::size_t press_count_ = 0;
    void add_press(glm::vec2 position);
    input_listener* listener_ = nullptr;
};

class input_source {
public:
    virtual ~input_source() = default;
    // Called at the start of every frame, after `input_state::begin_frame`.
    virtual void poll(input_state& state, std::int64_t frame) = 0;
};

// Replays a script of input events by frame number, for headless runs and
// tests. Script text: entries separated by ';' or newlines, each
// "FRAME:ACTION" where ACTION is a key name ("left", "space"...) or a pad
// button with "pad_" in front ("pad_a", "pad_left_shoulder", "pad_left" for
// the d-pad) to tap it, "+name"/"-name" to hold/release, or "tap@X,Y" for a
// pointer tap in pixels. Pad buttons come from one pad of their own.
class scripted_input : public input_source {
public:
    // Apart from SDL's instance ids, which start at 0.
    static constexpr std::int32_t pad_id = -1;

    struct event {
        std::int64_t frame;
        enum class type { key_down, key_up, key_tap, pointer_tap, pad_down, pad_up, pad_tap } what;
        key k = key::space;
        glm::vec2 position{0.0f};
        pad_button button = pad_button::a;
    };

    scripted_input() = default;
    explicit scripted_input(std::vector<event> events);
    // Returns false and leaves `error` set for a malformed script.
    static bool parse(std::string_view text, scripted_input& out, std::string& error);

    void add(event e);
    void poll(input_state& state, std::int64_t frame) override;
    bool finished() const { return next_ >= events_.size(); }

private:
    std::vector<event> events_; // sorted by frame
    std::size_t next_ = 0;
    std::vector<key> release_next_frame_;
    std::vector<pad_button> pad_release_next_frame_;
    bool pointer_release_next_ = false;
};

} // namespace engine
