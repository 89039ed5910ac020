// Game controllers through the real window's event pump, with SDL's virtual
// joystick standing in for a pad and the offscreen driver for the display.

#include "../core_fixture.h"
#include "engine/app/sdl_window.h"
#include "support/leak_check_pause.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Plugs virtual pads into a running sdl_window, presses and pulls them, and checks what reaches
// the engine's input_state. The fixture opens the window on the core fixture's context, and `in`
// is that context's input. A test changes a virtual button or queues a key, calls poll() to run
// one input frame, and then reads `in`; without the poll nothing has arrived yet. Tests skip where
// SDL offers no window, controllers or virtual joysticks. PadAtStart does without the fixture,
// because its pad has to exist before the window opens.
class PadHotplug : public testing::Test {
protected:
    // Declared first, so it is constructed before the other members and destroyed after them.
    [[maybe_unused]] test::leak_check_pause pause;
    test::core_fixture fx;
    std::unique_ptr<engine::sdl_window> window;
    // Bound while the members are initialised, so `fx` has to stay declared above it.
    engine::input_state& in = fx.ctx.input;

    void SetUp() override {
        // A driver chosen in the environment wins. The hint has to be set before the window starts
        // SDL's video.
        if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // An offscreen window never has focus, and SDL drops pad presses of
        // an application without focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        window = std::make_unique<engine::sdl_window>(fx.ctx);
        std::string error;
        if (!window->open("pad test", 64, 64, false, error))
            GTEST_SKIP() << "no window here (" << error << ")";
        // SDL_InitSubSystem returns 0 on success, so a start that works here fails the test:
        // controllers were to be had and the window had not turned them on. If the start fails,
        // the test is skipped.
        if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
            // The window only does without pads where SDL cannot have them.
            ASSERT_NE(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0)
                << "the window left game controllers off";
            GTEST_SKIP() << "no game controller support here: " << SDL_GetError();
        }
        // Takes in what opening the window queued, so it does not mix with a test's first poll.
        poll();
    }
    void TearDown() override {
        // Runs after a skip or failure in SetUp as well, so the window may not have opened. The
        // hint is process-wide and would otherwise carry over into later tests.
        window.reset();
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    }

    void poll() {
        // The new frame begins before the pump, so presses delivered by this poll count as this
        // frame's.
        in.begin_frame();
        window->poll(in, 1);
    }

    // A key as the keyboard sends it to the window.
    static void push_key(Uint32 type, SDL_Keycode k) {
        // Zeroed, so the key carries no modifiers and is not marked as a repeat.
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = k;
        SDL_PushEvent(&e);
    }

    // A virtual pad with the controller layout; its device index, or -1.
    int attach() {
        // With the full count of controller buttons and axes, the SDL_CONTROLLER_BUTTON_ values
        // serve directly as button numbers in the tests. The last 0 is the number of hats.
        return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                         SDL_CONTROLLER_BUTTON_MAX, 0);
    }
};

