/*
 * Holds the renderer's GLSL as constant strings. The atmosphere and sdf_text pieces have no main:
 * they supply uniforms and functions that other stages call, so their text has to come before
 * those stages in the assembled source. The mesh vertex stage feeds the lit, unlit, glass and flat
 * fragments, while the dynamic one feeds particles, text, overlay and flat dynamic; a varying must
 * keep the same name and type on both sides. The C++ compiler sees only strings, so a GLSL mistake
 * surfaces when the shader is compiled at run time.
 */
#include "engine/render/shaders.h"

namespace engine::shaders {

// Fragment stages only, as apply_haze reads gl_FragCoord. At the screen's middle water_color
// samples the ramp at u = 0.625 + 0.04 = 0.665 undimmed, while at the left or right border the
// colour is scaled by 0.78. For a camera at z = -10, a point straight ahead on z = 0 gets no haze;
// one at z = 5 gets d = 4.25 * 0.03 + 5 * 0.04 = 0.3275, a factor of about 0.28. The 0.88 cap
// leaves some of the object's own colour at any distance. In caustic the fifth power thins the
// bands: k = 0.5 drops to about 0.03.
const std::string_view atmosphere = R"glsl(
uniform vec4 atm_color1;
uniform vec4 atm_color2;
uniform vec4 atm_color3;
uniform vec4 atm_color4;
uniform vec4 atm_color1_down;
uniform vec4 atm_color2_down;
uniform vec4 atm_color3_down;
uniform vec4 atm_color4_down;
uniform sampler2D _AtmTex1;
uniform sampler2D _AtmTex2;
uniform float _AtmPhase;
uniform vec4 _HeroPos;
uniform float u_time;
uniform vec3 u_camera_pos;
uniform vec2 u_screen;

// Across the gradient texture: from the shadowed to the brightest colour of
// the water; up it: from the lower to the upper colours.
vec3 atm_ramp(vec2 uv) {
    vec3 from = texture(_AtmTex1, uv).rgb;
    // Outside a blend the second texture need not be read.
    if (_AtmPhase <= 0.0) return from;
    return mix(from, texture(_AtmTex2, uv).rgb, min(_AtmPhase, 1.0));
}

// The open water seen at a point of the screen (0..1): darker and closer to
// the lower colours toward the bottom, brighter toward the top.
vec3 water_color(vec2 suv) {
    float v = clamp(suv.y, 0.0, 1.0);
    float centre = 1.0 - abs(suv.x * 2.0 - 1.0);
    float u = mix(0.3, 0.95, v) + centre * 0.04;
    vec3 c = atm_ramp(vec2(clamp(u, 0.0, 1.0), v));
    float edge = 1.0 - centre;
    return c * (1.0 - 0.22 * edge * edge * edge);
}

// The light from the surface, the one sun every lit surface shares.
vec3 sun_direction() { return normalize(vec3(0.25, 1.0, -0.45)); }

// From a surface point toward the camera.
vec3 eye_direction(vec3 world) {
    vec3 to_eye = u_camera_pos - world;
    return to_eye / max(length(to_eye), 1e-4);
}

// Things far from the camera or deep behind the course melt into the water
// and its lower colours.
float haze_factor(vec3 world) {
    // Haze begins just behind the course plane (z = 0), however far back
    // the camera stands.
    float dist = length(world - u_camera_pos);
    float d = max(dist - (abs(u_camera_pos.z) + 0.75), 0.0) * 0.03 + max(world.z, 0.0) * 0.04;
    return clamp(1.0 - exp(-d), 0.0, 0.88);
}

vec3 apply_haze(vec3 c, vec3 world, float strength) {
    float f = haze_factor(world) * strength;
    if (f <= 0.0) return c;
    vec2 suv = gl_FragCoord.xy / max(u_screen, vec2(1.0));
    vec3 target = mix(water_color(suv), atm_color2_down.rgb, 0.3);
    return mix(c, target, f);
}

// Light lines of the waves above: a warped sum of sines is bright where it
// crosses zero, which draws a moving net of thin bands.
float caustic(vec2 p, float t) {
    vec2 q = p + vec2(sin(p.y * 1.3 + t * 0.9), cos(p.x * 1.1 - t * 0.7)) * 0.6;
    float f = sin(q.x * 2.1 + t * 0.6) + sin(q.y * 2.3 - t * 0.5) + 0.8 * sin((q.x + q.y) * 1.5 - t * 0.8);
    float k = 1.0 - clamp(abs(f) * 0.6, 0.0, 1.0);
    float k2 = k * k;
    return k2 * k2 * k;
}
)glsl";

