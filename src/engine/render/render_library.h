#pragma once

#include "engine/core/context.h"
#include "engine/core/ref.h"

#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class material;
class texture;

// Materials and textures by name, for the places that name them instead of
// holding them (particle emitters). Content registers its own; a few built-in
// ones cover particles: "particles/alpha", "particles/additive" and
// "particles/mesh", and the sprites "soft", "bubble", "spark", "ring" and
// "circle". Registered assets stay owned by whoever registered them; one that is
// released drops out by itself. Needs no GL context.
class render_library : public context_service {
public:
    render_library();
    explicit render_library(context&) : render_library() {}
    ~render_library() override;

    void add_material(material& m);
    void add_texture(const texture& t);
    // Content first, then the built-ins; nullptr when nothing has the name.
    material* find_material(std::string_view name) const;
    const texture* find_texture(std::string_view name) const;

    material& particle_alpha() { return *particle_alpha_; }
    material& particle_additive() { return *particle_additive_; }
    material& particle_mesh() { return *particle_mesh_; }
    material& text() { return *text_; }
    material& default_lit() { return *default_lit_; }
    const texture& soft_sprite() const { return *builtin_textures_.front(); }
    const texture& white() const { return *white_; }

private:
    std::vector<ref<material>> materials_;
    std::vector<ref<const texture>> textures_;
    std::vector<std::unique_ptr<material>> builtin_materials_;
    std::vector<std::unique_ptr<texture>> builtin_textures_;
    material* particle_alpha_ = nullptr;
    material* particle_additive_ = nullptr;
    material* particle_mesh_ = nullptr;
    material* text_ = nullptr;
    material* default_lit_ = nullptr;
    texture* white_ = nullptr;
};

} // namespace engine
