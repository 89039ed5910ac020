#pragma once

// Dresses the catalogue's item objects with their looks: renderers and the
// pieces each kind of item points at. Under a template the pieces are made
// as templates, so clones of a dressed template are dressed too.

#include "engine/core/transform.h"

#include <string_view>

namespace engine {
class material;
class mesh_renderer;
class scene;
class scene_object;
struct mesh;
} // namespace engine

namespace content {

// A child of `parent` that is a template exactly when the parent is one, so
// pieces added under a template come with every clone of it.
engine::scene_object& create_child(engine::scene& s, std::string_view name, engine::transform& parent);
// A renderer of `m` in `mat` on `o`.
engine::mesh_renderer& show(engine::scene_object& o, const engine::mesh* m, engine::material& mat);

// A boat item's pieces. `glass` is at the dome's pose on the boat (what
// `item.local_glass` stores) and carries the dome's renderer: the dome's
// rigid body and collider go on it. The crack overlay is its child, at its
// centre, and the back half of the broken dome stays on the boat; both start
// inactive.
struct boat_look {
    engine::transform* hull = nullptr;
    engine::transform* glass = nullptr;
    engine::scene_object* crack = nullptr;
    engine::transform* crack_tr = nullptr;
    engine::scene_object* back = nullptr;
};
boat_look dress_boat(engine::scene& s, engine::transform& item, std::string_view boat);

// A head item's look at the item's origin (worn at
// `models::vessel_frame::head_centre`), and its helmet, inactive, which is
// returned. "head_none" gets the helmet alone.
engine::scene_object& dress_head_item(engine::scene& s, engine::transform& item, std::string_view name);

// A body item's look at the item's origin (worn at
// `models::vessel_frame::body_centre`); "body_none" gets nothing.
void dress_body_item(engine::scene& s, engine::transform& item, std::string_view name);

} // namespace content
