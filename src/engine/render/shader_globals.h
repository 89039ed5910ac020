#pragma once

#include "engine/core/context.h"
#include "engine/core/gradient.h"
#include "engine/core/ref.h"

#include <cstdint>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class texture;

// The global shader parameters every shader may read: named colours, vectors,
// floats and textures. It needs no GL context, so headless game code writes
// "_HeroPos" and the atmosphere here and tests read them back; the renderer
// reads the store when it draws. Colours and vectors share one slot per name,
// as a colour is just a vector to a shader.
class shader_globals : public context_service {
public:
    shader_globals() = default;
    explicit shader_globals(context&) {}

    void set_color(std::string_view name, color c) { set(name, kind::vector, c, 0, nullptr); }
    void set_vector(std::string_view name, glm::vec4 v) { set(name, kind::vector, v, 0, nullptr); }
    void set_float(std::string_view name, float f) {
        set(name, kind::scalar, glm::vec4(f, 0, 0, 0), f, nullptr);
    }
    // The store follows the texture's life: a released texture reads as unset.
    void set_texture(std::string_view name, const texture* t) { set(name, kind::image, glm::vec4(0), 0, t); }

    std::optional<glm::vec4> find_vector(std::string_view name) const;
    std::optional<float> find_float(std::string_view name) const;
    const texture* find_texture(std::string_view name) const;

    // Unset names read as transparent black, zero and none.
    color get_color(std::string_view name) const { return find_vector(name).value_or(glm::vec4(0)); }
    glm::vec4 get_vector(std::string_view name) const { return find_vector(name).value_or(glm::vec4(0)); }
    float get_float(std::string_view name) const { return find_float(name).value_or(0.0f); }
    const texture* get_texture(std::string_view name) const { return find_texture(name); }

    bool has(std::string_view name) const;
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    // Raised by every write, so a reader can tell that something changed.
    std::uint64_t revision() const { return revision_; }

    // What the game's shaders show for a name nobody set: an underwater
    // blue-green atmosphere, the boat at the origin, no blend.
    static std::optional<glm::vec4> default_vector(std::string_view name);
    static std::optional<float> default_float(std::string_view name);

private:
    enum class kind { vector, scalar, image };
    struct entry {
        std::string name;
        kind k = kind::vector;
        glm::vec4 value{0.0f};
        float number = 0;
        ref<const texture> tex;
    };
    void set(std::string_view name, kind k, glm::vec4 value, float number, const texture* t);
    const entry* find(std::string_view name) const;

    std::vector<entry> entries_;
    std::uint64_t revision_ = 0;
};

} // namespace engine
