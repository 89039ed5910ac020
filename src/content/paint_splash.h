#pragma once

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/event_list.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

#include <vector>

namespace engine {
class mesh_renderer;
}

namespace content {

// The splat of paint a parcel throws when it brings a new atmosphere: it
// grows and fades by its curves from activation, takes the colours of the new
// water on its first frame (the parcel switches the atmosphere just after
// showing it), and calls `done` once at the end.
class paint_splash : public engine::component_of<paint_splash> {
public:
    // Which of the new water's colours a blob wears; `own` keeps its paint.
    enum class tint { own, lit_water, surface_glow };
    struct blob {
        engine::ref<engine::mesh_renderer> MR;
        tint from = tint::own;
    };

    std::vector<blob> blobs;
    engine::curve grow;  // scale over seconds
    engine::curve alpha; // over seconds; its last key ends the splash
    engine::event_list done;

    void awake() override;
    void on_enable() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

private:
    void show(float t);

    float time_ = 0;
    bool tinted_ = false;
    bool finished_ = false;
    engine::vec3 rest_scale_{1.0f};
};

} // namespace content
