#pragma once

// Every mesh of the game, made in code. Sizes are in world units before the
// template scales them; each model's box is given with it. Colours live in the
// vertices, so one underwater material draws them all; no model has uvs.
// Functions that take a seed vary with it and repeat exactly for the same one.

#include "engine/render/mesh.h"

#include <cstdint>
#include <glm/vec2.hpp>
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

    std::vector<engine::mesh*> all();
    engine::mesh* find(std::string_view name);
};

inline constexpr int rock_variants = 4;

// A fresh set (the benchmark builds many).
model_library build_library();
// The one set of the run, built on first use and shared by reference.
model_library& library();

} // namespace content::models
