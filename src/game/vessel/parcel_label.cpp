#include "game/vessel/parcel_label.h"

#include "engine/core/context.h"
#include "engine/core/state_digest.h"
#include "engine/render/text_label.h"
#include "game/core/G.h"

#include <algorithm>

namespace game {

// Appended piece by piece: GCC's -O3 -Wrestrict misreads a chain of
// string concatenations that starts with a literal.
std::string parcel_coin_text(int count, glm::vec4 colour, float alpha) {
    std::string text(1, '+');
    text += std::to_string(count);
    text += " <color=#";
    text += G::RGB2TXT(colour, alpha);
    text += ">\u03D5</color>";
    return text;
}

std::string parcel_coin_first_text(int count) {
    std::string text(1, '+');
    text += std::to_string(count);
    text += " <color=#FFCF31>\u03D5</color>";
    return text;
}

void label_fade::on_enable() {
    time = 0;
    done = false;
    if (TM) TM->color.w = std::clamp(AC.evaluate(0), 0.0f, 1.0f);
}

void label_fade::update() {
    if (done) return;
    time += G::deltaTime(ctx().time);
    if (TM) TM->color.w = std::clamp(AC.evaluate(time), 0.0f, 1.0f);
    const float end = AC.empty() ? 0.0f : AC.keys().back().time;
    if (time < end) return;
    done = true;
    faded.invoke();
}

void label_fade::remap(const engine::ref_remapper& r) {
    r(TM);
    faded.remap(r);
}

void label_fade::digest(engine::state_digest& d) const {
    d.add(time);
    d.add(done);
}

} // namespace game
