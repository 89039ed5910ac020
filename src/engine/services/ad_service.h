#pragma once

#include "engine/core/context.h"
#include "engine/render/overlay.h"
#include "engine/services/ad_outcome.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class scene;

enum class ad_init_error : std::uint8_t { unknown, internal_error, invalid_argument, ad_blocker_detected };
enum class ad_load_error : std::uint8_t {
    unknown,
    not_initialized,
    internal_error,
    invalid_argument,
    no_fill,
    timeout
};
enum class ad_show_error : std::uint8_t {
    unknown,
    not_initialized,
    not_ready,
    video_player_error,
    invalid_argument,
    no_connection,
    already_showing,
    internal_error,
};
// How a shown advertisement ended.
enum class ad_show_completion : std::uint8_t { completed, skipped, unknown };

// "INTERNAL_ERROR", "NO_FILL", "NOT_READY"..., as the log lines name them.
std::string_view ad_error_name(ad_init_error e);
std::string_view ad_error_name(ad_load_error e);
std::string_view ad_error_name(ad_show_error e);
std::string_view ad_completion_name(ad_show_completion c);

class ad_init_listener {
public:
    virtual ~ad_init_listener() = default;
    virtual void on_initialization_complete() = 0;
    virtual void on_initialization_failed(ad_init_error error, std::string_view message) = 0;
};

class ad_load_listener {
public:
    virtual ~ad_load_listener() = default;
    virtual void on_ad_loaded(std::string_view placement) = 0;
    virtual void on_ad_failed_to_load(std::string_view placement, ad_load_error error,
                                      std::string_view message) = 0;
};

class ad_show_listener {
public:
    virtual ~ad_show_listener() = default;
    virtual void on_ad_show_failure(std::string_view placement, ad_show_error error,
                                    std::string_view message) = 0;
    virtual void on_ad_show_start(std::string_view placement) = 0;
    virtual void on_ad_show_click(std::string_view placement) = 0;
    virtual void on_ad_show_complete(std::string_view placement, ad_show_completion state) = 0;
};

// The rewarded-advertisement service. Every answer comes later, on the main
// thread, from the frame loop (or a test's pump), never from inside the call
// that asked for it, so a listener may call the service again from a
// callback. A listener that goes away first must be `forget`-ed.
class ad_service : public context_service {
public:
    virtual void initialize(std::string_view game_id, bool test_mode, bool per_placement_mode,
                            ad_init_listener* listener) = 0;
    virtual bool is_initialized() const = 0;
    virtual void load(std::string_view placement, ad_load_listener* listener) = 0;
    virtual bool is_ready(std::string_view placement) const = 0;
    virtual void show(std::string_view placement, ad_show_listener* listener) = 0;

    // Drops every answer still due to the listener.
    virtual void forget(const ad_init_listener* listener) = 0;
    virtual void forget(const ad_load_listener* listener) = 0;
    virtual void forget(const ad_show_listener* listener) = 0;
};

// One answer waiting to be delivered.
struct ad_callback {
    enum class kind : std::uint8_t {
        init_complete,
        init_failed,
        loaded,
        load_failed,
        show_failure,
        show_start,
        show_click,
        show_complete,
    };
    kind what = kind::init_complete;
    ad_init_listener* init = nullptr;
    ad_load_listener* load = nullptr;
    ad_show_listener* show = nullptr;
    std::string placement{};
    ad_init_error init_error = ad_init_error::unknown;
    ad_load_error load_error = ad_load_error::unknown;
    ad_show_error show_error = ad_show_error::unknown;
    ad_show_completion completion = ad_show_completion::unknown;
    std::string message{};
};

// The bookkeeping every service here shares: answers queue up and go out in
// `deliver`, and the service's own state (initialised, loaded placements)
// changes as they go out, so a listener sees it agree with the callback.
class queued_ad_service : public ad_service {
public:
    bool is_initialized() const override { return initialized_; }
    bool is_ready(std::string_view placement) const override;
    void forget(const ad_init_listener* listener) override;
    void forget(const ad_load_listener* listener) override;
    void forget(const ad_show_listener* listener) override;

    // Sends every answer queued before the call; answers the callbacks queue
    // wait for the next delivery.
    void deliver();
    std::size_t pending() const { return pending_.size(); }

protected:
    queued_ad_service();
    void post(ad_callback c) { pending_.push_back(std::move(c)); }
    // A shown advertisement is used up; the next one must be loaded again.
    void use_up(std::string_view placement);

private:
    std::vector<ad_callback> pending_;
    std::vector<ad_callback> delivering_;
    std::vector<std::string> ready_;
    bool initialized_ = false;
};

