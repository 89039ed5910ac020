/*
 * Opens an SDL window with an OpenGL context, feeds SDL's events to the game as input, and shows
 * each finished frame. Opening starts SDL, picks a size that fits the display, creates the window
 * and context, and settles whether swaps can pace the game; the destructor releases whatever was
 * reached. Every poll first refreshes the sizes in the shared context, because pointer and touch
 * positions are converted with them, then drains the event queue, and lets an attached script add
 * its events last. The pad slots link the controller events: a pad must win a slot when it is
 * added before its buttons count. Frame intervals reported from outside can later withdraw the
 * belief in vsync.
 */
#include "engine/app/sdl_window.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"

#include <SDL.h>
#include <algorithm>
#include <epoxy/gl.h>
#include <string_view>

namespace engine {
namespace {

// Returns false and leaves `out` unwritten for a key the game does not use, so callers must test
// the result before reading it. Return and keypad Enter give the same key, as do the two Alt keys,
// so the game cannot tell them apart.
bool map_key(SDL_Keycode code, key& out) {
    switch (code) {
    case SDLK_LEFT:
        out = key::left;
        return true;
    case SDLK_RIGHT:
        out = key::right;
        return true;
    case SDLK_UP:
        out = key::up;
        return true;
    case SDLK_DOWN:
        out = key::down;
        return true;
    case SDLK_a:
        out = key::a;
        return true;
    case SDLK_d:
        out = key::d;
        return true;
    case SDLK_SPACE:
        out = key::space;
        return true;
    case SDLK_ESCAPE:
        out = key::escape;
        return true;
    case SDLK_TAB:
        out = key::tab;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        out = key::enter;
        return true;
    case SDLK_PAGEUP:
        out = key::page_up;
        return true;
    case SDLK_PAGEDOWN:
        out = key::page_down;
        return true;
    case SDLK_F11:
        out = key::f11;
        return true;
    case SDLK_n:
        out = key::n;
        return true;
    case SDLK_s:
        out = key::s;
        return true;
    case SDLK_b:
        out = key::b;
        return true;
    case SDLK_w:
        out = key::w;
        return true;
    case SDLK_F3:
        out = key::f3;
        return true;
    case SDLK_LALT:
    case SDLK_RALT:
        out = key::alt;
        return true;
    default:
        return false;
    }
}

// Follows the same contract as map_key: `out` is set only when the result is true. Buttons outside
// the list, such as the guide button and the stick clicks, end in the default case and are
// dropped.
bool map_pad_button(int button, pad_button& out) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        out = pad_button::a;
        return true;
    case SDL_CONTROLLER_BUTTON_B:
        out = pad_button::b;
        return true;
    case SDL_CONTROLLER_BUTTON_X:
        out = pad_button::x;
        return true;
    case SDL_CONTROLLER_BUTTON_Y:
        out = pad_button::y;
        return true;
    case SDL_CONTROLLER_BUTTON_BACK:
        out = pad_button::back;
        return true;
    case SDL_CONTROLLER_BUTTON_START:
        out = pad_button::start;
        return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        out = pad_button::left_shoulder;
        return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        out = pad_button::right_shoulder;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        out = pad_button::dpad_up;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        out = pad_button::dpad_down;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        out = pad_button::dpad_left;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        out = pad_button::dpad_right;
        return true;
    default:
        return false;
    }
}

// SDL gives null for a controller without a known name; that and an empty name both get a readable
// substitute, so the log lines can use the result directly.
const char* pad_name(SDL_GameController* controller) {
    const char* name = SDL_GameControllerName(controller);
    return name && *name ? name : "unnamed controller";
}

} // namespace

// The order matters: pads are closed while SDL still runs, the context goes before its window, and
// SDL_Quit comes last. Each step tests its own handle because open() can return early with only
// some of them created.
sdl_window::~sdl_window() {
    close_pads();
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_started_) SDL_Quit();
}

