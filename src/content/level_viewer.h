#pragma once

#include "engine/core/component.h"

namespace engine {
class context;
}

namespace content {

// Shows the two parts of a level without the boat: the arrow keys or the
// mouse wheel move the camera along the course, Page Up / Page Down go to
// the next or previous level, N steps to the next atmosphere.
class level_viewer : public engine::component_of<level_viewer> {
public:
    int level = 1;
    bool use_saved_level = false; // start at the player's level instead
    bool bonus = false;
    float scroll_speed = 8;  // units per second while an arrow key is held
    float wheel_step = 1.5f; // units per wheel notch

    void start() override;
    void update() override;

private:
    void show_level(int n);
    // Where a boat would start the level; the gates read it while no boat exists.
    engine::ref<engine::transform> boat_spot_;
};

// Registers the "level_viewer" scene: the game scene plus the viewer.
void register_level_viewer(engine::context& ctx, int level, bool bonus);

// Until the boat can fly, the game opens the player's level in the viewer.
void add_course_view(engine::scene& s);

} // namespace content
