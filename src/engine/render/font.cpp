/*
 * Turns characters into signed-distance images packed in one square atlas, and finds the font file
 * they come from. A glyph request is answered from a cache; on a miss, an icon shape or a FreeType
 * bitmap gets a box from the shelf packer and is written into it as distance bytes. Both sources
 * share one encoding and report their metrics in ems. The packer position and the cache describe
 * the same atlas, so a successful load resets them together before it draws the basic characters.
 * The text system sits on top: it searches once, on first demand, and keeps the font that loads.
 */
#include "engine/render/font.h"

#include "engine/core/log.h"
#include "engine/render/icon_glyphs.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <ft2build.h>
#include <glm/common.hpp>
#include FT_FREETYPE_H
#include <limits>
#include <vector>

namespace engine {
namespace {

// Finite on purpose: the difference of two unset cells is then 0, where two infinities would give
// NaN in the parabola crossing.
constexpr float far_away = 1e20f;

// Felzenszwalb and Huttenlocher's exact squared distance transform along one
// line of `n` samples spaced `stride` apart.
void edt_line(float* grid, int offset, int stride, int n, std::vector<float>& f, std::vector<float>& z,
              std::vector<int>& v) {
    // The samples are copied first because the last loop overwrites the grid while still reading
    // the original values.
    for (int q = 0; q < n; ++q)
        f[static_cast<std::size_t>(q)] = grid[offset + q * stride];
    // v holds the samples whose parabolas form the lower envelope, and parabola k rules from z[k]
    // to z[k + 1]. The bounds outnumber the parabolas by one, so z needs n + 1 slots.
    v[0] = 0;
    z[0] = -far_away;
    z[1] = far_away;
    int k = 0;
    for (int q = 1; q < n; ++q) {
        float s = 0;
        for (;;) {
            int r = v[static_cast<std::size_t>(k)];
            // Where the parabolas of q and r cross. With r = 0, q = 4 and both values 0, s = 16 /
            // 8 = 2, so samples up to 2 belong to r and later ones to q.
            s = (f[static_cast<std::size_t>(q)] - f[static_cast<std::size_t>(r)] +
                 static_cast<float>(q * q - r * r)) /
                static_cast<float>(2 * (q - r));
            // A crossing at or before the start of the last parabola's range means q hides it
            // entirely, so it is dropped and q is tried against the one before. The first parabola
            // stays, which keeps k from going negative.
            if (s <= z[static_cast<std::size_t>(k)] && k > 0) {
                --k;
                continue;
            }
            break;
        }
        ++k;
        v[static_cast<std::size_t>(k)] = q;
        z[static_cast<std::size_t>(k)] = s;
        z[static_cast<std::size_t>(k + 1)] = far_away;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[static_cast<std::size_t>(k + 1)] < static_cast<float>(q))
            ++k;
        int r = v[static_cast<std::size_t>(k)];
        grid[offset + q * stride] = static_cast<float>((q - r) * (q - r)) + f[static_cast<std::size_t>(r)];
    }
}

void edt(std::vector<float>& grid, int w, int h) {
    int n = std::max(w, h);
    std::vector<float> f(static_cast<std::size_t>(n)), z(static_cast<std::size_t>(n) + 1);
    std::vector<int> v(static_cast<std::size_t>(n));
    // Columns leave the squared vertical distance in each cell, and the row pass adds the squared
    // horizontal part, which together give the exact squared distance in the plane.
    for (int x = 0; x < w; ++x)
        edt_line(grid.data(), x, w, h, f, z, v);
    for (int y = 0; y < h; ++y)
        edt_line(grid.data(), y * w, 1, w, f, z, v);
}

// Takes distances that are positive outside and negative inside. With a spread of 8, the edge
// gives 0.5, 4 pixels outside gives 0.25 and 8 pixels inside gives 1.
std::uint8_t encode(float signed_pixels) {
    // Inside is above one half; the field spans `spread` pixels each way.
    float value = 0.5f - signed_pixels / (2.0f * static_cast<float>(font::spread));
    return to_unorm8(value);
}

} // namespace

