/*
 * Draws one frame with OpenGL: the scene as its main camera sees it, then the overlay painted by
 * the scene's layers. World items become instance rows or quads plus a list of batches, which are
 * uploaded together and drawn opaque first, then the background, then transparent. Overlay layers
 * call back into the same object, which queues their rectangles, text and small 3D views and draws
 * them in paint order. GPU copies of meshes and textures are made on first use and renewed when
 * their revision changes. A cache of GL state and a pass counter decide which calls and uniforms
 * are sent again, so code that changes either has to keep them in step. The window's GL context
 * must be current when the renderer is made and whenever it draws.
 */
#include "engine/render/renderer.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/mesh.h"
#include "engine/render/overlay.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/render_library.h"
#include "engine/render/render_world.h"
#include "engine/render/shader_globals.h"
#include "engine/render/shaders.h"
#include "engine/render/text_label.h"
#include "engine/render/texture.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

namespace engine {
namespace {

// Nothing binds attribute names before linking, so the shaders have to declare these same
// locations themselves. Changing a number here means changing it in the shader text too.
enum attribute : GLuint {
    a_position = 0,
    a_normal = 1,
    a_uv = 2,
    a_color = 3,
    i_model = 4, // four columns: 4..7
    i_color = 8,
    a_color2 = 9,
    a_params = 10,
    a_local = 11,
};

// Geometry made each frame: particles, world text and the overlay.
struct dyn_vertex {
    // World space for particles and labels; for the overlay, pixels after the painter's transform.
    glm::vec3 pos;
    glm::vec2 uv;
    std::uint8_t color[4];
    // The outline colour of text; rectangles and particles leave it zero.
    std::uint8_t color2[4];
    // The third value picks the shape: 0 for a rectangle, 1 for text, 2 for a shadow. The first is
    // the corner radius, or the outline width for text; the fourth is a rectangle's outline width.
    // Particles leave all four at zero.
    glm::vec4 params;
    // For rectangles, the corner's offset from the centre and then the half size, both in
    // untransformed units. World text and particles leave it zero.
    glm::vec4 local;
};

// Uploaded as raw bytes and read as five vec4 attributes, so the members must stay in this order
// without padding: 64 bytes of matrix and 16 of colour, 80 per row.
struct instance_row {
    glm::mat4 model;
    glm::vec4 color;
};

// The values index the program arrays, so they must run from zero without gaps and count must stay
// last.
enum class program_id { lit, unlit, glass, flat, background, particle, text, overlay, flat_dynamic, count };
constexpr std::size_t program_count = static_cast<std::size_t>(program_id::count);

struct program_source {
    const char* name;
    std::string_view vertex;
    std::string_view fragment;
    bool dynamic; // uses the per-frame vertex layout
};

// Pairs each program with its shader text. The dynamic flag must agree with the vertex shader,
// since it decides which flat program can stand in when this one fails to build.
program_source source_of(program_id id) {
    using namespace shaders;
    switch (id) {
    case program_id::lit:
        return {"lit", mesh_vertex, lit_fragment, false};
    case program_id::unlit:
        return {"unlit", mesh_vertex, unlit_fragment, false};
    case program_id::glass:
        return {"glass", mesh_vertex, glass_fragment, false};
    case program_id::flat:
        return {"flat", mesh_vertex, flat_fragment, false};
    case program_id::background:
        return {"background", background_vertex, background_fragment, false};
    case program_id::particle:
        return {"particle", dynamic_vertex, particle_fragment, true};
    case program_id::text:
        return {"text", dynamic_vertex, text_fragment, true};
    case program_id::overlay:
        return {"overlay", dynamic_vertex, overlay_fragment, true};
    case program_id::flat_dynamic:
        return {"flat dynamic", dynamic_vertex, flat_dynamic_fragment, true};
    case program_id::count:
        break;
    }
    // Only reached for count or a value outside the enum; the switch has no default, so a compiler
    // can warn when a new program is left out.
    return {"flat", mesh_vertex, flat_fragment, false};
}

// Plain mapping from a material's shader kind. Mesh draws go through mesh_program instead, which
// keeps out the kinds whose vertex shaders are not the mesh one.
program_id program_for(shader_kind kind) {
    switch (kind) {
    case shader_kind::lit:
        return program_id::lit;
    case shader_kind::unlit:
        return program_id::unlit;
    case shader_kind::glass:
        return program_id::glass;
    case shader_kind::flat:
        return program_id::flat;
    case shader_kind::background:
        return program_id::background;
    case shader_kind::particle:
        return program_id::particle;
    case shader_kind::text:
        return program_id::text;
    }
    return program_id::flat;
}

// The scope decides when a uniform is sent: builtin and global values once per pass in
// use_program, material values when the material changes in apply_material. The additive flag is
// the exception, a builtin that apply_material sends for each batch.
enum class uniform_scope { builtin, material, global };
enum class builtin { none, view_proj, camera_pos, time, screen, additive };

// Names a material sets; everything else a shader reads comes from the globals.
bool is_material_param(std::string_view n) {
    // A name missing from this list counts as a global: it is read from the shared globals once
    // per pass, and a value set on a material under that name never reaches the shader.
    static constexpr std::array names{"_MainTex",      "_MainTex_ST", "_TintColor", "_Color",    "_Fade",
                                      "_UnscaledTime", "_Rim",        "_RimColor",  "_Caustics", "_Haze",
                                      "_Sway",         "_Emission",   "_Keep"};
    for (std::string_view m : names)
        if (m == n) return true;
    return false;
}

struct uniform_slot {
    std::string name;
    GLint location = -1;
    GLenum type = 0;
    uniform_scope scope = uniform_scope::global;
    builtin which = builtin::none;
    int unit = -1; // samplers
};

// A linked program with what was last sent to it. Uniform values belong to the GL program object,
// so the stamps here stay true while other programs are in use.
struct program {
    GLuint id = 0;
    bool dynamic = false;
    std::vector<uniform_slot> uniforms;
    // The pass in which the builtin and global uniforms were last sent. The renderer raises its
    // counter before the first draw, so zero means not yet.
    std::uint64_t pass_stamp = 0;
    // Only compared by address, not followed, so a material that has gone since does no harm here.
    // The revision beside it catches edits to the same material.
    const material* last_material = nullptr;
    std::uint64_t last_revision = 0;
};

struct gpu_mesh {
    // Checked against the map's key before reuse, because a new mesh can be given the address of
    // one that is gone. The sweep takes an empty owner as the sign that the copy can go.
    ref<const mesh> owner;
    std::uint64_t revision = 0;
    // A zero vao means nothing is uploaded, and a zero ibo means the vertices are drawn in order
    // without indices.
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei index_count = 0;
    GLsizei vertex_count = 0;
};

// Filter and wrap are remembered besides the revision, because they are plain settings on the
// texture that are compared on their own; a change to either uploads it again.
struct gpu_texture {
    ref<const texture> owner;
    std::uint64_t revision = 0;
    GLuint id = 0;
    texture_filter filter = texture_filter::bilinear;
    texture_wrap wrap = texture_wrap::clamp;
};

// Instances draw one mesh with a range of rows from the instance buffer. Quads draw a range of the
// per-frame vertices through the shared quad indices.
enum class batch_kind { instances, quads };

// One draw call's worth of work. The pointers are borrowed and need to hold only until the frame's
// draws are done, since the list is rebuilt for each world drawn.
struct batch {
    batch_kind kind = batch_kind::instances;
    program_id prog = program_id::lit;
    const material* mat = nullptr;
    const mesh* geometry = nullptr;
    const texture* tex = nullptr;
    std::size_t first = 0; // instance row or quad
    std::size_t count = 0;
    // May differ from the material's own mode: sprites and text with an opaque material are drawn
    // with alpha blending.
    blend_mode blend = blend_mode::opaque;
};

// Kept in the order the layers painted, which is also the order of drawing, since the overlay
// itself uses no depth test.
struct overlay_batch {
    const texture* tex = nullptr;
    std::size_t first = 0; // quad
    std::size_t count = 0;
    bool clip = false;
    screen_rect clip_rect;
    blend_mode blend = blend_mode::alpha;
    // Zero or more is an index into the frame's mesh passes; such an entry has no quads of its
    // own.
    int mesh_pass = -1; // a small 3D view in place of quads
};

// A small 3D view inside an overlay element: its meshes, where it lands on
// the screen and how it sees them.
struct ui_mesh_pass {
    std::size_t first = 0; // in the frame's overlay meshes
    std::size_t count = 0;
    // Goes straight from mesh space after the model matrix to the whole picture's clip space, with
    // the element's place on screen already included.
    glm::mat4 view_proj{1.0f};
    glm::vec3 eye{0.0f};
    screen_rect scissor; // pixels
};

// The vertex layout reads these bytes as normalised values, so the shader sees 0 to 1 again.
void pack(std::uint8_t out[4], color c) {
    out[0] = to_unorm8(c.x);
    out[1] = to_unorm8(c.y);
    out[2] = to_unorm8(c.z);
    out[3] = to_unorm8(c.w);
}

// Programs and shaders are separate kinds of GL object with their own query calls, so the caller
// has to say which one it passes.
std::string info_log(GLuint object, bool is_program) {
    GLint length = 0;
    if (is_program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the closing zero. An empty log reports 0 and still gets one byte here,
    // which the trimming below removes again, giving an empty string.
    std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    if (is_program)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// Returns 0 with the log filled in when the source does not compile, having deleted the shader
// object. On success the log is left alone and the caller must delete the result.
GLuint compile(GLenum stage, const std::string& source, std::string& log) {
    GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        log = info_log(s, false);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The world's surfaces face the camera when their corners run clockwise on
// screen: in the left-handed world (b - a) x (c - a) is then the outward normal.
constexpr GLenum front_face = GL_CW;

} // namespace

// Holds all GL objects and per-frame lists behind the public class. It is also the painter handed
// to the overlay layers, so their drawing calls land directly in the lists below.
struct renderer::impl : overlay_painter {
    context& ctx;
    shader_globals& globals;
    render_library& library;
    text_system& text;
    // Set by the renderer's constructor from start(). When false, rendering and reading back do
    // nothing and the destructor makes no GL calls.
    bool ok = false;
    bool es = false;
    std::string error;
    render_stats stats;

    std::array<program, program_count> programs{};
    // Each entry names itself, or one of the two flat programs when its own did not build.
    // use_program looks here first, so callers can ask for any id.
    std::array<program_id, program_count> use{}; // after fallbacks
    // Keyed by address, with the owner and revision inside each entry showing whether the copy
    // still matches.
    std::unordered_map<const mesh*, gpu_mesh> meshes;
    std::unordered_map<const texture*, gpu_texture> textures;
    // The world's quads and the overlay share dyn_vbo, so the world must be drawn before the
    // overlay is streamed. empty_vao has no attributes and serves the background, as a core
    // profile refuses to draw without a vertex array.
    GLuint instance_vbo = 0, dyn_vbo = 0, quad_ibo = 0, dyn_vao = 0, empty_vao = 0;
    // The first two are in bytes, as stream() counts them; the last is in quads.
    std::size_t instance_capacity = 0, dyn_capacity = 0, quad_capacity = 0;
    std::unique_ptr<texture> default_atmosphere;

    // These lists are members, not locals, so their memory is kept from frame to frame.
    draw_lists lists;
    std::vector<batch> batches;
    std::vector<instance_row> instances;
    std::vector<dyn_vertex> dyn;
    std::vector<std::pair<float, std::uint32_t>> order; // alpha particles, far to near
    std::vector<float> upload_scratch;
    std::vector<std::uint32_t> index_scratch;

    // The overlay being painted this frame.
    std::vector<dyn_vertex> overlay;
    std::vector<overlay_batch> overlay_batches;
    blend_mode overlay_blend = blend_mode::alpha; // of the rectangle being drawn
    std::vector<text_run> overlay_runs;
    text_layout overlay_layout;
    glm::mat4 overlay_transform{1.0f};
    // Kept beside the matrix so that the common case skips a matrix product for each corner.
    bool overlay_identity = true;
    bool clip_on = false;
    screen_rect clip_rect;
    // The meshes of every 3D view this frame, end to end; each pass names its own range.
    std::vector<overlay_mesh> ui_meshes;
    std::vector<ui_mesh_pass> ui_passes;
    std::vector<instance_row> ui_rows;
    // A sort key and the mesh's index within its pass, which is also its row in ui_rows.
    std::vector<std::pair<float, std::uint32_t>> ui_order;
    GLuint ui_instance_vbo = 0;
    std::size_t ui_instance_capacity = 0;

    std::uint64_t frame = 0;
    // Raised whenever the projection, the eye or the globals may differ from the last pass. Each
    // program then sends those uniforms again at its next use.
    std::uint64_t pass_stamp = 0;
    view_state view;
    // The camera's axes in world space, used to turn particle sprites towards it.
    glm::vec3 cam_right{1, 0, 0}, cam_up{0, 1, 0};
    float time = 0;
    float unscaled_time = 0;
    // The size the game draws at, never below 1 once a frame starts, so the overlay can divide by
    // it.
    int width = 1, height = 1;
    // The picture's size and the window's, and the image it is drawn into
    // when they differ.
    int out_w = 1, out_h = 1;
    bool scaling = false;
    GLuint scaled_fbo = 0, scaled_color = 0, scaled_depth = 0;
    int scaled_w = 0, scaled_h = 0;
    // The last size for which no image could be made; it is not tried again each frame.
    int scaled_failed_w = 0, scaled_failed_h = 0;

    // Current GL state, so draws only change what differs.
    GLuint bound_program = 0;
    GLuint bound_unit0 = 0;
    // -1 stands for unknown and matches no real value, so the next setter always calls GL.
    int blend_state = -1, depth_write_state = -1, depth_test_state = -1, cull_state = -1;

    explicit impl(context& c)
        : ctx(c), globals(c.service<shader_globals>()), library(c.service<render_library>()),
          text(c.service<text_system>()) {}

    // --- set-up -------------------------------------------------------------

    bool start() {
        // Comes first because the version queries and every GL call after it need a current
        // context.
        if (!SDL_GL_GetCurrentContext()) {
            error = "render: no OpenGL context is current; the renderer needs the window's context";
            return false;
        }
        // The version is ten times the major number plus the minor, so 3.2 comes back as 32. That
        // fails the desktop limit of 33, and the message below splits it into "3.2" again; GL ES
        // 3.0 gives 30 and passes.
        int version = epoxy_gl_version();
        es = !epoxy_is_desktop_gl();
        if ((!es && version < 33) || (es && version < 30)) {
            error = "render: OpenGL 3.3 core (or GL ES 3.0) is needed, this driver offers " +
                    std::to_string(version / 10) + "." + std::to_string(version % 10);
            return false;
        }
        for (std::size_t i = 0; i < program_count; ++i) {
            auto id = static_cast<program_id>(i);
            program_source src = source_of(id);
            std::string log;
            if (!build(programs[i], src.vertex, src.fragment, log))
                log_error("render: the ", src.name, " shader does not compile; drawing it flat.\n", log);
            // Set after build(), which resets the whole program on success. A failed program needs
            // the flag too, for choosing its fallback.
            programs[i].dynamic = src.dynamic;
        }
        // These two replace whatever else fails and have nothing behind them, one for each vertex
        // layout, so without either of them the renderer gives up.
        if (!programs[static_cast<std::size_t>(program_id::flat)].id ||
            !programs[static_cast<std::size_t>(program_id::flat_dynamic)].id) {
            error = "render: even the flat shader does not compile on this driver";
            return false;
        }
        resolve_fallbacks();

        glGenBuffers(1, &instance_vbo);
        glGenBuffers(1, &dyn_vbo);
        glGenBuffers(1, &quad_ibo);
        glGenVertexArrays(1, &dyn_vao);
        glGenVertexArrays(1, &empty_vao);
        glBindVertexArray(dyn_vao);
        // Each attribute pointer records the buffer bound at that moment. The buffer keeps its
        // name when stream() gives it new storage, so this set-up is needed only once.
        glBindBuffer(GL_ARRAY_BUFFER, dyn_vbo);
        auto attrib = [](GLuint loc, GLint n, GLenum type, bool norm, std::size_t offset) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, n, type, norm ? GL_TRUE : GL_FALSE, sizeof(dyn_vertex),
                                  reinterpret_cast<const void*>(offset));
        };
        attrib(a_position, 3, GL_FLOAT, false, offsetof(dyn_vertex, pos));
        attrib(a_uv, 2, GL_FLOAT, false, offsetof(dyn_vertex, uv));
        attrib(a_color, 4, GL_UNSIGNED_BYTE, true, offsetof(dyn_vertex, color));
        attrib(a_color2, 4, GL_UNSIGNED_BYTE, true, offsetof(dyn_vertex, color2));
        attrib(a_params, 4, GL_FLOAT, false, offsetof(dyn_vertex, params));
        attrib(a_local, 4, GL_FLOAT, false, offsetof(dyn_vertex, local));
        // Also ties the index buffer to dyn_vao, because that binding is part of the vertex array.
        ensure_quads(8192);
        glBindVertexArray(0);

        instances.reserve(8192);
        dyn.reserve(16384);
        overlay.reserve(16384);
        batches.reserve(2048);
        overlay_batches.reserve(256);
        order.reserve(4096);
        overlay_runs.reserve(64);
        ui_meshes.reserve(256);
        ui_passes.reserve(64);
        ui_rows.reserve(256);
        ui_order.reserve(256);
        glGenBuffers(1, &ui_instance_vbo);

        default_atmosphere = make_default_atmosphere();
        glFrontFace(front_face);
        // The background lies at the far plane, at the same depth the buffer is cleared to. A
        // strict less-than test would reject it everywhere.
        glDepthFunc(GL_LEQUAL);
        return true;
    }

    ~impl() override {
        // After the window has gone its context took every GL object along.
        if (!ok || !SDL_GL_GetCurrentContext()) return;
        release_scaled_target();
        for (auto& [m, g] : meshes)
            release(g);
        for (auto& [t, g] : textures)
            glDeleteTextures(1, &g.id);
        for (auto& p : programs)
            if (p.id) glDeleteProgram(p.id);
        glDeleteBuffers(1, &instance_vbo);
        glDeleteBuffers(1, &dyn_vbo);
        glDeleteBuffers(1, &quad_ibo);
        glDeleteBuffers(1, &ui_instance_vbo);
        glDeleteVertexArrays(1, &dyn_vao);
        glDeleteVertexArrays(1, &empty_vao);
    }

    // GLSL requires the version line before any other code, so it is put in front here. ES
    // fragment shaders have no default precision for floats, hence the extra lines.
    std::string header() const {
        return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    }

    // Compiles and links, and replaces p only when both succeed. On failure p is untouched, the
    // partial GL objects are deleted and the log begins with the stage that failed.
    bool build(program& p, std::string_view vertex, std::string_view fragment, std::string& log) {
        std::string vs = header() + std::string(vertex);
        // The shared atmosphere and text helpers go before each fragment body, so line numbers in
        // a compile log count from the top of this joined text.
        std::string fs = header() + std::string(shaders::atmosphere) + std::string(shaders::sdf_text) +
                         std::string(fragment);
        std::string stage_log;
        GLuint v = compile(GL_VERTEX_SHADER, vs, stage_log);
        if (!v) {
            log = "vertex stage: " + stage_log;
            return false;
        }
        GLuint f = compile(GL_FRAGMENT_SHADER, fs, stage_log);
        if (!f) {
            glDeleteShader(v);
            log = "fragment stage: " + stage_log;
            return false;
        }
        GLuint id = glCreateProgram();
        glAttachShader(id, v);
        glAttachShader(id, f);
        glLinkProgram(id);
        // GL only marks attached shaders for deletion; they stay alive as long as the linked
        // program needs them.
        glDeleteShader(v);
        glDeleteShader(f);
        GLint linked = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &linked);
        if (!linked) {
            log = "link: " + info_log(id, true);
            glDeleteProgram(id);
            return false;
        }
        if (p.id) glDeleteProgram(p.id);
        p = program{};
        p.id = id;
        introspect(p);
        return true;
    }

