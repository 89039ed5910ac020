/*
 * Keeps the live registry reachable through one static reference and supplies shared helpers for
 * frame time, colour text, box tests, shuffles, name search and clamped sums. Waking sets `AME`
 * before it starts the load, because the loading code finds the player through `AME`. A focus
 * change fills the static only when it is empty, and destruction clears it only for the registry
 * it names. The static helpers take what they work on as arguments, so they run without a live
 * registry.
 */
#include "game/core/G.h"

#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/core/player.h"
#include "game/core/save_load.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace game {

engine::ref<G> G::AME;

namespace {

// Longer frames advance tweens and fades by this much at most, so a hitch
// never makes them jump.
constexpr float max_frame_time = 0.065f;

float clamp_frame(float t) {
    // A frame of 0.2 s counts as 0.065 s, a negative one as 0.
    if (!(t > 0.0f)) return 0.0f; // also catches NaN
    return std::min(t, max_frame_time);
}

// The range tests come before the rounding, so lround sees only values between 0 and 1; NaN fails
// the first test and gives 0. Half steps round up: 0.5 becomes 127.5 and then 128.
int channel_byte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<int>(std::lround(v * 255.0f));
}

int saturated_sum(int a, int b) {
    // The sum is taken in 64 bits, where two ints cannot overflow, and clamped after: 2147483647 +
    // 1 stays 2147483647.
    const std::int64_t sum = std::int64_t{a} + b;
    return static_cast<int>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The start object itself can match. A whole branch is searched before the next sibling, so a deep
// hit under the first child wins over a direct second child.
engine::scene_object* find_depth_first(engine::scene_object& at, std::string_view name) {
    if (at.name() == name) return &at;
    for (engine::transform* child : at.transform().children())
        if (engine::scene_object* hit = find_depth_first(child->object(), name)) return hit;
    return nullptr;
}

} // namespace

void G::awake() {
    ctx().time.time_scale = 1;
    AME = this;
    if (SL) SL->load_all();
}

// The static must not name a registry whose scene is gone: the next scene's
// registry takes its place when it wakes.
void G::on_destroy() {
    // A registry that was already replaced leaves its successor's entry alone.
    if (AME.raw() == this) AME.reset();
}

void G::on_focus(bool) {
    if (!AME) AME = this;
}

void G::remap(const engine::ref_remapper& r) {
    // A ref field added to the class needs its own line here to be remapped with the others.
    r(cam);
    r(cam_t);
    r(CANVAS);
    r(CANVASs);
    r(RATE_LINK);
    r(ANALYT);
    r(AD);
    r(MEDIATION);
    r(BonusStarGO);
    r(BonusStarS);
    r(DIALOG);
    r(FX);
    r(SCREENFX);
    r(POOL);
    r(catTR);
    r(catS);
    r(WORLD);
    r(MENU);
    r(PL);
    r(AUDIO);
    r(SL);
    r(LABLE);
}

void G::set_all() {
    AME = this;
}

glm::vec2 G::WP2SP(glm::vec3 world_point) const {
    if (!cam || !CANVAS) return {0.0f, 0.0f};
    glm::vec3 screen = cam->world_to_screen_point(world_point);
    // A missing canvas component is treated as an overlay.
    bool overlay = !CANVASs || CANVASs->render_mode == engine::canvas::mode::screen_overlay;
    if (!overlay) {
        glm::vec2 local{0.0f};
        if (!engine::screen_point_to_local_point(*CANVAS, {screen.x, screen.y}, cam.get(), local))
            return {0.0f, 0.0f};
        return local;
    }
    engine::rect area = CANVAS->rect();
    glm::vec2 size_delta = CANVAS->size_delta;
    float pw = static_cast<float>(cam->pixel_width());
    float ph = static_cast<float>(cam->pixel_height());
    // Pixels are scaled to canvas units, then shifted by half of size_delta. With 1600 pixels on a
    // canvas 800 wide and a size_delta of 800, x = 400 gives 200 - 400 = -200.
    return {screen.x * area.width / pw - size_delta.x * 0.5f,
            screen.y * area.height / ph - size_delta.y * 0.5f};
}

// Searches the given scene by object name and does not consult `AME`.
G* G::_AME(const engine::scene& scene) {
    engine::scene_object* game = scene.find("GAME");
    return game ? game->get_component<G>() : nullptr;
}

float G::deltaTime(const engine::time_state& time) {
    return clamp_frame(time.delta_time);
}

float G::unscaledDeltaTime(const engine::time_state& time) {
    return clamp_frame(time.unscaled_delta_time);
}

std::string G::RGB2TXT(glm::vec4 color) {
    return RGB2TXT(color, color.w);
}

std::string G::RGB2TXT(glm::vec4 color, float alpha) {
    // Eight hex digits and the terminator; channel_byte stays within 0..255, so each channel takes
    // exactly two. (1, 0.5, 0, 1) gives "FF8000FF".
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", channel_byte(color.x), channel_byte(color.y),
                  channel_byte(color.z), channel_byte(alpha));
    return text;
}

bool G::V3inTR(const engine::transform* box, glm::vec3 point) {
    if (!box) return false;
    glm::vec3 local = box->inverse_transform_point(point);
    // In local space the box is a unit cube around its origin, whatever its scale. The comparison
    // is strict, so a point on a face is outside.
    return std::abs(local.x) < 0.5f && std::abs(local.y) < 0.5f && std::abs(local.z) < 0.5f;
}

bool G::V3inTRoffset(const engine::transform* box, glm::vec3 point, float offset) {
    if (!box) return false;
    glm::vec3 local = box->inverse_transform_point(point);
    glm::vec3 scale = box->local_scale();
    // Dividing by the scale turns the offset into local units: scale 4 and offset 1 give 0.25 +
    // 0.5 = 0.75, which is 3 units from the centre. z takes no part.
    return std::abs(local.x) < offset / scale.x + 0.5f && std::abs(local.y) < offset / scale.y + 0.5f;
}

std::vector<engine::ref<engine::transform>>
G::shuffleTrList(engine::random& rnd, std::vector<engine::ref<engine::transform>>& source) {
    // Entries are moved over one random draw at a time, which leaves the source empty; pass a copy
    // if the list is still needed.
    return shuffle_list(rnd, source);
}

std::vector<engine::ref<engine::scene_object>>
G::shuffleGoList(engine::random& rnd, std::vector<engine::ref<engine::scene_object>>& source) {
    return shuffle_list(rnd, source);
}

std::vector<glm::vec3> G::shuffleV3List(engine::random& rnd, std::vector<glm::vec3>& source) {
    return shuffle_list(rnd, source);
}

engine::scene_object* G::FindObject(engine::scene_object* parent, std::string_view name) {
    return parent ? find_depth_first(*parent, name) : nullptr;
}

engine::transform* G::FindTransform(engine::scene_object* parent, std::string_view name) {
    engine::scene_object* hit = FindObject(parent, name);
    return hit ? &hit->transform() : nullptr;
}

int G::lvl_add(int lvl, int by) {
    return saturated_sum(lvl, by);
}

int G::coins_add(int count, int by) {
    return saturated_sum(count, by);
}

} // namespace game