// Sway is applied before the model matrix, so it turns and scales with the instance. It grows with
// the square of local height: y = 0 stays put and y = 2 moves four times as far as y = 1. The
// phase comes from the instance's position, so plants in different places move out of step. For
// the normal, a scale of 2 along x turns (1, 1, 0) into (0.25, 1, 0) and then (0.5, 1, 0), still
// perpendicular to the stretched surface. Its length is not 1, so fragment stages that light with
// it must normalise it. The 1e-8 floor avoids dividing by zero on a flattened axis.
const std::string_view mesh_vertex = R"glsl(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
layout(location = 8) in vec4 i_color;

uniform mat4 u_view_proj;
uniform vec4 _MainTex_ST;
uniform float _Sway;
uniform float _UnscaledTime;

out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;

void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec3 p = a_position;
    if (_Sway != 0.0) {
        // Kelp and plants: the higher a vertex, the further it sways.
        float phase = model[3].x * 1.7 + model[3].y * 0.9;
        p.x += sin(_UnscaledTime * 9.0 + phase + p.y * 1.5) * _Sway * p.y * p.y;
        p.z += cos(_UnscaledTime * 7.0 + phase) * _Sway * 0.4 * p.y * p.y;
    }
    vec4 world = model * vec4(p, 1.0);
    // Normals of a scaled, rotated mesh: M * S^-2 * n is exact without shear.
    vec3 s2 = vec3(dot(model[0].xyz, model[0].xyz), dot(model[1].xyz, model[1].xyz), dot(model[2].xyz, model[2].xyz));
    v_normal = mat3(model) * (a_normal / max(s2, vec3(1e-8)));
    v_world = world.xyz;
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    v_color = a_color * i_color;
    gl_Position = u_view_proj * world;
}
)glsl";

// The in_water colour has the ambient hue at the surface's own brightness; the 0.05 floor on
// water_level keeps its division finite. In full shadow 0.12 + 0.6 = 0.72 of it is mixed in, but
// only 0.108 when _Keep is 1. The hero glow falls with squared distance: 3 units away, exp(-1.08)
// leaves about a third. The order at the end matters: emission comes after the light, caustics and
// rim, so a value of 1 replaces them all with the base colour, and haze comes last, so glowing
// things still fade into the water.
const std::string_view lit_fragment = R"glsl(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;

uniform sampler2D _MainTex;
uniform vec4 _TintColor;
uniform vec4 _RimColor;
uniform float _Fade;
uniform float _Rim;
uniform float _Caustics;
uniform float _Haze;
uniform float _Emission;
uniform float _Keep;

layout(location = 0) out vec4 o_color;