    // Asks the driver for the uniforms that survived linking and decides once where each value
    // comes from. The program is made current because glUniform calls act on the current program,
    // and bound_program follows so that the cache stays right.
    void introspect(program& p) {
        GLint count = 0;
        glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
        glUseProgram(p.id);
        bound_program = p.id;
        // Units 0 to 2 are kept for the main texture and the two atmosphere textures. A shader
        // with _MainTex, _AtmTex1 and one other sampler gets units 0, 1 and 3.
        int next_unit = 3;
        for (GLint i = 0; i < count; ++i) {
            char name[128];
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(p.id, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
            uniform_slot u;
            u.name.assign(name, static_cast<std::size_t>(length));
            u.location = glGetUniformLocation(p.id, name);
            u.type = type;
            // A name with this prefix that matches none of those below keeps builtin::none and is
            // never sent, so it stays at the shader's initial value.
            if (u.name.starts_with("u_")) {
                u.scope = uniform_scope::builtin;
                if (u.name == "u_view_proj") u.which = builtin::view_proj;
                if (u.name == "u_camera_pos") u.which = builtin::camera_pos;
                if (u.name == "u_time") u.which = builtin::time;
                if (u.name == "u_screen") u.which = builtin::screen;
                if (u.name == "u_additive") u.which = builtin::additive;
            } else {
                u.scope = is_material_param(u.name) ? uniform_scope::material : uniform_scope::global;
            }
            if (type == GL_SAMPLER_2D) {
                u.unit = u.name == "_MainTex"   ? 0
                         : u.name == "_AtmTex1" ? 1
                         : u.name == "_AtmTex2" ? 2
                                                : next_unit++;
                // The sampler's unit is stored in the program and does not change afterwards;
                // drawing only binds textures to that unit.
                glUniform1i(u.location, u.unit);
            }
            p.uniforms.push_back(std::move(u));
        }
    }

    // Has to run again after any program is rebuilt or lost. If glass fails it becomes flat, while
    // text becomes flat_dynamic, because the mesh version of flat reads attributes that the
    // per-frame layout does not provide.
    void resolve_fallbacks() {
        for (std::size_t i = 0; i < program_count; ++i) {
            bool built = programs[i].id != 0;
            use[i] = built ? static_cast<program_id>(i)
                           : (programs[i].dynamic ? program_id::flat_dynamic : program_id::flat);
        }
    }

    // Stands in for the atmosphere textures while nobody has published one. The first pixel
    // coordinate runs along the colour ramps and the second blends from the bottom ramp to the top
    // one.
    std::unique_ptr<texture> make_default_atmosphere() {
        // The same ramp the atmospheres publish, from the built-in colours.
        auto col = [&](const char* n) {
            return glm::vec3(shader_globals::default_vector(n).value_or(glm::vec4(0.1f, 0.3f, 0.4f, 1)));
        };
        auto ramp = [&](const char* c1, const char* c2, const char* c3, const char* c4) {
            gradient g;
            // The ramp starts at half the first colour, reaches it in full at 0.2 and changes to
            // the second by 0.225, a narrow band that makes a visible edge; the rest spreads out
            // to 1.
            g.add_color_key({col(c1) * 0.5f, 0});
            g.add_color_key({col(c1), 0.2f});
            g.add_color_key({col(c2), 0.225f});
            g.add_color_key({col(c3), 0.65f});
            g.add_color_key({col(c4), 1});
            return g;
        };
        gradient top = ramp("atm_color1", "atm_color2", "atm_color3", "atm_color4");
        gradient bottom = ramp("atm_color1_down", "atm_color2_down", "atm_color3_down", "atm_color4_down");
        constexpr int size = 128;
        auto t = std::make_unique<texture>("default atmosphere", size, size);
        for (int i = 0; i < size; ++i) {
            float u = static_cast<float>(i) / size;
            color a = bottom.evaluate(u), b = top.evaluate(u);
            for (int j = 0; j < size; ++j) {
                // At j = 64 of 128 the two ramps are mixed half and half. The last row stops at
                // 127/128, just short of the pure top ramp.
                color c = glm::mix(a, b, static_cast<float>(j) / size);
                c.w = 1;
                t->set_pixel(i, j, c);
            }
        }
        return t;
    }

    // --- GPU resources ------------------------------------------------------

    void release(gpu_mesh& g) {
        // Accepts a copy that was never uploaded or only partly filled. The ids are zeroed
        // afterwards, so a second call does nothing and mesh_for sees that an upload is needed.
        if (g.vao) glDeleteVertexArrays(1, &g.vao);
        if (g.vbo) glDeleteBuffers(1, &g.vbo);
        if (g.ibo) glDeleteBuffers(1, &g.ibo);
        g.vao = g.vbo = g.ibo = 0;
    }

    // Gives the up-to-date GPU copy, or null for a mesh without vertices. An upload unbinds the
    // vertex array, so callers bind the returned vao after this call. The pointer stays good while
    // other meshes are added, since the map does not move its elements.
    gpu_mesh* mesh_for(const mesh& m) {
        gpu_mesh& g = meshes[&m];
        if (g.vao && g.owner.get() == &m && g.revision == m.revision) return &g;
        upload(m, g);
        return g.vertex_count > 0 ? &g : nullptr;
    }

    // Interleaves the mesh's separate arrays into one buffer of 12 floats per vertex, with the old
    // copy's objects deleted first.
    void upload(const mesh& m, gpu_mesh& g) {
        ++stats.uploads;
        release(g);
        g.owner.reset(&m);
        g.revision = m.revision;
        const std::size_t n = m.positions.size();
        constexpr std::size_t stride = 12;
        upload_scratch.resize(n * stride);
        for (std::size_t i = 0; i < n; ++i) {
            float* v = &upload_scratch[i * stride];
            // Optional arrays may be missing or shorter than the positions. The gaps get a normal
            // along -Z, a zero uv and white, so the colour leaves the material's own unchanged if
            // the shader multiplies by it.
            glm::vec3 nrm = i < m.normals.size() ? m.normals[i] : glm::vec3(0, 0, -1);
            glm::vec2 uv = i < m.uvs.size() ? m.uvs[i] : glm::vec2(0);
            glm::vec4 c = i < m.colors.size() ? m.colors[i] : glm::vec4(1);
            const glm::vec3& p = m.positions[i];
            // 3 + 3 + 2 + 4 floats, 48 bytes. The attributes below start at floats 0, 3, 6 and 8
            // and must follow this order.
            float row[stride] = {p.x, p.y, p.z, nrm.x, nrm.y, nrm.z, uv.x, uv.y, c.x, c.y, c.z, c.w};
            std::memcpy(v, row, sizeof(row));
        }
        // Indices past the vertices would read outside the buffer: such
        // triangles are dropped with a warning.
        index_scratch.clear();
        bool bad = false;
        // One or two indices left over at the end form no triangle and are ignored: with 7 indices
        // the loop takes 0 to 5 and stops.
        for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            std::uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
            if (a >= n || b >= n || c >= n) {
                bad = true;
                continue;
            }
            index_scratch.insert(index_scratch.end(), {a, b, c});
        }
        if (bad)
            log_warning("render: mesh '", m.name,
                        "' has indices past its vertices; those triangles are skipped");
        g.vertex_count = static_cast<GLsizei>(n);
        g.index_count = static_cast<GLsizei>(index_scratch.size());
        // Leaves the vao at zero and both counts at zero, which mesh_for reports as null.
        if (n == 0) return;
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload_scratch.size() * sizeof(float)),
                     upload_scratch.data(), GL_STATIC_DRAW);
        auto attrib = [](GLuint loc, GLint count, std::size_t offset) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, count, GL_FLOAT, GL_FALSE, stride * sizeof(float),
                                  reinterpret_cast<const void*>(offset * sizeof(float)));
        };
        attrib(a_position, 3, 0);
        attrib(a_normal, 3, 3);
        attrib(a_uv, 2, 6);
        attrib(a_color, 4, 8);
        // Tests the mesh's own list, not the filtered one. If every triangle was dropped there is
        // still an index buffer with a count of zero, and the draw is skipped; without it the
        // vertices would be drawn as if the mesh had no indices.
        if (!m.indices.empty()) {
            glGenBuffers(1, &g.ibo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(index_scratch.size() * sizeof(std::uint32_t)),
                         index_scratch.data(), GL_STATIC_DRAW);
        }
        // The four matrix columns and the colour advance once per instance instead of once per
        // vertex. Their pointers are set at each draw, because the starting row differs from batch
        // to batch.
        for (GLuint k = 0; k < 5; ++k) {
            glEnableVertexAttribArray(i_model + k);
            glVertexAttribDivisor(i_model + k, 1);
        }
        glBindVertexArray(0);
    }

    // Gives the GL name of an up-to-date copy, uploading if needed. No texture, or one without
    // pixels, becomes the library's white one, so every sampler has something complete to read.
    GLuint texture_id(const texture* t) {
        if (!t || t->width() <= 0 || t->height() <= 0) t = &library.white();
        gpu_texture& g = textures[t];
        if (g.id && g.owner.get() == t && g.revision == t->revision() && g.filter == t->filter &&
            g.wrap == t->wrap)
            return g.id;
        ++stats.uploads;
        // A changed texture keeps its GL name and only gets new contents.
        if (!g.id) glGenTextures(1, &g.id);
        g.owner.reset(t);
        g.revision = t->revision();
        g.filter = t->filter;
        g.wrap = t->wrap;
        // The upload goes through unit 0 and replaces what was bound there, so the cached binding
        // is updated with it.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g.id);
        bound_unit0 = g.id;
        // Single-channel rows can have any byte length. With GL's default alignment of 4, a row 5
        // pixels wide would be read as 8 bytes and the image would slant.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        bool r8 = t->format() == texture_format::r8;
        glTexImage2D(GL_TEXTURE_2D, 0, r8 ? GL_R8 : GL_RGBA8, t->width(), t->height(), 0,
                     r8 ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, t->texels().data());
        GLint filter = t->filter == texture_filter::point ? GL_NEAREST : GL_LINEAR;
        GLint wrap = t->wrap == texture_wrap::repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps; left at
        // that, the texture would be incomplete and would not sample properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        return g.id;
    }

    // texture_id runs first because it may upload and so change unit 0; the cached value is
    // compared only after that. Unit 0 is made active again at the end, so other code can rely on
    // it.
    void bind_unit(int unit, const texture* t) {
        GLuint id = texture_id(t);
        if (unit == 0 && bound_unit0 == id) return;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, id);
        if (unit == 0) bound_unit0 = id;
        glActiveTexture(GL_TEXTURE0);
    }

    // Released assets leave GPU copies behind; sweep them now and then.
    void sweep() {
        // Runs every 300 frames. erase() hands back the next entry, so the iterator only steps
        // forward when nothing was removed.
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (!it->second.owner) {
                release(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (!it->second.owner) {
                glDeleteTextures(1, &it->second.id);
                // GL may give a deleted name to the next texture made. A stale cached value would
                // then match it and the new texture would never be bound.
                if (bound_unit0 == it->second.id) bound_unit0 = 0;
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Grows the index buffer shared by all quads, at least doubling it, and never shrinks it. The
    // contents depend only on the quad's number, so nothing needs rewriting between frames.
    // Growing leaves dyn_vao bound.
    void ensure_quads(std::size_t quads) {
        if (quads <= quad_capacity) return;
        std::size_t capacity = std::max(quads, quad_capacity * 2);
        std::vector<std::uint32_t> idx(capacity * 6);
        for (std::size_t q = 0; q < capacity; ++q) {
            auto b = static_cast<std::uint32_t>(q * 4);
            // Two triangles over the corners in the order they are pushed. Quad 2 starts at vertex
            // 8 and gives 8, 9, 10 and 10, 11, 8. With corners pushed from lower left to upper
            // left and around, both run clockwise, which is the front side.
            std::uint32_t quad[6] = {b, b + 1, b + 2, b + 2, b + 3, b};
            std::memcpy(&idx[q * 6], quad, sizeof(quad));
        }
        // The element buffer binding is stored in the bound vertex array, so this must be dyn_vao;
        // with another one bound, that one's indices would be replaced.
        glBindVertexArray(dyn_vao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)),
                     idx.data(), GL_STATIC_DRAW);
        quad_capacity = capacity;
    }

    // Replaces the whole content of a per-frame buffer. Draws already issued keep the old storage,
    // so a buffer can be streamed again later in the same frame, as dyn_vbo is for the overlay.
    template <class T> void stream(GLuint buffer, const std::vector<T>& data, std::size_t& capacity) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        std::size_t bytes = data.size() * sizeof(T);
        if (bytes > capacity) {
            // Doubling keeps growth rare: a capacity of 1000 bytes that must hold 1200 becomes
            // 2000.
            capacity = std::max(bytes, capacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        } else {
            // Orphan last frame's copy so the driver need not wait for it.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        }
        // An empty list still gets fresh storage but has nothing to copy.
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data.data());
    }

    // --- state ----------------------------------------------------------------

    void set_blend(blend_mode b) {
        int s = static_cast<int>(b);
        if (s == blend_state) return;
        blend_state = s;
        if (b == blend_mode::opaque) {
            glDisable(GL_BLEND);
            return;
        }
        glEnable(GL_BLEND);
        // In both modes the source colour is weighted by its alpha. They differ in the
        // destination's alpha: alpha blending builds up coverage there, while every other mode
        // adds light and leaves it as it was.
        if (b == blend_mode::alpha)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    }

    // Test and write are cached apart. GL writes no depth while the test is off, whatever the mask
    // says, but the mask also governs clearing.
    void set_depth(bool test, bool write) {
        if (static_cast<int>(test) != depth_test_state) {
            depth_test_state = test;
            test ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        }
        if (static_cast<int>(write) != depth_write_state) {
            depth_write_state = write;
            glDepthMask(write ? GL_TRUE : GL_FALSE);
        }
    }

    // The mode names the side that is dropped, and which side is the front comes from the
    // clockwise rule set in start().
    void set_cull(cull_mode c) {
        int s = static_cast<int>(c);
        if (s == cull_state) return;
        cull_state = s;
        if (c == cull_mode::off) {
            glDisable(GL_CULL_FACE);
            return;
        }
        glEnable(GL_CULL_FACE);
        glCullFace(c == cull_mode::back ? GL_BACK : GL_FRONT);
    }

    // The blend mode is a separate argument because a batch can override its material's own.
    void apply_state(const material& m, blend_mode b) {
        set_blend(b);
        set_depth(m.depth_test, m.depth_write);
        set_cull(m.cull);
    }

    // --- uniforms -------------------------------------------------------------

    static void set_value(const uniform_slot& u, glm::vec4 v) {
        // Acts on the program in use. Narrower types take the leading components, and types other
        // than float and its vectors are ignored, which leaves matrices and samplers to their own
        // calls.
        switch (u.type) {
        case GL_FLOAT:
            glUniform1f(u.location, v.x);
            break;
        case GL_FLOAT_VEC2:
            glUniform2f(u.location, v.x, v.y);
            break;
        case GL_FLOAT_VEC3:
            glUniform3f(u.location, v.x, v.y, v.z);
            break;
        case GL_FLOAT_VEC4:
            glUniform4f(u.location, v.x, v.y, v.z, v.w);
            break;
        default:
            break;
        }
    }

    // Looks for the kind that matches the uniform first, then the other kind, then the built-in
    // default, then zero. A float of 0.5 read by a vec4 uniform fills all four components with
    // 0.5, and a vector read by a float uniform gives its x.
    glm::vec4 global_value(const uniform_slot& u) const {
        if (u.type == GL_FLOAT) {
            if (auto f = globals.find_float(u.name)) return glm::vec4(*f);
            if (auto v = globals.find_vector(u.name)) return *v;
            return glm::vec4(shader_globals::default_float(u.name).value_or(0.0f));
        }
        if (auto v = globals.find_vector(u.name)) return *v;
        if (auto f = globals.find_float(u.name)) return glm::vec4(*f);
        return shader_globals::default_vector(u.name).value_or(glm::vec4(0.0f));
    }

    // With only the first atmosphere texture published, both names show it, so a blend between
    // them changes nothing; with none, both get the built-in ramp. Other unknown names give null,
    // which is later bound as white.
    const texture* global_texture(std::string_view name) const {
        if (const texture* t = globals.find_texture(name)) return t;
        if (name == "_AtmTex2") {
            if (const texture* t = globals.find_texture("_AtmTex1")) return t;
        }
        if (name == "_AtmTex1" || name == "_AtmTex2") return default_atmosphere.get();
        return nullptr;
    }

    // Makes the program current, or its fallback, and returns the one really in use. view_proj is
    // only read at the program's first use after pass_stamp rises, so a caller with a new matrix
    // must raise the stamp first or the old matrix stays.
    program& use_program(program_id id, const glm::mat4& view_proj) {
        program& p = programs[static_cast<std::size_t>(use[static_cast<std::size_t>(id)])];
        if (bound_program != p.id) {
            glUseProgram(p.id);
            bound_program = p.id;
        }
        if (p.pass_stamp != pass_stamp) {
            p.pass_stamp = pass_stamp;
            // Forces the next apply_material to send everything again: some material values fall
            // back to the frame's time and would go stale although the material did not change.
            p.last_material = nullptr;
            for (const uniform_slot& u : p.uniforms) {
                if (u.scope == uniform_scope::builtin) {
                    switch (u.which) {
                    case builtin::view_proj:
                        glUniformMatrix4fv(u.location, 1, GL_FALSE, glm::value_ptr(view_proj));
                        break;
                    case builtin::camera_pos:
                        set_value(u, glm::vec4(view.position, 0));
                        break;
                    case builtin::time:
                        set_value(u, glm::vec4(time));
                        break;
                    case builtin::screen:
                        set_value(u, glm::vec4(width, height, 0, 0));
                        break;
                    default:
                        break;
                    }
                } else if (u.scope == uniform_scope::global) {
                    if (u.type == GL_SAMPLER_2D) {
                        if (u.unit > 0) bind_unit(u.unit, global_texture(u.name));
                    } else {
                        set_value(u, global_value(u));
                    }
                }
            }
        }
        return p;
    }

    // Expects p to be the program in use, since the uniforms go to whichever one is current. A
    // texture given by the draw wins over the material's own, and it is bound on each call because
    // unit 0 is shared by all programs.
    void apply_material(program& p, const material& m, const texture* override_tex, bool additive) {
        const texture* tex = override_tex ? override_tex : m.main_texture.get();
        bind_unit(0, tex);
        // Same material, same revision, same pass: the values are still in the program. Only the
        // additive flag can differ, as it comes from the batch's blend mode.
        if (p.last_material == &m && p.last_revision == m.revision()) {
            for (const uniform_slot& u : p.uniforms)
                if (u.which == builtin::additive) set_value(u, glm::vec4(additive ? 1.0f : 0.0f));
            return;
        }
        p.last_material = &m;
        p.last_revision = m.revision();
        for (const uniform_slot& u : p.uniforms) {
            if (u.which == builtin::additive) {
                set_value(u, glm::vec4(additive ? 1.0f : 0.0f));
                continue;
            }
            if (u.scope != uniform_scope::material || u.type == GL_SAMPLER_2D) continue;
            if (u.name == "_MainTex_ST") {
                // Scale in the first two components, offset in the last two.
                set_value(u, glm::vec4(m.main_texture_scale, m.main_texture_offset));
            } else if (u.name == "_UnscaledTime") {
                // The game drives it on materials that animate while paused;
                // the others follow the game clock at the same pace.
                set_value(u, glm::vec4(m.find_float(u.name).value_or(time * 0.2f)));
            } else if (u.type == GL_FLOAT) {
                set_value(u, glm::vec4(m.get_float(u.name)));
            } else {
                set_value(u, m.get_color(u.name));
            }
        }
    }

    // --- the frame --------------------------------------------------------------

    void render(scene* s) {
        // Starts a frame from scratch: sizes and clocks are read once, so everything in the frame
        // agrees on them. A null scene, or one without a camera, still gives a cleared picture
        // with the background.
        ++frame;
        stats = {};
        width = std::max(1, ctx.screen.width);
        height = std::max(1, ctx.screen.height);
        time = static_cast<float>(ctx.time.time);
        unscaled_time = static_cast<float>(ctx.time.unscaled_time);
        if (frame % 300 == 0) sweep();

        // State may have been touched by anyone between frames.
        blend_state = depth_write_state = depth_test_state = cull_state = -1;
        // GL never uses 0 as the name of a real program or texture, so these match nothing and the
        // first use binds afresh.
        bound_program = 0;
        bound_unit0 = 0;
        // Selects the target first, since the clear below applies to whatever framebuffer is
        // bound.
        begin_picture();
        // Clearing obeys both the scissor box and the depth mask. Left over from the last frame's
        // draws, either could leave part of the colour or all of the depth uncleared.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(0.03f, 0.12f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        render_world* world = s ? s->find_system<render_world>() : nullptr;
        camera* cam = world ? world->main_camera() : nullptr;
        // A new frame has a new view, time and perhaps globals, so each program must send them
        // again.
        ++pass_stamp;
        if (cam) {
            view = view_state::of(*cam);
            cam_right = cam->transform().right();
            cam_up = cam->transform().up();
        } else {
            view = view_state{};
        }
        if (cam)
            draw_world(*world);
        else
            draw_background(false);
        // Runs without a camera too, so menus show in a scene that has none.
        if (world) draw_overlays(*world);
        glBindVertexArray(0);
        end_picture();
    }

    // --- the picture's size -------------------------------------------------------

    // Where the frame is shown: the window's drawable size, else the screen's.
    glm::ivec2 output_size() const {
        // Uses the window's size only when both sides are known, and never returns less than 1 by
        // 1.
        const screen_state& sc = ctx.screen;
        if (sc.window_width > 0 && sc.window_height > 0) return {sc.window_width, sc.window_height};
        return {std::max(1, sc.width), std::max(1, sc.height)};
    }

    // A screen smaller (or larger) than the window renders into an image of
    // its own size, scaled to the window when the frame is done.
    void begin_picture() {
        const glm::ivec2 out = output_size();
        out_w = out.x;
        out_h = out.y;
        // A 1280x720 screen in a 1920x1080 window draws into its own image. If that image cannot
        // be made, scaling stays false and the viewport covers the window instead.
        scaling = (out_w != width || out_h != height) && scaled_target();
        // Once the sizes agree again the image is no longer needed, so its memory is given back.
        if (!scaling && out_w == width && out_h == height) release_scaled_target();
        // Without an image of its own the frame fills the window directly.
        bind_picture();
    }

    // Back to the frame's own target: for any pass that drew into a
    // framebuffer of its own in the middle of the frame.
    void bind_picture() const {
        // The viewport goes with the framebuffer: the screen's size for the image, the window's
        // size when drawing directly.
        glBindFramebuffer(GL_FRAMEBUFFER, scaling ? scaled_fbo : 0);
        if (scaling)
            glViewport(0, 0, width, height);
        else
            glViewport(0, 0, out_w, out_h);
    }

    // Does nothing when the frame was drawn straight to the window. A blit is also cut by the
    // scissor box, so that is turned off first, and only colour is copied since depth has no
    // further use.
    void end_picture() {
        if (!scaling) return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scaled_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, width, height, 0, 0, out_w, out_h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Makes the image on first need and again when the screen's size changes. Returns false if the
    // driver refuses, leaving no GL objects behind.
    bool scaled_target() {
        if (scaled_fbo && scaled_w == width && scaled_h == height) return true;
        if (scaled_failed_w == width && scaled_failed_h == height) return false; // tried already
        release_scaled_target();
        glGenFramebuffers(1, &scaled_fbo);
        glGenRenderbuffers(1, &scaled_color);
        glGenRenderbuffers(1, &scaled_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, scaled_color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, scaled_depth);
        // The image needs its own depth buffer, because the window's belongs to another
        // framebuffer.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, scaled_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scaled_color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scaled_depth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The size is remembered as failed, so the attempt and the warning are not repeated on
        // each following frame.
        if (!complete) {
            release_scaled_target();
            scaled_failed_w = width;
            scaled_failed_h = height;
            log_warning("render: cannot make a ", width, "x", height,
                        " image to scale up; drawing at the window's size instead");
            return false;
        }
        scaled_w = width;
        scaled_h = height;
        return true;
    }

    // Also cleans up after a failed attempt. Zeroing the size and names keeps scaled_target from
    // taking a deleted image for a ready one.
    void release_scaled_target() {
        if (scaled_fbo) glDeleteFramebuffers(1, &scaled_fbo);
        if (scaled_color) glDeleteRenderbuffers(1, &scaled_color);
        if (scaled_depth) glDeleteRenderbuffers(1, &scaled_depth);
        scaled_fbo = scaled_color = scaled_depth = 0;
        scaled_w = scaled_h = 0;
    }

    // After the opaque pass the water only fills what nothing covers: the
    // depth test at the far plane skips every pixel a surface already took.
    void draw_background(bool behind_opaque) {
        // Without a camera there is no opaque pass, and the depth test is off. Depth is never
        // written, so transparent surfaces drawn later are tested only against the opaque ones.
        set_blend(blend_mode::opaque);
        set_depth(behind_opaque, false);
        set_cull(cull_mode::off);
        use_program(program_id::background, view.view_projection);
        // The flat fallback needs mesh data that is not there, so the clear colour is left
        // showing.
        if (use[static_cast<std::size_t>(program_id::background)] != program_id::background) return;
        glBindVertexArray(empty_vao);
        // One triangle with no vertex data; the vertex shader has only the vertex number to work
        // from.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.draw_calls;
    }

    // Works in two steps: all items are first turned into rows, vertices and batches, then
    // uploaded in one go and drawn. Uploading between draws would replace the buffers the
    // remaining batches point into.
    void draw_world(render_world& world) {
        collect_draws(world, view, library, lists);
        lists.sort();
        batches.clear();
        instances.clear();
        dyn.clear();
        for (const draw_item& item : lists.opaque)
            add_item(item);
        // Marks where the transparent batches begin, so that the background can be drawn between
        // the two groups and glass or sprites blend over it.
        const std::size_t opaque_batches = batches.size();
        for (const draw_item& item : lists.transparent)
            add_item(item);

        glBindVertexArray(0);
        stream(instance_vbo, instances, instance_capacity);
        stream(dyn_vbo, dyn, dyn_capacity);
        ensure_quads(dyn.size() / 4);

        for (std::size_t i = 0; i < opaque_batches; ++i)
            draw_batch(batches[i]);
        draw_background(true);
        for (std::size_t i = opaque_batches; i < batches.size(); ++i)
            draw_batch(batches[i]);
    }

    // Background, particle and text programs have other vertex shaders, so a mesh with such a
    // material is drawn unlit.
    program_id mesh_program(const material& m) const {
        switch (m.shader) {
        case shader_kind::lit:
        case shader_kind::unlit:
        case shader_kind::glass:
        case shader_kind::flat:
            return program_for(m.shader);
        default:
            return program_id::unlit;
        }
    }

    // Turns rows already placed in instances into a batch, joining the previous one where it can.
    void add_instances(const draw_item& item, const mesh* geometry, std::size_t first, std::size_t count) {
        const material& m = *item.mat;
        if (!batches.empty()) {
            batch& last = batches.back();
            // Only the last batch is considered, which keeps the sorted order. The new rows must
            // also follow directly: a batch with first 3 and count 2 accepts row 5 and then has
            // count 3.
            if (last.kind == batch_kind::instances && last.mat == &m && last.geometry == geometry &&
                last.tex == item.tex && last.first + last.count == first) {
                last.count += count;
                return;
            }
        }
        batch b;
        b.kind = batch_kind::instances;
        b.prog = mesh_program(m);
        b.mat = &m;
        b.geometry = geometry;
        b.tex = item.tex;
        b.first = first;
        b.count = count;
        b.blend = m.blend;
        batches.push_back(b);
    }

    // item.source says what item.object points to, and the casts rely on it; a wrong tag would
    // read one type as another.
    void add_item(const draw_item& item) {
        switch (item.source) {
        case draw_source::mesh: {
            std::size_t first = instances.size();
            instances.push_back({item.model, glm::vec4(1.0f)});
            add_instances(item, item.geometry, first, 1);
            break;
        }
        case draw_source::particles:
            add_particles(item, *static_cast<const particle_emitter*>(item.object));
            break;
        case draw_source::label:
            add_label(item, *static_cast<const text_label*>(item.object));
            break;
        }
    }

    // With a mesh, each particle becomes one instance and the emitter takes one batch at most.
    // Without one, each becomes a quad turned towards the camera, built here on the CPU.
    void add_particles(const draw_item& item, const particle_emitter& e) {
        auto live = e.particles();
        stats.particles += static_cast<int>(live.size());
        if (item.geometry) {
            std::size_t first = instances.size();
            for (const particle& p : live) {
                float size = e.size_of(p);
                // Read from right to left: scale by the particle's size, turn, move to its place,
                // then apply the emitter's own matrix.
                glm::mat4 m = glm::translate(item.model, p.position) *
                              glm::mat4_cast(transform::quat_from_euler(p.rotation)) *
                              glm::scale(glm::mat4(1.0f), glm::vec3(size));
                instances.push_back({m, e.color_of(p)});
            }
            add_instances(item, item.geometry, first, live.size());
            return;
        }
        const material& m = *item.mat;
        // A sprite is never drawn opaque; the batch carries the changed mode and the material is
        // left alone.
        blend_mode blend = m.blend == blend_mode::opaque ? blend_mode::alpha : m.blend;
        // Alpha-blended sprites need far ones first; added light does not care.
        order.clear();
        // The keys are view depths only for alpha blending. Otherwise they are all zero and the
        // particles keep the emitter's order.
        for (std::uint32_t i = 0; i < live.size(); ++i) {
            glm::vec3 w = glm::vec3(item.model * glm::vec4(live[i].position, 1.0f));
            order.emplace_back(blend == blend_mode::alpha ? view.depth_of(w) : 0.0f, i);
        }
        if (blend == blend_mode::alpha)
            std::sort(order.begin(), order.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
        // Taken from the length of the matrix's X axis and used for both directions of the sprite.
        float scale = glm::length(glm::vec3(item.model[0]));
        std::size_t first_quad = dyn.size() / 4;
        for (const auto& [depth, i] : order) {
            const particle& p = live[i];
            glm::vec3 c = glm::vec3(item.model * glm::vec4(p.position, 1.0f));
            float half = e.size_of(p) * 0.5f * scale;
            // A sprite always faces the camera, so only the roll around the view axis applies. At
            // 90 degrees the cosine is 0 and the sine 1: r points up and u points left, a quarter
            // turn anticlockwise.
            float a = glm::radians(p.rotation.z);
            float cs = std::cos(a), sn = std::sin(a);
            glm::vec3 r = (cam_right * cs + cam_up * sn) * half;
            glm::vec3 u = (cam_up * cs - cam_right * sn) * half;
            dyn_vertex v{};
            pack(v.color, e.color_of(p));
            // Lower left, upper left, upper right, lower right: the order the shared quad indices
            // expect.
            v.pos = c - r - u;
            v.uv = {0, 0};
            dyn.push_back(v);
            v.pos = c - r + u;
            v.uv = {0, 1};
            dyn.push_back(v);
            v.pos = c + r + u;
            v.uv = {1, 1};
            dyn.push_back(v);
            v.pos = c + r - u;
            v.uv = {1, 0};
            dyn.push_back(v);
        }
        batch b;
        b.kind = batch_kind::quads;
        b.prog = program_id::particle;
        b.mat = &m;
        b.tex = item.tex;
        b.first = first_quad;
        b.count = live.size();
        b.blend = blend;
        batches.push_back(b);
    }

    // With a spread of 0.1 em, for example, an outline of 0.05 em becomes 0.05 / 0.2 = 0.25. The
    // upper limit of 0.45 keeps the outline inside the range the field can express.
    static float outline_param(float outline_em) {
        // Ems to distance-field units: the field's 0..1 spans two spreads.
        return std::clamp(outline_em / (2.0f * font::spread_em()), 0.0f, 0.45f);
    }

    // Adds one batch for each label that has glyphs; without a default font or glyphs the label is
    // skipped silently.
    void add_label(const draw_item& item, const text_label& label) {
        font* f = text.default_font();
        if (!f) return;
        const auto& quads = label.glyphs(*f);
        if (quads.empty()) return;
        stats.glyphs += static_cast<int>(quads.size());
        // The glyph corners come in the label's own units, so the character size scales them
        // before the label's matrix places them.
        glm::mat4 m = item.model * glm::scale(glm::mat4(1.0f), glm::vec3(label.character_size));
        std::size_t first_quad = dyn.size() / 4;
        dyn_vertex v{};
        pack(v.color2, label.outline_color);
        // The same parameters as draw_text uses, so text in the world and in the overlay is
        // outlined alike.
        v.params = {outline_param(label.outline), 0.12f, 1, 0};
        auto corner = [&](glm::vec2 p, glm::vec2 uv) {
            v.pos = glm::vec3(m * glm::vec4(p, 0, 1));
            v.uv = uv;
            dyn.push_back(v);
        };
        for (const glyph_quad& q : quads) {
            pack(v.color, q.tint);
            corner(q.min, q.uv_min);
            corner({q.min.x, q.max.y}, {q.uv_min.x, q.uv_max.y});
            corner(q.max, q.uv_max);
            corner({q.max.x, q.min.y}, {q.uv_max.x, q.uv_min.y});
        }
        batch b;
        b.kind = batch_kind::quads;
        b.prog = program_id::text;
        b.mat = item.mat;
        // Takes the place of the material's texture when the batch is drawn.
        b.tex = &f->atlas();
        b.first = first_quad;
        b.count = quads.size();
        b.blend = item.mat->blend == blend_mode::opaque ? blend_mode::alpha : item.mat->blend;
        batches.push_back(b);
    }

    // The order matters: use_program must come before apply_material, whose uniforms go to the
    // current program.
    void draw_batch(const batch& b) {
        const material& m = *b.mat;
        apply_state(m, b.blend);
        program& p = use_program(b.prog, view.view_projection);
        apply_material(p, m, b.tex, b.blend == blend_mode::additive);
        if (b.kind == batch_kind::quads) {
            glBindVertexArray(dyn_vao);
            // The offset is in bytes: 6 indices of 4 bytes per quad, so quad 10 starts at byte
            // 240. The indices there already name vertices 40 and up, so no base vertex is needed.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count * 6), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(b.first * 6 * sizeof(std::uint32_t)));
            ++stats.draw_calls;
            stats.triangles += static_cast<int>(b.count * 2);
            return;
        }
        gpu_mesh* g = mesh_for(*b.geometry);
        if (!g) return;
        glBindVertexArray(g->vao);
        glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
        // GL 3.3 and ES 3.0 have no draw call with a first instance, so the pointers are moved to
        // the batch's first row instead; row 3 is at byte 240. They are set every time because
        // draw_ui_meshes points the same vertex array at another buffer.
        std::size_t offset = b.first * sizeof(instance_row);
        for (GLuint k = 0; k < 4; ++k)
            glVertexAttribPointer(i_model + k, 4, GL_FLOAT, GL_FALSE, sizeof(instance_row),
                                  reinterpret_cast<const void*>(offset + k * sizeof(glm::vec4)));
        glVertexAttribPointer(i_color, 4, GL_FLOAT, GL_FALSE, sizeof(instance_row),
                              reinterpret_cast<const void*>(offset + offsetof(instance_row, color)));
        auto count = static_cast<GLsizei>(b.count);
        if (g->ibo) {
            // The mesh had indices but none that could be used, so nothing is drawn.
            if (g->index_count == 0) return;
            glDrawElementsInstanced(GL_TRIANGLES, g->index_count, GL_UNSIGNED_INT, nullptr, count);
            stats.triangles += g->index_count / 3 * count;
        } else {
            glDrawArraysInstanced(GL_TRIANGLES, 0, g->vertex_count, count);
            stats.triangles += g->vertex_count / 3 * count;
        }
        ++stats.draw_calls;
        stats.instances += count;
    }

    // --- the overlay ------------------------------------------------------------

    void draw_overlays(render_world& world) {
        // The layers first paint into the lists through the painter interface, with no drawing
        // yet. Afterwards everything is uploaded once and the batches are drawn in order,
        // switching to 3D and back where a layer asked for it.
        if (world.overlays().empty()) return;
        overlay.clear();
        overlay_batches.clear();
        ui_meshes.clear();
        ui_passes.clear();
        // Reset once per frame, not between layers: a transform or clip set by one layer holds for
        // the next until it is set again.
        overlay_transform = glm::mat4(1.0f);
        overlay_identity = true;
        clip_on = false;
        for (overlay_layer* layer : world.overlays())
            layer->draw_overlay(*this);
        // A frame may hold only 3D views and no quads, so both lists are checked.
        if (overlay.empty() && ui_passes.empty()) return;

        glBindVertexArray(0);
        stream(dyn_vbo, overlay, dyn_capacity);
        ensure_quads(overlay.size() / 4);
        // The overlay needs a projection of its own, which use_program only sends in a new pass.
        ++pass_stamp;
        // Pixels with the origin at the lower left and y upwards, the same as GL's scissor: (0, 0)
        // maps to (-1, -1) and (width, height) to (1, 1).
        glm::mat4 pixels =
            glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
        set_blend(blend_mode::alpha);
        set_depth(false, false);
        set_cull(cull_mode::off);
        use_program(program_id::overlay, pixels);
        glBindVertexArray(dyn_vao);
        for (const overlay_batch& b : overlay_batches) {
            if (b.mesh_pass >= 0) {
                draw_ui_meshes(ui_passes[static_cast<std::size_t>(b.mesh_pass)]);
                // Back to the flat overlay where the view left it.
                ++pass_stamp;
                use_program(program_id::overlay, pixels);
                glBindVertexArray(dyn_vao);
                set_depth(false, false);
                set_cull(cull_mode::off);
                continue;
            }
            // GL reports an error for a negative scissor size, hence the lower limit of zero.
            if (b.clip) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(static_cast<GLint>(b.clip_rect.x), static_cast<GLint>(b.clip_rect.y),
                          static_cast<GLsizei>(std::max(0.0f, b.clip_rect.width)),
                          static_cast<GLsizei>(std::max(0.0f, b.clip_rect.height)));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            set_blend(b.blend);
            bind_unit(0, b.tex);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count * 6), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(b.first * 6 * sizeof(std::uint32_t)));
            ++stats.draw_calls;
            stats.triangles += static_cast<int>(b.count * 2);
        }
        glDisable(GL_SCISSOR_TEST);
    }

    // Must run before the quad's vertices are added, as it takes the quad's number from the
    // current length. A run of rectangles with the same texture, clip and blend becomes one draw.
    void overlay_quad_batch(const texture* tex) {
        std::size_t quad = overlay.size() / 4;
        if (!overlay_batches.empty()) {
            overlay_batch& last = overlay_batches.back();
            // The clip rectangle only counts while clipping is on; otherwise an old value would
            // split batches for no reason.
            bool same_clip = last.clip == clip_on &&
                             (!clip_on || std::memcmp(&last.clip_rect, &clip_rect, sizeof(clip_rect)) == 0);
            // A 3D view never takes in quads, so whatever is painted after it starts a new batch
            // and stays on top.
            if (last.mesh_pass < 0 && last.tex == tex && same_clip && last.blend == overlay_blend &&
                last.first + last.count == quad) {
                ++last.count;
                return;
            }
        }
        overlay_batches.push_back({tex, quad, 1, clip_on, clip_rect, overlay_blend});
    }

    // Uses the matrix without a perspective divide, so it suits moving, turning and scaling only.
    glm::vec3 to_screen(glm::vec2 p) const {
        if (overlay_identity) return {p, 0};
        return glm::vec3(overlay_transform * glm::vec4(p, 0, 1));
    }

    // A quad from its corners in pixels, with per-corner uv and local point.
    void overlay_quad(const texture* tex, glm::vec2 lo, glm::vec2 hi, glm::vec4 uv, dyn_vertex v,
                      glm::vec2 centre, glm::vec2 half) {
        // Claims the quad's place in a batch first, then adds the four corners in the shared
        // order. uv holds the lower corner's coordinates followed by the upper corner's.
        overlay_quad_batch(tex);
        auto corner = [&](glm::vec2 p, glm::vec2 t) {
            v.pos = to_screen(p);
            v.uv = t;
            // Measured before the transform, so rounded corners and outlines turn and scale
            // together with the rectangle.
            v.local = {p - centre, half};
            overlay.push_back(v);
        };
        corner(lo, {uv.x, uv.y});
        corner({lo.x, hi.y}, {uv.x, uv.w});
        corner(hi, {uv.z, uv.w});
        corner({hi.x, lo.y}, {uv.z, uv.y});
    }

    // overlay_painter
    glm::vec2 screen_size() const override { return {static_cast<float>(width), static_cast<float>(height)}; }

    void set_transform(const glm::mat4& m) override {
        overlay_transform = m;
        overlay_identity = m == glm::mat4(1.0f);
    }

    void set_clip(const screen_rect& r) override {
        // A rectangle without area turns clipping off. The rectangle is in screen pixels, and the
        // painter's transform is not applied to it.
        clip_on = r.width > 0 && r.height > 0;
        clip_rect = r;
    }

    // The pixel box a local rectangle covers under the overlay's transform.
    screen_rect pixel_box(const screen_rect& r) const {
        // All four corners are needed: once turned, two opposite ones no longer bound the shape. A
        // square of side 10 turned by 45 degrees covers a box about 14.1 wide.
        glm::vec2 lo{1e30f}, hi{-1e30f};
        for (glm::vec2 c : {glm::vec2{r.x, r.y}, glm::vec2{r.x + r.width, r.y},
                            glm::vec2{r.x, r.y + r.height}, glm::vec2{r.x + r.width, r.y + r.height}}) {
            glm::vec2 p{to_screen(c)};
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }

    // Rectangles that do not touch give a size of zero, not a negative one: for x ranges 0 to 10
    // and 20 to 30, x0 is 20, x1 is 10 and the width becomes 0.
    static screen_rect intersect(const screen_rect& a, const screen_rect& b) {
        float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
        float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }

    // Queues a 3D view between the quads painted before and after it; the drawing happens later in
    // draw_ui_meshes. The entries are copied because the span is only borrowed. A view with
    // nothing visible is dropped here.
    void draw_meshes(std::span<const overlay_mesh> meshes, const overlay_view& v) override {
        if (meshes.empty()) return;
        screen_rect box =
            intersect(pixel_box(v.area), {0, 0, static_cast<float>(width), static_cast<float>(height)});
        // The view's own clip is in local units and goes through the transform, while clip_rect is
        // already in pixels.
        if (v.clip.width > 0 && v.clip.height > 0) box = intersect(box, pixel_box(v.clip));
        if (clip_on) box = intersect(box, clip_rect);
        // Whole pixels, growing outward, so the cut never eats into the view.
        float x0 = std::floor(box.x), y0 = std::floor(box.y);
        // From x = 10.4 with a width of 5.2 the box runs to 15.6 and becomes 10 to 16, a width of
        // 6.
        box = {x0, y0, std::ceil(box.x + box.width) - x0, std::ceil(box.y + box.height) - y0};
        if (box.width <= 0 || box.height <= 0) return;

        // Local units to pixels (the overlay's 2D transform), then to clip space.
        const glm::mat4& t = overlay_transform;
        glm::mat4 place(1.0f);
        // Only the flat part of the transform is taken over. The z axis stays as it is, so the
        // depth from the view's projection survives for the depth test.
        place[0][0] = t[0][0];
        place[0][1] = t[0][1];
        place[1][0] = t[1][0];
        place[1][1] = t[1][1];
        place[3][0] = t[3][0];
        place[3][1] = t[3][1];
        glm::mat4 ndc(1.0f);
        // Pixels to clip space: in a picture 800 wide, x = 400 gives 400 * 2 / 800 - 1 = 0, the
        // middle. The offsets sit in the matrix's last column and are multiplied by w, so this
        // works for perspective views too.
        ndc[0][0] = 2.0f / static_cast<float>(width);
        ndc[1][1] = 2.0f / static_cast<float>(height);
        ndc[3][0] = -1.0f;
        ndc[3][1] = -1.0f;

        ui_mesh_pass pass;
        pass.first = ui_meshes.size();
        pass.count = meshes.size();
        pass.view_proj = ndc * place * v.projection;
        pass.eye = v.eye;
        pass.scissor = box;
        ui_meshes.insert(ui_meshes.end(), meshes.begin(), meshes.end());
        overlay_batch b;
        b.first = overlay.size() / 4;
        b.count = 0;
        // Read before the pass is added, so it is the index the pass is about to get.
        b.mesh_pass = static_cast<int>(ui_passes.size());
        ui_passes.push_back(pass);
        overlay_batches.push_back(b);
    }

    // Draws one queued view into its box with depth testing, over whatever the overlay has already
    // drawn there.
    void draw_ui_meshes(const ui_mesh_pass& pass) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(static_cast<GLint>(pass.scissor.x), static_cast<GLint>(pass.scissor.y),
                  static_cast<GLsizei>(pass.scissor.width), static_cast<GLsizei>(pass.scissor.height));
        // Depth writing must be on before the clear, as the mask blocks clearing too. The scissor
        // limits the clear to this box, so the world's depth cannot hide the view's meshes.
        set_depth(true, true);
        glClear(GL_DEPTH_BUFFER_BIT);

        // Opaque meshes in their order, then the transparent ones by sorting
        // order and from far to near.
        ui_rows.clear();
        ui_order.clear();
        for (std::size_t i = 0; i < pass.count; ++i) {
            const overlay_mesh& m = ui_meshes[pass.first + i];
            // Every mesh gets a row, in the pass's order, so a mesh's index finds its row whatever
            // order the draws end up in.
            ui_rows.push_back({m.model, glm::vec4(1.0f)});
            const material& mat = m.mat ? *m.mat : library.default_lit();
            // The key has no effect here: only the entries after the opaque ones are sorted.
            if (!mat.is_transparent()) ui_order.emplace_back(-1e30f, static_cast<std::uint32_t>(i));
        }
        const std::size_t opaque = ui_order.size();
        for (std::size_t i = 0; i < pass.count; ++i) {
            const overlay_mesh& m = ui_meshes[pass.first + i];
            const material& mat = m.mat ? *m.mat : library.default_lit();
            if (!mat.is_transparent()) continue;
            const glm::vec3 centre =
                glm::vec3(m.model * glm::vec4(m.geometry->local_bounds().center(), 1.0f));
            const float far = glm::length(centre - pass.eye);
            // Ascending keys draw first. In order 0, distances 5 and 2 give -5 and -2, so the
            // farther comes first; order 1 at distance 5 gives 999995 and follows both. This holds
            // while distances stay well below a million.
            ui_order.emplace_back(static_cast<float>(m.sorting_order) * 1e6f - far,
                                  static_cast<std::uint32_t>(i));
        }
        // Stable, so meshes with equal keys keep the order they were queued in.
        std::stable_sort(ui_order.begin() + static_cast<std::ptrdiff_t>(opaque), ui_order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        glBindVertexArray(0);
        stream(ui_instance_vbo, ui_rows, ui_instance_capacity);

        const glm::vec3 world_eye = view.position;
        view.position = pass.eye; // the lighting looks from the view's own camera
        // The eye and the matrix have changed, so programs already used for the overlay or an
        // earlier view must send both again.
        ++pass_stamp;
        for (const auto& [key, i] : ui_order) {
            const overlay_mesh& m = ui_meshes[pass.first + i];
            const material& mat = m.mat ? *m.mat : library.default_lit();
            gpu_mesh* g = mesh_for(*m.geometry);
            if (!g) continue;
            apply_state(mat, mat.blend);
            program& p = use_program(mesh_program(mat), pass.view_proj);
            // No texture override, so the material's own is used.
            apply_material(p, mat, nullptr, mat.blend == blend_mode::additive);
            glBindVertexArray(g->vao);
            glBindBuffer(GL_ARRAY_BUFFER, ui_instance_vbo);
            const std::size_t offset = i * sizeof(instance_row);
            for (GLuint k = 0; k < 4; ++k)
                glVertexAttribPointer(i_model + k, 4, GL_FLOAT, GL_FALSE, sizeof(instance_row),
                                      reinterpret_cast<const void*>(offset + k * sizeof(glm::vec4)));
            glVertexAttribPointer(i_color, 4, GL_FLOAT, GL_FALSE, sizeof(instance_row),
                                  reinterpret_cast<const void*>(offset + offsetof(instance_row, color)));
            if (g->ibo) {
                if (g->index_count == 0) continue;
                glDrawElementsInstanced(GL_TRIANGLES, g->index_count, GL_UNSIGNED_INT, nullptr, 1);
                stats.triangles += g->index_count / 3;
            } else {
                glDrawArraysInstanced(GL_TRIANGLES, 0, g->vertex_count, 1);
                stats.triangles += g->vertex_count / 3;
            }
            ++stats.draw_calls;
        }
        // Put back so that the shared view again describes the world's camera for whatever
        // follows.
        view.position = world_eye;
        glDisable(GL_SCISSOR_TEST);
    }

    // Queues up to two quads: the shadow first, so that it lies under the fill, then the rectangle
    // itself.
    void draw_rect(const screen_rect& r, const rect_style& style) override {
        glm::vec2 lo{r.x, r.y}, hi{r.x + r.width, r.y + r.height};
        glm::vec2 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
        if (style.shadow.w > 0) {
            // The quad grows by twice the softness on each side to leave room for the fading edge;
            // a softness of 4 adds 8 units. The half size passed on stays the rectangle's, so the
            // shape itself does not grow.
            float grow = style.shadow_softness * 2;
            dyn_vertex v{};
            pack(v.color, style.shadow);
            v.params = {style.corner_radius, style.shadow_softness, 2, 0};
            glm::vec2 slo = lo + style.shadow_offset - grow, shi = hi + style.shadow_offset + grow;
            overlay_quad(&library.white(), slo, shi, {0, 0, 1, 1}, v, centre + style.shadow_offset, half);
        }
        dyn_vertex v{};
        pack(v.color, style.fill);
        // A negative outline counts as none.
        v.params = {style.corner_radius, 0, 0, std::max(0.0f, style.outline)};
        // An opaque rectangle still blends its rounded, soft edges.
        overlay_blend = style.blend == blend_mode::additive ? blend_mode::additive : blend_mode::alpha;
        overlay_quad(style.image ? style.image : &library.white(), lo, hi, style.uv, v, centre, half);
        // Shadows and text do not set the mode themselves and count on finding alpha here.
        overlay_blend = blend_mode::alpha;
    }

    // Lays the runs out in the box and queues one quad per glyph. The layout object is shared by
    // all calls, so its quads are used up before the next text is laid out. Without a default font
    // nothing is drawn.
    void draw_text(std::span<const text_run> runs, const screen_rect& box, const text_style& style) override {
        font* f = text.default_font();
        if (!f) return;
        overlay_layout.layout(*f, runs, style, box);
        dyn_vertex v{};
        pack(v.color2, style.outline_color);
        v.params = {outline_param(style.outline), 0.12f, 1, 0};
        for (const glyph_quad& q : overlay_layout.quads()) {
            pack(v.color, q.tint);
            // Centre and half size are zero, as glyphs take their shape from the atlas and not
            // from a rectangle.
            overlay_quad(&f->atlas(), q.min, q.max, {q.uv_min, q.uv_max}, v, {0, 0}, {0, 0});
        }
        stats.glyphs += static_cast<int>(overlay_layout.quads().size());
    }

    // Parses into the shared run list and passes it to the other overload, which only reads it.
    void draw_text(std::string_view rich_text, const screen_rect& box, const text_style& style) override {
        parse_rich_text(rich_text, overlay_runs);
        draw_text(std::span<const text_run>(overlay_runs), box, style);
    }
};

// Does not throw when start() fails: the reason is logged and kept in error(), and ok() tells the
// caller.
renderer::renderer(context& ctx) : impl_(std::make_unique<impl>(ctx)) {
    impl_->ok = impl_->start();
    if (!impl_->ok) log_error(impl_->error);
}

// Defined here because deleting the implementation needs its full definition.
renderer::~renderer() = default;

bool renderer::ok() const {
    return impl_->ok;
}
const std::string& renderer::error() const {
    return impl_->error;
}

// Does nothing when set-up failed, so callers need not check first. The scene may be null.
void renderer::render(scene* s) {
    if (impl_->ok) impl_->render(s);
}

// Reads the window's framebuffer, so call it after render() and before the buffers are swapped, as
// their content is not kept for certain after that. Width and height are outputs, and the result
// has four bytes per pixel without padding.
bool renderer::read_pixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
    if (!impl_->ok) return false;
    // The window's picture, scaled up already when the game draws smaller.
    const glm::ivec2 out = impl_->output_size();
    width = out.x;
    height = out.y;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL's rows start at the bottom; images start at the top. The window's
    // alpha means nothing, so the picture is opaque.
    rgba.resize(raw.size());
    std::size_t row = static_cast<std::size_t>(width) * 4;
    // Flips the rows: with a height of 3, image row 0 is copied from GL row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[static_cast<std::size_t>(y) * row],
                    &raw[static_cast<std::size_t>(height - 1 - y) * row], row);
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return glGetError() == GL_NO_ERROR;
}

