#pragma once

#include "engine/core/component.h"

namespace engine {
class mesh_renderer;
}

namespace game {

// The visual mesh of a garbage piece: every piece in the world shows the
// player's current garbage look. Registered with the world controller while
// active, so a change of look reaches every visible piece.
class garbage : public engine::component_of<garbage> {
public:
    // The renderer whose shared mesh is replaced.
    engine::ref<engine::mesh_renderer> MF;

    void on_enable() override;
    void on_disable() override;
    void remap(const engine::ref_remapper& r) override;

    void update_mesh();
};

} // namespace game
