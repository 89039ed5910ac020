/*
 * Registers this component's transform with the scene's pose tracker while it is enabled, and
 * passes snap requests to that tracker.
 */
#include "engine/core/interpolated_pose.h"

#include "engine/core/scene.h"

namespace engine {

void interpolated_pose::snap() {
    owner_scene().poses().snap(transform());
}

void interpolated_pose::on_enable() {
    owner_scene().poses().track(transform());
}

void interpolated_pose::on_disable() {
    owner_scene().poses().untrack(transform());
}

} // namespace engine