struct font::ft_state {
    FT_Library library = nullptr;
    ~ft_state() {
        if (library) FT_Done_FreeType(library);
    }
};

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// ft_state, which the header only declares.
font::font() : ft_(std::make_unique<ft_state>()) {}

font::~font() {
    // The face must go before its library. This body runs before the members are destroyed, so ft_
    // releases the library afterwards.
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

bool is_icon_code_point(char32_t code) {
    return find_icon(code) != nullptr;
}

std::vector<std::filesystem::path> font::default_file_candidates(const std::filesystem::path& base_dir) {
    std::vector<std::filesystem::path> out;
    if (!base_dir.empty()) {
        out.push_back(base_dir / "fonts" / default_file_name);
        out.push_back(
            (base_dir / ".." / "share" / "whiskerdeep" / "fonts" / default_file_name).lexically_normal());
    }
    // Added unconditionally, so the list is never empty even when the base folder is unknown;
    // find_default_file_from relies on that when it returns the front entry.
    out.push_back(std::filesystem::path(system_font_dir) / default_file_name);
    return out;
}

std::filesystem::path font::find_default_file() {
    std::filesystem::path base;
    if (char* found = SDL_GetBasePath()) {
        // SDL allocates this string and the caller frees it. A null result leaves the base empty,
        // and only the system folder is searched.
        base = found;
        SDL_free(found);
    }
    return find_default_file_from(base);
}

std::filesystem::path font::find_default_file_from(const std::filesystem::path& base_dir) {
    const auto candidates = default_file_candidates(base_dir);
    std::error_code ec;
    for (const auto& file : candidates)
        if (std::filesystem::is_regular_file(file, ec)) return file;
    return candidates.front(); // what the error names
}

bool font::load(const std::filesystem::path& file, std::string& error) {
    // The old face is released first, so after a failed load loaded() is false even if an earlier
    // load had worked. The library is kept and reused.
    if (face_) {
        FT_Done_Face(static_cast<FT_Face>(face_));
        face_ = nullptr;
    }
    if (!ft_->library && FT_Init_FreeType(&ft_->library) != 0) {
        error = "FreeType could not start";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(ft_->library, file.string().c_str(), 0, &face) != 0) {
        error = "cannot read the font file " + file.string();
        return false;
    }
    // A width of 0 tells FreeType to use the height for both. The face is still local here, so
    // each failure path has to free it itself.
    if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, em_pixels) != 0) {
        FT_Done_Face(face);
        error = file.string() + " is not a scalable font";
        return false;
    }
    face_ = face;
    // Face metrics are in font units; 1536 units in a 2048-unit em become 0.75 em.
    float units = static_cast<float>(face->units_per_EM);
    ascender_ = static_cast<float>(face->ascender) / units;
    descender_ = static_cast<float>(face->descender) / units;
    line_height_ = static_cast<float>(face->height) / units;
    // Cached glyphs hold coordinates of the old atlas layout, so they go when packing restarts.
    // Pointers handed out by glyph() before this point become invalid.
    glyphs_.clear();
    atlas_.resize(atlas_size, atlas_size);
    shelf_x_ = shelf_y_ = 1;
    shelf_h_ = 0;
    full_warned_ = false;
    // Everything the game writes, so the atlas is uploaded once at start.
    for (char32_t c = 32; c < 127; ++c)
        glyph(c);
    for (char32_t c : {U'\u03D5', U'\u01F4', U'\u039E', U'\u03A5', U'\u03A7', U'\u0390', U'\u03B9', U'\u03D7',
                       U'\u03DA', U'\u03DB', U'\u03DC', U'\u03DD', U'\u0376', U'\u0377'})
        glyph(c);
    return true;
}

