/*
 * Plays clips on an object's transforms and on materials, with at most two at a time: the current
 * one and, during a fade, the one going out. Binding first resolves each track to a channel, and
 * tracks that drive the same value share one. Each update then moves the play heads, blends the
 * weighted curves into the channels, writes the pose, fires the events passed, and last retires
 * finished fades and clips. Calls that change playback raise a generation number, by which a step
 * notices that a callback has taken over.
 */
#include "engine/anim/animation_player.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

int color_channel(anim_property p) {
    // Red to alpha become 0 to 3, the index into a colour; valid just for properties that is_color
    // accepts.
    return static_cast<int>(p) - static_cast<int>(anim_property::material_color_r);
}

bool is_color(anim_property p) {
    return p >= anim_property::material_color_r && p <= anim_property::material_color_a;
}

bool is_offset(anim_property p) {
    return p == anim_property::main_texture_offset_x || p == anim_property::main_texture_offset_y;
}

} // namespace

// Copies the settings alone. Channels and targets refer to the other object's transforms, so a
// copy must bind its own and begins with nothing playing.
animation_player::animation_player(const animation_player& other)
    : component_of(other), clips(other.clips), default_clip(other.default_clip),
      play_on_enable(other.play_on_enable), unscaled(other.unscaled) {}

void animation_player::add_clip(std::shared_ptr<const animation_clip> clip) {
    if (!clip) {
        log_warning("animation: ", object().name(), ": an empty clip was not added");
        return;
    }
    clips.push_back(std::move(clip));
    // Makes the next bind rebuild the channels, so the new clip's tracks get theirs.
    bound_ = false;
}

int animation_player::index_of(std::string_view name) const {
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i] && clips[i]->name == name) return static_cast<int>(i);
    return -1;
}

const animation_clip* animation_player::find_clip(std::string_view name) const {
    int i = index_of(name);
    return i < 0 ? nullptr : clips[static_cast<std::size_t>(i)].get();
}

bool animation_player::refuse_unknown(std::string_view name) const {
    log_warning("animation: ", object().name(), " has no clip named '", name, "'");
    return false;
}

// A slot holds an index, not a clip, so it must be checked again whenever the list may have shrunk
// or an entry may be empty.
bool animation_player::valid(const slot& s) const {
    return s.clip >= 0 && static_cast<std::size_t>(s.clip) < clips.size() &&
           clips[static_cast<std::size_t>(s.clip)];
}

void animation_player::start(slot& s, int clip) {
    s = slot{};
    s.clip = clip;
    s.fresh = true;
}

bool animation_player::play() {
    if (default_clip.empty()) {
        log_warning("animation: ", object().name(), " has no default clip to play");
        return false;
    }
    return play(default_clip);
}

// Switches at once and ends a running fade. A clip that is already current keeps its time, and one
// that was fading out takes over from where it had got to; any other clip starts at 0. Playing the
// current clip outside a fade changes nothing and so leaves the generation alone.
bool animation_player::play(std::string_view name) {
    int idx = index_of(name);
    if (idx < 0) return refuse_unknown(name);
    if (current_.clip == idx) {
        if (!is_fading()) return true;
        previous_ = {};
    } else if (previous_.clip == idx) {
        current_ = previous_;
        previous_ = {};
    } else {
        previous_ = {};
        start(current_, idx);
    }
    fade_elapsed_ = fade_duration_ = 0;
    ++generation_;
    return true;
}

bool animation_player::cross_fade(std::string_view name, float duration) {
    int idx = index_of(name);
    if (idx < 0) return refuse_unknown(name);
    // A duration that is zero, negative or not finite cannot be divided by when the fade weight is
    // worked out, so it becomes a plain switch.
    if (!(duration > 0) || !std::isfinite(duration)) return play(name);
    if (current_.clip == idx) return true; // already on its way in, or in
    bind();
    // Takes the pose as it stands now as the base, which fills whatever share of a channel the
    // playing clips leave uncovered.
    for (auto& ch : channels_)
        ch.base = read(ch);
    // Picked before previous_ is overwritten below, so fading back to the outgoing clip resumes it
    // at its own time and does not restart it.
    slot incoming;
    if (previous_.clip == idx)
        incoming = previous_;
    else
        start(incoming, idx);
    // Mid-fade the pose on screen is a blend of two clips; freezing it as the
    // starting point keeps the hand-over free of jumps.
    if (is_fading() || !current_.playing())
        previous_ = {};
    else
        previous_ = current_;
    current_ = incoming;
    fade_elapsed_ = 0;
    fade_duration_ = duration;
    ++generation_;
    return true;
}

