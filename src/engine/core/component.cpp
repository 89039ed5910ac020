/*
 * Drives a component's life cycle and forwards its requests to the owning object and scene.
 * Activation runs `awake` once, then `on_enable`, and queues `start`; `enable_called_` keeps
 * `on_enable` and `on_disable` strictly paired. Tasks live in the scene's scheduler, keyed by
 * component.
 */
#include "engine/core/component.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

namespace engine {

component::~component() = default;

engine::transform& component::transform() const {
    return owner_->transform();
}
engine::scene& component::owner_scene() const {
    return owner_->owner_scene();
}
engine::context& component::ctx() const {
    return owner_->owner_scene().ctx();
}

bool component::is_active_and_enabled() const {
    return enabled_ && !destroy_pending_ && owner_ && owner_->active_in_hierarchy();
}

void component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // On an inactive object only the flag changes; hooks wait for activation.
    if (!owner_ || !owner_->active_in_hierarchy()) return;
    if (enabled) {
        run_activation_hooks();
    } else if (enable_called_) {
        // Cleared first, so a hook that toggles the component again cannot trigger a second
        // `on_disable`.
        enable_called_ = false;
        on_disable();
    }
}

// The creation step runs once when the object is first active, even for a
// disabled component, so managers register themselves whatever their flag.
void component::run_activation_hooks() {
    if (destroy_pending_) return;
    if (!awoken_) {
        awoken_ = true;
        awake();
    }
    // Checked after `awake`, which may have disabled the component.
    if (!is_active_and_enabled() || enable_called_) return;
    enable_called_ = true;
    on_enable();
    // `on_enable` may also have switched it off again.
    if (!started_ && is_active_and_enabled()) owner_scene().queue_start(*this);
}

void component::run_deactivation_hooks() {
    if (enable_called_) {
        enable_called_ = false;
        on_disable();
    }
    // Runs for disabled components too, since their tasks outlive disabling.
    owner_scene().tasks().stop_all(*this);
}

task_id component::start_task(task t) {
    if (!t.valid()) return 0;
    if (!owner_ || !owner_->active_in_hierarchy()) {
        log_warning("task: not started, '", owner_ ? owner_->name() : std::string("?"), "' is inactive");
        return 0; // the task object destroys the unstarted coroutine
    }
    return owner_scene().tasks().start(*this, std::move(t));
}

void component::stop_task(task_id id) {
    owner_scene().tasks().stop(id);
}

void component::stop_all_tasks() {
    owner_scene().tasks().stop_all(*this);
}

} // namespace engine
