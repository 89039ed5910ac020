/*
 * Keeps the objects of a scene alive, ticks their components and tears them down. One list owns
 * the objects; the root, tick, start and destroy lists hold bare pointers to them or their
 * components, so these must be taken out before the memory goes. New objects are linked to a
 * parent or the roots in one place, and their components get frame updates once their start has
 * run. A destroy call just marks and queues; the later flush runs the hooks, blanks the list
 * slots, frees the objects and then closes the gaps.
 */
#include "engine/core/scene.h"

#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/log.h"

#include <algorithm>
#include <unordered_map>

namespace engine {

scene::scene(context& ctx, std::string_view name) : ctx_(&ctx), name_(name) {
    ticking_.reserve(256);
    pending_start_.reserve(64);
    start_batch_.reserve(64);
    destroy_objects_.reserve(32);
    destroy_components_.reserve(32);
}

// Clearing in the destructor body means the hooks run while the member systems, tasks and poses
// still exist.
scene::~scene() {
    clear();
}

scene_object& scene::make(std::string_view name, transform* parent, bool as_template) {
    objects_.push_back(std::unique_ptr<scene_object>(new scene_object(*this, name, as_template)));
    scene_object& o = *objects_.back();
    if (parent && &parent->object().owner_scene() != this) {
        log_error("scene: '", name, "' cannot be created under '", parent->object().name(),
                  "' of another scene; made a root instead");
        parent = nullptr;
    }
    // Reached with a null parent if the scene check above refused it. Either refusal still yields
    // a usable object, so callers get a reference whatever they pass.
    if (parent && parent->object().is_template() != as_template) {
        log_error("scene: '", name, "' cannot be created under '", parent->object().name(),
                  "' (templates and live objects do not mix); made a root instead");
        parent = nullptr;
    }
    if (parent) {
        o.transform_.parent_ = parent;
        // Parentless templates go into neither list: `objects_` alone holds them, which keeps them
        // out of `find` and `finish_build`.
        parent->children_.push_back(&o.transform_);
    } else if (!as_template) {
        roots_.push_back(&o);
    }
    return o;
}

scene_object& scene::create(std::string_view name, transform* parent) {
    scene_object& o = make(name, parent, false);
    o.refresh_activation();
    return o;
}

scene_object& scene::create_template(std::string_view name, transform* parent) {
    return make(name, parent, true);
}

namespace {

// Maps each copied original to its copy. A piece not found gives nullptr, which makes the remapper
// leave that reference pointing where it did.
class clone_map : public ref_remapper {
public:
    std::unordered_map<const tracked*, tracked*> pieces; // objects and components

protected:
    tracked* map(const tracked* original) const override {
        auto it = pieces.find(original);
        return it == pieces.end() ? nullptr : it->second;
    }
};

} // namespace

scene_object& scene::instantiate(const scene_object& original, transform* parent) {
    // The parent is checked here because the copy is first made without one, so the checks in
    // `make` never see it.
    if (parent && &parent->object().owner_scene() != this) {
        log_error("scene: cannot instantiate '", original.name(), "' under '", parent->object().name(),
                  "' of another scene; made a root instead");
        parent = nullptr;
    }
    if (parent && parent->object().is_template()) {
        log_error("scene: cannot instantiate '", original.name(), "' under the template '",
                  parent->object().name(), "'; made a root instead");
        parent = nullptr;
    }
    clone_map map;
    std::vector<component*> copied;
    // Build the copy inactive so no hook runs before its references point
    // into the copy.
    auto copy_tree = [&](auto& self, const scene_object& from, transform* to_parent) -> scene_object& {
        scene_object& to = make(from.name(), to_parent, false);
        // The copied root is forced inactive, while descendants take their own flag at once. The
        // root's real flag is applied at the very end.
        to.active_self_ = to_parent ? from.active_self_ : false;
        to.layer_ = from.layer_;
        to.transform_.local_position_ = from.transform_.local_position_;
        to.transform_.local_rotation_ = from.transform_.local_rotation_;
        to.transform_.local_scale_ = from.transform_.local_scale_;
        map.pieces.emplace(&from, &to);
        for (const auto& c : from.components_) {
            std::unique_ptr<component> made = c->clone();
            // A component that yields no clone is left out of the map too, so references to it
            // keep pointing at the original.
            if (!made) continue;
            map.pieces.emplace(c.get(), made.get());
            copied.push_back(made.get());
            to.attach(std::move(made));
        }
        for (const transform* child : from.transform_.children())
            self(self, child->object(), &to.transform_);
        return to;
    };
    scene_object& root = copy_tree(copy_tree, original, nullptr);
    // A second pass, since a reference may point to a piece copied later: if the root refers to
    // its last child, that child is not in the map until the whole tree is done.
    for (component* c : copied)
        c->remap(map);
    // Joining the parent only now also lets a live object be instantiated under itself: the walk
    // over its children has ended and cannot run into the copy.
    if (parent) root.transform_.set_parent(parent, false);
    root.set_active(original.active_self_);
    return root;
}

// Only the top object is queued. If a child was queued earlier, both are in the queue until
// `destroy_now` on the parent takes the child out.
void scene::destroy(scene_object& object) {
    if (object.destroy_pending_) return;
    mark_destroy(object);
    destroy_objects_.push_back(&object);
}

// Flags the whole subtree, components included, so a later destroy of any marked piece returns
// early and never queues a pointer that the parent's teardown would leave dangling.
void scene::mark_destroy(scene_object& o) {
    o.destroy_pending_ = true;
    for (auto& c : o.components_)
        c->destroy_pending_ = true;
    for (transform* child : o.transform_.children())
        mark_destroy(child->object());
}

void scene::destroy(component& c) {
    if (c.destroy_pending_) return;
    c.destroy_pending_ = true;
    destroy_components_.push_back(&c);
}

scene_object* scene::find(std::string_view name) const {
    auto search = [&](auto& self, scene_object& o) -> scene_object* {
        if (o.name() == name && !o.destroy_pending_) return &o;
        for (transform* child : o.transform_.children())
            if (scene_object* hit = self(self, child->object())) return hit;
        return nullptr;
    };
    for (scene_object* root : roots_)
        if (scene_object* hit = search(search, *root)) return hit;
    return nullptr;
}

void scene::remove_system(scene_system& s) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), &s), systems_.end());
}

