#pragma once

#include "engine/core/pose_interpolation.h"
#include "engine/core/scene_object.h"
#include "engine/core/task_scheduler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class context;
class component;

// Per-scene systems outside the component model (physics, later rendering)
// hook into the frame here.
class scene_system {
public:
    virtual ~scene_system() = default;
    // Once per frame after input and the pending starts, before any fixed or
    // frame tick (the UI routes the frame's press here).
    virtual void begin_frame() {}
    // One fixed step after every fixed_update: step, contacts, write-back.
    virtual void fixed_step(float /*dt*/) {}
    // Once per frame after the late updates, with the frame's (scaled) time.
    virtual void late_frame(float /*dt*/) {}
    // After the deferred destroys of a frame.
    virtual void end_frame() {}
};

// Owns every object of one loaded scene and runs the frame order over them.
class scene {
public:
    scene(context& ctx, std::string_view name);
    ~scene();
    scene(const scene&) = delete;
    scene& operator=(const scene&) = delete;

    const std::string& name() const { return name_; }
    engine::context& ctx() const { return *ctx_; }
    task_scheduler& tasks() { return tasks_; }
    // The drawn poses of what the fixed steps move.
    pose_interpolation& poses() { return poses_; }

    // A new live object, active, under `parent` (or at the root).
    scene_object& create(std::string_view name, transform* parent = nullptr);
    // A template: an inactive hierarchy outside the live tree.
    scene_object& create_template(std::string_view name, transform* parent = nullptr);

    // Deep copy of a template (or of a live object) under `parent`, keeping the
    // local pose. References inside the copied hierarchy are remapped to the copy;
    // all others are kept. The copy is live and active when its original's own
    // flag is set.
    scene_object& instantiate(const scene_object& original, transform* parent = nullptr);

    // Deferred to the end of the frame, children included.
    void destroy(scene_object& object);
    void destroy(component& c);

    // First live object of that name, depth first over the roots in creation
    // order, inactive ones included. Templates and objects whose destroy is
    // pending are not searched.
    scene_object* find(std::string_view name) const;
    const std::vector<scene_object*>& roots() const { return roots_; }

    void add_system(scene_system& s) { systems_.push_back(&s); }
    void remove_system(scene_system& s);
    // A system the scene owns (physics, particles), made with `T(scene&)` on
    // first use and destroyed after every object.
    template <class T> T& system() {
        if (T* found = find_system<T>()) return *found;
        auto made = std::make_unique<T>(*this);
        T& result = *made;
        owned_systems_.push_back(std::move(made));
        add_system(result);
        return result;
    }
    template <class T> T* find_system() const {
        for (const auto& s : owned_systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // While a scene is being built, objects wake only when `finish_build` runs,
    // so builders can fill fields first and creation steps run in creation order.
    void begin_build() { building_ = true; }
    void finish_build();
    bool building() const { return building_; }

    // The frame order; `context::run_frame` calls these.
    void run_starts();
    void run_fixed_updates();
    void run_updates();
    void run_late_updates();
    void run_end_of_frame();
    void flush_destroys();
    void broadcast_focus(bool focused);
    void fixed_step_systems(float dt);
    void begin_frame_systems() {
        for (std::size_t i = 0; i < systems_.size(); ++i)
            systems_[i]->begin_frame();
    }

    // Destroys everything now (scene unload).
    void clear();

    std::size_t object_count() const { return objects_.size(); }
    std::size_t component_count() const;

private:
    friend class scene_object;
    friend class component;
    friend class transform;

    scene_object& make(std::string_view name, transform* parent, bool as_template);
    void register_component(component& c);
    void queue_start(component& c);
    void add_root(scene_object& o);
    void remove_root(scene_object& o);
    void mark_destroy(scene_object& o);
    void destroy_now(scene_object& o);
    template <class Hook> void tick(Hook hook);

    context* ctx_;
    std::string name_;
    std::vector<std::unique_ptr<scene_object>> objects_; // owns every object, live and template
    std::vector<scene_object*> roots_;                   // live roots, creation order
    std::vector<component*> ticking_;                    // live components, registration order
    std::vector<component*> pending_start_;
    std::vector<component*> start_batch_;
    std::vector<scene_object*> destroy_objects_;
    std::vector<component*> destroy_components_;
    std::vector<scene_system*> systems_;
    std::vector<std::unique_ptr<scene_system>> owned_systems_;
    task_scheduler tasks_;
    pose_interpolation poses_;
    bool building_ = false;
    bool ticking_dirty_ = false;
};

} // namespace engine
