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
// It sits beside the object's transform and places it; the canvas lays its
// tree out every frame, parents before children.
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
    // A point in the local space, relative to the pivot.
    bool contains(glm::vec2 local) const;

    // Puts the transform's local position where the anchors say. Game code
    // also moves UI through the transform (tweens, sliding buttons): a move
    // made since the last layout is taken into the anchored position first,
    // so the two never disagree. Before the first layout the anchored
    // position alone counts.
    void apply_layout();

private:
    glm::vec2 placed_{0.0f}; // the local x, y the last layout wrote
    bool placed_valid_ = false;
};

// A screen point into a rectangle's local space (relative to its pivot). With
// no camera the point is looked at straight down the z axis onto the
// rectangle's plane (overlay canvas, where world units are pixels); with one,
// the camera's ray through it meets the plane. False when the ray misses it.
bool screen_point_to_local_point(const rect_transform& rt, glm::vec2 screen, const camera* cam,
                                 glm::vec2& local);

} // namespace engine
