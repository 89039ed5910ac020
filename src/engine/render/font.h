#pragma once

#include "engine/core/context.h"
#include "engine/render/texture.h"

#include <filesystem>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// One glyph of the atlas. Metrics are in ems; the quad includes the
// distance-field margin around the outline.
struct glyph_info {
    float advance = 0;
    glm::vec2 quad_min{0.0f}, quad_max{0.0f}; // from the pen on the baseline
    glm::vec2 uv_min{0.0f}, uv_max{0.0f};
    bool visible = false; // false for spaces
};

// DejaVu Sans Bold as a signed-distance atlas, with the game's icon glyphs
// drawn into it at their code points. Glyphs are added on first use; the
// atlas texture's revision moves when it grows, so the renderer uploads it
// again. Needs FreeType but no GL context.
class font {
public:
    static constexpr int em_pixels = 48; // the size glyphs are rasterised at
    static constexpr int spread = 8;     // pixels of distance field on each side
    static constexpr int atlas_size = 1024;

    font();
    ~font();
    font(const font&) = delete;
    font& operator=(const font&) = delete;

    bool load(const std::filesystem::path& file, std::string& error);
    bool loaded() const { return face_ != nullptr; }

    // The glyph for a code point; a character the font lacks gets its
    // missing-glyph box. Never null once loaded.
    const glyph_info* glyph(char32_t code);
    float kerning(char32_t left, char32_t right);

    float ascender() const { return ascender_; }   // ems above the baseline
    float descender() const { return descender_; } // negative
    float line_height() const { return line_height_; }
    // Ems of the distance field's reach (its 0..1 range spans twice this).
    static constexpr float spread_em() { return static_cast<float>(spread) / em_pixels; }

    const texture& atlas() const { return atlas_; }
    std::size_t glyph_count() const { return glyphs_.size(); }

    // The game's font: "fonts/" beside the executable (a build or an
    // unpacked archive), then the installed data folder
    // ("../share/whiskerdeep/fonts/" from it), then the system's DejaVu
    // folder. Never a path of the machine that built it.
    static std::filesystem::path find_default_file();
    // The places searched, in order, for an executable in `base_dir`, and
    // the first that holds the font (the first place when none does).
    static std::vector<std::filesystem::path> default_file_candidates(const std::filesystem::path& base_dir);
    static std::filesystem::path find_default_file_from(const std::filesystem::path& base_dir);
    static constexpr const char* default_file_name = "DejaVuSans-Bold.ttf";
    static constexpr const char* system_font_dir = "/usr/share/fonts/truetype/dejavu";

private:
    struct ft_state;
    bool place(int w, int h, int& x, int& y);
    glyph_info rasterise(char32_t code);
    glyph_info draw_icon(char32_t code);

    std::unique_ptr<ft_state> ft_;
    void* face_ = nullptr;
    texture atlas_{"font atlas", atlas_size, atlas_size, texture_format::r8};
    std::unordered_map<char32_t, glyph_info> glyphs_;
    int shelf_x_ = 1, shelf_y_ = 1, shelf_h_ = 0;
    float ascender_ = 0.9f, descender_ = -0.25f, line_height_ = 1.15f;
    bool full_warned_ = false;
};

// Is this one of the game's own icon glyphs?
bool is_icon_code_point(char32_t code);

// The game's font for everyone who measures or draws text: loaded on first
// use from the first of the search places that holds a font that loads. A
// file that is there but will not load gets a clear error naming it, and the
// next place is tried.
class text_system : public context_service {
public:
    explicit text_system(context&) {}
    text_system() = default;
    // The places to search instead of the default ones.
    explicit text_system(std::vector<std::filesystem::path> places) : places_(std::move(places)) {}
    // Null when no font can be had (it has said so).
    engine::font* default_font();

private:
    std::vector<std::filesystem::path> places_;
    std::unique_ptr<engine::font> font_;
    bool tried_ = false;
};

} // namespace engine
