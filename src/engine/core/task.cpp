#include "engine/core/task.h"

#include "engine/core/log.h"
#include "engine/core/task_scheduler.h"

#include <stdexcept>

namespace engine {

void task::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        log_error("task: stopped by an exception: ", e.what());
    } catch (...) {
        log_error("task: stopped by an unknown exception");
    }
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

void seconds::await_suspend(task::handle h) const noexcept {
    auto& p = h.promise();
    task_scheduler& s = *p.scheduler;
    p.wait = {task_wait::kind::seconds, s.now() + duration, 0, s.frame(), s.next_sequence()};
}

void frames::await_suspend(task::handle h) const noexcept {
    auto& p = h.promise();
    task_scheduler& s = *p.scheduler;
    p.wait = {task_wait::kind::frames, 0, s.frame() + count, s.frame(), s.next_sequence()};
}

void end_of_frame::await_suspend(task::handle h) const noexcept {
    auto& p = h.promise();
    task_scheduler& s = *p.scheduler;
    p.wait = {task_wait::kind::end_of_frame, 0, 0, s.frame(), s.next_sequence()};
}

} // namespace engine
