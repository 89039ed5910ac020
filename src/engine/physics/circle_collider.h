#pragma once

#include "engine/physics/collider.h"

namespace engine {

// A circle of `radius` around the offset. Under an uneven scale it takes the
// larger of the x and y scales.
class circle_collider : public component_of<circle_collider, collider> {
public:
    float radius() const { return radius_; }
    void set_radius(float radius); // negative counts as positive

protected:
    bool make_shape(const placement& where, shape_data& out) const override;

private:
    float radius_ = 0.5f;
};

} // namespace engine
