#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>

namespace engine {

class task_scheduler;
using task_id = std::uint64_t;

// What a suspended task waits for.
struct task_wait {
    enum class kind { none, seconds, frames, end_of_frame };
    kind what = kind::none;
    double until_time = 0; // game clock, for seconds
    std::int64_t until_frame = 0;
    std::int64_t since_frame = 0;
    std::uint64_t sequence = 0; // order of suspension, so a pass never resumes a wait made during it
};

// A stepped task: a coroutine that a component starts and the scene resumes.
// It is created suspended; `component::start_task` runs it up to its first
// wait. Waits: `co_await seconds(s)`, `co_await frames(n)`,
// `co_await end_of_frame()`.
class task {
public:
    struct promise_type {
        task_wait wait;
        task_scheduler* scheduler = nullptr;

        task get_return_object() { return task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using handle = std::coroutine_handle<promise_type>;

    task() = default;
    task(task&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
    task& operator=(task&& other) noexcept;
    task(const task&) = delete;
    task& operator=(const task&) = delete;
    ~task();

    bool valid() const { return static_cast<bool>(h_); }
    handle release() {
        handle h = h_;
        h_ = nullptr;
        return h;
    }

private:
    explicit task(handle h) : h_(h) {}
    handle h_ = nullptr;
};

// Game time: stands still while the time scale is 0. Never resumes within
// the frame it was started in.
struct seconds {
    double duration;
    explicit seconds(double s) : duration(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(task::handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes after n frames; n <= 0 continues at once.
struct frames {
    int count;
    explicit frames(int n) : count(n) {}
    bool await_ready() const noexcept { return count <= 0; }
    void await_suspend(task::handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes after this frame's rendering, before deferred destroys.
struct end_of_frame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(task::handle h) const noexcept;
    void await_resume() const noexcept {}
};

} // namespace engine
