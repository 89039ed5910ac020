/*
 * Builds small UI scenes without a window and records what a canvas would paint. A test calls
 * build first, which loads a scene with a canvas and runs a frame; elements can be added during
 * that load or afterwards. Pointer events are queued and reach the input state when the next frame
 * polls. Drawing hands the canvas a fresh painter and returns its calls in order, with the
 * transform in force and the resulting pixel bounds.
 */
#pragma once

#include "../core_fixture.h"
#include "engine/core/scene_object.h"
#include "engine/render/overlay.h"
#include "engine/render/rich_text.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_text.h"

#include <algorithm>
#include <functional>
#include <glm/mat4x4.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// One draw the canvas asked for, with where its box lands in pixels.
struct painted {
    // Tells which of the two styles below was filled in; the other keeps its defaults. The
    // characters and run vectors are filled for text only.
    enum class kind { rect, text } what = kind::rect;
    // In the units the canvas passed, before the transform is applied.
    engine::screen_rect box;
    glm::mat4 transform{1.0f};
    glm::vec2 lo{0.0f}, hi{0.0f}; // pixel bounds of the transformed box
    engine::rect_style rect;
    engine::text_style text;
    std::string chars; // the runs' text, tags removed
    std::vector<engine::color> run_tints;
    std::vector<bool> run_has_color;
};

// Stands in for the renderer: keeps every call in order.
class recording_painter : public engine::overlay_painter {
public:
    glm::vec2 size{1080, 1920};
    std::vector<painted> calls;
    // Stays in force for later draws until the next set_transform.
    glm::mat4 current{1.0f};

    glm::vec2 screen_size() const override { return size; }
    void set_transform(const glm::mat4& m) override { current = m; }
    // Clips are dropped, so recorded bounds cover the whole box even where a clip would cut it.
    void set_clip(const engine::screen_rect&) override {}
    void draw_rect(const engine::screen_rect& r, const engine::rect_style& style) override {
        painted p = place(r);
        p.what = painted::kind::rect;
        p.rect = style;
        calls.push_back(p);
    }
    void draw_text(std::span<const engine::text_run> runs, const engine::screen_rect& box,
                   const engine::text_style& style) override {
        painted p = place(box);
        p.what = painted::kind::text;
        p.text = style;
        for (const engine::text_run& r : runs) {
            p.chars += r.text;
            // The tints and colour flags share an index, one entry per run in drawing order.
            p.run_tints.push_back(r.tint);
            p.run_has_color.push_back(r.has_color);
        }
        calls.push_back(p);
    }
    void draw_text(std::string_view rich, const engine::screen_rect& box,
                   const engine::text_style& style) override {
        // This vector owns the runs that the span merely points at. Forwarding gives a marked-up
        // string the same record as ready-made runs.
        std::vector<engine::text_run> runs = engine::parse_rich_text(rich);
        draw_text(std::span<const engine::text_run>(runs), box, style);
    }

private:
    painted place(const engine::screen_rect& r) const {
        painted p;
        p.box = r;
        p.transform = current;
        // All four corners are needed because a rotation can make any of them an extreme: a 100 x
        // 20 box turned a quarter has bounds of 20 x 100.
        glm::vec2 corners[] = {
            {r.x, r.y}, {r.x + r.width, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}};
        p.lo = glm::vec2(1e30f);
        p.hi = glm::vec2(-1e30f);
        for (glm::vec2 c : corners) {
            // A w of 1 lets translation apply. There is no divide by w, so the bounds hold for
            // affine transforms, not perspective ones.
            glm::vec2 px = glm::vec2(current * glm::vec4(c, 0, 1));
            p.lo = glm::min(p.lo, px);
            p.hi = glm::max(p.hi, px);
        }
        return p;
    }
};

