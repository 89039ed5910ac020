#pragma once

#include "engine/render/overlay.h"
#include "engine/ui/ui_graphic.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

class rect_transform;
struct rect;

// Shows the mesh renderers beneath its object as a small 3D picture inside
// its element's rectangle, over whatever the UI drew before it. The objects
// below are posed in model units, in the element's local frame: its origin
// is the element's pivot, x right, y up, z away from the viewer. A camera
// straight in front of the rectangle's centre sees `view_height` model units
// over the rectangle's height in the plane z = 0. Those objects belong on a
// layer the world's camera leaves out, or they would show in the world too.
class ui_model : public component_of<ui_model, ui_graphic> {
public:
    float field_of_view = 30; // vertical, degrees
    float view_height = 1.5f;
    // Also cut to this element's rectangle: the viewport of a scrolling line.
    ref<rect_transform> clip_to;

    ui_model() { meshes_.reserve(16); }
    ui_model(const ui_model& other)
        : component_of(other), field_of_view(other.field_of_view), view_height(other.view_height),
          clip_to(other.clip_to) {
        meshes_.reserve(16);
    }

    // The view of `area` (local units): the projection the painter gets and
    // the camera's place in model units.
    overlay_view view_of(const engine::rect& area) const;

    void draw(overlay_painter& painter, const engine::rect& area, engine::color tint) const override;
    void remap(const ref_remapper& r) override { r(clip_to); }

private:
    mutable std::vector<overlay_mesh> meshes_;
};

} // namespace engine
