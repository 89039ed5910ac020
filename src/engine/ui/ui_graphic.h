#pragma once

#include "engine/core/component.h"
#include "engine/core/gradient.h"

namespace engine {

class overlay_painter;
struct rect;

// Something a canvas draws in its element's rectangle: an image or a text.
// The canvas walks its tree in hierarchy order and draws every enabled
// graphic of an active object with a rect_transform, so later siblings and
// children land on top.
class ui_graphic : public component {
public:
    engine::color color{1.0f};

    // `area` is the element's rectangle in its local units; the painter's
    // transform already maps them to pixels. `tint` multiplies every colour
    // (a pressed button darkens what it holds).
    virtual void draw(overlay_painter& painter, const engine::rect& area, engine::color tint) const = 0;
};

} // namespace engine
