#include "game/core/player.h"

#include "engine/core/context.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/mesh.h"
#include "game/core/G.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/world/atmosphere_preset.h"
#include "game/world/garbage.h"
#include "game/world/world_controller.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace game {

namespace {

int saturate(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

template <class T> int index_of(const std::vector<T*>& list, const T* entry) {
    auto at = std::find(list.begin(), list.end(), entry);
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

// A stored size is usable only when both sides are whole pixels an int holds.
bool usable_side(float v) {
    return v >= 1.0f && v < 2147483648.0f;
}

} // namespace

void player::_coins::add(int n) {
    count = G::coins_add(count, n);
}

int player::skip4coins() const {
    // 64 bits: a random debug level and designer prices must not overflow.
    std::int64_t q = skip4coins_step == 0 ? 0 : std::int64_t{cur_lvl} / skip4coins_step;
    std::int64_t price = std::int64_t{skip4coins_start} + q * skip4coins_mul;
    return saturate(std::min<std::int64_t>(skip4coins_max, price));
}

int player::save_stars4coins() const {
    return saturate(std::int64_t{skip4coins()} * (std::int64_t{1} + save_stars_used));
}

int player::bonus_progress_req() const {
    if (bonus_ids.empty()) return 0;
    // A hand-edited save can hold a negative step.
    int last = static_cast<int>(bonus_ids.size()) - 1;
    return bonus_ids[static_cast<std::size_t>(std::clamp(bonus_id, 0, last))];
}

void player::next_atmosphere() {
    if (!ITEMS || ITEMS->atmospheres.empty()) return;
    const auto& list = ITEMS->atmospheres;
    int i = index_of(list, atmosphere);
    atmosphere = list[static_cast<std::size_t>(i + 1) % list.size()];
}

void player::next_garbage() {
    if (!ITEMS || ITEMS->garbages.empty()) return;
    const auto& list = ITEMS->garbages;
    int next = index_of(list, garbage) + 1;
    if (next >= static_cast<int>(list.size())) next = 0;
    garbage = list[static_cast<std::size_t>(next)];
    update_garbage();
}

void player::update_garbage() {
    world_controller* world = G::AME ? G::AME->WORLD.get() : nullptr;
    if (!world) return;
    for (const auto& piece : world->GARBAGE)
        if (piece) piece->update_mesh();
}

void player::set_custom_item(item* it) {
    if (!it) return;
    switch (it->TYPE) {
    case item::_type::head:
        head = it;
        break;
    case item::_type::body:
        body = it;
        break;
    case item::_type::boat:
        boat = it;
        break;
    }
}

glm::vec2 player::default_resolution() const {
    const engine::preference_store& prefs = ctx().prefs();
    return {prefs.get_float("default_resolution_x", 0.0f), prefs.get_float("default_resolution_y", 0.0f)};
}

void player::update_resolution() {
    glm::vec2 size = default_resolution();
    if (!enable_HD) size *= 0.5f;
    // No stored native size (a wiped store, or a build without the splash):
    // keep the screen as it is rather than ask for nothing at all.
    if (!usable_side(size.x) || !usable_side(size.y)) return;
    resolution = size;
    ctx().request_resolution(static_cast<int>(size.x), static_cast<int>(size.y), true);
}

void player::prepare_camera() {
    G* g = G::AME.get();
    ctx().time.target_frame_rate = g && g->dbg_use_fps_limit ? g->dbg_set_fps_limit : 60;
}

void player::remap(const engine::ref_remapper& r) {
    r(coins.TXT);
    r(coins_temp.TXT);
    r(head);
    r(body);
    r(boat);
}

// Filled in with the level restart.
void player::start() {}
void player::restart_world(bool, bool, bool) {}
void player::skip_lvl(bool) {}
engine::task player::restart_world_modeOFF() {
    co_return;
}

} // namespace game
