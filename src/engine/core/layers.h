#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The 32 named layers of a game and which pairs of them collide. Layer 0 is
// "Default"; unnamed layers have empty names. Every pair collides until told
// otherwise.
class layer_table {
public:
    static constexpr int count = 32;

    layer_table();

    bool set_name(int index, std::string_view name);
    const std::string& name(int index) const;
    int index_of(std::string_view name) const; // -1 when no layer has the name
    // The bit mask of the named layers; unknown names add nothing.
    std::uint32_t mask(std::initializer_list<std::string_view> names) const;

    bool collides(int a, int b) const;
    void set_collides(int a, int b, bool collide);
    std::uint32_t collision_mask(int layer) const; // the layers `layer` collides with

private:
    std::array<std::string, count> names_;
    std::array<std::uint32_t, count> matrix_;
};

} // namespace engine
