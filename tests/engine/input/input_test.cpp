#include "engine/input/input.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(InputState, WentDownLastsOneFrameAndHeldLastsUntilRelease) {
    input_state in;
    in.press(key::left);
    EXPECT_TRUE(in.went_down(key::left));
    EXPECT_TRUE(in.held(key::left));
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
    ASSERT_TRUE(scripted_input::parse("2:left; 3:+space\n5:-space;4:tap@100,200 ; 4:d", script, error))
        << error;
    input_state in;
    std::vector<std::string> seen;
    for (int frame = 1; frame <= 6; ++frame) {
        in.begin_frame();
        script.poll(in, frame);
        std::string s = std::to_string(frame) + ":";
        for (key k : {key::left, key::space, key::d})
            if (in.went_down(k)) s += std::string(key_name(k)) + "!";
        if (in.held(key::space)) s += "space_held";
        if (in.pointer_went_down()) s += "tap";
        seen.push_back(s);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1:", "2:left!", "3:space!space_held", "4:d!space_heldtap",
                                              "5:", "6:"}));
    EXPECT_TRUE(script.finished());
}

TEST(ScriptedInput, RejectsMalformedScriptsWithAReason) {
    const char* bad[] = {"left", "x:left", "0:left", "3:jump", "3:tap@1", "3:tap@a,b", "-2:left"};
    for (const char* text : bad) {
        scripted_input script;
        std::string error;
        EXPECT_FALSE(scripted_input::parse(text, script, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}
