#pragma once

#include "content/autopilot/course_map.h"

#include <array>
#include <cstddef>

namespace engine {
class scene_object;
}
namespace game {
class world_controller;
class world_part;
} // namespace game

namespace content::autopilot {

// The outline of the first enabled box, circle or polygon collider on the
// object, in world units; false when it has none.
bool collider_outline(const engine::scene_object& o, outline& out);

// Keeps a course map in step with the two world parts: refilled when a part
// is rebuilt or moved, grown while a part's layout is still laying pieces,
// and the doors (a shut gate, or the door out while it is not open) set
// every frame.
class course_reader {
public:
    // True when the walls changed since the last call.
    bool update(course_map& map, const game::world_controller& world);
    void set_doors(course_map& map, const game::world_controller& world) const;
    int version() const { return version_; }

private:
    struct part_seen {
        const game::world_part* part = nullptr;
        int id = 0;
        float y = 0;
        float height = 0;
        std::size_t walls = 0;
        bool border_l = false, border_r = false, collector = false;
    };
    static part_seen look(const game::world_part& p);
    void add_part(course_map& map, const game::world_part& p, std::size_t from_wall, bool extras);

    std::array<part_seen, 2> seen_{};
    int version_ = 0;
};

} // namespace content::autopilot
