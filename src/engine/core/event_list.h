#pragma once

#include "engine/core/ref.h"

#include <functional>
#include <utility>
#include <vector>

namespace engine {

class component;

// A designer's list of callbacks, invoked in order as a whole. A callback may
// add to the list while it runs; the additions wait for the next invoke.
//
// A callback bound to a component (`add(target, fn)`) follows template
// copies: the copy's list calls the copy's component once its owner remaps
// the list, and a target that is gone is skipped.
class event_list {
public:
    using callback = std::function<void()>;

    void add(callback cb) {
        if (cb) entries_.push_back({std::move(cb), {}, {}});
    }
    template <class C, class F> void add(C& target, F fn) {
        ref<component> r(static_cast<component&>(target));
        entries_.push_back({{}, r, [fn = std::move(fn)](component& c) { fn(static_cast<C&>(c)); }});
    }
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

    void invoke() const {
        std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
            const entry& e = entries_[i];
            if (e.plain) {
                e.plain();
            } else if (component* c = e.target.get()) {
                e.on_target(*c);
            }
        }
    }

    void remap(const ref_remapper& r) {
        for (entry& e : entries_)
            r(e.target);
    }

private:
    struct entry {
        callback plain;
        ref<component> target;
        std::function<void(component&)> on_target;
    };
    std::vector<entry> entries_;
};

} // namespace engine
