#pragma once

#include "engine/core/component.h"

#include <glm/vec2.hpp>

namespace engine {

class camera;

struct rect {
    float x = 0, y = 0, width = 0, height = 0; // x, y: the lower-left corner relative to the pivot
};

// Layout of a UI element inside its parent's rectangle: anchors (fractions of
// the parent), pivot (a fraction of itself), anchored position and size delta.
// It sits beside the object's transform and places it.
class rect_transform : public component_of<rect_transform> {
public:
    glm::vec2 anchor_min{0.5f};
    glm::vec2 anchor_max{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchored_position{0.0f};
    glm::vec2 size_delta{100.0f};

    // Size from the parent's rectangle (none: the size delta alone).
    glm::vec2 size() const;
    engine::rect rect() const;
    rect_transform* parent_rect() const;
    // Puts the transform's local position where the anchors say.
    void apply_layout();
};

// A screen point into a rectangle's local space (relative to its pivot). With
// no camera the point is taken as lying on the canvas plane (overlay canvas);
// with one, the camera's ray through it meets the rectangle's plane. False when
// the ray misses the plane.
bool screen_point_to_local_point(const rect_transform& rt, glm::vec2 screen, const camera* cam, glm::vec2& local);

} // namespace engine
