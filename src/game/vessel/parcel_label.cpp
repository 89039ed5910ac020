/*
 * Builds the coin text for parcels and fades a label. The fade restarts on enabling, writes the
 * curve's value into the label's alpha on each update, and invokes faded once when the time
 * reaches the curve's last key.
 */
#include "game/vessel/parcel_label.h"

#include "engine/core/context.h"
#include "engine/core/state_digest.h"
#include "engine/render/text_label.h"
#include "game/core/G.h"

#include <algorithm>

namespace game {

// Built piece by piece: GCC 12 in release takes a chain of `+` on a literal
// for an overlapping copy and warns.
void write_parcel_coin_text(std::string& out, int count, glm::vec4 colour, float alpha) {
    out.clear();
    out += '+';
    out += std::to_string(count);
    out += " <color=#";
    out += G::RGB2TXT(colour, alpha);
    out += ">\u03D5</color>";
}

std::string parcel_coin_text(int count, glm::vec4 colour, float alpha) {
    std::string out;
    write_parcel_coin_text(out, count, colour, alpha);
    return out;
}

std::string parcel_coin_first_text(int count) {
    std::string out(1, '+');
    out += std::to_string(count);
    out += " <color=#FFCF31>\u03D5</color>";
    return out;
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
    // An empty curve ends at 0, so the fade finishes on its first update instead of reading a
    // missing key.
    const float end = AC.empty() ? 0.0f : AC.keys().back().time;
    if (time < end) return;
    // Set before the call, so a handler that enables the label again keeps its fresh start.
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
