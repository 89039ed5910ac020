#pragma once

#include "engine/core/component.h"
#include "engine/core/gradient.h"
#include "engine/render/text_layout.h"

#include <string>
#include <vector>

namespace engine {

class material;

// Rich text standing in the 3D scene at its object's transform, facing along
// the object's -z (toward a camera that looks down +z). The em is
// `font_size` × `character_size` world units before the object's scale;
// alignment places the block around the object's origin.
class text_label : public component_of<text_label> {
public:
    text_label() = default;
    text_label(const text_label& other);
    ~text_label() override;

    std::string text;
    float font_size = 36;
    engine::color color{1.0f};
    text_alignment alignment = text_alignment::center;
    text_vertical vertical = text_vertical::middle;
    float character_size = 0.01f;
    float line_spacing = 1;
    float outline = text_style{}.outline; // ems of soft dark edge; 0 for none
    engine::color outline_color = text_style{}.outline_color;
    // Transparent draws are sorted by this first, then back to front.
    int sorting_order = 0;
    // Optional: a text material whose "_Fade" and "_TintColor" apply on top.
    engine::material* label_material = nullptr;

    void on_enable() override;
    void on_disable() override;

    // The laid-out glyphs in font units around the origin, redone only when
    // what they depend on changed. For the renderer and tests.
    const std::vector<glyph_quad>& glyphs(font& f) const;
    text_style style() const;

private:
    struct cache {
        std::string text;
        float font_size = -1;
        engine::color color{-1.0f};
        text_alignment alignment = text_alignment::center;
        text_vertical vertical = text_vertical::middle;
        float line_spacing = -1;
        const font* laid_out_with = nullptr;
        std::vector<text_run> runs;
        text_layout layout;
    };
    mutable cache cache_;
};

} // namespace engine
