/*
 * Keeps the layer names and a 32 by 32 collision table stored as one bit mask per row. Names
 * resolve to indices, and an index selects both a row and a bit within the rows. Indices out of
 * range are turned away before they reach an array or a shift.
 */
#include "engine/core/layers.h"

#include "engine/core/log.h"

namespace engine {
namespace {

bool valid(int index) {
    return index >= 0 && index < layer_table::count;
}

} // namespace

layer_table::layer_table() {
    names_[0] = "Default";
    matrix_.fill(0xffffffffu);
}

bool layer_table::set_name(int index, std::string_view name) {
    if (!valid(index)) {
        log_warning("layers: no layer ", index, " (0..31)");
        return false;
    }
    names_[static_cast<std::size_t>(index)] = name;
    return true;
}

const std::string& layer_table::name(int index) const {
    static const std::string none;
    return valid(index) ? names_[static_cast<std::size_t>(index)] : none;
}

int layer_table::index_of(std::string_view name) const {
    // Unnamed layers hold empty strings, so without this an empty name would match the first of
    // them.
    if (name.empty()) return -1;
    for (int i = 0; i < count; ++i)
        if (names_[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

std::uint32_t layer_table::mask(std::initializer_list<std::string_view> names) const {
    std::uint32_t m = 0;
    for (std::string_view n : names)
        if (int i = index_of(n); i >= 0) m |= 1u << i;
    return m;
}

bool layer_table::collides(int a, int b) const {
    if (!valid(a) || !valid(b)) return false;
    return (matrix_[static_cast<std::size_t>(a)] >> b) & 1u;
}

void layer_table::set_collides(int a, int b, bool collide) {
    if (!valid(a) || !valid(b)) return;
    // Both halves are written so the table stays symmetric: for layers 2 and 5, row 2 changes bit
    // 5 and row 5 changes bit 2.
    auto set = [&](int x, int y) {
        std::uint32_t bit = 1u << y;
        auto& row = matrix_[static_cast<std::size_t>(x)];
        row = collide ? (row | bit) : (row & ~bit);
    };
    set(a, b);
    set(b, a);
}

std::uint32_t layer_table::collision_mask(int layer) const {
    return valid(layer) ? matrix_[static_cast<std::size_t>(layer)] : 0;
}

} // namespace engine
