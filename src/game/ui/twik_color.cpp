/*
 * Records the starting colour of each target in prepare, then writes the gradient's colour to all
 * of them in update_prop. Because the start is stored, each update multiplies from the same base
 * and the tint does not build up.
 */
#include "game/ui/twik_color.h"

#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/text_label.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/ui/twik.h"

#include <algorithm>

namespace game {

// parts stays empty, since the other's entries refer to the other's own targets.
twik_color::twik_color(const twik_color& other)
    : component_of(other), affect_child(other.affect_child), Gradient(other.Gradient),
      UseStartColor(other.UseStartColor) {}

void twik_color::prepare() {
    add_part(&transform());
    if (affect_child) add_childs(&transform());
}

void twik_color::add_childs(engine::transform* PTR) {
    if (!PTR) return;
    for (std::size_t i = 0; i < PTR->children().size(); ++i) {
        engine::transform* child = PTR->children()[i];
        add_part(child);
        add_childs(child);
    }
}

void twik_color::add_part(engine::transform* TR) {
    if (!TR) return;
    engine::scene_object& o = TR->object();
    _part p;
    p.TXT = o.get_component<engine::ui_text>();
    p.IM = o.get_component<engine::ui_image>();
    p.TM = o.get_component<engine::text_label>();
    // An object with a text label leaves MR empty, so its mesh renderer is not tinted as well.
    if (!p.TM) p.MR = o.get_component<engine::mesh_renderer>();
    // The last target present wins.
    if (p.IM) p.StartColor = p.IM->color;
    if (p.TXT) p.StartColor = p.TXT->color;
    if (p.TM) p.StartColor = p.TM->color;
    // The renderer's own copy, made now so colouring never touches a shared
    // material and a frame never allocates one.
    if (p.MR) p.StartColor = p.MR->instance_material().get_color("_TintColor");
    parts.push_back(p);
}

void twik_color::update_prop() {
    // The driver's phase is negative while it waits, so -0.5 is read as 0 and holds the gradient's
    // first colour.
    const engine::color g = Gradient.evaluate(std::clamp(driver_phase(), 0.0f, 1.0f));
    for (const _part& p : parts) {
        const engine::color c = UseStartColor ? p.StartColor * g : g;
        if (engine::ui_image* im = p.IM.get()) im->color = c;
        if (engine::ui_text* txt = p.TXT.get()) txt->color = c;
        if (engine::text_label* tm = p.TM.get()) tm->color = c;
        if (engine::mesh_renderer* mr = p.MR.get()) mr->instance_material().set_color("_TintColor", c);
    }
}

} // namespace game