// Fills shelves from left to right with a one-texel gap, and starts a new shelf above the tallest
// box of the current one. At shelf_x_ 1000 a box 40 wide would need 1041 of 1024 texels, so it
// wraps to x = 1. The outputs are written only on success.
bool font::place(int w, int h, int& x, int& y) {
    if (shelf_x_ + w + 1 > atlas_size) {
        shelf_x_ = 1;
        shelf_y_ += shelf_h_ + 1;
        shelf_h_ = 0;
    }
    if (shelf_y_ + h + 1 > atlas_size || w + 2 > atlas_size) return false;
    x = shelf_x_;
    y = shelf_y_;
    shelf_x_ += w + 1;
    shelf_h_ = std::max(shelf_h_, h);
    return true;
}

const glyph_info* font::glyph(char32_t code) {
    // Failed and invisible glyphs are cached too, so they are not attempted again. Map elements
    // stay put when the table grows, so returned pointers hold until the next load.
    if (auto it = glyphs_.find(code); it != glyphs_.end()) return &it->second;
    if (!face_) return nullptr;
    glyph_info g = find_icon(code) ? draw_icon(code) : rasterise(code);
    atlas_.apply();
    return &glyphs_.emplace(code, g).first->second;
}

float font::kerning(char32_t left, char32_t right) {
    auto face = static_cast<FT_Face>(face_);
    if (!face || !FT_HAS_KERNING(face) || is_icon_code_point(left) || is_icon_code_point(right)) return 0;
    FT_Vector delta{};
    // Index 0 is the font's missing glyph, which has no kerning. Unscaled kerning comes in font
    // units, hence the division by the em size.
    FT_UInt a = FT_Get_Char_Index(face, left), b = FT_Get_Char_Index(face, right);
    if (!a || !b || FT_Get_Kerning(face, a, b, FT_KERNING_UNSCALED, &delta) != 0) return 0;
    return static_cast<float>(delta.x) / static_cast<float>(face->units_per_EM);
}

glyph_info font::rasterise(char32_t code) {
    auto face = static_cast<FT_Face>(face_);
    glyph_info g;
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    // Advances are in 1/64 pixel: 2048 is 32 pixels, or about 0.667 em at 48 pixels per em. It is
    // set before the early returns below, so spaces and glyphs that find no room still move the
    // pen.
    g.advance = static_cast<float>(slot->advance.x) / 64.0f / em_pixels;
    const FT_Bitmap& bm = slot->bitmap;
    int bw = static_cast<int>(bm.width), bh = static_cast<int>(bm.rows);
    if (bw == 0 || bh == 0) return g;
    int w = bw + 2 * spread, h = bh + 2 * spread;
    int ax = 0, ay = 0;
    if (!place(w, h, ax, ay)) {
        if (!full_warned_) log_warning("text: the glyph atlas is full; some characters will not show");
        full_warned_ = true;
        return g;
    }
    // Coverage seeds sub-pixel distances at the edge, after TinySDF.
    std::vector<float> outside(static_cast<std::size_t>(w * h), far_away);
    // One grid measures the way to the shape and the other the way to the background. Every cell
    // starts as background, which also covers the margin around the bitmap.
    std::vector<float> inside(static_cast<std::size_t>(w * h), 0.0f);
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            // Rows are stepped by pitch rather than width, since a bitmap row may be padded.
            float a = static_cast<float>(bm.buffer[y * bm.pitch + x]) / 255.0f;
            std::size_t i = static_cast<std::size_t>((y + spread) * w + x + spread);
            if (a >= 1) {
                outside[i] = 0;
                inside[i] = far_away;
            } else if (a > 0) {
                // Coverage 0.25 puts the edge 0.25 pixel away on the outer side, so outside gets
                // 0.0625; coverage 0.75 gives the same value to inside.
                float d = 0.5f - a;
                outside[i] = d > 0 ? d * d : 0;
                inside[i] = d < 0 ? d * d : 0;
            }
        }
    edt(outside, w, h);
    edt(inside, w, h);
    auto texels = atlas_.texels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y * w + x);
            // The transform yields squares, so roots are taken before subtracting; the result has
            // the sign encode expects.
            float d = std::sqrt(outside[i]) - std::sqrt(inside[i]);
            // FreeType rows run downward; the atlas's run upward.
            int row = ay + (h - 1 - y);
            texels[static_cast<std::size_t>(row * atlas_size + ax + x)] = encode(d);
        }
    g.visible = true;
    // bitmap_top is the height of the top row above the baseline, so subtracting the rows and the
    // margin gives the bottom edge. A 35-row glyph standing on the baseline starts at -8 / 48 em.
    g.quad_min = {static_cast<float>(slot->bitmap_left - spread) / em_pixels,
                  static_cast<float>(slot->bitmap_top - bh - spread) / em_pixels};
    g.quad_max =
        g.quad_min + glm::vec2(static_cast<float>(w), static_cast<float>(h)) / static_cast<float>(em_pixels);
    g.uv_min = glm::vec2(static_cast<float>(ax), static_cast<float>(ay)) / static_cast<float>(atlas_size);
    g.uv_max =
        glm::vec2(static_cast<float>(ax + w), static_cast<float>(ay + h)) / static_cast<float>(atlas_size);
    return g;
}

