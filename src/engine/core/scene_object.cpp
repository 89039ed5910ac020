#include "engine/core/scene_object.h"

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

scene_object::scene_object(engine::scene& owner, std::string_view name, bool as_template)
    : scene_(&owner), name_(name), template_(as_template), transform_(*this) {}

scene_object::~scene_object() = default;

void scene_object::set_layer(int layer) {
    if (layer < 0 || layer > 31) {
        log_warning("scene: layer ", layer, " of '", name_, "' is outside 0..31; kept ", layer_);
        return;
    }
    layer_ = layer;
}

// Refreshed even when the flag does not change: inside a parent's on_enable
// its children are not yet active in the hierarchy, and switching one on there
// must take effect at once, as it does for a child that was off.
void scene_object::set_active(bool active) {
    active_self_ = active;
    refresh_activation();
}

void scene_object::attach(std::unique_ptr<component> made) {
    component& c = *made;
    c.owner_ = this;
    components_.push_back(std::move(made));
    if (!template_) scene_->register_component(c);
    if (active_in_hierarchy_) c.run_activation_hooks();
}

void scene_object::refresh_activation() {
    scene_object* parent = transform_.parent() ? &transform_.parent()->object() : nullptr;
    // Inside an activation pass the objects below the one whose hooks run are
    // not live yet. Switching one of them on there makes its way up live first,
    // so a part that lays itself out in its on_enable meets the colliders it
    // has just switched on, as it would a frame later.
    if (parent && active_self_ && !parent->active_in_hierarchy_ && parent->active_self_)
        parent->refresh_activation();
    bool parent_active = parent ? parent->active_in_hierarchy_ : true;
    bool should = !template_ && !scene_->building() && active_self_ && parent_active;
    propagate_activation(should);
}

void scene_object::propagate_activation(bool now_active) {
    if (active_in_hierarchy_ == now_active) return;
    active_in_hierarchy_ = now_active;
    // Hooks may create, destroy or (de)activate anything, so walk by index and
    // re-check our own state before every call.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (active_in_hierarchy_ != now_active) return;
        component& c = *components_[i];
        if (now_active) {
            c.run_activation_hooks();
        } else {
            c.run_deactivation_hooks();
        }
    }
    for (std::size_t i = 0; i < transform_.children().size(); ++i) {
        scene_object& child = transform_.children()[i]->object();
        child.propagate_activation(active_in_hierarchy_ && child.active_self_);
    }
}

} // namespace engine
