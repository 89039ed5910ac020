#pragma once

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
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
    count
};

std::string_view key_name(key k);
bool key_from_name(std::string_view name, key& out);

// Keys and the primary pointer (mouse button or first touch) for one frame.
// Screen positions are in pixels with the origin at the bottom left.
class input_state {
public:
    void begin_frame();

    bool held(key k) const { return held_[index(k)]; }
    bool went_down(key k) const { return went_down_[index(k)]; }
    bool pointer_held() const { return pointer_held_; }
    bool pointer_went_down() const { return pointer_went_down_; }
    bool pointer_went_up() const { return pointer_went_up_; }
    glm::vec2 pointer_position() const { return pointer_position_; }
    float wheel() const { return wheel_; }

    // Fed by an input source.
    void press(key k);
    void release(key k);
    void pointer_press(glm::vec2 position);
    void pointer_move(glm::vec2 position) { pointer_position_ = position; }
    void pointer_release(glm::vec2 position);
    void add_wheel(float amount) { wheel_ += amount; }

private:
    static std::size_t index(key k) { return static_cast<std::size_t>(k); }
    std::array<bool, static_cast<std::size_t>(key::count)> held_{};
    std::array<bool, static_cast<std::size_t>(key::count)> went_down_{};
    bool pointer_held_ = false;
    bool pointer_went_down_ = false;
    bool pointer_went_up_ = false;
    glm::vec2 pointer_position_{0.0f};
    float wheel_ = 0;
};

class input_source {
public:
    virtual ~input_source() = default;
    // Called at the start of every frame, after `input_state::begin_frame`.
    virtual void poll(input_state& state, std::int64_t frame) = 0;
};

// Replays a script of input events by frame number, for headless runs and
// tests. Script text: entries separated by ';' or newlines, each
// "FRAME:ACTION" where ACTION is a key name ("left", "space"...) to tap it,
// "+name"/"-name" to hold/release, or "tap@X,Y" for a pointer tap in pixels.
class scripted_input : public input_source {
public:
    struct event {
        std::int64_t frame;
        enum class type { key_down, key_up, key_tap, pointer_tap } what;
        key k = key::space;
        glm::vec2 position{0.0f};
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
    bool pointer_release_next_ = false;
};

} // namespace engine
