/*
 * Hangs child objects with renderers under an item, taking meshes from the model library by name
 * and materials from the shared vessel look. Each child goes through create_child, so a template
 * item grows template pieces. Pieces for states that begin later, such as damage or a worn helmet,
 * are made at once and left inactive, and the caller gets handles to switch them.
 */
#include "content/vessel_dress.h"

#include "content/models/models.h"
#include "content/vessel_look.h"
#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"

namespace content {

engine::scene_object& create_child(engine::scene& s, std::string_view name, engine::transform& parent) {
    return parent.object().is_template() ? s.create_template(name, &parent) : s.create(name, &parent);
}

engine::mesh_renderer& show(engine::scene_object& o, const engine::mesh* m, engine::material& mat) {
    auto& r = o.add_component<engine::mesh_renderer>();
    r.mesh = m;
    r.material = &mat;
    return r;
}

boat_look dress_boat(engine::scene& s, engine::transform& item, std::string_view boat) {
    models::model_library& lib = models::library();
    vessel_look& look = vessel_materials();
    boat_look b;
    engine::scene_object& hull = create_child(s, "hull", item);
    // A name the library does not know leaves the hull without a renderer; the object still
    // exists, so b.hull is set either way.
    if (const engine::mesh* m = lib.find(boat)) show(hull, m, look.boat);
    b.hull = &hull.transform();

    engine::scene_object& glass = create_child(s, "glass", item);
    glass.transform().set_local_position(models::vessel_frame::dome_centre);
    show(glass, &lib.vessel.dome, look.glass);
    b.glass = &glass.transform();

    engine::scene_object& crack = create_child(s, "broken_glass", glass.transform());
    // Drawn over the glass it lies on.
    show(crack, &lib.vessel.crack, look.crack).sorting_order = 1;
    crack.set_active(false);
    b.crack = &crack;
    b.crack_tr = &crack.transform();

    // Parented to the item and not to the glass, so it stays put when the glass moves; that is why
    // it needs the dome centre itself, while the crack inherits it.
    engine::scene_object& back = create_child(s, "broken_glass_back", item);
    back.transform().set_local_position(models::vessel_frame::dome_centre);
    show(back, &lib.vessel.dome_back, look.glass);
    back.set_active(false);
    b.back = &back;
    return b;
}

engine::scene_object& dress_head_item(engine::scene& s, engine::transform& item, std::string_view name) {
    models::model_library& lib = models::library();
    vessel_look& look = vessel_materials();
    if (const engine::mesh* m = lib.find(name); m && name != "head_none")
        show(create_child(s, "look", item), m, look.cat);
    // The rim and the glass stay active under the inactive helmet, so switching the one returned
    // object shows both.
    engine::scene_object& helmet = create_child(s, "helmet", item);
    show(create_child(s, "rim", helmet.transform()), &lib.vessel.helmet_rim, look.steel);
    show(create_child(s, "glass", helmet.transform()), &lib.vessel.helmet_glass, look.glass);
    helmet.set_active(false);
    return helmet;
}

void dress_body_item(engine::scene& s, engine::transform& item, std::string_view name) {
    if (const engine::mesh* m = models::library().find(name); m && name != "body_none")
        show(create_child(s, "look", item), m, vessel_materials().cat);
}

} // namespace content
