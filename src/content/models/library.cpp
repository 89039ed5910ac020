/*
 * Builds the game's meshes in one pass and keeps them in a single shared library. Names and seeds
 * are fixed in the code, so the random looks repeat from run to run. The first call to `library`
 * does the building; later calls hand back the same object. The `all` methods flatten its nested
 * lists into pointers, and `find` searches that flat list by name. Those pointers refer to the
 * library's own meshes, so they hold only while its lists are not resized.
 */
#include "content/course.h"
#include "content/models/models.h"

#include <string>

namespace content::models {

model_library build_library() {
    model_library lib;
    const auto& outlines = content::piece_outlines();
    // One row per piece outline, in the same order, so an outline's index also finds its rocks.
    lib.rocks.resize(outlines.size());
    for (std::size_t i = 0; i < outlines.size(); ++i)
        for (int v = 0; v < rock_variants; ++v) {
            // Names count from 1 while indices count from 0: i = 2, v = 1 gives "rock_3_v2" with
            // seed 3001. Steps of 1000 keep the seeds of different outlines apart as long as there
            // are no more than 1000 variants.
            const std::string name = "rock_" + std::to_string(i + 1) + "_v" + std::to_string(v + 1);
            lib.rocks[i].push_back(
                rock_piece(name, outlines[i], static_cast<std::uint32_t>(1000 * (i + 1) + v)));
        }
    for (std::uint32_t v = 0; v < 3; ++v)
        lib.platforms.push_back(platform("platform_v" + std::to_string(v + 1), 7000 + v));
    lib.back_wall = back_wall("back_wall", 11);
    lib.border_L = border("border_L", 21);
    lib.border_R = border("border_R", 22);
    lib.cliff_L = cliff("cliff_L", 25, true);
    lib.cliff_R = cliff("cliff_R", 26, false);
    lib.gate_door_L = gate_door("gate_door_L", true);
    lib.gate_door_R = gate_door("gate_door_R", false);
    lib.label_plate = label_plate("label_plate");
    lib.coin = coin("coin");
    lib.extra_coin = extra_coin("extra_coin");
    // The position in this list is fixed by the order of these calls, and each look has its own
    // seed.
    lib.garbage.push_back(bottle("bottle", 1));
    lib.garbage.push_back(can("can", 2));
    lib.garbage.push_back(tyre("tyre", 3));
    lib.garbage.push_back(bag("bag", 4));
    lib.garbage.push_back(boot("boot", 5));
    lib.collector = collector("garbage_collector");
    lib.heal = heal("heal");
    lib.gift_parcel = gift_parcel("gift_parcel");
    lib.bonus_parcel = bonus_parcel("bonus_parcel");
    lib.fish.push_back(fish("fish_v1", 0));
    lib.fish.push_back(fish("fish_v2", 2));
    for (std::uint32_t v = 0; v < 3; ++v)
        lib.plants.push_back(kelp("kelp_v" + std::to_string(v + 1), 31 + v));
    lib.corals.push_back(branch_coral("coral_branch_v1", 41));
    lib.corals.push_back(branch_coral("coral_branch_v2", 42));
    lib.corals.push_back(fan_coral("coral_fan", 43));
    // The last argument grows with the variant: 2, 3, then 4.
    for (int v = 0; v < 3; ++v)
        lib.mushrooms.push_back(
            mushrooms("mushrooms_v" + std::to_string(v + 1), static_cast<std::uint32_t>(51 + v), 2 + v));
    vessel_models& v = lib.vessel;
    for (std::string_view name : boat_names())
        v.boats.push_back(boat(name));
    v.dome = dome_glass("dome");
    v.crack = dome_crack("dome_crack", 61);
    v.dome_back = dome_back("dome_back", 62);
    v.helmet_glass = helmet_glass("helmet_glass");
    v.helmet_rim = helmet_rim("helmet_rim");
    v.cat_body = cat_body("cat_body");
    v.cat_head = cat_head("cat_head");
    v.cat_ear = cat_ear("cat_ear");
    v.cat_eyes = cat_eyes("cat_eyes");
    v.cat_paw_L = cat_paw("cat_paw_L", true);
    v.cat_paw_R = cat_paw("cat_paw_R", false);
    v.cat_tail_root = cat_tail_root("cat_tail_root");
    v.cat_tail_tip = cat_tail_tip("cat_tail_tip");
    // Items are stored in the order of the name list, so an index into one serves for the other.
    for (std::string_view name : head_item_names())
        v.head_items.push_back(head_item(name));
    for (std::string_view name : body_item_names())
        v.body_items.push_back(body_item(name));
    v.claw = claw("claw");
    v.rope = rope("rope");
    v.arrow = arrow("arrow");
    v.bonus_star = bonus_star("bonus_star");
    v.star_glow = star_glow("star_glow");
    v.boat_glow = boat_glow("boat_glow");
    return lib;
}

// Single meshes are listed by hand. A new field must be added here too, or neither the library's
// `all` nor `find` will reach it.
std::vector<engine::mesh*> vessel_models::all() {
    std::vector<engine::mesh*> out;
    for (auto* list : {&boats, &head_items, &body_items})
        for (auto& m : *list)
            out.push_back(&m);
    for (engine::mesh* m : {&dome, &crack, &dome_back, &helmet_glass, &helmet_rim, &cat_body, &cat_head,
                            &cat_ear, &cat_eyes, &cat_paw_L, &cat_paw_R, &cat_tail_root, &cat_tail_tip, &claw,
                            &rope, &arrow, &bonus_star, &star_glow, &boat_glow})
        out.push_back(m);
    return out;
}

model_library& library() {
    // Built on the first call, and the language makes that safe when several threads arrive at
    // once. The reference is not const, so a caller's change is seen by everyone.
    static model_library lib = build_library();
    return lib;
}

// Order is rocks, the other lists, single meshes, then the vessel's. As in the vessel's own list,
// a new field needs an entry here.
std::vector<engine::mesh*> model_library::all() {
    std::vector<engine::mesh*> out;
    for (auto& row : rocks)
        for (auto& m : row)
            out.push_back(&m);
    for (auto* list : {&platforms, &garbage, &fish, &plants, &corals, &mushrooms})
        for (auto& m : *list)
            out.push_back(&m);
    for (engine::mesh* m : {&back_wall, &border_L, &border_R, &cliff_L, &cliff_R, &gate_door_L, &gate_door_R,
                            &label_plate, &coin, &extra_coin, &collector, &heal, &gift_parcel, &bonus_parcel})
        out.push_back(m);
    for (engine::mesh* m : vessel.all())
        out.push_back(m);
    return out;
}

engine::mesh* model_library::find(std::string_view name) {
    // Collects the whole pointer list again on each call and walks it, so keep the result instead
    // of looking up repeatedly. If two meshes share a name, the earlier one in `all` wins; an
    // unknown name gives null, which the caller must check.
    for (engine::mesh* m : all())
        if (m->name == name) return m;
    return nullptr;
}

} // namespace content::models
