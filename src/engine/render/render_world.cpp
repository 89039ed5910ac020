/*
 * Keeps the scene's lists of drawable components, derives a frame's view and frustum planes from a
 * camera, and turns the lists into draw items. A frame builds a view_state, lets collect_draws
 * refill the draw_lists, and then sorts them; sorting comes last because it relies on the depth
 * and sequence that collecting fills in. The lists and the draw items hold plain pointers and own
 * nothing, so a component has to be removed before it is destroyed, and items must not outlive
 * what they point to.
 */
#include "engine/render/render_world.h"

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/overlay.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_library.h"
#include "engine/render/text_label.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Registering twice changes nothing; a duplicate entry would be collected and drawn twice.
template <class T> void add_once(std::vector<T*>& list, T& item) {
    if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}

// Keeps the others in order, which main_camera and the overlays depend on; an item not in the list
// is ignored.
template <class T> void remove_from(std::vector<T*>& list, T& item) {
    list.erase(std::remove(list.begin(), list.end(), &item), list.end());
}

// The mask keeps the shift count within 0..31, so layer 33 tests bit 1.
bool layer_visible(const camera& cam, const scene_object& o) {
    return (cam.culling_mask >> (static_cast<unsigned>(o.layer()) & 31u)) & 1u;
}

} // namespace

// Room for a whole course of pooled pieces switching on and off.
render_world::render_world(scene& owner) : scene_(&owner) {
    renderers_.reserve(1024);
    cameras_.reserve(4);
    labels_.reserve(64);
    overlays_.reserve(8);
}

void render_world::add(mesh_renderer& r) {
    add_once(renderers_, r);
}
void render_world::remove(mesh_renderer& r) {
    remove_from(renderers_, r);
}
void render_world::add(camera& c) {
    add_once(cameras_, c);
}
void render_world::remove(camera& c) {
    remove_from(cameras_, c);
}
void render_world::add(text_label& l) {
    add_once(labels_, l);
}
void render_world::remove(text_label& l) {
    remove_from(labels_, l);
}

// The order is read only at insertion, so a layer whose overlay_order changes later must be
// removed and added again to move. With orders 0, 5, 5 in the list, a new 3 goes to index 1 and a
// new 5 to the end.
void render_world::add(overlay_layer& o) {
    if (std::find(overlays_.begin(), overlays_.end(), &o) != overlays_.end()) return;
    // After every layer of the same order: equal orders draw in the order they came.
    auto at = std::upper_bound(overlays_.begin(), overlays_.end(), o.overlay_order,
                               [](int order, const overlay_layer* l) { return order < l->overlay_order; });
    overlays_.insert(at, &o);
}
void render_world::remove(overlay_layer& o) {
    remove_from(overlays_, o);
}

camera* render_world::main_camera() const {
    for (camera* c : cameras_)
        if (c->is_active_and_enabled()) return c;
    return nullptr;
}

view_state view_state::of(const camera& cam) {
    view_state v;
    v.view = cam.view_matrix();
    v.projection = cam.projection_matrix();
    v.view_projection = v.projection * v.view;
    v.position = cam.transform().position();
    v.forward = cam.transform().forward();
    // Planes from the rows of the clip matrix: a point is inside when
    // dot(plane, (p, 1)) >= 0 for all six.
    const glm::mat4& m = v.view_projection;
    // glm indexes a matrix by column first, so a row is gathered from the same component of all
    // four columns.
    glm::vec4 row[4];
    for (int i = 0; i < 4; ++i)
        row[i] = glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
    // Clip space keeps -w <= x, y, z <= w, so each pair is w + axis >= 0 and w - axis >= 0: left,
    // right, bottom, top, near, far.
    glm::vec4 raw[6] = {row[3] + row[0], row[3] - row[0], row[3] + row[1],
                        row[3] - row[1], row[3] + row[2], row[3] - row[2]};
    for (int i = 0; i < 6; ++i) {
        // Scaling by the normal's length turns the dot product into a world distance, which sees()
        // compares with a radius.
        float len = glm::length(glm::vec3(raw[i]));
        v.planes[i] = len > 0 ? raw[i] / len : raw[i];
    }
    return v;
}

// A centre 1.5 units outside a plane still passes with radius 2 and fails with radius 1.
bool view_state::sees(glm::vec3 center, float radius) const {
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), center) + p.w < -radius) return false;
    return true;
}

// Negative for points behind the camera.
float view_state::depth_of(glm::vec3 world) const {
    return glm::dot(world - position, forward);
}

draw_lists::draw_lists() {
    opaque.reserve(2048);
    transparent.reserve(1024);
}

void draw_lists::clear() {
    opaque.clear();
    transparent.clear();
}

