#pragma once

#include "engine/physics/collider.h"

namespace engine {

// A rectangle of `size` centred on the offset, turning with its object.
class box_collider : public component_of<box_collider, collider> {
public:
    vec2 size() const { return size_; }
    void set_size(vec2 size); // negative sizes count as positive

protected:
    bool make_shape(const placement& where, shape_data& out) const override;

private:
    vec2 size_{1.0f, 1.0f};
};

} // namespace engine