// Leaves the last pose where it is; nothing is put back to the base values.
void animation_player::stop() {
    if (!current_.playing() && !previous_.playing() && !is_fading()) return;
    current_ = {};
    previous_ = {};
    fade_elapsed_ = fade_duration_ = 0;
    ++generation_;
}

bool animation_player::is_playing() const {
    return current_.playing() || previous_.playing();
}

// The outgoing clip of a fade counts as playing too.
bool animation_player::is_playing(std::string_view name) const {
    for (const slot* s : {&current_, &previous_})
        if (valid(*s) && clips[static_cast<std::size_t>(s->clip)]->name == name) return true;
    return false;
}

const animation_clip* animation_player::current_clip() const {
    return valid(current_) ? clips[static_cast<std::size_t>(current_.clip)].get() : nullptr;
}

float animation_player::time() const {
    return current_.playing() ? static_cast<float>(current_.time) : 0.0f;
}

void animation_player::bind() {
    // The size comparison also catches a list whose length changed without add_clip.
    if (bound_ && track_channel_.size() == clips.size()) return;
    targets_.clear();
    channels_.clear();
    track_channel_.assign(clips.size(), {});
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (!clips[i]) continue;
        auto& list = track_channel_[i];
        list.reserve(clips[i]->tracks().size());
        // Each track gets an entry, -1 when it has no target, so gather can use one index for the
        // track and its channel.
        for (const auto& track : clips[i]->tracks())
            list.push_back(channel_for(track));
    }
    for (auto& ch : channels_)
        ch.base = read(ch);
    bound_ = true;
}

int animation_player::channel_for(const animation_track& track) {
    if (is_material_property(track.property)) {
        material* m = track.material.get();
        if (!m) return -1;
        // Two clips that drive the same parameter must meet in one channel, or their fade shares
        // would be written one over the other instead of being summed.
        for (std::size_t i = 0; i < channels_.size(); ++i) {
            const auto& ch = channels_[i];
            if (ch.target < 0 && ch.material.get() == m && ch.property == track.property &&
                ch.parameter == track.parameter)
                return static_cast<int>(i);
        }
        // A parameter first set in a steady frame would grow the material's
        // list; setting it now to what it reads keeps the look and the frame.
        if (track.property == anim_property::material_float && !m->has(track.parameter))
            m->set_float(track.parameter, m->get_float(track.parameter));
        else if (is_color(track.property) && !m->has(track.parameter))
            m->set_color(track.parameter, m->get_color(track.parameter));
        channel ch;
        ch.material.reset(m);
        ch.parameter = track.parameter;
        ch.property = track.property;
        channels_.push_back(ch);
        return static_cast<int>(channels_.size()) - 1;
    }

    // Walks down one name at a time: "boat/cat" finds "boat" under this object, then "cat" under
    // that. An empty path stays on the object itself, and empty parts are skipped.
    engine::transform* t = &object().transform();
    std::string_view rest = track.path;
    while (t && !rest.empty()) {
        auto cut = rest.find('/');
        std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        if (!part.empty()) t = t->find(part);
    }
    if (!t) {
        log_warning("animation: ", object().name(), " has no child '", track.path,
                    "'; that track is left out");
        return -1;
    }
    int target = -1;
    for (std::size_t i = 0; i < targets_.size(); ++i)
        if (targets_[i].target.get() == t) target = static_cast<int>(i);
    if (target < 0) {
        transform_target tt;
        tt.target.reset(t);
        tt.channel.fill(-1);
        targets_.push_back(tt);
        target = static_cast<int>(targets_.size()) - 1;
    }
    // The enumerator's value is the index: local_euler_y is 4, so 4 / 3 gives group 1, the turn,
    // and 4 % 3 gives axis 1. Reordering the transform properties would break this split in read
    // and apply_pose as well.
    int component = static_cast<int>(track.property);
    // This reference points into targets_, so it stays valid while channels_ grows below.
    auto& slot_of = targets_[static_cast<std::size_t>(target)].channel[static_cast<std::size_t>(component)];
    if (slot_of < 0) {
        channel ch;
        ch.target = target;
        ch.component = component;
        ch.property = track.property;
        channels_.push_back(ch);
        slot_of = static_cast<int>(channels_.size()) - 1;
    }
    return slot_of;
}

