#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {
class ui_text;
}

namespace game {

// A few words on how to play, shown under the title on the first levels
// only; it fades with the title.
class how_to_play : public engine::component_of<how_to_play> {
public:
    static constexpr int last_level_shown = 1;
    static constexpr const char* hint = "Tap left or right to push the boat.\n"
                                        "Catch the garbage with the claw and bring it\n"
                                        "to the machine: then the gate opens.";

    engine::ref<engine::ui_text> TXT;

    void update() override;
    void remap(const engine::ref_remapper& r) override { r(TXT); }
};

} // namespace game