// Works in integers and never enlarges. For 540x960 in a usable area of 1366x728 without borders,
// the height does not fit; the unit is 9x16, k is min(151, 45) = 45, and the result is 405x720 at
// (480, 4). An exact request, or an area with no room left, keeps its size and is only positioned.
desktop_rect fit_window(const window_request& request, desktop_rect usable, desktop_rect borders) {
    desktop_rect out{0, 0, request.width, request.height};
    const int room_w = usable.w - borders.w, room_h = usable.h - borders.h;
    const bool fits = request.width <= room_w && request.height <= room_h;
    if (!request.exact && !fits && room_w > 0 && room_h > 0) {
        // The largest multiple of the reduced ratio (9:16 for 540x960) keeps
        // the aspect exact rather than nearly so.
        int a = request.width, b = request.height;
        // Euclid's algorithm leaves the greatest common divisor in `a`: 540 and 960 end at 60, and
        // a width below the height is simply swapped in the first round. Both sizes must be
        // positive, since the units derived from them are divisors below.
        while (b != 0) {
            const int t = a % b;
            a = b;
            b = t;
        }
        const int unit_w = request.width / a, unit_h = request.height / a;
        // The smaller quotient is the side that limits the window. At least one unit is kept, so a
        // room smaller than the unit is still overrun. Ratios that reduce badly shrink in coarse
        // steps: 1366x768 has the unit 683x384, so a room of 1300x700 gives 683x384.
        const int k = std::max(1, std::min(room_w / unit_w, room_h / unit_h));
        out.w = unit_w * k;
        out.h = unit_h * k;
    }
    // An exact size too big for the display keeps its title bar on screen.
    out.x = usable.x + borders.x + std::max(0, (room_w - out.w) / 2);
    out.y = usable.y + borders.y + std::max(0, (room_h - out.h) / 2);
    return out;
}

namespace {

// No display to show a window on: SDL would quietly fall back to a driver
// that draws nowhere. A driver named in SDL_VIDEODRIVER is taken as asked.
constexpr const char* no_display_message =
    "no display to open the window on; use --headless to run without a window, or set SDL_VIDEODRIVER "
    "(SDL_VIDEODRIVER=offscreen renders without a display)";

// SDL_GetHint also looks at the environment variable of that name, so this works before SDL is
// started. An empty value counts as no choice.
bool driver_chosen() {
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return hint && *hint;
}

// A null driver name becomes an empty view, because building a string_view from a null pointer is
// undefined; it then counts as a driver that does draw.
bool drawing_nowhere(const char* driver) {
    const std::string_view name = driver ? driver : "";
    return name == "offscreen" || name == "dummy";
}

} // namespace

