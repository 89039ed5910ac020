#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <initializer_list>
#include <vector>

namespace engine {

using color = glm::vec4; // RGBA, 0..1

struct color_key {
    glm::vec3 rgb{1.0f};
    float time = 0;
};

struct alpha_key {
    float alpha = 1;
    float time = 0;
};

// A designer's colour gradient: colour keys and alpha keys evaluated
// separately, linearly between neighbouring keys, held beyond the ends.
class gradient {
public:
    gradient() = default;
    gradient(std::initializer_list<color_key> colors, std::initializer_list<alpha_key> alphas);

    void add_color_key(color_key key); // kept sorted by time
    void add_alpha_key(alpha_key key); // kept sorted by time
    const std::vector<color_key>& color_keys() const { return colors_; }
    const std::vector<alpha_key>& alpha_keys() const { return alphas_; }

    // No colour keys gives white, no alpha keys gives alpha 1.
    color evaluate(float time) const;

    // Two-key gradient from `a` to `b` (colour and alpha).
    static gradient between(color a, color b);

private:
    std::vector<color_key> colors_;
    std::vector<alpha_key> alphas_;
};

} // namespace engine
