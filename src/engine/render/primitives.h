#pragma once

#include "engine/render/mesh.h"

namespace engine {

// Small shapes built in code, centred on the origin, with normals, uvs and a
// flat colour. Faces wind clockwise as seen from outside: in the left-handed
// world (b - a) x (c - a) is the outward normal, which is what the renderer
// treats as front.
mesh make_box(glm::vec3 size, glm::vec4 color = glm::vec4(1.0f));
mesh make_sphere(float radius, int segments, int rings, glm::vec4 color = glm::vec4(1.0f));
// In the x-y plane, facing -z (toward a camera looking down +z).
mesh make_quad(glm::vec2 size, glm::vec4 color = glm::vec4(1.0f));

// Smooth normals from the triangles, area-weighted.
void compute_normals(mesh& m);

} // namespace engine