void main() {
    vec4 base = texture(_MainTex, v_uv) * v_color * _TintColor;
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 V = eye_direction(v_world);
    vec3 L = sun_direction();
    float ndl = dot(n, L);
    float wrap = clamp(ndl * 0.5 + 0.5, 0.0, 1.0);
    vec2 suv = gl_FragCoord.xy / max(u_screen, vec2(1.0));

    // The water's light, darker on the shadowed side, and the sun from above.
    // Lit sides keep their own colour (coins stay gold); the water's colour
    // creeps into the shadows, which is how rocks take the atmosphere.
    // Things to take keep their own colour (_Keep): a floor under the water's
    // light, and little of its hue in their shadows or haze, so a coin stays
    // gold in the darkest water.
    float keep = clamp(_Keep, 0.0, 1.0);
    vec3 ambient = atm_ramp(vec2(mix(0.12, 0.8, wrap), clamp(suv.y, 0.05, 0.95)));
    const vec3 luma = vec3(0.299, 0.587, 0.114);
    float water_level = max(dot(ambient, luma), 0.05);
    float ambient_level = max(water_level, 0.5 * keep);
    vec3 sun = vec3(1.0, 0.96, 0.88) * max(ndl, 0.0) * 0.75;
    vec3 lit = vec3(ambient_level * 1.3) + sun;
    // Bright water would burn a kept colour toward white or lemon: its light
    // stays in a narrow band that still shades it round.
    lit = mix(lit, clamp(lit, vec3(0.78), vec3(1.02)), keep);
    vec3 c = base.rgb * lit;
    vec3 in_water = ambient * (dot(c, luma) / water_level);
    float shade = 1.0 - wrap;
    c = mix(c, in_water, (0.12 + 0.6 * shade * shade) * (1.0 - 0.85 * keep));

    vec3 light = mix(vec3(1.0), atm_color4.rgb, 0.5);
    float up = max(n.y, 0.0);
    float shimmer = 0.0;
    if (up > 0.05) shimmer += caustic(v_world.xz * 1.4 + vec2(0.0, v_world.y * 0.3), u_time) * up * up;
    float side = 0.5 * (1.0 - up) * wrap;
    // Shifted by depth, so the net on a rock never lines up with the one on
    // the wall behind it (which would make the rock look like glass).
    if (side > 0.05) shimmer += caustic(v_world.xy * 1.2 + v_world.z * vec2(1.3, -0.9), u_time * 0.8) * side;
    c += mix(base.rgb, vec3(dot(base.rgb, luma)), 0.5) * light * shimmer * 0.7 * _Caustics * (1.0 - 0.6 * keep);

    vec2 to_hero = v_world.xy - _HeroPos.xy;
    c += base.rgb * atm_color4.rgb * 0.22 * _HeroPos.z * exp(-dot(to_hero, to_hero) * 0.12);

    float edge = 1.0 - clamp(dot(n, V), 0.0, 1.0);
    float rim = edge * edge * edge * _Rim;
    c += rim * _RimColor.rgb * light;

    c = mix(c, base.rgb, clamp(_Emission, 0.0, 1.0));
    c = apply_haze(c, v_world, _Haze * (1.0 - 0.7 * keep));
    o_color = vec4(c, base.a * _Fade);
}
)glsl";

// Haze is the only effect on the colour here, and _Haze = 0 makes apply_haze return it unchanged.
// _Fade scales alpha alone and the colour is not premultiplied, so a fade shows only when the draw
// blends by alpha.
const std::string_view unlit_fragment = R"glsl(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;

uniform sampler2D _MainTex;
uniform vec4 _TintColor;
uniform float _Fade;
uniform float _Haze;

layout(location = 0) out vec4 o_color;

void main() {
    vec4 base = texture(_MainTex, v_uv) * v_color * _TintColor;
    o_color = vec4(apply_haze(base.rgb, v_world, _Haze), base.a * _Fade);
}
)glsl";

const std::string_view glass_fragment = R"glsl(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;

uniform sampler2D _MainTex;
uniform vec4 _TintColor;
uniform float _Fade;

layout(location = 0) out vec4 o_color;

void main() {
    vec4 base = texture(_MainTex, v_uv) * v_color * _TintColor;
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 V = eye_direction(v_world);
    vec3 L = sun_direction();
    float facing = clamp(abs(dot(n, V)), 0.0, 1.0);
    float fresnel = pow(1.0 - facing, 2.5);
    vec3 R = reflect(-V, n);
    // A faint reflection of the water: bright above, dark below.
    vec3 env = mix(atm_color1_down.rgb, mix(atm_color4.rgb, vec3(1.0), 0.35), smoothstep(-0.3, 0.8, R.y));
    float shine = pow(max(dot(R, L), 0.0), 48.0);
    float band = smoothstep(0.55, 0.7, R.y) * (1.0 - smoothstep(0.75, 0.9, R.y)) * 0.25;
    vec3 c = env * (0.45 + 0.55 * fresnel) * base.rgb + vec3(shine * 0.9 + band);
    float a = clamp(0.08 + 0.8 * fresnel + shine + band, 0.0, 1.0) * base.a * _Fade;
    o_color = vec4(c, a);
}
)glsl";

