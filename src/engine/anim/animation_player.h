#pragma once

#include "engine/anim/animation_clip.h"
#include "engine/core/component.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Plays the clips of one object: one clip at a time, or two while a
// cross-fade hands over from one to the next.
class animation_player : public component_of<animation_player> {
public:
    std::vector<std::shared_ptr<const animation_clip>> clips;
    std::string default_clip; // played by `play()`, and on enable when nothing plays
    bool play_on_enable = true;
    bool unscaled = false; // advance by the unscaled frame time (menus while paused)

    animation_player() = default;
    animation_player(const animation_player& other);

    void add_clip(std::shared_ptr<const animation_clip> clip);
    const animation_clip* find_clip(std::string_view name) const;

    // Starts the clip from its beginning, unless it is the one playing now,
    // which goes on (stop first to restart it). A name the player does not
    // hold is refused with a log line and changes nothing.
    bool play(std::string_view name);
    bool play(); // the default clip
    // Blends from the pose shown now to the named clip over `duration`
    // seconds; the clip that was playing goes on under it and stops at the
    // end. A duration that is not positive plays at once.
    bool cross_fade(std::string_view name, float duration);
    // Everything stops where it is; the pose stays.
    void stop();

    bool is_playing() const;
    bool is_playing(std::string_view name) const;
    // The clip faded in or playing, or none.
    const animation_clip* current_clip() const;
    // The current clip's play position within its length.
    float time() const;
    bool is_fading() const { return fade_duration_ > 0; }

    // Moves on by `dt` seconds: poses, then events, then the end of a `once`
    // clip. The frame tick calls it; tools and tests may too.
    void advance(float dt);

    void on_enable() override;
    void on_disable() override;
    void update() override;
    void digest(state_digest& d) const override;

private:
    struct slot {
        int clip = -1;
        double time = 0;    // seconds into the clip, wrapped for loops
        bool fresh = false; // just started: an event at 0 is still ahead
        // The events this advance passed: (lo, hi], [lo, hi] when fresh, then
        // [0, wrap_hi] after a loop's wrap; `all` when a loop went all round.
        double lo = 0, hi = -1, wrap_hi = -1;
        bool lo_inclusive = false;
        bool all = false;
        bool playing() const { return clip >= 0; }
    };
    struct transform_target {
        ref<engine::transform> target;
        std::array<int, 9> channel{}; // per property, -1 when not animated
    };
    struct channel {
        int target = -1; // transform target, or -1 for a material
        int component = 0;
        ref<engine::material> material;
        std::string_view parameter; // points into a clip this player holds
        anim_property property = anim_property::local_position_x;
        float base = 0;   // the value when the running cross-fade began
        float sum = 0;    // this frame's weighted values
        float weight = 0; // this frame's total weight
    };

    int index_of(std::string_view name) const;
    bool refuse_unknown(std::string_view name) const;
    void bind();
    int channel_for(const animation_track& track);
    float read(const channel& ch) const;
    void apply_pose();
    void gather(const slot& s, float weight);
    void start(slot& s, int clip);
    bool valid(const slot& s) const;
    void move_on(slot& s, double dt);
    // False when a callback played, faded or stopped something, so the rest
    // of this advance no longer applies.
    bool fire_events(const slot& s, unsigned generation);

    // Run-time state, never copied: a copy binds to its own pieces.
    bool bound_ = false;
    std::vector<transform_target> targets_;
    std::vector<channel> channels_;
    std::vector<std::vector<int>> track_channel_; // per clip, per track
    slot current_;
    slot previous_;
    double fade_elapsed_ = 0;
    double fade_duration_ = 0;
    unsigned generation_ = 0; // bumped by play, cross-fade and stop
};

} // namespace engine