// The failure paths return without undoing earlier steps; the destructor does that from the
// members set so far. Call it once per object, since window_ and gl_ are assigned without a look
// at what they held.
bool sdl_window::open(const std::string& title, const window_request& request, std::string& error) {
    const bool chosen = driver_chosen();
#if defined(__unix__) && !defined(__APPLE__)
    // Tested before SDL_Init, so this failure leaves nothing to release. Either variable is enough
    // to go on, and a driver named by the user skips the test.
    if (!chosen && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        error = std::string(no_display_message) + " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
#endif
    // Touches are handled as touches; SDL's mouse copies would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // This is the opposite direction: without it SDL could also report mouse clicks as fingers,
    // and the finger cases in poll() would press a second time.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open a window (") + SDL_GetError() +
                "); is a display available? Use --headless to run without one.";
        return false;
    }
    // Set as soon as SDL_Init succeeds, ahead of the next early return, so the destructor shuts
    // SDL down on every later failure too.
    sdl_started_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    // Catches what the environment test cannot: a display variable may be set while no real driver
    // starts, and other platforms have no such test.
    if (!chosen && drawing_nowhere(driver)) {
        error =
            std::string(no_display_message) + " (SDL found only its " + (driver ? driver : "?") + " driver)";
        return false;
    }
    // The keyboard and the screen still play without pads.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        log_warning("input: no game controllers (", SDL_GetError(), ")");
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    // The offscreen driver makes up a 1024x768 display; a picture taken
    // there keeps the size asked for.
    SDL_Rect area{};
    // Uses display 0. If its bounds are unknown, the requested size stays and SDL centres the
    // window.
    const bool area_known =
        !drawing_nowhere(driver) && SDL_GetDisplayUsableBounds(0, &area) == 0 && area.w > 0 && area.h > 0;
    desktop_rect place{0, 0, request.width, request.height};
    if (area_known) place = fit_window(request, {area.x, area.y, area.w, area.h});
    // fit_window leaves the size of an exact request alone, so the message below appears only for
    // a size that was free to shrink.
    const bool shrunk = place.w != request.width || place.h != request.height;
    if (shrunk)
        log_info("app: the window is ", place.w, "x", place.h, " to fit the display's ", area.w, "x", area.h,
                 " (--window sets an exact size)");

    // With high-DPI allowed, the drawable can have more pixels than the window has points. That is
    // why refresh_size() asks for the drawable size and poll() scales mouse positions.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (request.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int x = area_known ? place.x : SDL_WINDOWPOS_CENTERED;
    const int y = area_known ? place.y : SDL_WINDOWPOS_CENTERED;
    window_ = SDL_CreateWindow(title.c_str(), x, y, place.w, place.h, flags);
    if (!window_) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        return false;
    }
    // The frame the window manager draws is only known once the window is
    // up; a default-sized window that no longer fits with it is fitted again.
    int top = 0, left = 0, bottom = 0, right = 0;
    // Exact sizes must not change and a fullscreen window has no frame. Borders that are
    // unavailable or all zero would give the same placement as before, so the second fit is
    // skipped.
    if (area_known && !request.exact && !request.fullscreen &&
        SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
        top + bottom + left + right > 0) {
        // The borders are packed as offsets and totals: x and y hold the left and top widths, w
        // and h the sums of both sides. A 30 pixel title bar with 1 pixel edges becomes {1, 30, 2,
        // 31}, and on the 1366x728 area 540x960 then shrinks to 387x688. The position returned is
        // the corner of the content, inside the frame.
        const desktop_rect framed =
            fit_window(request, {area.x, area.y, area.w, area.h}, {left, top, left + right, top + bottom});
        SDL_SetWindowSize(window_, framed.w, framed.h);
        SDL_SetWindowPosition(window_, framed.x, framed.y);
    }
    // Creating the context also makes it current on this thread, which the glGetString calls below
    // depend on.
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
        error = std::string("cannot get an OpenGL 3.3 core context: ") + SDL_GetError() +
                ". The graphics driver must offer OpenGL 3.3 (Mesa's llvmpipe does).";
        return false;
    }
    log_info("render: ", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), ", OpenGL ",
             reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    // Adaptive vsync, else vsync, else the frame limiter alone. Drivers that
    // show nothing have no display to wait for, whatever they accept.
    vsync_ = !drawing_nowhere(driver) && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0);
    // Waiting is turned off explicitly, so a swap and the frame limiter do not both hold back a
    // frame.
    if (!vsync_) {
        SDL_GL_SetSwapInterval(0);
        log_info("render: no vsync on the ", driver ? driver : "?",
                 " driver; the frame limiter paces the game");
    }
    // A refresh rate of 0 means SDL does not know it, and the check keeps its default of 1/60 s.
    // At 144 Hz the interval becomes about 6.9 ms.
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
        vsync_check_ = vsync_check(1.0 / mode.refresh_rate);
    // The desktop's own mode, never the window's: the window may be small or
    // already scaled down, and the game keeps this as its full resolution.
    // A made-up display (the offscreen driver's) keeps the run's image size.
    SDL_DisplayMode desktop{};
    // The index is negative on failure. The window may have landed on a display other than 0, so
    // the display is asked for again here; if any of this fails, the sizes in the context stay as
    // they were.
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (!drawing_nowhere(driver) && display >= 0 && SDL_GetDesktopDisplayMode(display, &desktop) == 0 &&
        desktop.w > 0 && desktop.h > 0) {
        ctx_.screen.display_width = desktop.w;
        ctx_.screen.display_height = desktop.h;
        log_info("app: the display is ", desktop.w, "x", desktop.h);
    }
    // Fills in the drawable, image and fullscreen state, so it is there before the first poll.
    refresh_size();
    return true;
}