TEST_F(PadHotplug, APadPluggedInPushesAndOnePulledOutMidPressLeavesNothingHeld) {
    const int index = attach();
    if (index < 0) GTEST_SKIP() << "no virtual joysticks here: " << SDL_GetError();
    // The test's own handle, needed to set the buttons. SDL counts opens per joystick, so it
    // stands beside the window's.
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();

    testing::internal::CaptureStderr();
    poll();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(in.pads_connected(), 1);
    EXPECT_NE(log.find("[info] input: game controller connected: "), std::string::npos) << log;

    // `bound` is the key the button also drives; key::count marks a button with no key to check,
    // as for start.
    const struct {
        int sdl_button;
        engine::pad_button button;
        engine::key bound;
    } table[] = {
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, engine::pad_button::left_shoulder, engine::key::left},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, engine::pad_button::dpad_left, engine::key::left},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, engine::pad_button::right_shoulder, engine::key::right},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, engine::pad_button::dpad_right, engine::key::right},
        {SDL_CONTROLLER_BUTTON_A, engine::pad_button::a, engine::key::right},
        {SDL_CONTROLLER_BUTTON_B, engine::pad_button::b, engine::key::escape},
        {SDL_CONTROLLER_BUTTON_START, engine::pad_button::start, engine::key::count},
    };
    for (const auto& row : table) {
        const std::string name(engine::pad_button_name(row.button));
        // SDL stores the value and applies it at its next joystick update, so a press and release
        // without a poll between them would go unseen.
        ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, row.sdl_button, 1), 0) << SDL_GetError();
        poll();
        EXPECT_TRUE(in.pad_went_down(row.button)) << name;
        if (row.bound != engine::key::count) {
            EXPECT_TRUE(in.went_down(row.bound)) << name;
        }
        // Let go before the next row, since rows share keys: with the left shoulder still down,
        // the d-pad's left would be no fresh press of key::left.
        ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, row.sdl_button, 0), 0) << SDL_GetError();
        poll();
        EXPECT_FALSE(in.pad_held(row.button)) << name;
        if (row.bound != engine::key::count) {
            EXPECT_FALSE(in.held(row.bound)) << name;
        }
    }

    // Pulled out while the shoulder is down.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
    poll();
    ASSERT_TRUE(in.held(engine::key::right));
    // The button is not set back to 0, so the checks below show what the removal alone does to a
    // held press.
    SDL_JoystickClose(stick);
    testing::internal::CaptureStderr();
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    poll();
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(in.pads_connected(), 0);
    EXPECT_FALSE(in.pad_held(engine::pad_button::right_shoulder));
    EXPECT_FALSE(in.held(engine::key::right));
    EXPECT_NE(log.find("[info] input: game controller disconnected: "), std::string::npos) << log;
}

