#pragma once

#include "engine/core/context.h"
#include "engine/render/material.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class scene;
class shader_globals;
class render_library;
class texture;

struct render_stats {
    int draw_calls = 0;
    int instances = 0;
    int triangles = 0;
    int particles = 0;
    int glyphs = 0;
    int uploads = 0; // meshes and textures sent to the GPU this frame
};

// Draws the current scene through OpenGL 3.3 core: the water background,
// opaque draws front to back, transparent ones back to front, then the
// screen overlays. The app makes it once the window's GL context is current;
// without one it stays inert and says why. Everything it reads (meshes,
// materials, textures, global parameters) is plain data that headless code
// can fill without it.
class renderer : public context_service {
public:
    explicit renderer(context& ctx);
    ~renderer() override;
    renderer(const renderer&) = delete;
    renderer& operator=(const renderer&) = delete;

    // False when no usable GL context was current at creation; `error()` says why.
    bool ok() const;
    const std::string& error() const;

    // One frame of `s` (may be null: the water alone) into the window's
    // framebuffer. The frame is drawn at the screen's size; when the window's
    // drawable size differs (a lower resolution was asked for), into an image
    // of its own first, scaled to the window with linear filtering.
    void render(scene* s);

    // The window's picture (the screen's size without a window) as RGBA
    // rows, top row first. Call before the swap.
    bool read_pixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const;
    bool save_screenshot(const std::filesystem::path& file, std::string& error) const;

    // The global shader parameters; the same store headless code writes.
    void set_global_color(std::string_view name, color c);
    void set_global_vector(std::string_view name, glm::vec4 v);
    void set_global_float(std::string_view name, float f);
    void set_global_texture(std::string_view name, const texture* t);

    const render_stats& stats() const;
    // How many of the game's shaders failed to build and draw flat instead.
    int shader_failures() const;

    // Compiles a replacement for one of the game's shaders (a developer's
    // live edit). On failure the info log lands in `log` and in the game log,
    // and that shader kind draws flat until a later rebuild succeeds.
    bool rebuild_shader(shader_kind kind, std::string_view vertex, std::string_view fragment,
                        std::string& log);

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};

// RGBA rows, top row first, as a PNG file.
bool write_png(const std::filesystem::path& file, const std::uint8_t* rgba, int width, int height,
               std::string& error);

} // namespace engine
