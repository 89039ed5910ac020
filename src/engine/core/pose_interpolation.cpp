#include "engine/core/pose_interpolation.h"

#include <algorithm>
#include <cstring>

namespace engine {

pose_interpolation::pose pose_interpolation::read(const transform& t) {
    return {t.local_position_, t.local_rotation_, t.local_scale_};
}

// Raw, not through the setters: the stepped pose must come back bit for bit,
// or physics would take the restore for a move by game code.
void pose_interpolation::write(transform& t, const pose& p) {
    t.local_position_ = p.position;
    t.local_rotation_ = p.rotation;
    t.local_scale_ = p.scale;
}

// Bitwise, like the physics change check: a NaN does not read as a fresh
// teleport every time.
bool pose_interpolation::same(const pose& a, const pose& b) {
    static_assert(sizeof(pose) == 10 * sizeof(float));
    return std::memcmp(&a, &b, sizeof(pose)) == 0;
}

pose_interpolation::entry* pose_interpolation::find(const transform& t) {
    for (entry& e : entries_)
        if (e.target.get() == &t) return &e;
    return nullptr;
}

bool pose_interpolation::is_tracked(const transform& t) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const entry& e) { return e.target.get() == &t; });
}

// Entries whose object died without untracking (only when a component is
// freed outside the usual hooks).
void pose_interpolation::drop_dead() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const entry& e) { return !e.target; }),
                   entries_.end());
}

void pose_interpolation::track(transform& t) {
    if (entry* e = find(t)) {
        ++e->uses;
        return;
    }
    drop_dead();
    entry e;
    e.target = &t;
    e.uses = 1;
    e.previous = e.current = e.stepped = read(t);
    entries_.push_back(e);
}

void pose_interpolation::untrack(transform& t) {
    entry* e = find(t);
    if (!e || --e->uses > 0) return;
    if (drawing_) write(t, e->stepped);
    *e = std::move(entries_.back());
    entries_.pop_back();
}

void pose_interpolation::snap(transform& t) {
    if (entry* e = find(t)) e->previous = e->current = read(t);
}

void pose_interpolation::before_step() {
    for (entry& e : entries_) {
        const transform* t = e.target.get();
        if (!t) continue;
        const pose now = read(*t);
        if (!same(now, e.current)) e.previous = e.current = now;
    }
}

void pose_interpolation::after_step() {
    for (entry& e : entries_) {
        const transform* t = e.target.get();
        if (!t) continue;
        e.previous = e.current;
        e.current = read(*t);
    }
}

void pose_interpolation::begin_draw(float fraction) {
    if (drawing_) return;
    const float a = std::clamp(fraction, 0.0f, 1.0f);
    for (entry& e : entries_) {
        transform* t = e.target.get();
        if (!t) continue;
        e.stepped = read(*t);
        // Moved since the last step by frame code: a teleport, drawn where it is.
        if (!same(e.stepped, e.current)) e.previous = e.current = e.stepped;
        pose drawn;
        drawn.position = e.previous.position + (e.current.position - e.previous.position) * a;
        drawn.rotation = glm::normalize(glm::slerp(e.previous.rotation, e.current.rotation, a));
        drawn.scale = e.previous.scale + (e.current.scale - e.previous.scale) * a;
        write(*t, drawn);
    }
    drawing_ = true;
}

void pose_interpolation::end_draw() {
    if (!drawing_) return;
    for (entry& e : entries_)
        if (transform* t = e.target.get()) write(*t, e.stepped);
    drawing_ = false;
}

} // namespace engine
