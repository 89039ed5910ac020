#pragma once

#include "engine/core/ref.h"
#include "engine/core/transform.h"

#include <cstddef>
#include <vector>

namespace engine {

// The drawn poses of whatever the fixed steps move. Physics runs at its own
// rate, so on a 75 or 144 Hz display a body would sit still for some frames and
// jump on others. Each tracked transform keeps its local pose after the last
// two steps; for drawing, the scene swaps in the pose between them at the
// frame's step fraction and puts the stepped pose back straight after, so the
// simulation, the end-of-frame tasks and the next frame only ever see stepped
// poses. Children follow through the hierarchy.
//
// A pose that changed outside a fixed step (a level restart, the world shift,
// a re-parenting) is a teleport: both recorded poses jump there, so nothing is
// smeared across the jump. A teleport made inside a fixed tick cannot be told
// from motion; the code that makes it calls `snap`.
//
// The scene owns one (`scene::poses()`); rigid bodies register themselves, and
// `interpolated_pose` registers any other transform.
class pose_interpolation {
public:
    pose_interpolation() { entries_.reserve(64); }
    pose_interpolation(const pose_interpolation&) = delete;
    pose_interpolation& operator=(const pose_interpolation&) = delete;

    // Counted, so a body and an interpolated_pose on one object share an entry.
    void track(transform& t);
    void untrack(transform& t);
    bool is_tracked(const transform& t) const;
    std::size_t tracked_count() const { return entries_.size(); }

    // The next drawn pose of `t` is where it stands now, with no blend.
    void snap(transform& t);

    // Around every fixed step (fixed updates, physics, write-back).
    void before_step();
    void after_step();

    // Around the render of a frame; `fraction` (0..1) is how far the frame's
    // time has run past the last step, in steps.
    void begin_draw(float fraction);
    void end_draw();
    bool drawing() const { return drawing_; }

private:
    struct pose {
        vec3 position{0.0f};
        quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        vec3 scale{1.0f};
    };
    struct entry {
        ref<transform> target;
        int uses = 0;
        pose previous; // after the step before the last
        pose current;  // after the last step (or the last teleport)
        pose stepped;  // put back after drawing
    };

    static pose read(const transform& t);
    static void write(transform& t, const pose& p);
    static bool same(const pose& a, const pose& b);
    entry* find(const transform& t);
    void drop_dead();

    std::vector<entry> entries_;
    bool drawing_ = false;
};

} // namespace engine
