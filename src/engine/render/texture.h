#pragma once

#include "engine/core/gradient.h"
#include "engine/core/ref.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class texture_format { rgba8, r8 };
enum class texture_filter { point, bilinear };
enum class texture_wrap { clamp, repeat };

// A small texture made from texels in code: a data asset shared by reference.
// Row 0 is the bottom row. Edit the texels, then `apply()` so the renderer
// uploads them again on its next use.
class texture : public tracked {
public:
    std::string name;
    texture_filter filter = texture_filter::bilinear;
    texture_wrap wrap = texture_wrap::clamp;

    texture() = default;
    texture(int width, int height, texture_format format = texture_format::rgba8);
    texture(std::string_view n, int width, int height, texture_format format = texture_format::rgba8);

    int width() const { return width_; }
    int height() const { return height_; }
    texture_format format() const { return format_; }
    int bytes_per_texel() const { return format_ == texture_format::rgba8 ? 4 : 1; }
    // Keeps nothing of the old texels.
    void resize(int width, int height);

    std::span<std::uint8_t> texels() { return texels_; }
    std::span<const std::uint8_t> texels() const { return texels_; }
    // Out-of-range coordinates are ignored on writes and read as transparent black.
    void set_pixel(int x, int y, color c);
    color get_pixel(int x, int y) const;
    void fill(color c);

    void apply() { ++revision_; }
    std::uint64_t revision() const { return revision_; }

private:
    int width_ = 0;
    int height_ = 0;
    texture_format format_ = texture_format::rgba8;
    std::vector<std::uint8_t> texels_;
    std::uint64_t revision_ = 1;
};

std::uint8_t to_unorm8(float v);

} // namespace engine
