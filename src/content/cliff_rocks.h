#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class transform;
}

namespace content {

// Boulders heaped on the cliffs beyond the corridor, laid once for the
// tallest part: each rebuild shows those that stand within the part's new
// height, so a short part does not reach into the one above it.
class cliff_rocks : public engine::component_of<cliff_rocks> {
public:
    engine::ref<engine::transform> panel; // the part's back panel; its y scale is the part's height

    void late_update() override;
    void remap(const engine::ref_remapper& r) override;

private:
    float shown_height_ = -1;
};

} // namespace content
