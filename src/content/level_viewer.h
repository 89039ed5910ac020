#pragma once

#include "engine/core/component.h"
#include "engine/core/task.h"

namespace engine {
class context;
}
namespace game {
class G;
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
    engine::task open_first_level();
};

// Level L through the player's own restart, as a skip to it would build it.
// The game scene starts its first level on its second frame: call this after.
void open_level(game::G& g, int level, bool bonus);
inline constexpr int frames_to_first_level = 2;

// Whether level L's part is laid out as hard. The part's own test looks at
// the level before it; this asks it without touching the player's level.
bool laid_out_hard(int level);

// Registers the "level_viewer" scene: the game scene plus the viewer.
void register_level_viewer(engine::context& ctx, int level, bool bonus);

} // namespace content