void scene::finish_build() {
    building_ = false;
    // Indexed because waking a root can run hooks that add roots, which may reallocate the vector.
    // Roots added on the way are visited too.
    for (std::size_t i = 0; i < roots_.size(); ++i)
        roots_[i]->refresh_activation();
}

void scene::register_component(component& c) {
    ticking_.push_back(&c);
}

void scene::queue_start(component& c) {
    // One queue entry per component at a time; `run_starts` lowers the flag when it takes the
    // entry.
    if (c.start_queued_) return;
    c.start_queued_ = true;
    pending_start_.push_back(&c);
}

void scene::add_root(scene_object& o) {
    roots_.push_back(&o);
}

void scene::remove_root(scene_object& o) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &o), roots_.end());
}

void scene::run_starts() {
    // Starts may activate more components; they start in this same phase.
    while (!pending_start_.empty()) {
        // Start hooks queue into the other vector, so the batch being walked never grows. If A's
        // start activates B, the first round runs A, the second B, and the third check finds
        // nothing. Swapping also keeps both buffers for reuse.
        start_batch_.swap(pending_start_);
        for (component* c : start_batch_) {
            if (!c) continue;
            // Cleared before the checks, so a component skipped for being inactive can be queued
            // again when it wakes.
            c->start_queued_ = false;
            if (c->started_ || !c->is_active_and_enabled()) continue;
            // Set before the call, so a component queued again from within its own start is not
            // started twice.
            c->started_ = true;
            c->start();
        }
        start_batch_.clear();
    }
}

template <class Hook> void scene::tick(Hook hook) {
    // Hooks may register components and reallocate the list, hence the index. A newcomer is
    // reached by the loop but passed over until `run_starts` has started it.
    for (std::size_t i = 0; i < ticking_.size(); ++i) {
        component* c = ticking_[i];
        if (c && c->started_ && c->is_active_and_enabled()) hook(*c);
    }
}

void scene::run_fixed_updates() {
    tick([](component& c) { c.fixed_update(); });
}

