#pragma once

#include "engine/core/component.h"

#include <cstdint>

namespace game {

// Progress and settings in the preference store. It keeps no state: every
// value lives in the player state and the catalogue's items.
class save_load : public engine::component_of<save_load> {
public:
    // Odd, so count -> count x M is a bijection on 32 bits: every count, even
    // one whose product wraps, has exactly one matching integrity value.
    static constexpr std::uint32_t coins_hash_multiplier = 7919;
    static std::int32_t coins_hash(std::int32_t count);

    void load_all();
    void save_all();
    void save_progress();
    void load_progress();
    void save_sets();
    void load_sets();
    void clear_player_prefs();

    static int bool2int(bool b) { return b ? 1 : 0; }
    static bool int2bool(int i) { return i == 1; }
};

} // namespace game