// The service of a local run. With `ad_outcome::panel` a shown advertisement
// is a full-screen panel of our own over the game: a short animated card, a
// countdown and a close button. It reads only the frame's input and its
// (unscaled) frame time, so recorded runs replay it exactly, and it draws
// only when the scene is drawn, so headless runs go through the same panel
// unseen. While it is up the game's clock stands still: the context runs no
// ticks at all, as if the game were in the background. Closing before the
// countdown ends is a skip; after it the close completes it, and so does
// waiting `auto_close_after` more seconds, so no run ever waits on a panel
// nobody closes. The other outcomes answer at once, without the panel.
class local_ad_service : public queued_ad_service, public overlay_layer {
public:
    static constexpr float countdown_seconds = 5;
    static constexpr float auto_close_after = 3;

    explicit local_ad_service(context& ctx);
    local_ad_service(context& ctx, ad_outcome outcome);
    ~local_ad_service() override;
    local_ad_service(const local_ad_service&) = delete;
    local_ad_service& operator=(const local_ad_service&) = delete;

    void initialize(std::string_view game_id, bool test_mode, bool per_placement_mode,
                    ad_init_listener* listener) override;
    void load(std::string_view placement, ad_load_listener* listener) override;
    void show(std::string_view placement, ad_show_listener* listener) override;
    void forget(const ad_show_listener* listener) override;
    using queued_ad_service::forget;

    void begin_frame(float unscaled_dt) override;
    bool holds_game_clock() const override { return open_; }

    ad_outcome outcome() const { return outcome_; }
    bool panel_open() const { return open_; }
    // Seconds the panel has been up, and the whole seconds its countdown shows.
    double panel_time() const { return shown_; }
    int countdown_left() const;
    bool countdown_over() const { return shown_ >= countdown_seconds; }

    // Where the panel's parts lie on a screen of that size (drawable pixels,
    // origin bottom left): the close button takes presses in `close_area`.
    struct layout {
        screen_rect card;
        screen_rect close_button;
        screen_rect close_area;
        float unit = 1; // pixels per unit of the 540x960 design
    };
    static layout layout_for(glm::vec2 screen);

    void draw_overlay(overlay_painter& painter) override;

private:
    void open_panel(std::string_view placement, ad_show_listener* listener);
    void close_panel(bool watched);
    void attach_to_scene();
    void detach_from_scene();

    context& ctx_;
    ad_outcome outcome_;
    bool open_ = false;
    double shown_ = 0; // summed in double: 300 frames of 1/60 s make 5 s, not a hair less
    std::string placement_;
    ad_show_listener* listener_ = nullptr;
};

// A service that answers as a test says. Each call takes the next answer
// queued for its kind; with none queued it answers nothing, like a service
// that never calls back. Answers go out on `pump`, or each frame when
// `pump_each_frame` is set. Every call is written down in `calls`.
class scripted_ad_service : public queued_ad_service {
public:
    struct init_answer {
        bool ok = true;
        ad_init_error error = ad_init_error::internal_error;
        std::string message{};
    };
    struct load_answer {
        bool ok = true;
        ad_load_error error = ad_load_error::no_fill;
        std::string message{};
    };
    struct show_answer {
        enum class kind : std::uint8_t { failure, start_only, complete } what = kind::complete;
        ad_show_completion completion = ad_show_completion::completed;
        ad_show_error error = ad_show_error::internal_error;
        std::string message{};
        std::string placement{}; // empty: the shown one
    };

    scripted_ad_service() = default;
    explicit scripted_ad_service(context&) {}

    std::deque<init_answer> init_answers;
    std::deque<load_answer> load_answers;
    std::deque<show_answer> show_answers;
    bool pump_each_frame = false;
    // "initialize GAME_ID test=1 per_placement=1", "load PLACEMENT", "show PLACEMENT".
    std::vector<std::string> calls;

    void initialize(std::string_view game_id, bool test_mode, bool per_placement_mode,
                    ad_init_listener* listener) override;
    void load(std::string_view placement, ad_load_listener* listener) override;
    void show(std::string_view placement, ad_show_listener* listener) override;
    void forget(const ad_show_listener* listener) override;
    using queued_ad_service::forget;

    // A completion for the last show, whenever the test likes (a late one, or
    // one for another placement).
    void complete_last_show(ad_show_completion state, std::string_view placement = {});
    void pump() { deliver(); }
    void begin_frame(float) override {
        if (pump_each_frame) deliver();
    }
    int count(std::string_view call_prefix) const;

private:
    ad_show_listener* last_listener_ = nullptr;
    std::string last_placement_;
};

// The installed service; the local one (with the outcome the command line
// gave the context) is installed on first use.
ad_service& ads(context& ctx);

// Replaces whichever advertisement service is installed.
template <class T> T& install_ads(context& ctx, std::unique_ptr<T> service) {
    return static_cast<T&>(ctx.set_service<ad_service>(std::move(service)));
}

} // namespace engine
