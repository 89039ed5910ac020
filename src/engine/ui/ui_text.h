#pragma once

#include "engine/render/text_layout.h"
#include "engine/ui/ui_graphic.h"

#include <glm/vec2.hpp>
#include <string>
#include <vector>

namespace engine {

class material;

// Text laid out in its element's rectangle with the game's font. Sizes are in
// the canvas's reference pixels, so text scales with the screen.
class ui_text : public component_of<ui_text, ui_graphic> {
public:
    std::string text;
    float font_size = 36;
    text_alignment alignment = text_alignment::center;
    text_vertical vertical = text_vertical::middle;
    bool rich_text = true; // <color=...>, <size=...> tags; off: shown as written
    bool wrap = false;
    float line_spacing = 1;
    // Near-white text on bright water needs a dark edge; the default is the
    // renderer's own subtle outline. An optional drop shadow sits under it.
    float outline = text_style{}.outline;
    engine::color outline_color = text_style{}.outline_color;
    engine::color shadow_color{0.0f}; // alpha 0: no shadow
    glm::vec2 shadow_offset{2, -3};
    // Its "_Fade" scales the text's alpha, so one material fades a title
    // made of several texts and images together.
    ref<const engine::material> material;

    void remap(const ref_remapper& r) override { r(material); }

    // What the painter gets for this text, before the tint.
    text_style style() const;

    void draw(overlay_painter& painter, const engine::rect& area, engine::color tint) const override;

private:
    // Parsed anew on every draw; they keep their capacity, so a steady frame
    // allocates nothing.
    mutable std::vector<text_run> runs_;
    mutable std::vector<text_run> shadow_runs_;
};

} // namespace engine
