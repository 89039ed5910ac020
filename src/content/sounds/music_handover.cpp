/*
 * Polls the library on each update until every music loop is installed, then stops asking.
 */
#include "content/sounds/music_handover.h"

#include "content/sounds/sound_assets.h"

namespace content {

void music_handover::update() {
    if (!all_in_ && library) all_in_ = library->install_ready_music();
}

void music_handover::remap(const engine::ref_remapper& r) {
    r(AUDIO);
}

} // namespace content
