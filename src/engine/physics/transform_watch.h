#pragma once

// Notices game code moving a transform, or anything above it, without working
// out world poses: it keeps the local pose of every level of the chain of
// parents and compares them. Internal to the physics layer.

#include "engine/core/transform.h"

#include <array>
#include <cstring>

namespace engine {

class transform_watch {
public:
    static constexpr int max_depth = 6; // deeper chains are treated as always changed

    // True when nothing moved on the way from `t` up to `top` (excluded; the root when null).
    bool unchanged(const transform& t, const transform* top = nullptr) const {
        if (depth_ < 0) return false;
        int i = 0;
        for (const transform* x = &t; x != top; x = x->parent(), ++i) {
            if (!x || i >= depth_) return false;
            const level& l = levels_[static_cast<std::size_t>(i)];
            const pose now = pose_of(*x);
            // Bitwise: cheaper than float compares, and a NaN does not read as a move every time.
            if (l.t != x || std::memcmp(&l.local, &now, sizeof(pose)) != 0) return false;
        }
        return i == depth_;
    }

    void take(const transform& t, const transform* top = nullptr) {
        int i = 0;
        for (const transform* x = &t; x && x != top; x = x->parent(), ++i) {
            if (i == max_depth) {
                depth_ = -1;
                return;
            }
            levels_[static_cast<std::size_t>(i)] = {x, pose_of(*x)};
        }
        depth_ = i;
    }

    void forget() { depth_ = -1; }

private:
    struct pose {
        float v[10]; // position, rotation, scale
    };
    static pose pose_of(const transform& x) {
        const vec3 p = x.local_position();
        const quat q = x.local_rotation();
        const vec3 s = x.local_scale();
        return {{p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z}};
    }
    struct level {
        const transform* t = nullptr;
        pose local{};
    };
    int depth_ = -1; // first, on the same cache line as the first level
    std::array<level, max_depth> levels_{};
};

} // namespace engine
