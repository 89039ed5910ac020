#include "game/ui/save_stars.h"

#include "engine/core/state_digest.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/ui/twik.h"

namespace game {

void save_stars::on_enable() {}
void save_stars::update() {}
void save_stars::press_this() {}
void save_stars::restart() {}

void save_stars::remap(const engine::ref_remapper& r) {
    r(TWIK);
    r(back);
    r(condition);
    r(timerTXT);
}

void save_stars::digest(engine::state_digest& d) const {
    d.add(timer);
    d.add(old_timer);
    d.add(old_old_timer);
    d.add(ADMOD);
    d.add(PAUSE);
}

} // namespace game