float animation_player::read(const channel& ch) const {
    if (ch.target >= 0) {
        const engine::transform* t = targets_[static_cast<std::size_t>(ch.target)].target.get();
        if (!t) return 0;
        int axis = ch.component % 3;
        switch (ch.component / 3) {
        case 0:
            return t->local_position()[axis];
        case 1:
            return t->local_euler_angles()[axis];
        default:
            return t->local_scale()[axis];
        }
    }
    const material* m = ch.material.get();
    if (!m) return 0;
    if (is_color(ch.property)) return m->get_color(ch.parameter)[color_channel(ch.property)];
    if (is_offset(ch.property))
        return m->main_texture_offset[ch.property == anim_property::main_texture_offset_x ? 0 : 1];
    return m->get_float(ch.parameter);
}

// Adds one clip's share to its channels. The weight is summed next to the value so that apply_pose
// can tell how much of a channel is covered.
void animation_player::gather(const slot& s, float weight) {
    if (!valid(s) || weight <= 0) return;
    const auto& clip = *clips[static_cast<std::size_t>(s.clip)];
    const auto& channels = track_channel_[static_cast<std::size_t>(s.clip)];
    float t = static_cast<float>(s.time);
    const auto& tracks = clip.tracks();
    for (std::size_t i = 0; i < tracks.size() && i < channels.size(); ++i) {
        if (channels[i] < 0) continue;
        auto& ch = channels_[static_cast<std::size_t>(channels[i])];
        ch.sum += weight * tracks[i].curve.evaluate(t);
        ch.weight += weight;
    }
}

// Blends as sum plus the uncovered share of the base. A quarter into a fade, with the new curve at
// 10 and the old at 2, the sum is 2.5 + 1.5 = 4 and the base has no part. If the new clip alone
// drives the channel and the base is 6, the result is 2.5 + 0.75 * 6 = 7.
void animation_player::apply_pose() {
    for (auto& ch : channels_)
        ch.sum = ch.weight = 0;
    float w = 1;
    // The last step of a fade may overshoot its duration; the clamp keeps the outgoing weight from
    // going negative.
    if (is_fading()) w = static_cast<float>(std::clamp(fade_elapsed_ / fade_duration_, 0.0, 1.0));
    gather(current_, w);
    gather(previous_, 1 - w);

    auto value = [](const channel& ch) { return ch.sum + (1 - ch.weight) * ch.base; };
    for (auto& tt : targets_) {
        engine::transform* t = tt.target.get();
        if (!t) continue;
        // Position, turn and size are written as whole groups, and only the
        // ones animated, so a turn nobody animates is never round-tripped
        // through Euler angles.
        for (int group = 0; group < 3; ++group) {
            bool any = false;
            for (int axis = 0; axis < 3; ++axis) {
                int c = tt.channel[static_cast<std::size_t>(group * 3 + axis)];
                if (c >= 0 && channels_[static_cast<std::size_t>(c)].weight > 0) any = true;
            }
            if (!any) continue;
            // Starts from the present values, so an axis without a track keeps its own when the
            // group is written.
            vec3 v = group == 0   ? t->local_position()
                     : group == 1 ? t->local_euler_angles()
                                  : t->local_scale();
            for (int axis = 0; axis < 3; ++axis) {
                int c = tt.channel[static_cast<std::size_t>(group * 3 + axis)];
                if (c >= 0 && channels_[static_cast<std::size_t>(c)].weight > 0)
                    v[axis] = value(channels_[static_cast<std::size_t>(c)]);
            }
            if (group == 0)
                t->set_local_position(v);
            else if (group == 1)
                t->set_local_euler_angles(v);
            else
                t->set_local_scale(v);
        }
    }
    for (auto& ch : channels_) {
        if (ch.target >= 0 || ch.weight <= 0) continue;
        material* m = ch.material.get();
        if (!m) continue;
        float v = value(ch);
        if (is_color(ch.property)) {
            // Only one channel is replaced, so tracks for the other channels, written before or
            // after this one, are kept.
            color c = m->get_color(ch.parameter);
            c[color_channel(ch.property)] = v;
            m->set_color(ch.parameter, c);
        } else if (is_offset(ch.property)) {
            glm::vec2 o = m->main_texture_offset;
            o[ch.property == anim_property::main_texture_offset_x ? 0 : 1] = v;
            m->set_texture_offset("_MainTex", o);
        } else {
            m->set_float(ch.parameter, v);
        }
    }
}

