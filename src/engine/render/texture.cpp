/*
 * Stores texels as packed bytes, one or four per texel by format, and converts to and from float
 * colours on access. Writing pixels leaves the revision alone, so a batch of edits needs one
 * `apply()` at the end; `resize`, and with it the sized constructors, raises the revision by
 * itself.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Clamping first keeps the cast in range; 0.5 gives 127.5, which rounds to 128.
std::uint8_t to_unorm8(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

texture::texture(int width, int height, texture_format format) : format_(format) {
    resize(width, height);
}

texture::texture(std::string_view n, int width, int height, texture_format format)
    : texture(width, height, format) {
    name = n;
}

void texture::resize(int width, int height) {
    // Negative sizes become 0, which leaves an empty texture whose pixels all count as out of
    // range.
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    texels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) *
                       static_cast<std::size_t>(bytes_per_texel()),
                   0);
    ++revision_;
}

void texture::set_pixel(int x, int y, color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) *
        static_cast<std::size_t>(bytes_per_texel());
    // One channel holds red alone; green, blue and alpha are dropped and read back as 0, 0 and 1.
    if (format_ == texture_format::r8) {
        texels_[i] = to_unorm8(c.x);
        return;
    }
    texels_[i] = to_unorm8(c.x);
    texels_[i + 1] = to_unorm8(c.y);
    texels_[i + 2] = to_unorm8(c.z);
    texels_[i + 3] = to_unorm8(c.w);
}

color texture::get_pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return color{0.0f};
    std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) *
        static_cast<std::size_t>(bytes_per_texel());
    auto f = [](std::uint8_t v) { return static_cast<float>(v) / 255.0f; };
    if (format_ == texture_format::r8) return {f(texels_[i]), 0, 0, 1};
    return {f(texels_[i]), f(texels_[i + 1]), f(texels_[i + 2]), f(texels_[i + 3])};
}

void texture::fill(color c) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            set_pixel(x, y, c);
}

} // namespace engine
