/*
 * Pins down how input_state merges keyboard, pads, pointer and touch into presses that last one
 * frame and holds that last until release, and how scripted_input replays a text script into such
 * a state. The state tests follow the order a frame has: begin_frame drops the old presses, events
 * come in, then queries read the result. Pad buttons reach the game as keys through bindings, so
 * many tests check a button and its bound key side by side. The harder cases have several sources
 * holding or pressing one key at once.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(InputState, WentDownLastsOneFrameAndHeldLastsUntilRelease) {
    input_state in;
    in.press(key::left);
    EXPECT_TRUE(in.went_down(key::left));
    EXPECT_TRUE(in.held(key::left));
    // Ends the one-frame press but leaves the hold, which is why the repeated press below can be
    // told from a new one.
    in.begin_frame();
    in.press(key::left); // still held: not a new press
    EXPECT_FALSE(in.went_down(key::left));
    EXPECT_TRUE(in.held(key::left));
    in.release(key::left);
    in.begin_frame();
    EXPECT_FALSE(in.held(key::left));
    in.pointer_press({10, 20});
    EXPECT_TRUE(in.pointer_went_down());
    EXPECT_EQ(in.pointer_position(), (glm::vec2{10, 20}));
    in.begin_frame();
    EXPECT_FALSE(in.pointer_went_down());
    EXPECT_TRUE(in.pointer_held());
}

TEST(ScriptedInput, ReplaysTapsHoldsAndPointerTapsByFrame) {
    scripted_input script;
    std::string error;
    // An entry is frame:action, where a bare name is a tap, + starts a hold and - ends it.
    // Semicolons and newlines both separate entries, blanks around them are ignored, and entries
    // need not be in frame order: 5 stands before 4 here.
    ASSERT_TRUE(scripted_input::parse("2:left; 3:+space\n5:-space;4:tap@100,200 ; 4:d", script, error))
        << error;
    input_state in;
    std::vector<std::string> seen;
    for (int frame = 1; frame <= 6; ++frame) {
        in.begin_frame();
        // Polling comes after begin_frame, or the presses it injects would be cleared before they
        // are read.
        script.poll(in, frame);
        std::string s = std::to_string(frame) + ":";
        for (key k : {key::left, key::space, key::d})
            if (in.went_down(k)) s += std::string(key_name(k)) + "!";
        if (in.held(key::space)) s += "space_held";
        if (in.pointer_went_down()) s += "tap";
        seen.push_back(s);
    }
    // Space goes down in frame 3, is still held in 4 and is let go in 5 before the reading. Frame
    // 4 lists d before the tap because the loop above asks in that order, not because the script
    // does.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:", "2:left!", "3:space!space_held", "4:d!space_heldtap",
                                              "5:", "6:"}));
    EXPECT_TRUE(script.finished());
}

// Frames count from 1, so 0 and -2 are refused. After pad_ a pad button's name must follow, so
// pad_space fails although space is a key. 1e39 is a finite number as written but exceeds the
// largest float, about 3.4e38, so it has to be refused along with inf.
TEST(ScriptedInput, RejectsMalformedScriptsWithAReason) {
    // A tap at no place (nan, inf) would be recorded into a replay that cannot be read back.
    const char* bad[] = {"left",        "x:left",       "0:left",      "3:jump",       "3:tap@1",
                         "3:tap@a,b",   "-2:left",      "3:pad_jump",  "3:+pad_",      "3:-pad_space",
                         "3:tap@nan,1", "3:tap@1,-nan", "3:tap@inf,1", "3:tap@1,-inf", "3:tap@1e39,1"};
    for (const char* text : bad) {
        scripted_input script;
        std::string error;
        EXPECT_FALSE(scripted_input::parse(text, script, error)) << text;
        // A refusal has to come with a message, not just a false result.
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(PadInput, DefaultBindingsPushWithShouldersAndDpadAndStartWithA) {
    const struct {
        pad_button button;
        key bound;
    } table[] = {{pad_button::left_shoulder, key::left},
                 {pad_button::dpad_left, key::left},
                 {pad_button::right_shoulder, key::right},
                 {pad_button::dpad_right, key::right},
                 {pad_button::a, key::right},
                 {pad_button::b, key::escape},
                 {pad_button::back, key::escape},
                 {pad_button::dpad_up, key::up},
                 {pad_button::dpad_down, key::down}};
    // A fresh state per row keeps one button's hold from hiding another's, since several rows
    // share a key.
    for (const auto& row : table) {
        input_state in;
        // No pad_connect comes first: a press from an unknown id takes a free slot by itself.
        in.pad_press(3, row.button);
        EXPECT_TRUE(in.pad_went_down(row.button)) << pad_button_name(row.button);
        EXPECT_TRUE(in.pad_held(row.button)) << pad_button_name(row.button);
        EXPECT_TRUE(in.went_down(row.bound)) << pad_button_name(row.button);
        EXPECT_TRUE(in.held(row.bound)) << pad_button_name(row.button);
        // Walks all the keys up to the count sentinel, so a binding that also holds a second key
        // is caught.
        for (int k = 0; k < static_cast<int>(key::count); ++k) {
            if (static_cast<key>(k) == row.bound) continue;
            EXPECT_FALSE(in.held(static_cast<key>(k)))
                << pad_button_name(row.button) << " holds " << key_name(static_cast<key>(k));
        }
        in.begin_frame();
        EXPECT_FALSE(in.pad_went_down(row.button));
        EXPECT_FALSE(in.went_down(row.bound));
        EXPECT_TRUE(in.held(row.bound));
        in.pad_release(3, row.button);
        EXPECT_FALSE(in.pad_held(row.button));
        EXPECT_FALSE(in.held(row.bound)) << pad_button_name(row.button);
    }
    input_state in;
    // These have no default binding: the button itself reads as held, yet no key moves.
    for (pad_button unbound : {pad_button::x, pad_button::y, pad_button::start}) {
        in.pad_press(0, unbound);
        EXPECT_TRUE(in.pad_held(unbound));
    }
    for (int k = 0; k < static_cast<int>(key::count); ++k)
        EXPECT_FALSE(in.held(static_cast<key>(k))) << key_name(static_cast<key>(k));
}

// A key is down while at least one source holds it, and it counts as a new press only when it goes
// from no holder to one.
TEST(PadInput, AKeyHeldOnTheKeyboardAndAPadIsOnePressUntilBothLetGo) {
    input_state in;
    in.press(key::left);
    in.begin_frame();
    in.pad_press(0, pad_button::dpad_left);
    EXPECT_FALSE(in.went_down(key::left)); // already down: no second push
    in.release(key::left);
    EXPECT_TRUE(in.held(key::left));
    // The shoulder joins before the dpad lets go, so Left passes from one button to the other
    // without a gap.
    in.pad_press(0, pad_button::left_shoulder);
    in.pad_release(0, pad_button::dpad_left);
    EXPECT_TRUE(in.held(key::left)); // the shoulder still holds it
    in.pad_release(0, pad_button::left_shoulder);
    EXPECT_FALSE(in.held(key::left));
    in.begin_frame();
    in.pad_press(0, pad_button::left_shoulder);
    in.press(key::left);
    // All three events fall in one frame. The pad made the press and is gone again, but the
    // keyboard still holds Left, so both the hold and this frame's press stand.
    in.pad_release(0, pad_button::left_shoulder);
    EXPECT_TRUE(in.held(key::left));
    EXPECT_TRUE(in.went_down(key::left));
}

TEST(PadInput, PullingAPadOutReleasesWhatItHeldAndLeavesTheOtherPadAlone) {
    input_state in;
    ASSERT_TRUE(in.pad_connect(7));
    ASSERT_TRUE(in.pad_connect(9));
    EXPECT_EQ(in.pads_connected(), 2);
    in.pad_press(7, pad_button::right_shoulder);
    in.pad_press(7, pad_button::a);
    in.pad_press(9, pad_button::a);
    in.pad_press(9, pad_button::dpad_up);
    // Clears the presses, so the went_down check further down would catch a disconnect that turned
    // pad 9's remaining hold on Right into a new press.
    in.begin_frame();
    in.pad_disconnect(7);
    EXPECT_EQ(in.pads_connected(), 1);
    EXPECT_FALSE(in.pad_held(pad_button::right_shoulder));
    EXPECT_TRUE(in.pad_held(pad_button::a)); // pad 9 still holds it
    // Right had two holders on pad 7, the shoulder and A. Both go with the pad, and pad 9's A
    // alone keeps the key down.
    EXPECT_TRUE(in.held(key::right));
    EXPECT_TRUE(in.held(key::up));
    EXPECT_FALSE(in.went_down(key::right));
    in.pad_release(7, pad_button::a); // a late release from the gone pad changes nothing
    EXPECT_TRUE(in.pad_held(pad_button::a));
    in.pad_disconnect(9);
    EXPECT_EQ(in.pads_connected(), 0);
    for (int b = 0; b < static_cast<int>(pad_button::count); ++b)
        EXPECT_FALSE(in.pad_held(static_cast<pad_button>(b))) << pad_button_name(static_cast<pad_button>(b));
    EXPECT_FALSE(in.held(key::right));
    EXPECT_FALSE(in.held(key::up));
    // Plugged in again under the same id it starts with nothing held.
    in.pad_press(7, pad_button::dpad_left);
    EXPECT_TRUE(in.held(key::left));
    EXPECT_FALSE(in.held(key::right));
    // Pad 9 returns through a press as well. Had its A from before the unplugging survived, Right
    // would still be held once the shoulder is released.
    in.pad_press(9, pad_button::right_shoulder);
    in.pad_release(9, pad_button::right_shoulder);
    EXPECT_FALSE(in.pad_held(pad_button::right_shoulder));
    EXPECT_FALSE(in.held(key::right));
}

// Buttons merge across pads the way keys merge across devices: the second pad's press is news
// neither for the button nor for its key.
TEST(PadInput, TwoPadsOnOneButtonAreOnePressHeldUntilTheLastLetsGo) {
    input_state in;
    in.pad_press(1, pad_button::dpad_right);
    in.begin_frame();
    in.pad_press(2, pad_button::dpad_right);
    EXPECT_FALSE(in.pad_went_down(pad_button::dpad_right));
    EXPECT_FALSE(in.went_down(key::right));
    in.pad_release(1, pad_button::dpad_right);
    EXPECT_TRUE(in.pad_held(pad_button::dpad_right));
    EXPECT_TRUE(in.held(key::right));
    in.pad_release(2, pad_button::dpad_right);
    EXPECT_FALSE(in.pad_held(pad_button::dpad_right));
    EXPECT_FALSE(in.held(key::right));
}

TEST(PadInput, PadsBeyondTheSlotsAreIgnored) {
    input_state in;
    // Fills the slots with ids 0 to max_pads - 1, so the refusal of pad 100 below comes from a
    // lack of room.
    for (int id = 0; id < input_state::max_pads; ++id)
        EXPECT_TRUE(in.pad_connect(id));
    EXPECT_TRUE(in.pad_connect(0)); // known already
    EXPECT_FALSE(in.pad_connect(100));
    in.pad_press(100, pad_button::a);
    EXPECT_FALSE(in.pad_held(pad_button::a));
    EXPECT_FALSE(in.held(key::right));
    EXPECT_EQ(in.pads_connected(), input_state::max_pads);
    in.pad_disconnect(3);
    // The earlier press was dropped, not queued, so pad 100 has to press again. With slot 3's pad
    // gone, this press gets it in without a connect call.
    in.pad_press(100, pad_button::a);
    EXPECT_TRUE(in.held(key::right));
}

TEST(PadInput, RebindingAHeldButtonMovesItsHoldToTheNewKey) {
    input_state in;
    in.pad_press(0, pad_button::a);
    // Ages A's own press by a frame, so the went_down seen on space below can only come from the
    // rebinding.
    in.begin_frame();
    in.bind_pad_button(pad_button::a, key::space);
    EXPECT_FALSE(in.held(key::right));
    EXPECT_TRUE(in.held(key::space));
    EXPECT_TRUE(in.went_down(key::space));
    EXPECT_EQ(in.pad_binding(pad_button::a), key::space);
    // key::count serves as no key: Space is let go, while the button stays held without a binding.
    in.bind_pad_button(pad_button::a, key::count);
    EXPECT_FALSE(in.held(key::space));
    EXPECT_TRUE(in.pad_held(pad_button::a));
}

TEST(PadInput, TheLastDeviceFollowsPressesNotReleases) {
    input_state in;
    EXPECT_EQ(in.last_device(), input_device::none);
    in.press(key::d);
    EXPECT_EQ(in.last_device(), input_device::keyboard);
    in.pad_press(0, pad_button::a);
    EXPECT_EQ(in.last_device(), input_device::pad);
    // D is released after the pad press, so a release that counted as activity would bring the
    // keyboard back here.
    in.release(key::d);
    EXPECT_EQ(in.last_device(), input_device::pad);
    in.pointer_press({1, 1});
    EXPECT_EQ(in.last_device(), input_device::pointer);
    in.pad_release(0, pad_button::a);
    EXPECT_EQ(in.last_device(), input_device::pointer);
}

TEST(ScriptedInput, ScriptsPadButtonsLikeKeys) {
    scripted_input script;
    std::string error;
    // Pad entries take the pad_ prefix after any + or - sign, and pad_left means dpad_left. Frame
    // 6 is again written ahead of 4 and 5.
    ASSERT_TRUE(
        scripted_input::parse("2:pad_left; 3:+pad_a\n6:-pad_a; 4:pad_right_shoulder; 5:right", script, error))
        << error;
    input_state in;
    std::vector<std::string> seen;
    for (int frame = 1; frame <= 7; ++frame) {
        in.begin_frame();
        script.poll(in, frame);
        std::string s = std::to_string(frame) + ":";
        for (key k : {key::left, key::right})
            if (in.went_down(k)) s += std::string(key_name(k)) + "!";
        for (pad_button b : {pad_button::dpad_left, pad_button::a, pad_button::right_shoulder})
            if (in.pad_held(b)) s += "pad_" + std::string(pad_button_name(b));
        seen.push_back(s);
    }
    // The shoulder at 4 and the key at 5 come while A holds Right: no new push.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:", "2:left!pad_left", "3:right!pad_a",
                                              "4:pad_apad_right_shoulder", "5:pad_a", "6:", "7:"}));
    // The script's pad events all come from a single pad, which connects by pressing.
    EXPECT_EQ(in.pads_connected(), 1);
    EXPECT_TRUE(script.finished());
}

TEST(InputState, EveryPressOfAFrameIsKeptInOrderAndClearedNextFrame) {
    engine::input_state in;
    in.begin_frame();
    in.pointer_press({10, 20});
    // Touches are not merged with the held pointer or with each other: two in a row without a
    // release are two presses.
    in.touch_press({900, 30});
    in.pointer_press({11, 21}); // still held: no second press
    in.touch_press({500, 40});
    ASSERT_EQ(in.presses().size(), 3u);
    EXPECT_EQ(in.presses()[0], glm::vec2(10, 20));
    EXPECT_EQ(in.presses()[1], glm::vec2(900, 30));
    EXPECT_EQ(in.presses()[2], glm::vec2(500, 40));
    // A further touch moves no pointer.
    EXPECT_EQ(in.pointer_position(), glm::vec2(11, 21));
    in.begin_frame();
    EXPECT_TRUE(in.presses().empty());
    for (int i = 0; i < 15; ++i)
        in.touch_press({float(i), 0});
    // The list is capped: fifteen touches in one frame leave ten entries.
    EXPECT_EQ(in.presses().size(), 10u);
}

TEST(InputState, AConsumedPressReadsAsNotPressedForTheRestOfTheFrameOnly) {
    input_state in;
    in.press(key::enter);
    in.press(key::escape);
    // Consuming removes the press but not the hold, so the key must be released and pressed again
    // before it reads as new.
    in.consume(key::enter);
    EXPECT_FALSE(in.went_down(key::enter));
    EXPECT_TRUE(in.held(key::enter)) << "a consumed key is still held";
    EXPECT_TRUE(in.went_down(key::escape)) << "only the key consumed";
    in.release(key::enter);
    in.begin_frame();
    in.press(key::enter);
    EXPECT_TRUE(in.went_down(key::enter)) << "the next press is news again";

    // A key consumed takes the pad button that pressed it along.
    in.begin_frame();
    in.pad_press(0, pad_button::dpad_up);
    ASSERT_TRUE(in.went_down(key::up));
    // Works back through the binding: Up was pressed by dpad_up, so that button's press is used up
    // too and cannot be acted on a second time.
    in.consume(key::up);
    EXPECT_FALSE(in.went_down(key::up));
    EXPECT_FALSE(in.pad_went_down(pad_button::dpad_up));
    EXPECT_TRUE(in.pad_held(pad_button::dpad_up));
}

// Consuming a pad button takes back the key press it caused, unless another source pressed the
// same key in that frame. A keyboard Right or the right shoulder this frame leaves Right pressed.
// A Right held from before leaves nothing, since A added no press and the old one has expired.
TEST(InputState, ConsumingPadATakesTheRightItPressedButNotAKeyboardRight) {
    struct row {
        const char* what;
        bool keyboard_right_this_frame, keyboard_right_held_before, shoulder_this_frame;
        bool right_after; // went_down(right) once pad A is consumed
    };
    for (const row& r : std::vector<row>{
             {"A alone", false, false, false, false},
             {"A with a keyboard Right", true, false, false, true},
             {"A with the right shoulder", false, false, true, true},
             {"A while Right was held already", false, true, false, false},
         }) {
        input_state in;
        // Pressed ahead of begin_frame, so the hold carries over into the tested frame and the
        // press does not.
        if (r.keyboard_right_held_before) in.press(key::right);
        in.begin_frame();
        if (r.keyboard_right_this_frame) in.press(key::right);
        in.pad_press(0, pad_button::a);
        if (r.shoulder_this_frame) in.pad_press(0, pad_button::right_shoulder);
        in.consume_pad(pad_button::a);
        EXPECT_FALSE(in.pad_went_down(pad_button::a)) << r.what;
        EXPECT_TRUE(in.pad_held(pad_button::a)) << r.what;
        // A itself is still down and bound to Right, so the key stays held in all four rows.
        EXPECT_TRUE(in.held(key::right)) << r.what;
        EXPECT_EQ(in.went_down(key::right), r.right_after) << r.what;
        // The shoulder's own press is untouched, though it shares a key with A.
        EXPECT_EQ(in.pad_went_down(pad_button::right_shoulder), r.shoulder_this_frame) << r.what;
    }
    // Pressed in the other order, the same.
    input_state in;
    // Here the keyboard's press finds Right already down because of A. It must still be remembered
    // as a press of this frame, or consuming A would take it away as well.
    in.pad_press(0, pad_button::a);
    in.press(key::right);
    in.consume_pad(pad_button::a);
    EXPECT_TRUE(in.went_down(key::right));
}
