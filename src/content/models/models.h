#pragma once

// Every mesh of the game, made in code. Sizes are in world units before the
// template scales them; each model's box is given with it. Colours live in the
// vertices, so one underwater material draws them all; no model has uvs.
// Functions that take a seed vary with it and repeat exactly for the same one.

#include "engine/render/mesh.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <span>
#include <string_view>
#include <vector>

namespace content::models {

// --- The course (pieces are authored in the unit square, x, y in [-0.5, 0.5])

// A rock piece on a collision outline: the outline pulled 1 deep around z = 0
// with a rounded rim on the face, lumpy from a seeded noise, muted cool stone a
// little lighter toward the top. The silhouette stays on the outline, never
// more than 0.01 outside it and mostly a little inside. Box: the unit square
// +-0.02, z in [-0.75, 0.5] (the face swells toward the camera by a seeded
// amount, so overlapping pieces meet cleanly). At most 400 triangles.
engine::mesh rock_piece(std::string_view name, std::span<const glm::vec2> outline, std::uint32_t seed);

// A ledge on the square outline: flat sandy top, rocky sides and underside.
// Same box and budget as the rocks.
engine::mesh platform(std::string_view name, std::uint32_t seed);

// The back wall of a world part: a 12 wide cliff face of unit height, centred,
// its sides bending toward the camera. The relief runs mostly in vertical
// ridges, since the part stretches it by its height, and the top row matches
// the bottom one so stacked parts meet without a seam. Box: x in [-6, 6],
// y in [-0.5, 0.5], z in [-1.5, 0.5].
engine::mesh back_wall(std::string_view name, std::uint32_t seed);

// The rock beyond a side of the corridor, of unit height like the back wall
// (stretched the same way, seamless top to bottom): it turns out of the back
// wall at |x| = 3.15, runs just behind the side rocks and folds toward the
// camera far out, so that a window of any width is closed by rock. Drawn
// only; the side colliders are what the boat meets. Box for the right side:
// x in [3.15, 20], y in [-0.5, 0.5], z in [-1.8, 3.5]; the left side mirrors it.
engine::mesh cliff(std::string_view name, std::uint32_t seed, bool left);

// A border column: a tall rounded rock of unit width and height (the part
// stretches it), lumpy on the front, seamless top to bottom like the back
// wall, never outside its box collider in x. Box: x, y in [-0.5, 0.5], z in
// [-0.6, 0.6].
engine::mesh border(std::string_view name, std::uint32_t seed);

// One sliding leaf of the gate: a steel panel with a light rim and a small
// amber lamp at the edge where the leaves meet (+x for the left leaf, -x for
// the right). Origin at the leaf's centre. Box: x in [-0.9, 0.9], y in
// [-0.2, 0.2], z in [-0.21, 0.16].
engine::mesh gate_door(std::string_view name, bool left);

// The plaque behind the level number: a dark face in a light rounded rim.
// Box: x in [-0.6, 0.6], y in [-0.23, 0.23], z in [-0.05, 0.04].
engine::mesh label_plate(std::string_view name);

// --- Things to take

// A gold coin facing the camera: raised rim, an embossed star on both sides.
// Box: radius 0.22, z in [-0.04, 0.04]. At most 400 triangles.
engine::mesh coin(std::string_view name);
// The extra coin: larger and brighter, with a bigger star. Radius 0.3,
// z in [-0.05, 0.05].
engine::mesh extra_coin(std::string_view name);

// Garbage, each about 0.5 tall and centred on the origin.
engine::mesh bottle(std::string_view name, std::uint32_t seed); // green glass with a cream label
engine::mesh can(std::string_view name, std::uint32_t seed);    // red can, white band, a few dents
engine::mesh tyre(std::string_view name, std::uint32_t seed);   // black tyre facing the camera, treads
engine::mesh bag(std::string_view name, std::uint32_t seed);    // crumpled white bag with two handles
engine::mesh boot(std::string_view name, std::uint32_t seed);   // old brown boot, toe toward +x

// The collecting machine: a rounded teal box with a funnel mouth on top, two
// friendly eyes and a green guiding light on a stalk. Origin at its base
// centre. Box: x in [-0.6, 0.6], y in [0, 0.82], z in [-0.42, 0.4].
engine::mesh collector(std::string_view name);

// The healing item: a puffy pink-red badge with a white cross on both sides.
// Box: x, y in [-0.2, 0.2], z in [-0.11, 0.11].
engine::mesh heal(std::string_view name);

// Parcels: a bright box with a crossed ribbon and a bow on top, centred on
// the box. The bonus one is gold with stars on its faces. Box: x in
// [-0.32, 0.32], y in [-0.4, 0.42], z in [-0.3, 0.3].
engine::mesh gift_parcel(std::string_view name);
engine::mesh bonus_parcel(std::string_view name);

// --- Nature

// A background fish 0.4 long facing +x, flattened sideways, forked tail.
// Box: x in [-0.24, 0.19], y in [-0.1, 0.12], z in [-0.05, 0.05].
engine::mesh fish(std::string_view name, std::uint32_t seed);

// Kelp: a few tall swaying ribbons (seen from both sides), base at the origin,
// growing +y about 1 tall. The sway weighs by local height. Box: x in
// [-0.3, 0.3], y in [0, 1.1], z in [-0.25, 0.25].
engine::mesh kelp(std::string_view name, std::uint32_t seed);

// Corals, base at the origin: a branching tree in warm orange or pink,
// forking sideways (box: x in [-0.35, 0.35], y in [0, 0.7], z in
// [-0.14, 0.14]), or a wavy fan facing the camera, seen from both sides (box:
// x in [-0.35, 0.35], y in [0, 0.8], z in [-0.05, 0.05]).
engine::mesh branch_coral(std::string_view name, std::uint32_t seed);
engine::mesh fan_coral(std::string_view name, std::uint32_t seed);

// A cluster of small caps growing sideways out of a wall. Convention: the
// wall is at the origin and faces +x; the stems grow along +x and bend up.
// For a wall facing -x turn it half a turn about y. `caps` is 2 to 4, one
// above the other, alternately in front of and behind the stem line.
// Box: x in [-0.05, 0.3], y in [-0.2, 0.3], z in [-0.3, 0.3].
engine::mesh mushrooms(std::string_view name, std::uint32_t seed, int caps);

// --- The vessel, the cat and what it wears
//
// One frame for all of them, the vessel's: x right, y up, z away from the
// camera, the origin at the middle of the boat's opening. Boats lie below
// about y = 0.08 and the glass above; the cat figure's root is at the origin
// too, and its items are authored around the attach points below, so every
// item's worn pose is the attach point with no turn and unit scale.
namespace vessel_frame {
inline constexpr glm::vec3 dome_centre{0.0f, 0.08f, 0.0f}; // the dome's own origin, in the boat
inline constexpr float dome_radius = 0.45f;
inline constexpr glm::vec3 head_centre{0.0f, 0.26f, -0.03f}; // head items are authored around it
inline constexpr glm::vec3 head_radii{0.2f, 0.17f, 0.18f};
inline constexpr glm::vec3 body_centre{0.0f, -0.08f, 0.02f}; // body items are authored around it
} // namespace vessel_frame

// The boats, one per boat of the catalogue, each on a round hull about 1
// wide centred on the origin, with a flat inner ledge at y = 0.02 that the
// cat's paws rest on inside the dome: "tub" (painted tub with a porthole
// band), "rubber_ring" (a small hull in a striped float), "teacup" (porcelain
// on a saucer, handle toward +x), "barrel" (staves and iron hoops),
// "walnut_shell" (wrinkled), "bathtub" (enamel on four golden feet),
// "lantern_jelly" (a frilled bell with glowing spots and hanging tentacles)
// and "golden_shell" (a ribbed scallop). Box: x in [-0.7, 0.7], y in
// [-0.85, 0.12], z in [-0.65, 0.65]. At most 2500 triangles.
engine::mesh boat(std::string_view name);
// The names above, in catalogue order.
std::span<const std::string_view> boat_names();

// The glass dome: a sphere cap about its centre (put it at
// `vessel_frame::dome_centre`), a little more than the upper half so its foot
// tucks into the hull. Pale vertex colours for the glass shader. Box: x, z in
// [-0.45, 0.45], y in [-0.1, 0.45]. At most 1500 triangles.
engine::mesh dome_glass(std::string_view name);
// Thin bright crack lines on the dome's front, radiating from a knock beside
// the middle, just outside the glass and with the same centre, so turning it
// about z keeps every line on the glass. Box: x, y in [-0.46, 0.46], z in
// [-0.46, 0]. At most 1500 triangles.
engine::mesh dome_crack(std::string_view name, std::uint32_t seed);
// What stays on the boat of a broken dome: the back half with a jagged front
// edge, its faces turned inward (toward the camera). Same centre as the dome.
// Box: x, z in [-0.45, 0.45] (z mostly behind 0), y in [-0.1, 0.45].
engine::mesh dome_back(std::string_view name, std::uint32_t seed);

// The cat's helmet once the dome is gone, around the head centre: a glass
// bubble (for the glass shader) and its brass neck ring with a little lamp.
// Box: x, z in [-0.32, 0.32], y in [-0.22, 0.36].
engine::mesh helmet_glass(std::string_view name);
engine::mesh helmet_rim(std::string_view name);

// The cat (a ginger tabby with a cream muzzle and chest). Parts are placed
// by the figure (see content/cat_figure.h); each mesh's origin is its pivot.
// Body: sitting, origin at the figure's root. Box: x in [-0.22, 0.22], y in
// [-0.31, 0.17], z in [-0.2, 0.22].
engine::mesh cat_body(std::string_view name);
// Head: origin at its centre; muzzle, nose, cheeks and whiskers. The fur
// around the eyes is plain fur (0xF2A65A), which the closed eye shows. Box: x in
// [-0.33, 0.33], y in [-0.19, 0.19], z in [-0.23, 0.2].
engine::mesh cat_head(std::string_view name);
// One ear, origin at its base, growing up +y, the pink inside toward -z.
// Box: x in [-0.06, 0.06], y in [-0.04, 0.13], z in [-0.03, 0.03].
engine::mesh cat_ear(std::string_view name);
// Both eyes in one mesh, origin at the head centre: discs on the face with
// uvs 0..1 across each, lit through the eye atlas (content/vessel_look.h).
// Box: x in [-0.14, 0.14], y in [-0.04, 0.08], z in [-0.2, -0.14].
engine::mesh cat_eyes(std::string_view name);
// A front leg and paw, origin at the shoulder, reaching forward and up to
// the paw peeking over the rim. `left` mirrors it. Box for the right one: x
// in [-0.06, 0.08], y in [-0.06, 0.11], z in [-0.3, 0.02].
engine::mesh cat_paw(std::string_view name, bool left);
// The tail in two pieces, each from its base: the root piece going up and
// out to +x (box: x in [-0.05, 0.12], y in [-0.04, 0.18], z in [-0.05,
// 0.05]), the tip piece curling back over with a darker end (box: x in
// [-0.1, 0.1], y in [-0.04, 0.16], z in [-0.05, 0.05]).
engine::mesh cat_tail_root(std::string_view name);
engine::mesh cat_tail_tip(std::string_view name);

// Head items, around the head centre: "cap", "bow", "headphones",
// "pirate_hat", "crown", "flower_wreath", "diving_mask". Box: x in
// [-0.3, 0.3], y in [-0.15, 0.36], z in [-0.32, 0.26]. Body items, around
// the body centre (hidden in play until the cat leaves the boat): "striped_shirt",
// "scarf", "life_vest", "hoodie", "bow_tie", "sailor_collar",
// "starfish_badge". Box: x in [-0.26, 0.26], y in [-0.26, 0.32], z in
// [-0.27, 0.26]. At most 1500 triangles each. An unknown name is empty.
engine::mesh head_item(std::string_view name);
engine::mesh body_item(std::string_view name);
std::span<const std::string_view> head_item_names();
std::span<const std::string_view> body_item_names();

// --- The claw, the arrow and the star

// Steel claw of three fingers, origin at its top pivot, hanging down -y.
// Box: x, z in [-0.18, 0.18], y in [-0.4, 0.03].
engine::mesh claw(std::string_view name);
// A thin rope of unit length up +y from its pivot (scale y to stretch it).
// Box: x, z in [-0.015, 0.015], y in [0, 1].
engine::mesh rope(std::string_view name);
// The direction arrow: flat, rounded, pointing +y, facing the camera.
// Box: x in [-0.2, 0.2], y in [-0.22, 0.24], z in [-0.04, 0.04].
engine::mesh arrow(std::string_view name);
// The bonus star: chubby, five points, gold, facing the camera.
// Box: x, y in [-0.3, 0.3], z in [-0.1, 0.1].
engine::mesh bonus_star(std::string_view name);
// Soft glows facing the camera: white, opaque at the middle and fading to
// nothing at the edge through the vertex alpha (for an additive or alpha
// material that tints them). Star glow: radius 0.6. Boat glow: radius 1.1,
// brightest in a ring around the boat's edge, to sit just behind the boat.
engine::mesh star_glow(std::string_view name);
engine::mesh boat_glow(std::string_view name);

struct vessel_models {
    std::vector<engine::mesh> boats; // catalogue order, named as the boats
    engine::mesh dome, crack, dome_back, helmet_glass, helmet_rim;
    engine::mesh cat_body, cat_head, cat_ear, cat_eyes, cat_paw_L, cat_paw_R, cat_tail_root, cat_tail_tip;
    std::vector<engine::mesh> head_items, body_items; // named as the items
    engine::mesh claw, rope, arrow, bonus_star, star_glow, boat_glow;

    std::vector<engine::mesh*> all();
};

// --- The run's copy of every model

struct model_library {
    // rocks[i] are the looks of platform template i + 1 (its outline).
    std::vector<std::vector<engine::mesh>> rocks;
    std::vector<engine::mesh> platforms; // on the square outline
    engine::mesh back_wall;
    engine::mesh border_L, border_R;
    engine::mesh cliff_L, cliff_R;
    engine::mesh gate_door_L, gate_door_R;
    engine::mesh label_plate;
    engine::mesh coin, extra_coin;
    std::vector<engine::mesh> garbage; // "bottle", "can", "tyre", "bag", "boot"
    engine::mesh collector;
    engine::mesh heal, gift_parcel, bonus_parcel;
    std::vector<engine::mesh> fish, plants, corals;
    std::vector<engine::mesh> mushrooms; // v1..v3: two, three and four caps
    vessel_models vessel;

    std::vector<engine::mesh*> all();
    engine::mesh* find(std::string_view name);
};

inline constexpr int rock_variants = 4;

// A fresh set (the benchmark builds many).
model_library build_library();
// The one set of the run, built on first use and shared by reference.
model_library& library();

} // namespace content::models