// The mesh vertex stage has already multiplied vertex and instance colour into v_color. No
// texture, light, haze or _Fade is read, so a fade must come through the alpha of one of these
// colours or the tint.
const std::string_view flat_fragment = R"glsl(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;

uniform vec4 _TintColor;

layout(location = 0) out vec4 o_color;

void main() { o_color = v_color * _TintColor; }
)glsl";

// Vertex numbers 0, 1 and 2 give p = (0,0), (2,0) and (0,2), hence clip corners (-1,-1), (3,-1)
// and (-1,3); the visible part carries v_suv from 0 to 1. It needs a draw of three vertices and no
// attributes. With z equal to w the depth lands on the far plane, so a strict less-than test
// against a buffer cleared to 1 would reject it.
const std::string_view background_vertex = R"glsl(
out vec2 v_suv;

void main() {
    // One triangle over the whole screen, from the vertex number alone.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_suv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)glsl";

// Shifting x by up to 0.25 toward the bottom slants the shafts. Each 0.5 + 0.5 * sin stays within
// 0 to 1, which keeps pow defined, and the high powers narrow the peaks into rays. The squared
// height leaves a quarter of their strength halfway up; at the top they add at most 1.6 * 0.09 =
// 0.144 of the light colour.
const std::string_view background_fragment = R"glsl(
in vec2 v_suv;

layout(location = 0) out vec4 o_color;

void main() {
    vec3 c = water_color(v_suv);
    // Slow shafts of light from the surface, strongest near the top.
    float x = v_suv.x + (1.0 - v_suv.y) * 0.25;
    float shafts = pow(0.5 + 0.5 * sin(x * 11.0 + sin(x * 3.0 + u_time * 0.15) * 2.0 + u_time * 0.05), 6.0);
    shafts += 0.6 * pow(0.5 + 0.5 * sin(x * 23.0 - u_time * 0.11 + 1.7), 10.0);
    c += mix(atm_color4.rgb, vec3(1.0), 0.3) * shafts * pow(v_suv.y, 2.0) * 0.09;
    o_color = vec4(c, 1.0);
}
)glsl";

// There is no model matrix: positions must arrive already in the space u_view_proj expects.
// Locations 0, 2 and 3 mean the same as in the mesh stage, and 9 to 11 lie past its instance slots
// 4 to 8, so the two layouts never clash. The params are passed on untouched and the fragment
// stage gives them meaning: params.x is the outline's reach for text but the corner radius for an
// overlay box.
const std::string_view dynamic_vertex = R"glsl(
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 9) in vec4 a_color2;
layout(location = 10) in vec4 a_params;
layout(location = 11) in vec4 a_local;

uniform mat4 u_view_proj;

out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_color2;
out vec4 v_params;
out vec4 v_local;

void main() {
    v_world = a_position;
    v_uv = a_uv;
    v_color = a_color;
    v_color2 = a_color2;
    v_params = a_params;
    v_local = a_local;
    gl_Position = u_view_proj * vec4(a_position, 1.0);
}
)glsl";

// In an additive draw, mixing in the water's colour would brighten what lies behind, so haze dims
// the light instead, down to 0.12 at the least. The other branch mixes toward the water, by at
// most 0.88 * 0.7 = 0.616.
const std::string_view particle_fragment = R"glsl(
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_color2;
in vec4 v_params;
in vec4 v_local;

uniform sampler2D _MainTex;
uniform vec4 _TintColor;
uniform float _Fade;
uniform float u_additive;

layout(location = 0) out vec4 o_color;

void main() {
    vec4 c = texture(_MainTex, v_uv) * v_color * _TintColor;
    c.a *= _Fade;
    if (u_additive > 0.5) {
        // Light adds less the further it is lost in the water.
        c.rgb *= 1.0 - haze_factor(v_world);
    } else {
        c.rgb = apply_haze(c.rgb, v_world, 0.7);
    }
    o_color = c;
}
)glsl";

