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
    // The object whose life a reference to this one follows.
    const tracked* life_owner() const { return this; }

private:
    std::shared_ptr<char> life_;
};

class ref_remapper;

// A reference that can outlive its target: a pointer plus a liveness check.
// Reading a ref to a destroyed object gives nullptr. The target type may be
// incomplete wherever the ref is only copied, read or remapped.
template <class T> class ref {
public:
    ref() = default;
    ref(std::nullptr_t) {}
    ref(T* target) { reset(target); }
    ref(T& target) { reset(&target); }
    template <class U>
    requires std::convertible_to<U*, T*> ref(const ref<U>& other)
        : ptr_(other.raw()), owner_(other.owner()), life_(other.token()) {}

    void reset(T* target = nullptr) {
        ptr_ = target;
        if (target) {
            owner_ = target->life_owner();
            life_ = owner_->life();
        } else {
            owner_ = nullptr;
            life_.reset();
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
    const tracked* owner() const { return owner_; }
    const std::weak_ptr<char>& token() const { return life_; }

private:
    friend class ref_remapper;
    T* ptr_ = nullptr;
    const tracked* owner_ = nullptr; // the target itself, or the object owning it (transforms)
    std::weak_ptr<char> life_;
};

// Template instantiation maps references that point inside the template to the
// matching piece of the copy. Each component lists its reference fields once in
// `remap`; references pointing elsewhere are kept.
class ref_remapper {
public:
    virtual ~ref_remapper() = default;

    template <class T> void operator()(ref<T>& r) const {
        if (!r.ptr_) return;
        tracked* copy = map(r.owner_);
        if (!copy) return;
        // The copy has the original's type, so the target sits at the same
        // offset inside it as in the original.
        auto offset = reinterpret_cast<const char*>(r.ptr_) - reinterpret_cast<const char*>(r.owner_);
        r.ptr_ = reinterpret_cast<T*>(reinterpret_cast<char*>(copy) + offset);
        r.owner_ = copy;
        r.life_ = copy->life();
    }
    template <class T> void operator()(std::vector<ref<T>>& list) const {
        for (auto& r : list)
            (*this)(r);
    }

protected:
    // The copy of a template piece (object or component), or nullptr when the
    // piece is not part of the template.
    virtual tracked* map(const tracked* original) const = 0;
};

} // namespace engine
