#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace engine {

class scene_object;
class component;
class transform;

// Base of everything a reference may point at. The token dies with the object,
// so a `ref` to it reads as none from then on. A copy is a new object with its
// own life.
class tracked {
public:
    tracked() : life_(std::make_shared<char>(0)) {}
    tracked(const tracked&) : tracked() {}
    tracked& operator=(const tracked&) { return *this; }
    virtual ~tracked() = default;

    const std::shared_ptr<char>& life() const { return life_; }

private:
    std::shared_ptr<char> life_;
};

template <class T>
concept has_life = requires(const T& t) {
    { t.life() } -> std::convertible_to<const std::shared_ptr<char>&>;
};

// A reference that can outlive its target: a pointer plus a liveness check.
// Reading a ref to a destroyed object gives nullptr.
template <class T> class ref {
public:
    ref() = default;
    ref(std::nullptr_t) {}
    ref(T* target) { reset(target); }
    ref(T& target) { reset(&target); }
    template <class U>
        requires std::convertible_to<U*, T*>
    ref(const ref<U>& other) : ptr_(other.raw()), life_(other.token()) {}

    void reset(T* target = nullptr) {
        ptr_ = target;
        if constexpr (has_life<T>) {
            if (target) life_ = target->life();
            else life_.reset();
        }
    }

    T* get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }

    // The pointer as stored, even when the target is gone (for remapping only).
    T* raw() const { return ptr_; }
    const std::weak_ptr<char>& token() const { return life_; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<char> life_;
};

// Template instantiation maps references that point inside the template to the
// matching piece of the copy. Each component lists its reference fields once in
// `remap`; references pointing elsewhere are kept.
class ref_remapper {
public:
    virtual ~ref_remapper() = default;

    template <class T> void operator()(ref<T>& r) const {
        if (!r.raw()) return;
        if constexpr (std::is_base_of_v<component, T>) {
            if (component* c = map_component(r.raw())) r.reset(static_cast<T*>(c));
        } else if constexpr (std::is_same_v<T, scene_object>) {
            if (scene_object* o = map_object(r.raw())) r.reset(o);
        } else if constexpr (std::is_same_v<T, transform>) {
            if (transform* t = map_transform(r.raw())) r.reset(t);
        }
    }
    template <class T> void operator()(std::vector<ref<T>>& list) const {
        for (auto& r : list) (*this)(r);
    }

protected:
    // Each returns the copy of a template piece, or nullptr when the piece is
    // not part of the template.
    virtual component* map_component(const component* original) const = 0;
    virtual scene_object* map_object(const scene_object* original) const = 0;
    virtual transform* map_transform(const transform* original) const = 0;
};

} // namespace engine