// Moves the play head and records the stretch it passed, after lo up to and including hi, for
// fire_events. In a loop of length 2, a step of 0.5 from 1.8 gives hi = 2, wrap_hi = 0.3 and a new
// time of 0.3. The slot must be valid, since the clip is looked up unchecked.
void animation_player::move_on(slot& s, double dt) {
    const auto& clip = *clips[static_cast<std::size_t>(s.clip)];
    double len = clip.length();
    double old = s.time;
    s.lo = old;
    // The start is left out because the step before included it as its end; a fresh slot has no
    // step before, so events at 0 would otherwise be missed.
    s.lo_inclusive = s.fresh;
    s.fresh = false;
    s.wrap_hi = -1;
    s.all = false;
    double next = old + dt;
    if (clip.wrap == wrap_mode::loop && len > 0) {
        if (dt >= len) {
            // A hitch longer than the whole loop passes every event once,
            // not once per lap it skipped.
            s.all = true;
            s.hi = len;
        } else if (next >= len) {
            s.hi = len;
            // Landing exactly on the end gives 0, not -1, so events at 0 fire now; the next step
            // starts after 0 and does not repeat them.
            s.wrap_hi = next - len;
        } else {
            s.hi = next;
        }
        s.time = std::fmod(next, len);
    } else {
        // Once a held clip sits at its end, lo and hi are equal and the stretch is empty, so its
        // end events do not fire again.
        s.time = std::min(next, len);
        s.hi = s.time;
    }
}

// Returns false as soon as a callback changes playback, since the slot may by then describe
// another clip; the remaining events are dropped.
bool animation_player::fire_events(const slot& s, unsigned generation) {
    if (!valid(s)) return true;
    // Held here so a callback that empties `clips` cannot free the list we walk.
    std::shared_ptr<const animation_clip> clip = clips[static_cast<std::size_t>(s.clip)];
    auto fire = [&](const animation_event& e) {
        if (e.callback) e.callback(*this);
        return generation_ == generation;
    };
    for (const auto& e : clip->events()) {
        bool after_lo = s.lo_inclusive ? e.time >= s.lo : e.time > s.lo;
        if (after_lo && e.time <= s.hi && !fire(e)) return false;
    }
    // The loop above covered the events from lo to the end; this adds those up to lo, in the order
    // a lap would pass them. From 0.5 in a loop of length 1, an event at 0.8 fires before one at
    // 0.2.
    if (s.all) {
        for (const auto& e : clip->events()) {
            bool after_lo = s.lo_inclusive ? e.time >= s.lo : e.time > s.lo;
            if (!after_lo && !fire(e)) return false;
        }
    } else if (s.wrap_hi >= 0) {
        for (const auto& e : clip->events())
            if (e.time <= s.wrap_hi && !fire(e)) return false;
    }
    return true;
}

void animation_player::advance(float dt) {
    if (!is_playing()) return;
    // A bad step counts as 0 but still runs: the pose is written, and a clip just started fires
    // its events at 0.
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    bind();
    // Dropped before move_on, which would index the list with a stale number.
    if (!valid(current_)) current_ = {};
    if (!valid(previous_)) previous_ = {};
    if (is_fading()) fade_elapsed_ += dt;
    if (current_.playing()) move_on(current_, dt);
    if (previous_.playing()) move_on(previous_, dt);
    // Written before any event fires, so callbacks see the pose of this step.
    apply_pose();

    unsigned generation = generation_;
    // A callback that called play, cross_fade or stop has set up new slots; going on would apply
    // this step's clean-up to them.
    if (!fire_events(current_, generation)) return;
    if (!fire_events(previous_, generation)) return;

    // Done after the events, so the outgoing clip still fires those of its last step.
    if (is_fading() && fade_elapsed_ >= fade_duration_) {
        previous_ = {};
        fade_elapsed_ = fade_duration_ = 0;
    }
    if (valid(current_)) {
        const auto& clip = *clips[static_cast<std::size_t>(current_.clip)];
        // A clip that plays once ends only here, after its end pose and events, and not while it
        // is still fading in.
        if (clip.wrap == wrap_mode::once && current_.time >= clip.length() && !is_fading()) current_ = {};
    }
}

void animation_player::on_enable() {
    // Bound now, while the object is being placed: a first play in a steady
    // frame must not grow the channel lists.
    bind();
    if (play_on_enable && !is_playing() && !default_clip.empty()) play(default_clip);
}

void animation_player::on_disable() {
    // With the slots emptied, enabling the object again can start the default clip from 0.
    stop();
}

void animation_player::update() {
    advance(unscaled ? ctx().time.unscaled_delta_time : ctx().time.delta_time);
}

// Clips enter as indices, so the digest depends on the order of the clip list.
void animation_player::digest(state_digest& d) const {
    d.add(current_.clip);
    d.add(current_.time);
    d.add(previous_.clip);
    d.add(previous_.time);
    d.add(fade_elapsed_);
    d.add(fade_duration_);
}

} // namespace engine
