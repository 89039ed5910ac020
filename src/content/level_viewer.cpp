#include "content/level_viewer.h"

#include "content/game_scene.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/menu.h"
#include "game/vessel/cat_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

namespace content {

bool laid_out_hard(int level) {
    const game::G* g = game::G::AME.get();
    return game::world_part::is_hard_lvl(game::G::lvl_add(level, -1), g && g->dbg_only_hard_lvls);
}

void level_viewer::start() {
    game::G* g = game::G::AME.get();
    // The boat waits at the level's start and leaves the camera to the viewer.
    if (g && g->catS) g->catS->set_enabled(false);
    start_task(open_first_level());
}

// The player's own level start runs after every other first-frame step; the
// viewer's level comes after it.
engine::task level_viewer::open_first_level() {
    co_await engine::frames(frames_to_first_level);
    const game::G* g = game::G::AME.get();
    if (use_saved_level && g && g->PL) level = g->PL->cur_lvl;
    show_level(level);
}

void level_viewer::show_level(int n) {
    game::G* g = game::G::AME.get();
    if (!g || !g->cam_t || !g->WORLD) return;
    level = n;
    open_level(*g, level, bonus);
    // A tool's view: no cover fading in, no title over the course.
    if (g->MENU && g->MENU->STARTFADER) g->MENU->STARTFADER->set_active(false);
    if (g->LABLE) g->LABLE->set_active(false);
    const game::world_part* part = g->WORLD->parts.empty() ? nullptr : g->WORLD->parts[0].get();
    if (!part || !part->TR) return;
    // The lowest row of the view just clears the gate's doors and its level
    // plate, whatever the screen's shape.
    engine::vec3 cam = g->cam_t->position();
    float half_height = 5.34f;
    if (g->cam)
        half_height = (part->TR->position().z - cam.z) * std::tan(glm::radians(g->cam->field_of_view) * 0.5f);
    g->cam_t->set_position({0, part->TR->position().y + half_height - 0.45f, cam.z});
    engine::log_info("viewer: level ", level, bonus ? " (bonus part)" : "",
                     laid_out_hard(level) ? " (hard)" : "");
}

void level_viewer::update() {
    game::G* g = game::G::AME.get();
    if (!g || !g->cam_t || !g->WORLD || g->WORLD->parts.size() < 2) return;
    const engine::input_state& in = ctx().input;
    if (in.went_down(engine::key::page_up)) return show_level(level + 1);
    if (in.went_down(engine::key::page_down)) return show_level(level - 1);
    if (in.went_down(engine::key::n) && g->PL) g->PL->next_atmosphere();

    float dy = in.wheel() * wheel_step;
    float dt = ctx().time.unscaled_delta_time;
    if (in.held(engine::key::up)) dy += scroll_speed * dt;
    if (in.held(engine::key::down)) dy -= scroll_speed * dt;
    if (dy == 0) return;
    // Keep the view on the two parts.
    const game::world_part& low = *g->WORLD->parts[0];
    const game::world_part& high = *g->WORLD->parts[1];
    float bottom = low.TR->position().y + 4;
    float top = high.back_root->position().y + high.back_root->local_scale().y - 4;
    engine::vec3 cam = g->cam_t->position();
    g->cam_t->set_position({cam.x, std::clamp(cam.y + dy, bottom, std::max(bottom, top)), cam.z});
}

void open_level(game::G& g, int level, bool bonus) {
    if (!g.PL) return;
    g.PL->cur_lvl = level;
    g.PL->restart_world(bonus, false, false);
}

void register_level_viewer(engine::context& ctx, int level, bool bonus) {
    ctx.register_scene("level_viewer", [level, bonus](engine::scene& s) {
        build_game_scene(s);
        auto& viewer = s.create("LEVEL_VIEWER").add_component<level_viewer>();
        viewer.level = level;
        viewer.bonus = bonus;
    });
}

} // namespace content
