#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A designer's list of callbacks, invoked in order as a whole. A callback may
// add to the list while it runs; the additions wait for the next invoke.
class event_list {
public:
    using callback = std::function<void()>;

    void add(callback cb) {
        if (cb) callbacks_.push_back(std::move(cb));
    }
    void clear() { callbacks_.clear(); }
    bool empty() const { return callbacks_.empty(); }
    std::size_t size() const { return callbacks_.size(); }

    void invoke() const {
        std::size_t count = callbacks_.size();
        for (std::size_t i = 0; i < count && i < callbacks_.size(); ++i)
            callbacks_[i]();
    }

private:
    std::vector<callback> callbacks_;
};

} // namespace engine
