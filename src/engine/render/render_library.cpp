/*
 * Paints the built-in sprites and sets up the default materials once, in the constructor, and
 * afterwards answers lookups by name. Registered content is searched before the built-ins, so it
 * can replace one by carrying the same name. The registered entries are refs that can turn null,
 * so adding prunes the dead ones and lookups step over them. The built-ins each live in their own
 * heap object, which keeps the raw pointers to them valid while the vectors grow.
 */
#include "engine/render/render_library.h"

#include "engine/render/material.h"
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>

namespace engine {
namespace {

constexpr int sprite_size = 64;

// A white sprite whose alpha is `shape` of the point in -1..1 across it.
std::unique_ptr<texture> sprite(std::string_view name, const std::function<float(glm::vec2)>& shape) {
    auto t = std::make_unique<texture>(name, sprite_size, sprite_size);
    for (int y = 0; y < sprite_size; ++y)
        for (int x = 0; x < sprite_size; ++x) {
            // Samples pixel centres, which keeps the sprite symmetric: x = 0 maps to about -0.984
            // and x = 63 to +0.984.
            glm::vec2 p{(static_cast<float>(x) + 0.5f) / sprite_size * 2 - 1,
                        (static_cast<float>(y) + 0.5f) / sprite_size * 2 - 1};
            // The clamp matters for shapes that add terms: near its middle the spark sums core and
            // rays to more than 1.
            t->set_pixel(x, y, {1, 1, 1, std::clamp(shape(p), 0.0f, 1.0f)});
        }
    return t;
}

// Eases from 0 at a to 1 at b and stays flat outside; a quarter of the way gives 0.156. a and b
// must differ.
float smoothstep(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

} // namespace

render_library::render_library() {
    // This one has to stay first, because soft_sprite() returns the front of the list.
    builtin_textures_.push_back(sprite("soft", [](glm::vec2 p) {
        float r2 = glm::dot(p, p);
        return r2 >= 1 ? 0.0f : (1 - r2) * (1 - r2);
    }));
    // A bubble reads as a bright rim, a clear middle and one highlight.
    builtin_textures_.push_back(sprite("bubble", [](glm::vec2 p) {
        float r = glm::length(p);
        // One step up times one step down makes a band: full between radius 0.86 and 0.88, gone
        // below 0.55 and above 0.98.
        float rim = smoothstep(0.55f, 0.86f, r) * (1 - smoothstep(0.88f, 0.98f, r));
        float body = 0.18f * (1 - smoothstep(0.8f, 0.95f, r));
        float spot = 1 - smoothstep(0.08f, 0.24f, glm::length(p - glm::vec2(-0.36f, 0.36f)));
        return std::max({rim, body, spot});
    }));
    builtin_textures_.push_back(sprite("spark", [](glm::vec2 p) {
        float r = glm::length(p);
        float core = std::max(0.0f, 1 - r * 1.6f);
        // Each ray is thin across one axis, reaching zero at 1/9 of the half width, and fades out
        // along the other towards the edge.
        float rays = std::max(0.0f, 1 - std::abs(p.x) * 9) * std::max(0.0f, 1 - std::abs(p.y)) +
                     std::max(0.0f, 1 - std::abs(p.y) * 9) * std::max(0.0f, 1 - std::abs(p.x));
        return core * core + rays * 0.8f;
    }));
    builtin_textures_.push_back(sprite("ring", [](glm::vec2 p) {
        float r = glm::length(p);
        return smoothstep(0.62f, 0.8f, r) * (1 - smoothstep(0.84f, 0.98f, r));
    }));
    builtin_textures_.push_back(
        sprite("circle", [](glm::vec2 p) { return 1 - smoothstep(0.9f, 0.98f, glm::length(p)); }));
    builtin_textures_.push_back(std::make_unique<texture>("white", 2, 2));
    // Taken right after the push, while back() is still the white texture.
    white_ = builtin_textures_.back().get();
    white_->fill(color{1.0f});
    white_->filter = texture_filter::point;

    auto add = [&](material m) {
        builtin_materials_.push_back(std::make_unique<material>(std::move(m)));
        return builtin_materials_.back().get();
    };
    particle_alpha_ = add(material::transparent("particles/alpha", shader_kind::particle, blend_mode::alpha));
    particle_additive_ =
        add(material::transparent("particles/additive", shader_kind::particle, blend_mode::additive));
    particle_mesh_ = add(material("particles/mesh", shader_kind::lit));
    // Plants and corals are seen from both sides as they sway.
    particle_mesh_->cull = cull_mode::off;
    text_ = add(material::transparent("text", shader_kind::text, blend_mode::alpha));
    text_->cull = cull_mode::off;
    default_lit_ = add(material("default", shader_kind::lit));
}

render_library::~render_library() = default;

void render_library::add_material(material& m) {
    // Also drops an earlier entry for the same material, so adding it again moves it to the end;
    // among equal names the earliest registered is found.
    std::erase_if(materials_, [&](const ref<material>& r) { return !r || r.get() == &m; });
    materials_.emplace_back(&m);
}

void render_library::add_texture(const texture& t) {
    std::erase_if(textures_, [&](const ref<const texture>& r) { return !r || r.get() == &t; });
    textures_.emplace_back(&t);
}

material* render_library::find_material(std::string_view name) const {
    for (const auto& r : materials_)
        if (material* m = r.get(); m && m->name == name) return m;
    for (const auto& m : builtin_materials_)
        if (m->name == name) return m.get();
    return nullptr;
}

const texture* render_library::find_texture(std::string_view name) const {
    for (const auto& r : textures_)
        if (const texture* t = r.get(); t && t->name == name) return t;
    for (const auto& t : builtin_textures_)
        if (t->name == name) return t.get();
    return nullptr;
}

} // namespace engine
