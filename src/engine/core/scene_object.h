#pragma once

#include "engine/core/ref.h"
#include "engine/core/transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class component;
class scene;

// A named node of the scene with one transform, a layer, an active flag and
// its components. Only a scene creates them.
class scene_object : public tracked {
public:
    scene_object(const scene_object&) = delete;
    scene_object& operator=(const scene_object&) = delete;
    ~scene_object() override;

    const std::string& name() const { return name_; }
    void set_name(std::string_view name) { name_ = name; }
    int layer() const { return layer_; }
    void set_layer(int layer);

    engine::transform& transform() { return transform_; }
    const engine::transform& transform() const { return transform_; }
    engine::scene& owner_scene() const { return *scene_; }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);

    // Templates are never part of the live tree: never active, never ticked.
    bool is_template() const { return template_; }
    bool is_destroy_pending() const { return destroy_pending_; }

    // Adds a component. On an object active in the live tree the component
    // wakes at once; set its fields first with `configure`, or build inactive.
    template <class T, class... Args> T& add_component(Args&&... args) {
        auto made = std::make_unique<T>(std::forward<Args>(args)...);
        T& result = *made;
        attach(std::move(made));
        return result;
    }

    // Lookups by type are for builders and tools; game code keeps references.
    template <class T> T* get_component() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> T* get_component_in_children(bool include_inactive = true) const;
    const std::vector<std::unique_ptr<component>>& components() const { return components_; }

private:
    friend class scene;
    friend class component;
    friend class engine::transform;
    scene_object(engine::scene& owner, std::string_view name, bool as_template);
    void attach(std::unique_ptr<component> made);
    // Recomputes active-in-hierarchy below the parent and runs the hooks.
    void refresh_activation();
    void propagate_activation(bool now_active);

    engine::scene* scene_;
    std::string name_;
    int layer_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool template_ = false;
    bool destroy_pending_ = false;
    engine::transform transform_;
    std::vector<std::unique_ptr<component>> components_;
};

template <class T> T* scene_object::get_component_in_children(bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy_ && !template_) return nullptr;
    if (T* here = get_component<T>()) return here;
    for (engine::transform* child : transform_.children()) {
        if (T* found = child->object().get_component_in_children<T>(include_inactive)) return found;
    }
    return nullptr;
}

} // namespace engine
