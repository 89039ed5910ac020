/*
 * Keeps named shader parameters in one list that is searched in order, each entry tagged with the
 * kind last written. A write replaces the whole entry, kind included, and a typed read yields
 * nothing when the kind differs. The built-in defaults stand apart: find_vector and find_float do
 * not fall back to them, so a caller has to ask for them separately.
 */
#include "engine/render/shader_globals.h"

#include "engine/render/texture.h"

#include <array>
#include <utility>

namespace engine {
namespace {

struct named_vector {
    std::string_view name;
    glm::vec4 value;
};

// Deep blue-green water: the upper colours light the top of the screen and the
// lit sides, the lower ones the depths and the haze.
constexpr std::array default_vectors{
    named_vector{"atm_color1", {0.10f, 0.36f, 0.46f, 1}},
    named_vector{"atm_color2", {0.15f, 0.50f, 0.58f, 1}},
    named_vector{"atm_color3", {0.30f, 0.68f, 0.72f, 1}},
    named_vector{"atm_color4", {0.62f, 0.90f, 0.86f, 1}},
    named_vector{"atm_color1_down", {0.03f, 0.12f, 0.20f, 1}},
    named_vector{"atm_color2_down", {0.05f, 0.20f, 0.30f, 1}},
    named_vector{"atm_color3_down", {0.09f, 0.31f, 0.40f, 1}},
    named_vector{"atm_color4_down", {0.18f, 0.46f, 0.52f, 1}},
    named_vector{"_HeroPos", {0, 0, 1, 0}},
};

} // namespace

// The default _HeroPos has z = 1, which the lit shader reads as the strength of the glow around
// that point, not as a depth.
std::optional<glm::vec4> shader_globals::default_vector(std::string_view name) {
    for (const auto& d : default_vectors)
        if (d.name == name) return d.value;
    return std::nullopt;
}

std::optional<float> shader_globals::default_float(std::string_view name) {
    if (name == "_AtmPhase") return 0.0f;
    return std::nullopt;
}

// The pointer leads into entries_, so adding a name or clearing the store can invalidate it; use
// it at once.
const shader_globals::entry* shader_globals::find(std::string_view name) const {
    for (const auto& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

void shader_globals::set(std::string_view name, kind k, glm::vec4 value, float number, const texture* t) {
    // Counts even a write of the same value.
    ++revision_;
    for (auto& e : entries_) {
        if (e.name != name) continue;
        e.k = k;
        e.value = value;
        e.number = number;
        e.tex.reset(t);
        return;
    }
    entry& e = entries_.emplace_back();
    e.name = name;
    e.k = k;
    e.value = value;
    e.number = number;
    e.tex.reset(t);
}

std::optional<glm::vec4> shader_globals::find_vector(std::string_view name) const {
    const entry* e = find(name);
    if (!e || e->k != kind::vector) return std::nullopt;
    return e->value;
}

std::optional<float> shader_globals::find_float(std::string_view name) const {
    const entry* e = find(name);
    if (!e || e->k != kind::scalar) return std::nullopt;
    return e->number;
}

const texture* shader_globals::find_texture(std::string_view name) const {
    const entry* e = find(name);
    if (!e || e->k != kind::image) return nullptr;
    return e->tex.get();
}

bool shader_globals::has(std::string_view name) const {
    const entry* e = find(name);
    if (!e) return false;
    // An image entry whose texture is gone counts as unset, though size() still includes it.
    return e->k != kind::image || e->tex.get() != nullptr;
}

} // namespace engine
