/*
 * Ties a text component to the scene's render_world and turns its text into glyph quads on demand.
 * Enabling adds the label and disabling removes it. In between, glyphs() answers from a cache and
 * lays the text out again when the font or a compared field differs from the cached one.
 */
#include "engine/render/text_label.h"

#include "engine/core/scene.h"
#include "engine/render/font.h"
#include "engine/render/render_world.h"

namespace engine {

// A copy shares the designer's fields; its layout is made afresh.
text_label::text_label(const text_label& other)
    : component_of<text_label>(other), text(other.text), font_size(other.font_size), color(other.color),
      alignment(other.alignment), vertical(other.vertical), character_size(other.character_size),
      line_spacing(other.line_spacing), outline(other.outline), outline_color(other.outline_color),
      sorting_order(other.sorting_order), label_material(other.label_material) {}

text_label::~text_label() = default;

void text_label::on_enable() {
    owner_scene().system<render_world>().add(*this);
}

void text_label::on_disable() {
    // Looks the system up without insisting on it: when there is no render_world, there is nothing
    // to leave.
    if (auto* w = owner_scene().find_system<render_world>()) w->remove(*this);
}

text_style text_label::style() const {
    text_style s;
    s.font_size = font_size;
    s.tint = color;
    s.alignment = alignment;
    s.vertical = vertical;
    s.line_spacing = line_spacing;
    s.outline = outline;
    s.outline_color = outline_color;
    return s;
}

// The reference leads into the cache, and a later layout may replace its contents, so don't hold
// on to it. Though const, this writes the cache, so two threads must not call it on one label
// together.
const std::vector<glyph_quad>& text_label::glyphs(font& f) const {
    cache& c = cache_;
    if (c.laid_out_with != &f || c.text != text || c.font_size != font_size || c.color != color ||
        c.alignment != alignment || c.vertical != vertical || c.line_spacing != line_spacing) {
        c.text = text;
        c.font_size = font_size;
        c.color = color;
        c.alignment = alignment;
        c.vertical = vertical;
        c.line_spacing = line_spacing;
        c.laid_out_with = &f;
        // The runs view into the cached copy, which stays put until the next change.
        parse_rich_text(c.text, c.runs);
        c.layout.layout(f, c.runs, style(), {0, 0, 0, 0});
    }
    return c.layout.quads();
}

} // namespace engine