glyph_info font::draw_icon(char32_t code) {
    // The result is not checked for null, so callers must pass an icon code point; glyph() tests
    // for that first.
    const icon_glyph* icon = find_icon(code);
    glyph_info g;
    g.advance = icon->advance;
    // Rounding outward to whole pixels keeps the quad and its texels the same size. A box from 0.1
    // to 0.9 em spans 4.8 to 43.2 pixels, becomes 4 to 44, and with the margin -4 to 52, which is
    // 56 texels.
    glm::vec2 lo = glm::floor(icon->box_min * static_cast<float>(em_pixels)) - static_cast<float>(spread);
    glm::vec2 hi = glm::ceil(icon->box_max * static_cast<float>(em_pixels)) + static_cast<float>(spread);
    int w = static_cast<int>(hi.x - lo.x), h = static_cast<int>(hi.y - lo.y);
    int ax = 0, ay = 0;
    if (!place(w, h, ax, ay)) return g;
    auto texels = atlas_.texels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Sampled at the texel centre. Here y already runs upward from the lower edge, so the
            // rows are not flipped as they are for bitmaps.
            glm::vec2 p = (lo + glm::vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) /
                          static_cast<float>(em_pixels);
            float d = icon->distance(p) * static_cast<float>(em_pixels);
            texels[static_cast<std::size_t>((ay + y) * atlas_size + ax + x)] = encode(d);
        }
    g.visible = true;
    g.quad_min = lo / static_cast<float>(em_pixels);
    g.quad_max = hi / static_cast<float>(em_pixels);
    g.uv_min = glm::vec2(static_cast<float>(ax), static_cast<float>(ay)) / static_cast<float>(atlas_size);
    g.uv_max =
        glm::vec2(static_cast<float>(ax + w), static_cast<float>(ay + h)) / static_cast<float>(atlas_size);
    return g;
}

font* text_system::default_font() {
    if (font_) return font_.get();
    if (tried_) return nullptr;
    // Set before the search, so a failure is logged once and later calls return null without
    // touching the disk.
    tried_ = true;
    if (places_.empty()) {
        std::filesystem::path base;
        if (char* found = SDL_GetBasePath()) {
            base = found;
            SDL_free(found);
        }
        places_ = font::default_file_candidates(base);
    }
    bool refused = false;
    for (std::size_t k = 0; k < places_.size(); ++k) {
        const auto& file = places_[k];
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) continue; // not installed there: the next place
        auto f = std::make_unique<engine::font>();
        std::string error;
        if (!f->load(file, error)) {
            log_error("text: ", error, k + 1 < places_.size() ? "; trying the next place" : "");
            refused = true;
            continue;
        }
        // Only a file that exists but will not load leads to this warning; places without the file
        // are passed over silently.
        if (refused) log_warning("text: the text falls back to the font ", file.string());
        font_ = std::move(f);
        return font_.get();
    }
    std::string searched;
    for (const auto& file : places_)
        searched += (searched.empty() ? "" : ", ") + file.string();
    log_error("text: no font could be loaded; the game looks for ", font::default_file_name, " in ", searched,
              " (the fonts-dejavu-core package installs the last)");
    return nullptr;
}

} // namespace engine
