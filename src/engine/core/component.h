#pragma once

#include "engine/core/ref.h"
#include "engine/core/task.h"

#include <memory>

namespace engine {

class scene_object;
class scene;
class transform;
class context;
class state_digest;
struct collision;

// Base of every behaviour attached to a scene object. The scene calls the
// hooks; a disabled component gets no ticks but keeps its running tasks,
// deactivating its object stops them.
class component : public tracked {
public:
    component() = default;
    // A copy carries the designer's fields, never the run-time state.
    component(const component& other) : tracked(other), enabled_(other.enabled_) {}
    component& operator=(const component&) = delete;
    ~component() override;

    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixed_update() {}
    virtual void late_update() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    virtual void on_collision(const collision&) {}
    virtual void on_focus(bool) {}

    // Deep copy for template instantiation; then `remap` fixes the references.
    virtual std::unique_ptr<component> clone() const = 0;
    virtual void remap(const ref_remapper&) {}
    // Adds the run-time state that steers the simulation (not designer
    // fields, not effects) to a state fingerprint.
    virtual void digest(state_digest&) const {}

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    bool is_active_and_enabled() const;

    scene_object& object() const { return *owner_; }
    engine::transform& transform() const;
    engine::scene& owner_scene() const;
    engine::context& ctx() const;

    // Starts a stepped task owned by this component. It runs at once up to its
    // first wait. On an inactive object nothing runs and 0 is returned.
    task_id start_task(task t);
    void stop_task(task_id id);
    void stop_all_tasks();

private:
    friend class scene_object;
    friend class scene;
    void run_activation_hooks();
    void run_deactivation_hooks();

    scene_object* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool start_queued_ = false;
    bool enable_called_ = false; // on_enable ran and on_disable has not
    bool destroy_pending_ = false;
};

// Gives a component its clone from its copy constructor.
template <class Derived, class Base = component> class component_of : public Base {
public:
    using Base::Base;
    std::unique_ptr<component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

} // namespace engine
