#include "engine/core/task.h"

#include "engine/core/log.h"
#include "engine/core/task_scheduler.h"

#include <new>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#define WD_TASK_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WD_TASK_POOL_ASAN 1
#endif
#endif
#ifdef WD_TASK_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace engine {
namespace {

constexpr std::size_t smallest_block = 64;
constexpr int class_count = 7; // 64 .. 4096 bytes
static_assert((smallest_block << (class_count - 1)) == task_frame_largest_block);

struct free_block {
    free_block* next;
};

// Plain data with no destructor: a frame freed during static destruction (a
// scene owned by a static object) still finds the pool, closed or not.
constinit free_block* free_lists[class_count] = {};
constinit task_frame_stats stats{};
constinit bool closed = false;

int class_of(std::size_t size) {
    int c = 0;
    for (std::size_t block = smallest_block; block < size; block <<= 1)
        ++c;
    return c;
}

std::size_t block_size(int c) {
    return smallest_block << c;
}

// A block on a free list is poisoned, so a frame used after its task was
// destroyed still trips the address checker.
void poison(void* p, std::size_t size) {
#ifdef WD_TASK_POOL_ASAN
    ASAN_POISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}
void unpoison(void* p, std::size_t size) {
#ifdef WD_TASK_POOL_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}

free_block* pop(int c) {
    free_block* b = free_lists[c];
    if (!b) return nullptr;
    unpoison(b, block_size(c));
    free_lists[c] = b->next;
    return b;
}

// Hands the kept blocks back at exit; frames still alive then go straight to
// the heap when they are freed.
struct pool_release {
    ~pool_release() {
        closed = true;
        for (int c = 0; c < class_count; ++c)
            while (free_block* b = pop(c))
                ::operator delete(b);
    }
} release_at_exit;

} // namespace

task_frame_stats task_frame_pool_stats() {
    return stats;
}

void* task::promise_type::operator new(std::size_t size) {
    if (size > task_frame_largest_block) {
        ++stats.heap_frames;
        return ::operator new(size);
    }
    const int c = class_of(size);
    void* p = closed ? nullptr : pop(c);
    if (!p) {
        p = ::operator new(block_size(c));
        ++stats.blocks_made;
    }
    ++stats.blocks_in_use;
    return p;
}

void task::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    if (size > task_frame_largest_block) {
        ::operator delete(frame);
        return;
    }
    --stats.blocks_in_use;
    if (closed) {
        ::operator delete(frame);
        return;
    }
    const int c = class_of(size);
    auto* b = static_cast<free_block*>(frame);
    b->next = free_lists[c];
    free_lists[c] = b;
    poison(b, block_size(c));
}

void task::promise_type::unhandled_exception() noexcept {
    // A step that fails fails the task that awaits it; the outermost one reports.
    if (parent) {
        failure = std::current_exception();
        return;
    }
    try {
        throw;
    } catch (const std::exception& e) {
        log_error("task: stopped by an exception: ", e.what());
    } catch (...) {
        log_error("task: stopped by an unknown exception");
    }
}

std::coroutine_handle<>
task::promise_type::final_awaiter::await_suspend(std::coroutine_handle<promise_type> h) const noexcept {
    promise_type& p = h.promise();
    if (!p.parent || p.inline_run) return std::noop_coroutine();
    p.root->leaf = p.parent;
    return p.parent;
}

task& task::operator=(task&& other) noexcept {
    if (this != &other) {
        if (h_) h_.destroy();
        h_ = other.h_;
        other.h_ = nullptr;
    }
    return *this;
}

task::~task() {
    if (h_) h_.destroy();
}

// The child's first stretch runs here rather than by handing control over, so
// a loop of children that finish at once does not nest a call per child.
bool task::await_suspend(handle awaiting) const noexcept {
    promise_type& child = h_.promise();
    promise_type& root = *awaiting.promise().root;
    child.root = &root;
    child.scheduler = root.scheduler;
    child.parent = awaiting;
    root.leaf = h_;
    child.inline_run = true;
    h_.resume();
    child.inline_run = false;
    if (!h_.done()) return true;
    root.leaf = awaiting;
    return false;
}

void task::await_resume() const {
    if (h_ && h_.promise().failure) std::rethrow_exception(h_.promise().failure);
}

void seconds::await_suspend(task::handle h) const noexcept {
    auto& p = *h.promise().root;
    task_scheduler& s = *p.scheduler;
    p.wait = {task_wait::kind::seconds, s.now() + duration, 0, s.frame(), s.next_sequence()};
}

void frames::await_suspend(task::handle h) const noexcept {
    auto& p = *h.promise().root;
    task_scheduler& s = *p.scheduler;
    p.wait = {task_wait::kind::frames, 0, s.frame() + count, s.frame(), s.next_sequence()};
}

void end_of_frame::await_suspend(task::handle h) const noexcept {
    auto& p = *h.promise().root;
    task_scheduler& s = *p.scheduler;
    p.wait = {task_wait::kind::end_of_frame, 0, 0, s.frame(), s.next_sequence()};
}

} // namespace engine
