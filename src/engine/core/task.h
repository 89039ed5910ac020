#pragma once

#include <coroutine>
#include <cstddef>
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

// Coroutine frames come from a pool of size classes, so starting a task in a
// steady frame touches no heap once the pool has grown to the busiest frame.
// Main thread only, like everything that runs tasks.
struct task_frame_stats {
    std::size_t blocks_made = 0;   // pool blocks taken from the heap, ever
    std::size_t blocks_in_use = 0; // frames living in pool blocks now
    std::size_t heap_frames = 0;   // frames too big for any class, each its own allocation, ever
};
task_frame_stats task_frame_pool_stats();
// The largest frame a pool block holds.
inline constexpr std::size_t task_frame_largest_block = 4096;

// A stepped task: a coroutine that a component starts and the scene resumes.
// It is created suspended; `component::start_task` runs it up to its first
// wait. Waits: `co_await seconds(s)`, `co_await frames(n)`,
// `co_await end_of_frame()`, and `co_await other_task()`, which runs the
// other task as a step of this one (same owner, its waits are ours, stopping
// us stops it) and continues when it finishes.
class task {
public:
    struct promise_type {
        task_wait wait;                      // kept on the outermost task, which the scheduler holds
        task_scheduler* scheduler = nullptr; // likewise
        promise_type* root = this;
        std::coroutine_handle<promise_type> leaf;   // on the root: the innermost task, the one to resume
        std::coroutine_handle<promise_type> parent; // the task awaiting this one
        std::exception_ptr failure;                 // rethrown in the parent
        bool inline_run = false;                    // running inside the parent's co_await

        struct final_awaiter {
            bool await_ready() const noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) const noexcept;
            void await_resume() const noexcept {}
        };

        task get_return_object() { return task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        final_awaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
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

    // Awaited inside another task: an empty or finished task continues at once;
    // otherwise it runs now up to its first wait, and a task that never waits
    // hands straight back.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    bool await_suspend(handle awaiting) const noexcept;
    void await_resume() const;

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
