#pragma once

#include "engine/core/gradient.h"
#include "engine/core/ref.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class texture;

// The game's shaders. Every one reads the global atmosphere; see the renderer.
enum class shader_kind {
    lit,        // rocks, props, the boat and the cat: ramp light, caustics, rim, haze
    unlit,      // glows, signs: texture and colour with haze, no light
    glass,      // the dome: fresnel-bright edges, faint reflections, transparent
    particle,   // billboards: texture times particle colour
    text,       // signed-distance glyphs with a soft dark outline
    background, // the full-screen water gradient
    flat,       // one colour; also what a broken shader falls back to
};

enum class blend_mode { opaque, alpha, additive };
enum class cull_mode { back, front, off };

// A data asset: a shader with named parameters and render state. Parameter
// names are the shaders' uniform names ("_TintColor", "_Fade", "_UnscaledTime",
// "_Rim", ...); a name the material does not set reads as the shader's default.
class material : public tracked {
public:
    std::string name;
    shader_kind shader = shader_kind::lit;
    blend_mode blend = blend_mode::opaque;
    bool depth_write = true;
    bool depth_test = true;
    cull_mode cull = cull_mode::back;

    // "_MainTex" and its offset and scale; none reads as white.
    ref<const texture> main_texture;
    glm::vec2 main_texture_offset{0.0f};
    glm::vec2 main_texture_scale{1.0f};

    material() = default;
    explicit material(std::string_view n, shader_kind kind = shader_kind::lit,
                      blend_mode b = blend_mode::opaque);

    // Transparent materials draw after the opaque ones, back to front, and do
    // not write depth unless asked.
    static material transparent(std::string_view n, shader_kind kind, blend_mode b);

    bool is_transparent() const { return blend != blend_mode::opaque; }

    void set_color(std::string_view param, color c) { set(param, c); }
    void set_vector(std::string_view param, glm::vec4 v) { set(param, v); }
    void set_float(std::string_view param, float f) { set(param, glm::vec4(f, 0, 0, 0), true); }
    // Only "_MainTex" has an offset and a scale.
    void set_texture_offset(std::string_view param, glm::vec2 offset);
    glm::vec2 get_texture_offset(std::string_view param) const;
    void set_texture(std::string_view param, const texture* t);

    bool has(std::string_view param) const { return find(param) != nullptr; }
    std::optional<glm::vec4> find_vector(std::string_view param) const;
    std::optional<float> find_float(std::string_view param) const;
    // Set values, else the shaders' defaults: "_TintColor" white, "_Fade" 1.
    color get_color(std::string_view param) const;
    glm::vec4 get_vector(std::string_view param) const { return get_color(param); }
    float get_float(std::string_view param) const;

    // Raised by every change, so renderers can skip re-sending unchanged values.
    std::uint64_t revision() const { return revision_; }

    struct parameter {
        std::string name;
        glm::vec4 value{0.0f};
        bool is_float = false;
    };
    const std::vector<parameter>& parameters() const { return params_; }

    // Defaults every shader agrees on.
    static std::optional<glm::vec4> default_vector(std::string_view param);
    static std::optional<float> default_float(std::string_view param);

private:
    void set(std::string_view param, glm::vec4 v, bool is_float = false);
    const parameter* find(std::string_view param) const;

    std::vector<parameter> params_;
    std::uint64_t revision_ = 1;
};

} // namespace engine