// Has read_pixels's needs about when to call it. On failure error holds the reason, which is the
// set-up error if the renderer never started.
bool renderer::save_screenshot(const std::filesystem::path& file, std::string& error) const {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!read_pixels(rgba, w, h)) {
        error = impl_->ok ? "cannot read the frame back from OpenGL" : impl_->error;
        return false;
    }
    return write_png(file, rgba.data(), w, h, error);
}

// Like the three setters below, this only stores the value. A program picks it up at its first use
// in the next pass, so a change made in the middle of a pass may not reach programs already used
// in it.
void renderer::set_global_color(std::string_view name, color c) {
    impl_->globals.set_color(name, c);
}
void renderer::set_global_vector(std::string_view name, glm::vec4 v) {
    impl_->globals.set_vector(name, v);
}
void renderer::set_global_float(std::string_view name, float f) {
    impl_->globals.set_float(name, f);
}
void renderer::set_global_texture(std::string_view name, const texture* t) {
    impl_->globals.set_texture(name, t);
}

// Counts since the start of the latest render() call, which resets them.
const render_stats& renderer::stats() const {
    return impl_->stats;
}

// Counts the programs without a GL object, which are the ones drawn by a flat fallback. Reports 0
// when set-up failed, where ok() and error() tell the story instead.
int renderer::shader_failures() const {
    int n = 0;
    for (const auto& p : impl_->programs)
        n += p.id == 0;
    return impl_->ok ? n : 0;
}

