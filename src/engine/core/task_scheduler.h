#pragma once

#include "engine/core/task.h"

#include <cstdint>
#include <vector>

namespace engine {

class component;

// Runs the stepped tasks of one scene. Tasks resume in the order they were
// started. A task stopped while it runs is destroyed once it suspends.
class task_scheduler {
public:
    task_scheduler();
    ~task_scheduler();
    task_scheduler(const task_scheduler&) = delete;
    task_scheduler& operator=(const task_scheduler&) = delete;

    // Registers and runs the task up to its first wait; 0 when it already finished.
    task_id start(component& owner, task t);
    void stop(task_id id);
    void stop_all(const component& owner);

    // Frame phases: after the updates, and at the end of the frame.
    void resume_timed(double game_time, std::int64_t frame);
    void resume_end_of_frame(std::int64_t frame);

    // Read by the waits when they suspend.
    double now() const { return now_; }
    std::int64_t frame() const { return frame_; }
    std::uint64_t next_sequence() { return ++sequence_; }
    void set_clock(double game_time, std::int64_t frame) {
        now_ = game_time;
        frame_ = frame;
    }

    std::size_t running_count() const;
    bool has_tasks(const component& owner) const;

private:
    struct slot {
        task::handle h;
        component* owner;
        task_id id;
        bool running;
        bool cancelled;
    };
    void run(std::size_t index);
    void resume_if(bool (*ready)(const task_wait&, double, std::int64_t), double game_time,
                   std::int64_t frame);
    void compact();

    std::vector<slot> slots_;
    task_id next_id_ = 1;
    double now_ = 0;
    std::int64_t frame_ = 0;
    std::uint64_t sequence_ = 0;
    int depth_ = 0; // passes and starts in progress; compaction waits for 0
};

} // namespace engine
