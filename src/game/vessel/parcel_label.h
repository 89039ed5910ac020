#pragma once

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/event_list.h"
#include "engine/core/ref.h"

#include <glm/vec4.hpp>
#include <string>

namespace engine {
class text_label;
}

namespace game {

// A parcel's coin payout as its floating label shows it: "+N" and the coin
// glyph in `colour` at `alpha`, so the glyph fades with the label.
std::string parcel_coin_text(int count, glm::vec4 colour, float alpha);
// The same into a label's own buffer, which then allocates nothing once it
// has held its text: a fading label rewrites it every frame.
void write_parcel_coin_text(std::string& out, int count, glm::vec4 colour, float alpha);
// The text a label first shows: the coin glyph in the game's coin yellow.
std::string parcel_coin_first_text(int count);
constexpr float parcel_coin_font_size = 80;

// Fades a 3D label out by a curve of alpha over time from its activation,
// then calls `faded` once (the parcel's end of display). The label's current
// alpha is its text colour's alpha, which a parcel reads back each frame.
class label_fade : public engine::component_of<label_fade> {
public:
    engine::ref<engine::text_label> TM;
    engine::curve AC = engine::curve::linear(1.2f, 1.0f, 2.0f, 0.0f);
    float time = 0; // seconds since the label was shown (private)
    bool done = false;
    engine::event_list faded;

    void on_enable() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;
};

} // namespace game