void scene::fixed_step_systems(float dt) {
    for (std::size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->fixed_step(dt);
}

void scene::run_updates() {
    tick([](component& c) { c.update(); });
    // Timed tasks resume after all the updates, so they see what this frame's updates did.
    tasks_.resume_timed(tasks_.now(), tasks_.frame());
}

void scene::run_late_updates() {
    tick([](component& c) { c.late_update(); });
    float dt = ctx_->time.delta_time;
    for (std::size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->late_frame(dt);
}

void scene::run_end_of_frame() {
    tasks_.resume_end_of_frame(tasks_.frame());
}

// Focus reaches every live component, started or not.
void scene::broadcast_focus(bool focused) {
    for (std::size_t i = 0; i < ticking_.size(); ++i) {
        component* c = ticking_[i];
        if (c && c->is_active_and_enabled()) c->on_focus(focused);
    }
}

void scene::destroy_now(scene_object& o) {
    // Hooks first, while the whole subtree still exists.
    if (o.active_in_hierarchy_) o.propagate_activation(false);
    std::vector<scene_object*> subtree;
    auto collect = [&](auto& self, scene_object& x) -> void {
        subtree.push_back(&x);
        for (transform* child : x.transform_.children())
            self(self, child->object());
    };
    collect(collect, o);
    auto in_subtree = [&](const scene_object* x) {
        return std::find(subtree.begin(), subtree.end(), x) != subtree.end();
    };
    // Nested objects queued on their own are freed below with this one, so their entries must go
    // first.
    destroy_objects_.erase(std::remove_if(destroy_objects_.begin(), destroy_objects_.end(), in_subtree),
                           destroy_objects_.end());
    // All destroy hooks run before anything is unlinked or freed, so a hook can still reach its
    // parent, children and sibling components. Components that never awoke get no hook.
    for (scene_object* x : subtree)
        for (auto& c : x->components_) {
            tasks_.stop_all(*c);
            if (c->awoken_) c->on_destroy();
        }
    if (o.transform_.parent_)
        o.transform_.detach_from_parent();
    else if (!o.template_)
        remove_root(o);
    for (scene_object* x : subtree)
        for (auto& c : x->components_) {
            // Slots are blanked, not erased, leaving the other entries in place; `flush_destroys`
            // compacts once after the whole queue is done.
            std::replace(ticking_.begin(), ticking_.end(), c.get(), static_cast<component*>(nullptr));
            std::replace(pending_start_.begin(), pending_start_.end(), c.get(),
                         static_cast<component*>(nullptr));
        }
    ticking_dirty_ = true;
    objects_.erase(
        std::remove_if(objects_.begin(), objects_.end(),
                       [&](const std::unique_ptr<scene_object>& p) { return in_subtree(p.get()); }),
        objects_.end());
}

void scene::flush_destroys() {
    // Hooks may queue more destroys, so this repeats until both queues are empty.
    while (!destroy_components_.empty() || !destroy_objects_.empty()) {
        // Components are drained before each object, so no queued component pointer outlives the
        // object that owns it.
        while (!destroy_components_.empty()) {
            component* c = destroy_components_.back();
            destroy_components_.pop_back();
            scene_object& o = *c->owner_;
            if (o.destroy_pending_) continue; // goes with its object
            if (c->enable_called_) {
                // Lowered before the hook, so the disable is not delivered a second time.
                c->enable_called_ = false;
                c->on_disable();
            }
            tasks_.stop_all(*c);
            if (c->awoken_) c->on_destroy();
            std::replace(ticking_.begin(), ticking_.end(), c, static_cast<component*>(nullptr));
            std::replace(pending_start_.begin(), pending_start_.end(), c, static_cast<component*>(nullptr));
            ticking_dirty_ = true;
            auto& list = o.components_;
            // This frees the component, so `c` must not be used after it.
            list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == c; }),
                       list.end());
        }
        if (!destroy_objects_.empty()) {
            scene_object* o = destroy_objects_.back();
            destroy_objects_.pop_back();
            destroy_now(*o); // its destroyed descendants leave the queue with it
        }
    }
    if (ticking_dirty_) {
        ticking_.erase(std::remove(ticking_.begin(), ticking_.end(), nullptr), ticking_.end());
        pending_start_.erase(std::remove(pending_start_.begin(), pending_start_.end(), nullptr),
                             pending_start_.end());
        ticking_dirty_ = false;
    }
    for (std::size_t i = 0; i < systems_.size(); ++i)
        systems_[i]->end_frame();
}

void scene::clear() {
    // The queue is taken from its back, so queuing in creation order tears
    // down in reverse: the registry, made first, goes last.
    for (scene_object* root : roots_)
        destroy(*root);
    // Nested templates go with their top one. With roots A and B and template T, the queue reads
    // A, B, T and is torn down T, B, A.
    for (auto& o : objects_)
        if (o->template_ && !o->transform_.parent_) destroy(*o);
    flush_destroys();
    // Objects that hooks created during the flush and nobody destroyed are freed here, without
    // going through `destroy_now`.
    objects_.clear();
    roots_.clear();
    ticking_.clear();
    pending_start_.clear();
}

// Skips blanked slots, so the count is right even between a destroy and the compaction.
std::size_t scene::component_count() const {
    return static_cast<std::size_t>(
        std::count_if(ticking_.begin(), ticking_.end(), [](component* c) { return c; }));
}

} // namespace engine