// The first 10 intervals are ignored and the next 60 are judged together. With a 60 Hz refresh an
// interval counts as fast below about 8.3 ms. The verdict falls on call 70; until then the claim
// stands, and once dropped it stays dropped.
bool vsync_check::note(double frame_interval) {
    if (!believed_) return false;
    if (++seen_ <= settle) return true;
    if (frame_interval < 0.5 * refresh_interval_) ++fast_;
    if (seen_ < settle + window) return true;
    // Exactly half still passes: 30 fast frames of 60 keep the claim, 31 end it. Going back to
    // `settle` rather than 0 means later runs have no warm-up of their own.
    believed_ = fast_ <= window / 2;
    seen_ = settle; // judge the next run of frames afresh
    fast_ = 0;
    return believed_;
}

// Does nothing once vsync is off, so the switch and its message happen once. From then on
// paced_by_vsync() answers false.
void sdl_window::note_frame_interval(double seconds) {
    if (!vsync_ || vsync_check_.note(seconds)) return;
    vsync_ = false;
    SDL_GL_SetSwapInterval(0);
    log_info("render: swaps do not wait for the display here; the frame limiter paces the game");
}

// Runs at every poll as well as on size events, so a changed resolution request takes effect
// without the window being resized. A drawable of zero size keeps the last good sizes, which
// protects the scaling that uses them.
void sdl_window::refresh_size() {
    context& ctx = ctx_;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w > 0 && h > 0) {
        ctx.screen.window_width = w;
        ctx.screen.window_height = h;
        // The game renders at the size it asked for and the picture is
        // scaled to the window, so every position the game gets is in the
        // rendered image's pixels.
        const glm::ivec2 image = render_size(ctx.screen, w, h);
        ctx.screen.width = image.x;
        ctx.screen.height = image.y;
        // Said when a request takes effect or scaling starts or stops, not
        // at every step of a resize.
        const bool scaled = image != glm::ivec2(w, h);
        // scaled_ starts false, so a window that begins unscaled logs nothing. Dragging a scaled
        // window from one size to another is also silent while it stays scaled and the request
        // count is unchanged.
        if (scaled != scaled_ || (scaled && ctx.screen.resolution_requests != requests_seen_)) {
            if (scaled)
                log_info("render: drawing at ", image.x, "x", image.y, ", scaled up to the ", w, "x", h,
                         " window");
            else
                log_info("render: drawing at the window's ", w, "x", h);
        }
        scaled_ = scaled;
        requests_seen_ = ctx.screen.resolution_requests;
    }
    // The desktop flag includes the bit of ordinary fullscreen, so testing for any bit accepts
    // both modes. The window itself is asked, so the context follows however the mode was changed.
    ctx.screen.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// Leaves ctx_.screen alone; the next refresh_size() reads the new mode and size from the window.