// The glyph's border lies at d = 0.5, with larger values inside. The width w follows the screen
// derivative, which keeps the border about as sharp at any scale and limits this to fragment
// stages. With params (0.2, 0.1) and w = 0.02 the fill rises from 0.48 to 0.52 and the edge from
// 0.18 to 0.32. The step switches the edge off when its reach is near zero, where it would
// otherwise still ring the glyph. Dividing by a undoes the alpha weighting, so the result is not
// premultiplied.
const std::string_view sdf_text = R"glsl(
// A signed-distance glyph with a soft dark edge: params.x is how far the edge
// reaches outside the glyph and params.y how soft it is, both in field units.
vec4 sdf_text(float d, vec4 fill_color, vec4 edge_color, vec2 params) {
    float w = max(fwidth(d) * 0.7, 1e-3);
    float fill = smoothstep(0.5 - w, 0.5 + w, d) * fill_color.a;
    float edge_at = 0.5 - params.x;
    // The outline fades with the text, so a label faded out leaves no dark ghost.
    float edge = smoothstep(edge_at - w - params.y, edge_at + w, d) * edge_color.a * fill_color.a *
                 step(0.001, params.x);
    float a = fill + edge * (1.0 - fill);
    vec3 rgb = (fill_color.rgb * fill + edge_color.rgb * edge * (1.0 - fill)) / max(a, 1e-4);
    return vec4(rgb, a);
}

)glsl";

// The distance is read from the texture's red channel. The tint multiplies the finished mix, so it
// colours fill and outline alike and a black outline stays black. Haze is not applied, so distance
// does not change the text's colour.
const std::string_view text_fragment = R"glsl(
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_color2;
in vec4 v_params;
in vec4 v_local;

uniform sampler2D _MainTex;
uniform vec4 _TintColor;
uniform float _Fade;

layout(location = 0) out vec4 o_color;

void main() {
    vec4 c = sdf_text(texture(_MainTex, v_uv).r, v_color, v_color2, v_params.xy);
    c *= _TintColor;
    c.a *= _Fade;
    o_color = c;
}
)glsl";

// The screen overlay in one shader, chosen per vertex by params.z: 0 a
// rounded rectangle (optionally an image; params.w above 0 keeps only a band
// that wide along its edge), 1 text, 2 a soft shadow.
// v_local holds the point relative to the rectangle's centre and its half size.
const std::string_view overlay_fragment = R"glsl(
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_color2;
in vec4 v_params;
in vec4 v_local;

uniform sampler2D _MainTex;

layout(location = 0) out vec4 o_color;

float rounded_box(vec2 p, vec2 half_size, float r) {
    r = min(r, min(half_size.x, half_size.y));
    vec2 q = abs(p) - half_size + vec2(r);
    return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
    float mode = v_params.z;
    if (mode > 0.5 && mode < 1.5) {
        o_color = sdf_text(texture(_MainTex, v_uv).r, v_color, v_color2, v_params.xy);
        return;
    }
    float d = rounded_box(v_local.xy, v_local.zw, v_params.x);
    if (mode > 1.5) {
        float soft = max(v_params.y, 0.5);
        o_color = vec4(v_color.rgb, v_color.a * (1.0 - smoothstep(-soft, soft, d)));
        return;
    }
    vec4 c = texture(_MainTex, v_uv) * v_color;
    c.a *= clamp(0.5 - d, 0.0, 1.0);
    if (v_params.w > 0.0) c.a *= clamp(0.5 + d + v_params.w, 0.0, 1.0); // a ring: hollow inside
    o_color = c;
}
)glsl";

// Reads no uniforms, so tint and fade must already be in the vertex colours.
const std::string_view flat_dynamic_fragment = R"glsl(
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_color2;
in vec4 v_params;
in vec4 v_local;

layout(location = 0) out vec4 o_color;

void main() { o_color = v_color; }
)glsl";

} // namespace engine::shaders