// The pointer as a finger: what to do at the next frame's poll.
class finger : public engine::input_source {
public:
    enum class act { press, move, release };
    void queue(act a, glm::vec2 at) { next_.push_back({a, at}); }
    void poll(engine::input_state& state, std::int64_t) override {
        // Events are applied in the order queued, so a press and a release queued together both
        // happen within one poll.
        for (const auto& [a, at] : next_) {
            if (a == act::press)
                state.pointer_press(at);
            else if (a == act::move)
                state.pointer_move(at);
            else
                state.pointer_release(at);
        }
        // Without this the same events would be replayed at the next poll.
        next_.clear();
    }

private:
    std::vector<std::pair<act, glm::vec2>> next_;
};

// A headless scene with one overlay canvas on a screen of the given size.
struct ui_scene {
    core_fixture f;
    finger touch;
    engine::scene* s = nullptr;
    engine::canvas* cv = nullptr;
    engine::rect_transform* root = nullptr;

    using builder = std::function<void(ui_scene&, engine::scene&)>;

    void build(int width, int height, const builder& more = {}) {
        f.ctx.screen.width = width;
        f.ctx.screen.height = height;
        // The context receives the address of a member, so a ui_scene must stay where it is once
        // built.
        f.ctx.set_input_source(&touch);
        s = &f.load([&](engine::scene& sc) {
            // Set here as well as from the return value, because the builder may call element,
            // which needs the scene before load has returned.
            s = &sc;
            engine::scene_object& o = sc.create("canvas");
            root = &o.add_component<engine::rect_transform>();
            cv = &o.add_component<engine::canvas>();
            if (more) more(*this, sc);
        });
        f.frames(1);
    }

    // An element under `parent` (the canvas by default).
    engine::rect_transform& element(std::string_view name, glm::vec2 anchor_min, glm::vec2 anchor_max,
                                    glm::vec2 anchored_position, glm::vec2 size_delta,
                                    engine::transform* parent = nullptr) {
        // A null parent means the canvas root, so build must already have created it.
        engine::scene_object& o = s->create(name, parent ? parent : &root->transform());
        auto& rt = o.add_component<engine::rect_transform>();
        rt.anchor_min = anchor_min;
        rt.anchor_max = anchor_max;
        rt.anchored_position = anchored_position;
        rt.size_delta = size_delta;
        return rt;
    }
    // A button of `size` centred at `centre` (canvas units from the canvas's
    // lower-left corner), with an image, counting its clicks.
    engine::ui_button& button(std::string_view name, glm::vec2 centre, glm::vec2 size, int* clicks = nullptr,
                              engine::transform* parent = nullptr) {
        engine::rect_transform& rt = element(name, {0, 0}, {0, 0}, centre, size, parent);
        rt.object().add_component<engine::ui_image>();
        auto& b = rt.object().add_component<engine::ui_button>();
        // The listener holds the caller's pointer, so the counter has to outlive any click on the
        // button. A null pointer adds no listener.
        if (clicks) b.on_click.add([clicks] { ++*clicks; });
        return b;
    }

    engine::ui_input& input() { return s->system<engine::ui_input>(); }

    void frame() { f.frames(1); }
    void press(glm::vec2 at) {
        touch.queue(finger::act::press, at);
        frame();
    }
    void move(glm::vec2 at) {
        touch.queue(finger::act::move, at);
        frame();
    }
    void release(glm::vec2 at) {
        touch.queue(finger::act::release, at);
        frame();
    }
    // Down and up inside one frame.
    void tap(glm::vec2 at) {
        touch.queue(finger::act::press, at);
        touch.queue(finger::act::release, at);
        frame();
    }

    std::vector<painted> draw() {
        // A new painter each time, so the result holds this draw alone and starts from the
        // identity transform.
        recording_painter p;
        p.size = {static_cast<float>(f.ctx.screen.width), static_cast<float>(f.ctx.screen.height)};
        cv->draw_overlay(p);
        return p.calls;
    }
};

} // namespace test