void sdl_window::toggle_fullscreen() {
    bool on = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The device index is just a position in SDL's current list and shifts as devices come and go. The
// instance id stays with the pad while it is connected, and removal and button events carry it, so
// the slot stores the id.
void sdl_window::pad_added(int device_index, input_state& in) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) {
        log_warning("input: cannot open game controller ", device_index, ": ", SDL_GetError());
        return;
    }
    const std::int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    for (const open_pad& p : pads_)
        if (p.controller && p.id == id) {
            // Already open (SDL can announce a pad twice at start); drop the
            // extra reference.
            SDL_GameControllerClose(controller);
            return;
        }
    // The slot is looked for first, so pad_connect() is not called when there is none and a
    // refused pad needs no pad_disconnect().
    auto slot = std::find_if(pads_.begin(), pads_.end(), [](const open_pad& p) { return !p.controller; });
    if (slot == pads_.end() || !in.pad_connect(id)) {
        // One warning covers all refused pads until a removal frees a slot and resets the flag.
        if (!pads_full_logged_)
            log_warning("input: ", pad_name(controller), " ignored; ", input_state::max_pads,
                        " game controllers are connected already");
        pads_full_logged_ = true;
        SDL_GameControllerClose(controller);
        return;
    }
    *slot = open_pad{controller, id};
    log_info("input: game controller connected: ", pad_name(controller));
}

// An id without a slot is ignored, which covers pads that were refused when they were added.
void sdl_window::pad_removed(std::int32_t instance_id, input_state& in) {
    for (open_pad& p : pads_)
        if (p.controller && p.id == instance_id) {
            // Logged before the close, because the name is read through the controller handle.
            log_info("input: game controller disconnected: ", pad_name(p.controller));
            SDL_GameControllerClose(p.controller);
            p = open_pad{};
            in.pad_disconnect(instance_id);
            pads_full_logged_ = false; // a slot is free again
            return;
        }
}

// Serves the destructor, where there is no input state to inform, so it does not call
// pad_disconnect(). Emptying the slot keeps a handle from being closed twice.
void sdl_window::close_pads() {
    for (open_pad& p : pads_)
        if (p.controller) {
            SDL_GameControllerClose(p.controller);
            p = open_pad{};
        }
}

