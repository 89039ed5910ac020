/*
 * Stores a material's named parameters and answers reads of them. Vectors and floats share one
 * list, told apart by is_float, and set() overwrites an entry or adds one. The find functions
 * report what was set for their kind, while get_color and get_float fall back to the shared
 * defaults and then to zero. Changes made through set, set_texture and set_texture_offset raise
 * revision_.
 */
#include "engine/render/material.h"

#include "engine/render/texture.h"

namespace engine {

material::material(std::string_view n, shader_kind kind, blend_mode b) : name(n), shader(kind), blend(b) {
    depth_write = b == blend_mode::opaque;
}

// Asking for opaque here yields alpha, so the result blends whatever mode is passed.
material material::transparent(std::string_view n, shader_kind kind, blend_mode b) {
    material m(n, kind, b == blend_mode::opaque ? blend_mode::alpha : b);
    m.depth_write = false;
    return m;
}

const material::parameter* material::find(std::string_view param) const {
    for (const auto& p : params_)
        if (p.name == param) return &p;
    return nullptr;
}

// The revision rises even when the value is the same. Overwriting replaces the kind too: a vector
// set again as a float no longer reads as a vector.
void material::set(std::string_view param, glm::vec4 v, bool is_float) {
    ++revision_;
    for (auto& p : params_) {
        if (p.name != param) continue;
        p.value = v;
        p.is_float = is_float;
        return;
    }
    params_.push_back({std::string(param), v, is_float});
}

void material::set_texture_offset(std::string_view param, glm::vec2 offset) {
    // Other names are ignored and leave the revision alone.
    if (param != "_MainTex") return;
    main_texture_offset = offset;
    ++revision_;
}

glm::vec2 material::get_texture_offset(std::string_view param) const {
    return param == "_MainTex" ? main_texture_offset : glm::vec2(0.0f);
}

void material::set_texture(std::string_view param, const texture* t) {
    if (param != "_MainTex") return;
    main_texture.reset(t);
    ++revision_;
}

std::optional<glm::vec4> material::find_vector(std::string_view param) const {
    const parameter* p = find(param);
    if (!p || p->is_float) return std::nullopt;
    return p->value;
}

std::optional<float> material::find_float(std::string_view param) const {
    const parameter* p = find(param);
    if (!p || !p->is_float) return std::nullopt;
    return p->value.x;
}

// After set_float on "_Color", find_vector reports nothing, so this returns the white default and
// not the float.
color material::get_color(std::string_view param) const {
    if (auto v = find_vector(param)) return *v;
    return default_vector(param).value_or(glm::vec4(0.0f));
}

float material::get_float(std::string_view param) const {
    if (auto f = find_float(param)) return *f;
    return default_float(param).value_or(0.0f);
}

std::optional<glm::vec4> material::default_vector(std::string_view param) {
    if (param == "_TintColor" || param == "_Color") return glm::vec4(1.0f);
    // Glass and rims pick up the water's light unless a material says otherwise.
    if (param == "_RimColor") return glm::vec4(0.75f, 0.95f, 1.0f, 1.0f);
    return std::nullopt;
}

std::optional<float> material::default_float(std::string_view param) {
    if (param == "_Fade") return 1.0f;
    if (param == "_Rim") return 0.35f;
    if (param == "_Caustics") return 1.0f;
    if (param == "_Haze") return 1.0f;
    if (param == "_Sway") return 0.0f;
    if (param == "_Emission") return 0.0f;
    if (param == "_Keep") return 0.0f;
    return std::nullopt;
}

} // namespace engine
