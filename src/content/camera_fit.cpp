#include "content/camera_fit.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "game/core/G.h"
#include "game/ui/menu.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

namespace content {

float fit_field_of_view(float aspect) {
    if (!(aspect > 0) || aspect >= designed_aspect) return designed_field_of_view;
    const float half = std::tan(glm::radians(designed_field_of_view) * 0.5f) * designed_aspect / aspect;
    return glm::degrees(2 * std::atan(half));
}

void camera_fit::on_enable() {
    apply();
}

void camera_fit::late_update() {
    const engine::screen_state& s = ctx().screen;
    if (s.width != fitted_width_ || s.height != fitted_height_) apply();
}

void camera_fit::apply() {
    auto* cam = object().get_component<engine::camera>();
    if (!cam) return;
    fitted_width_ = ctx().screen.width;
    fitted_height_ = ctx().screen.height;
    const float fov = fit_field_of_view(cam->aspect());
    // The shop zooms from the fit and back to it; while its blend is away
    // from rest the camera is the shop's, and the blend ends on this value.
    game::menu* shop = game::G::AME ? game::G::AME->MENU.get() : nullptr;
    if (shop) shop->shop_base_fov = fov;
    if (!shop || shop->shop_mode_phase <= 0) cam->field_of_view = fov;
}

} // namespace content