// The sizes are refreshed before any event is read, because the converters below use them. `frame`
// matters to the script alone; SDL events are handed over as they come.
void sdl_window::poll(input_state& in, std::int64_t frame) {
    context& ctx = ctx_;
    refresh_size();
    int win_w = 1, win_h = 1;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    // Mouse coordinates come in window points; the game works in drawable
    // pixels with y up.
    auto to_pixels = [&](float x, float y) {
        // Scaling goes straight from window points to image pixels. With a 540x960 window and a
        // 1080x1920 image, a click at (100, 200) becomes (200, 1520). The lower limit of 1 keeps
        // an empty window from dividing by zero.
        float sx = static_cast<float>(ctx.screen.width) / static_cast<float>(std::max(1, win_w));
        float sy = static_cast<float>(ctx.screen.height) / static_cast<float>(std::max(1, win_h));
        return glm::vec2{x * sx, static_cast<float>(ctx.screen.height) - y * sy};
    };
    // SDL gives finger positions as fractions of the window from the top left, so the window size
    // is not needed: (0.25, 0.75) in a 540x960 image is (135, 240).
    auto touch_to_pixels = [&](float nx, float ny) {
        return glm::vec2{nx * static_cast<float>(ctx.screen.width),
                         (1 - ny) * static_cast<float>(ctx.screen.height)};
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        // Only raises the flag that closed() reports; the remaining events are still handled.
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) ctx.set_focus(true);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ctx.set_focus(false);
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) refresh_size();
            break;
        case SDL_KEYDOWN: {
            // The system's repeats of a held key are dropped, so holding a key gives one press.
            if (e.key.repeat) break;
            // Alt+Enter is taken by the window and its Enter press is kept from the game, while
            // F11 both toggles fullscreen and reaches the game as a key. Keypad Enter with Alt
            // does not toggle.
            bool alt_enter = e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT);
            if (e.key.keysym.sym == SDLK_F11 || alt_enter) toggle_fullscreen();
            key k;
            if (!alt_enter && map_key(e.key.keysym.sym, k)) in.press(k);
            break;
        }
        case SDL_KEYUP: {
            key k;
            if (map_key(e.key.keysym.sym, k)) in.release(k);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT)
                in.pointer_press(to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT)
                in.pointer_release(to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            in.pointer_move(to_pixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        // SDL sends this for every joystick, including those that also arrive as controllers
        // below, so recognised ones are skipped here.
        case SDL_JOYDEVICEADDED:
            // Said once, so a player whose stick does nothing learns why.
            if (!SDL_IsGameController(e.jdevice.which)) {
                const char* name = SDL_JoystickNameForIndex(e.jdevice.which);
                log_info(
                    "input: ", name && *name ? name : "a joystick",
                    " is not a known game controller and is not used (SDL_GAMECONTROLLERCONFIG can map it)");
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            pad_added(e.cdevice.which, in);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Here `which` is the instance id, whereas in the added event above it is a device
            // index; the two must not be swapped.
            pad_removed(e.cdevice.which, in);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            pad_button b;
            if (!map_pad_button(e.cbutton.button, b)) break;
            // Buttons of a pad that could not be opened (all slots taken)
            // are not ours to count.
            const bool ours = std::any_of(pads_.begin(), pads_.end(), [&](const open_pad& p) {
                return p.controller && p.id == e.cbutton.which;
            });
            if (!ours) break;
            if (e.type == SDL_CONTROLLERBUTTONDOWN)
                in.pad_press(e.cbutton.which, b);
            else
                in.pad_release(e.cbutton.which, b);
            break;
        }
        case SDL_MOUSEWHEEL:
            in.add_wheel(static_cast<float>(e.wheel.y));
            break;
        case SDL_FINGERDOWN:
            // The first finger down acts as the pointer, and -1 means there is none. Further
            // fingers give a press only: their movement and lifting are ignored, and none takes
            // over when the first lifts. The next finger to go down does.
            if (primary_finger_ < 0) {
                primary_finger_ = static_cast<long long>(e.tfinger.fingerId);
                in.pointer_press(touch_to_pixels(e.tfinger.x, e.tfinger.y));
            } else {
                in.touch_press(touch_to_pixels(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_FINGERMOTION:
            if (static_cast<long long>(e.tfinger.fingerId) == primary_finger_)
                in.pointer_move(touch_to_pixels(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (static_cast<long long>(e.tfinger.fingerId) == primary_finger_) {
                in.pointer_release(touch_to_pixels(e.tfinger.x, e.tfinger.y));
                primary_finger_ = -1;
            }
            break;
        default:
            break;
        }
    }
    // Comes after the queue is empty, so scripted events follow the real ones of the same poll.
    if (script_) script_->poll(in, frame);
}

// The screenshot is taken between drawing and swapping, since the back buffer's contents are
// undefined after a swap. The result is true when no screenshot was asked for, and a failed one
// does not stop the frame from being shown.
bool sdl_window::present(const std::filesystem::path& screenshot) {
    if (renderer_ && renderer_->ok()) {
        renderer_->render(ctx_.current_scene());
    } else {
        // This path clears the window directly, so it uses the window's size and not that of the
        // scaled image.
        glViewport(0, 0, std::max(1, ctx_.screen.window_width), std::max(1, ctx_.screen.window_height));
        glClearColor(0.05f, 0.22f, 0.36f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    bool saved = true;
    if (!screenshot.empty()) {
        std::string error;
        // Without a renderer `error` stays empty, so the log message below supplies its own
        // reason. A renderer that is not ok() is still asked.
        saved = renderer_ && renderer_->save_screenshot(screenshot, error);
        if (saved)
            log_info("render: screenshot written to ", screenshot.string());
        else
            log_error("render: no screenshot: ", renderer_ ? error : std::string("no renderer"));
    }
    SDL_GL_SwapWindow(window_);
    return saved;
}

} // namespace engine
