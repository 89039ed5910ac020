#pragma once

#include "engine/core/gradient.h"
#include "game/ui/nui_twik.h"

#include <vector>

namespace engine {
class mesh_renderer;
class text_label;
class ui_image;
class ui_text;
} // namespace engine

namespace game {

// Colours its object (and, with `affect_child`, every descendant) by the
// gradient at the driver's phase: UI images and texts, 3D text labels, and
// the "_TintColor" of mesh renderers.
class twik_color : public engine::component_of<twik_color, nui_twik> {
public:
    struct _part {
        engine::ref<engine::ui_image> IM;
        engine::ref<engine::ui_text> TXT;
        engine::ref<engine::mesh_renderer> MR;
        engine::ref<engine::text_label> TM;
        engine::color StartColor{1.0f};
    };

    bool affect_child = false;
    engine::gradient Gradient;
    bool UseStartColor = true;

    twik_color() = default;
    // The targets are collected again by the copy's driver.
    twik_color(const twik_color& other);

    void prepare() override;
    void update_prop() override;
    void add_part(engine::transform* TR);
    void add_childs(engine::transform* PTR);

    const std::vector<_part>& targets() const { return parts; }

private:
    std::vector<_part> parts;
};

} // namespace game
