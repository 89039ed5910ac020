/*
 * Owns the coroutine frames of started tasks, one slot each, and resumes those whose wait is over.
 * Starting a task and both frame phases go through run, which refers to its slot by index because
 * a resumed task may start others and grow the vector. A finished or stopped task only has its
 * handle cleared; the slot itself is erased once no start or pass is in progress, so indexes held
 * further up the call stack stay valid.
 */
#include "engine/core/task_scheduler.h"

#include <algorithm>

namespace engine {

task_scheduler::task_scheduler() {
    slots_.reserve(64);
}

task_scheduler::~task_scheduler() {
    for (slot& s : slots_)
        if (s.h) s.h.destroy();
}

task_id task_scheduler::start(component& owner, task t) {
    // From here the slot owns the frame, and the emptied task object no longer destroys it.
    task::handle h = t.release();
    h.promise().scheduler = this;
    h.promise().leaf = h;
    task_id id = next_id_++;
    slots_.push_back({h, &owner, id, false, false});
    std::size_t index = slots_.size() - 1;
    ++depth_;
    run(index);
    // Read before compact, which may shift or erase this slot.
    bool alive = slots_[index].h != nullptr;
    --depth_;
    if (depth_ == 0) compact();
    return alive ? id : 0;
}

void task_scheduler::run(std::size_t index) {
    task::handle h = slots_[index].h;
    slots_[index].running = true;
    // Resume where the task waits: inside the innermost task it awaits.
    h.promise().wait = {};
    h.promise().leaf.resume();
    // The slot may have moved: tasks started inside grew the vector.
    slot& s = slots_[index];
    s.running = false;
    if (s.cancelled || h.done()) {
        h.destroy();
        s.h = nullptr;
    }
}

void task_scheduler::stop(task_id id) {
    for (slot& s : slots_) {
        if (s.id != id || !s.h) continue;
        // A coroutine may only be destroyed while suspended, so a running one is flagged and run
        // destroys it when control comes back.
        if (s.running) {
            s.cancelled = true;
        } else {
            s.h.destroy();
            s.h = nullptr;
        }
    }
}

void task_scheduler::stop_all(const component& owner) {
    for (slot& s : slots_) {
        if (s.owner != &owner || !s.h) continue;
        if (s.running) {
            s.cancelled = true;
        } else {
            s.h.destroy();
            s.h = nullptr;
        }
    }
}

void task_scheduler::resume_if(bool (*ready)(const task_wait&, double, std::int64_t), double game_time,
                               std::int64_t frame) {
    // With sequence_ at 10 here, waits taken during the pass get 11 or more and are skipped below.
    std::uint64_t pass_start = sequence_;
    ++depth_;
    std::size_t count = slots_.size(); // tasks started during the pass wait for the next
    for (std::size_t i = 0; i < count; ++i) {
        slot& s = slots_[i];
        if (!s.h || s.running || s.cancelled) continue;
        const task_wait& w = s.h.promise().wait;
        if (w.sequence > pass_start || !ready(w, game_time, frame)) continue;
        run(i);
    }
    --depth_;
    if (depth_ == 0) compact();
}

void task_scheduler::resume_timed(double game_time, std::int64_t frame) {
    // Set first, so waits taken during this pass count from the new time.
    set_clock(game_time, frame);
    resume_if(
        [](const task_wait& w, double t, std::int64_t f) {
            switch (w.what) {
            case task_wait::kind::seconds:
                // A wait of 0 seconds taken in frame 5 is already due by the clock, but is held
                // until frame 6.
                return f > w.since_frame && t >= w.until_time;
            case task_wait::kind::frames:
                return f >= w.until_frame;
            default:
                return false;
            }
        },
        game_time, frame);
}

void task_scheduler::resume_end_of_frame(std::int64_t frame) {
    resume_if(
        [](const task_wait& w, double, std::int64_t) { return w.what == task_wait::kind::end_of_frame; },
        now_, frame);
}

void task_scheduler::compact() {
    // remove_if keeps the remaining slots in order, which keeps tasks resuming in start order.
    slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [](const slot& s) { return !s.h; }),
                 slots_.end());
}

std::size_t task_scheduler::running_count() const {
    return static_cast<std::size_t>(
        std::count_if(slots_.begin(), slots_.end(), [](const slot& s) { return s.h; }));
}

bool task_scheduler::has_tasks(const component& owner) const {
    return std::any_of(slots_.begin(), slots_.end(), [&](const slot& s) { return s.h && s.owner == &owner; });
}

} // namespace engine
