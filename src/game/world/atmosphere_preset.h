#pragma once

#include "engine/core/gradient.h"
#include "engine/render/texture.h"

#include <array>
#include <memory>
#include <string>

namespace engine {
class shader_globals;
}

namespace game {

struct soundUnit;

// A water colour scheme, shared by reference and saved by its name. It
// publishes itself to the shaders: eight colours and a gradient texture built
// from them. Across the texture (u) the four pairs run from the shadowed,
// deep water (pair 1, halved at u = 0) through mid water (2) and lit water
// (3) to the surface glow (4); up it (v) from the lower colours at the bottom
// of the screen to the upper colours at the top.
struct atmosphere_preset {
    // The preset's own gradient texture. A copy of the preset starts without
    // one and an assigned preset keeps its own, so no texture ever has two
    // owners; a move hands it over.
    class owned_texture {
    public:
        owned_texture() = default;
        owned_texture(const owned_texture&) {}
        owned_texture& operator=(const owned_texture&) { return *this; }
        owned_texture(owned_texture&&) noexcept = default;
        owned_texture& operator=(owned_texture&&) noexcept = default;
        ~owned_texture() = default;

        engine::texture* get() const { return tex_.get(); }
        engine::texture* operator->() const { return tex_.get(); }
        engine::texture& operator*() const { return *tex_; }
        explicit operator bool() const { return tex_ != nullptr; }
        // Releases the texture held until now.
        void reset(std::unique_ptr<engine::texture> t = nullptr) { tex_ = std::move(t); }
        std::unique_ptr<engine::texture> take() { return std::move(tex_); }

    private:
        std::unique_ptr<engine::texture> tex_;
    };

    std::string name;

    engine::color atm_color1{0, 0, 0, 1};
    engine::color atm_color1_down{0, 0, 0, 1};
    engine::color atm_color2{0, 0, 0, 1};
    engine::color atm_color2_down{0, 0, 0, 1};
    engine::color atm_color3{0, 0, 0, 1};
    engine::color atm_color3_down{0, 0, 0, 1};
    engine::color atm_color4{0, 0, 0, 1};
    engine::color atm_color4_down{0, 0, 0, 1};
    engine::color boat_glow{1, 1, 1, 1};
    owned_texture atm_colors;
    soundUnit* music = nullptr;
    static constexpr int size = 128;

    atmosphere_preset() = default;
    explicit atmosphere_preset(std::string n) : name(std::move(n)) {}

    // The nine colours a blend mixes and a copy takes, in declaration order.
    using color_field = engine::color atmosphere_preset::*;
    static const std::array<color_field, 9>& colors();

    // The eight colours, a freshly built gradient texture as "_AtmTex1" and
    // "_AtmPhase" 0.
    void show_this(engine::shader_globals& globals);
    // Only the eight colours (and the boat glow), for blends that bring their
    // own textures.
    void show_colors(engine::shader_globals& globals) const;
    // Rebuilds `atm_colors`, releasing the one before; nothing is published.
    void create_gradient();
    // A new gradient texture of `size` × `size`. The engine renders in gamma
    // space and its code-made textures carry no mip chain, so `linear` and
    // `mip_maps` leave the texels as they are.
    std::unique_ptr<engine::texture> Create(engine::texture_wrap wrap, engine::texture_filter filter,
                                            bool linear, bool mip_maps);

private:
    // Fills `recycled`'s texel buffer when its size fits, so a rebuild every
    // frame of a blend does not reallocate 64 KB.
    std::unique_ptr<engine::texture> build(engine::texture_wrap wrap, engine::texture_filter filter,
                                           std::unique_ptr<engine::texture> recycled);

    engine::color TOP{0.0f};
    engine::color BOTTOM{0.0f};
    float phase = 0;
};

} // namespace game
