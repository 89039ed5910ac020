/*
 * Turns screen presses into pushes on the vessel, skipping those that hit an interface object;
 * without an interface system none is skipped.
 */
#include "game/vessel/push_controls.h"

#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/ui/ui_input.h"
#include "game/core/G.h"
#include "game/vessel/cat_controller.h"

namespace game {

void push_controls::update() {
    cat_controller* cat = G::AME ? G::AME->catS.get() : nullptr;
    if (!cat) return;
    const engine::context& c = ctx();
    const engine::ui_input* ui = owner_scene().find_system<engine::ui_input>();
    const float middle = static_cast<float>(c.screen.width) * 0.5f;
    for (const glm::vec2 p : c.input.presses()) {
        if (ui && ui->hit_test(p).object) continue;
        // The exact middle counts as right: on a screen 800 wide, x 399 gives +1 and x 400 gives
        // -1.
        cat->add_force(p.x < middle ? 1.0f : -1.0f);
    }
}

} // namespace game