// The sequence is unique within one collection, so it settles every remaining tie and the result
// does not hinge on std::sort, which is not stable.
void draw_lists::sort() {
    std::sort(opaque.begin(), opaque.end(), [](const draw_item& a, const draw_item& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        if (a.mat != b.mat) return a.mat < b.mat;
        if (a.geometry != b.geometry) return a.geometry < b.geometry;
        return a.sequence < b.sequence;
    });
    std::sort(transparent.begin(), transparent.end(), [](const draw_item& a, const draw_item& b) {
        if (a.sorting_order != b.sorting_order) return a.sorting_order < b.sorting_order;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.sequence < b.sequence;
    });
}

void collect_draws(const render_world& world, const view_state& view, render_library& library,
                   draw_lists& out) {
    out.clear();
    // Used only for its layer mask; culling and depth come from `view`, so both should stem from
    // the same camera. Without a camera no layer is filtered out.
    const camera* cam = world.main_camera();
    // Runs on through all three groups, so on a full tie meshes come before particles and
    // particles before labels.
    std::uint32_t sequence = 0;

    for (mesh_renderer* r : world.renderers()) {
        if (!r->is_active_and_enabled() || !r->mesh || r->mesh->positions.empty()) continue;
        if (cam && !layer_visible(*cam, r->object())) continue;
        draw_item item;
        item.source = draw_source::mesh;
        item.object = r;
        item.mat = r->material ? r->material : &library.default_lit();
        item.geometry = r->mesh;
        item.model = r->transform().local_to_world();
        const bounds& b = r->mesh->local_bounds();
        glm::vec3 center = glm::vec3(item.model * glm::vec4(b.center(), 1.0f));
        // The longest matrix column is the largest axis scale: a scale of (1, 3, 2) triples the
        // radius, so the sphere is not too small along the stretched axis.
        float scale = std::max({glm::length(glm::vec3(item.model[0])), glm::length(glm::vec3(item.model[1])),
                                glm::length(glm::vec3(item.model[2]))});
        if (!view.sees(center, glm::length(b.extents()) * scale)) continue;
        item.depth = view.depth_of(center);
        item.sorting_order = r->sorting_order;
        item.sequence = sequence++;
        (r->is_transparent() ? out.transparent : out.opaque).push_back(item);
    }

    if (const particle_system* particles = world.owner().find_system<particle_system>()) {
        for (particle_emitter* e : particles->emitters()) {
            if (!e->is_active_and_enabled() || e->particle_count() == 0) continue;
            if (cam && !layer_visible(*cam, e->object())) continue;
            // Mesh mode without a mesh falls back to billboards.
            bool as_mesh = e->render_mode == particle_render_mode::mesh && e->render_mesh;
            material* m = e->material_name.empty() ? nullptr : library.find_material(e->material_name);
            if (!m) m = as_mesh ? &library.particle_mesh() : &library.particle_alpha();
            draw_item item;
            item.source = draw_source::particles;
            item.object = e;
            item.mat = m;
            item.geometry = as_mesh ? e->render_mesh : nullptr;
            if (!e->texture_name.empty()) item.tex = library.find_texture(e->texture_name);
            if (!item.tex && !m->main_texture && !as_mesh) item.tex = &library.soft_sprite();
            item.model = e->simulation_to_world();
            // The whole emitter sorts as one item at the mean of its particles: depths 4 and 10
            // sort as 7. The mean is in simulation space, so the model matrix takes it to the
            // world; the count was checked above, so the division is never by zero.
            glm::vec3 sum{0.0f};
            for (const particle& p : e->particles())
                sum += p.position;
            glm::vec3 centroid = sum / static_cast<float>(e->particle_count());
            item.depth = view.depth_of(glm::vec3(item.model * glm::vec4(centroid, 1.0f)));
            item.sequence = sequence++;
            // Billboards blend whatever their material says; only mesh particles can be opaque.
            bool transparent = !as_mesh || m->is_transparent();
            (transparent ? out.transparent : out.opaque).push_back(item);
        }
    }

    for (text_label* l : world.labels()) {
        if (!l->is_active_and_enabled() || l->text.empty()) continue;
        if (cam && !layer_visible(*cam, l->object())) continue;
        draw_item item;
        item.source = draw_source::label;
        item.object = l;
        item.mat = l->label_material ? l->label_material : &library.text();
        item.model = l->transform().local_to_world();
        item.depth = view.depth_of(l->transform().position());
        item.sorting_order = l->sorting_order;
        item.sequence = sequence++;
        // Labels skip the frustum test and go to the transparent list whatever their material.
        out.transparent.push_back(item);
    }
}

} // namespace engine