TEST_F(PadHotplug, AfterAPadIsPulledOutTheKeyboardSteersOnAndThePadPlugsBackIn) {
    const int index = attach();
    if (index < 0) GTEST_SKIP() << "no virtual joysticks here: " << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    poll();
    ASSERT_EQ(in.pads_connected(), 1);

    // Right held on the keyboard and on the pad when the pad goes.
    push_key(SDL_KEYDOWN, SDLK_RIGHT);
    // Now key::right has two holders, the keyboard and the shoulder. Losing the pad must take away
    // just one of them.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
    poll();
    ASSERT_TRUE(in.held(engine::key::right));
    SDL_JoystickClose(stick);
    testing::internal::CaptureStderr();
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    poll();
    // The text is not needed, but the capture has to end: gtest allows one stderr capture at a
    // time.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(in.pads_connected(), 0);
    EXPECT_FALSE(in.pad_held(engine::pad_button::right_shoulder));
    EXPECT_TRUE(in.held(engine::key::right)) << "the keyboard's own press was let go with the pad";
    push_key(SDL_KEYUP, SDLK_RIGHT);
    poll();
    EXPECT_FALSE(in.held(engine::key::right));
    push_key(SDL_KEYDOWN, SDLK_LEFT);
    poll();
    EXPECT_TRUE(in.went_down(engine::key::left));
    push_key(SDL_KEYUP, SDLK_LEFT);
    poll();
    EXPECT_FALSE(in.held(engine::key::left));

    // Plugged back in: a pad again, and it steers.
    const int again = attach();
    ASSERT_GE(again, 0) << SDL_GetError();
    SDL_Joystick* back = SDL_JoystickOpen(again);
    ASSERT_NE(back, nullptr) << SDL_GetError();
    testing::internal::CaptureStderr();
    poll();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(in.pads_connected(), 1);
    EXPECT_NE(log.find("[info] input: game controller connected: "), std::string::npos) << log;
    // The old pad left with its right shoulder down, so state carried over to the new one would
    // show here.
    EXPECT_FALSE(in.held(engine::key::right)) << "the new pad came in holding something";
    SDL_JoystickSetVirtualButton(back, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
    poll();
    EXPECT_TRUE(in.went_down(engine::key::left));
    SDL_JoystickSetVirtualButton(back, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0);
    poll();
    EXPECT_FALSE(in.held(engine::key::left));
    SDL_JoystickClose(back);
    SDL_JoystickDetachVirtual(again);
    poll();
    EXPECT_EQ(in.pads_connected(), 0);
}

TEST_F(PadHotplug, TwoPadsBothSteerAndEachIsClosedOnItsOwn) {
    const int first = attach();
    if (first < 0) GTEST_SKIP() << "no virtual joysticks here: " << SDL_GetError();
    SDL_Joystick* one = SDL_JoystickOpen(first);
    const int second = attach();
    ASSERT_GE(second, 0) << SDL_GetError();
    SDL_Joystick* two = SDL_JoystickOpen(second);
    ASSERT_TRUE(one && two) << SDL_GetError();
    poll();
    EXPECT_EQ(in.pads_connected(), 2);

    SDL_JoystickSetVirtualButton(two, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    poll();
    EXPECT_TRUE(in.went_down(engine::key::left));
    // The hold passes from one pad to the other within a single poll. Just the resulting state is
    // checked, as the key may go up and down again on the way.
    SDL_JoystickSetVirtualButton(one, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualButton(two, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
    poll();
    EXPECT_TRUE(in.held(engine::key::left));

    // The second pad goes; the first keeps holding and still counts.
    const SDL_JoystickID kept = SDL_JoystickInstanceID(one);
    SDL_JoystickClose(two);
    // Device indices are positions in SDL's current list. Taking out the later pad leaves `first`
    // valid for the detach at the end.
    ASSERT_EQ(SDL_JoystickDetachVirtual(second), 0) << SDL_GetError();
    poll();
    EXPECT_EQ(in.pads_connected(), 1);
    EXPECT_TRUE(in.held(engine::key::left));
    SDL_JoystickSetVirtualButton(one, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
    // A steers right, so in one poll the remaining pad lets go of left and presses right. A then
    // stays down until this pad is pulled too, and the last check expects right to be released.
    SDL_JoystickSetVirtualButton(one, SDL_CONTROLLER_BUTTON_A, 1);
    poll();
    EXPECT_FALSE(in.held(engine::key::left));
    EXPECT_TRUE(in.went_down(engine::key::right));
    EXPECT_EQ(SDL_JoystickInstanceID(one), kept);
    SDL_JoystickClose(one);
    SDL_JoystickDetachVirtual(first);
    poll();
    EXPECT_EQ(in.pads_connected(), 0);
    EXPECT_FALSE(in.held(engine::key::right));
}

TEST_F(PadHotplug, AJoystickWithoutAControllerLayoutIsNamedAndLeftAlone) {
    // Two axes, three buttons and no hats, with a type other than game controller. No handle is
    // opened, as no button is set.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 3, 0);
    if (index < 0) GTEST_SKIP() << "no virtual joysticks here: " << SDL_GetError();
    testing::internal::CaptureStderr();
    poll();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(in.pads_connected(), 0);
    EXPECT_NE(log.find("[info] input: Virtual Flight Stick is not a known game controller"),
              std::string::npos)
        << log;
    // This search would match "disconnected" too, so neither message may appear.
    EXPECT_EQ(log.find("connected"), std::string::npos) << log;
    SDL_JoystickDetachVirtual(index);
    poll();
}

// SDL announces the pads already plugged in when the window starts it.
TEST(PadAtStart, APadPluggedInBeforeTheWindowOpensIsOpenedWithIt) {
    [[maybe_unused]] test::leak_check_pause pause;
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Attaching needs the joystick subsystem, which the window has not started yet.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) GTEST_SKIP() << "no joysticks here: " << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        GTEST_SKIP() << "no virtual joysticks here: " << SDL_GetError();
    }
    // Outside the inner block, so the context outlives the window that uses it.
    test::core_fixture fx;
    {
        engine::sdl_window window(fx.ctx);
        std::string error;
        if (!window.open("pad test", 64, 64, false, error)) {
            // The window did not open, so the pad and the subsystem started above are given back
            // by hand.
            SDL_JoystickDetachVirtual(index);
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
            GTEST_SKIP() << "no window here (" << error << ")";
        }
        fx.ctx.input.begin_frame();
        window.poll(fx.ctx.input, 1);
        EXPECT_EQ(fx.ctx.input.pads_connected(), 1);
        // Detached while the window, and with it the joystick subsystem, is still up.
        SDL_JoystickDetachVirtual(index);
    } // the window's SDL_Quit ends the joystick subsystem too
}

} // namespace