// Swaps in new shader text while running. If it does not build, the old program is dropped as well
// and that kind is drawn flat, so the failure shows on screen. The overlay and flat dynamic
// programs have no shader kind and cannot be replaced this way.
bool renderer::rebuild_shader(shader_kind kind, std::string_view vertex, std::string_view fragment,
                              std::string& log) {
    if (!impl_->ok) {
        log = impl_->error;
        return false;
    }
    auto id = program_for(kind);
    program& p = impl_->programs[static_cast<std::size_t>(id)];
    // Built apart from the live program, which is deleted only once the result is known.
    program fresh;
    bool built = impl_->build(fresh, vertex, fragment, log);
    if (!built) {
        log_error("render: the replacement ", source_of(id).name,
                  " shader does not compile; drawing it flat.\n", log);
        if (p.id) glDeleteProgram(p.id);
        p = program{};
    } else {
        if (p.id) glDeleteProgram(p.id);
        fresh.dynamic = source_of(id).dynamic;
        p = std::move(fresh);
    }
    // Needed on the failure path, where the reset cleared the flag that resolve_fallbacks uses to
    // choose between the two flat programs.
    p.dynamic = source_of(id).dynamic;
    // build() may have made the new program current, and GL can reuse a deleted program's name, so
    // the cached value is dropped and the next use binds again.
    impl_->bound_program = 0;
    impl_->resolve_fallbacks();
    return built;
}

} // namespace engine
