/*
 * Tests audio_clip as a plain container, with no audio engine or device. Clips are made in three
 * ways: from 16-bit samples, from floats, or from a length alone with the samples handed in later.
 * Errors do not throw; they show as an empty clip or a false return, plus a log line that the
 * tests catch from stderr.
 */
#include "audio_fixture.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(AudioClip, LengthCountsFramesNotSamples) {
    struct row {
        std::size_t samples;
        int channels, rate;
        std::size_t frames;
        float seconds;
    };
    // Frames are samples divided by channels, and seconds are frames divided by rate: 12000 stereo
    // samples at 8000 Hz are 6000 frames, or 0.75 s.
    const row rows[] = {
        {44100, 1, 44100, 44100, 1.0f}, {44100, 2, 44100, 22050, 0.5f}, {8000, 1, 16000, 8000, 0.5f},
        {12000, 2, 8000, 6000, 0.75f},  {0, 1, 44100, 0, 0.0f},
    };
    for (const row& r : rows) {
        audio_clip c("c", std::vector<std::int16_t>(r.samples, 100), r.channels, r.rate);
        EXPECT_EQ(c.frames(), r.frames) << r.samples << " samples, " << r.channels << " channels";
        EXPECT_FLOAT_EQ(c.length(), r.seconds) << r.samples << " samples, " << r.channels << " channels";
        EXPECT_EQ(c.channels(), r.channels);
        EXPECT_EQ(c.sample_rate(), r.rate);
        EXPECT_EQ(c.empty(), r.frames == 0);
    }
}

TEST(AudioClip, FloatSamplesAreClampedAndNaNIsSilence) {
    const float in[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 3.0f, -7.0f, std::nanf(""), INFINITY};
    audio_clip c = audio_clip::from_float("f", in, 1, 8000);
    // Full scale is 32767 on both sides, so -1.0 gives -32767 and not -32768. 0.5 x 32767 =
    // 16383.5 is rounded to 16384.
    const std::vector<std::int16_t> want = {0, 16384, -16384, 32767, -32767, 32767, -32767, 0, 32767};
    EXPECT_EQ(c.samples(), want);
    EXPECT_EQ(c.name(), "f");
}

TEST(AudioClip, BadFormatGivesAnEmptyClipAndALogLine) {
    struct row {
        int channels, rate;
    };
    // Valid clips have one or two channels and a rate above zero.
    for (row r : {row{0, 8000}, row{3, 8000}, row{-1, 8000}, row{1, 0}, row{2, -44100}}) {
        testing::internal::CaptureStderr();
        audio_clip c("bad", std::vector<std::int16_t>(600, 1), r.channels, r.rate);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(c.empty()) << r.channels << " channels at " << r.rate;
        // The length has to be a plain zero even for a rate of 0, where a division would give
        // something else.
        EXPECT_EQ(c.length(), 0.0f);
        EXPECT_NE(log.find("[error] audio: clip 'bad'"), std::string::npos) << log;
    }
}

// Five samples make two stereo frames with one sample over. That sample is cut off with a log
// line, and the rest of the clip stays usable.
TEST(AudioClip, TrailingHalfFrameOfStereoIsDropped) {
    testing::internal::CaptureStderr();
    audio_clip c("odd", {1, 2, 3, 4, 5}, 2, 8000);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.frames(), 2u);
    EXPECT_EQ(c.samples(), (std::vector<std::int16_t>{1, 2, 3, 4}));
    EXPECT_NE(log.find("partial frame"), std::string::npos) << log;
}

TEST(AudioClip, AClipMadeByItsLengthTakesItsSamplesOnceAndOnlyThoseThatFit) {
    // The length is given in frames, so this clip needs exactly 6000 x 2 = 12000 samples. Until
    // they come it has a length and is not empty, since empty() goes by frames and not by stored
    // samples.
    audio_clip c = audio_clip::of_length("later", 6000, 2, 8000);
    EXPECT_EQ(c.frames(), 6000u);
    EXPECT_FLOAT_EQ(c.length(), 0.75f);
    EXPECT_FALSE(c.empty());
    EXPECT_FALSE(c.has_samples());
    EXPECT_TRUE(c.samples().empty());

    struct row {
        std::size_t samples;
        const char* says;
    };
    // Too few, one too many, and none. Unlike the constructor, set_samples does not trim an odd
    // sample, and a refused call leaves the clip still waiting, so the right count is accepted
    // afterwards.
    for (row r : {row{6000, "do not fit"}, row{12001, "do not fit"}, row{0, "do not fit"}}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.set_samples(std::vector<std::int16_t>(r.samples, 7))) << r.samples;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(r.says), std::string::npos) << log;
        EXPECT_FALSE(c.has_samples());
    }
    EXPECT_TRUE(c.set_samples(std::vector<std::int16_t>(12000, 7)));
    EXPECT_TRUE(c.has_samples());
    EXPECT_EQ(c.frames(), 6000u);
    // Once given, they stay: an uploaded copy must never go stale.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.set_samples(std::vector<std::int16_t>(12000, 9)));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("already has its samples"), std::string::npos) << log;
    // The refused call carried nines, so a 7 here shows that the first samples were kept.
    EXPECT_EQ(c.samples().front(), 7);
    // A clip made from samples has them already.
    audio_clip full("full", std::vector<std::int16_t>(10, 1), 1, 8000);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(full.set_samples(std::vector<std::int16_t>(10, 2)));
    // Ends the capture, which must happen before another one can start; the text itself is not
    // checked.
    testing::internal::GetCapturedStderr();
}

TEST(AudioClip, ABadFormatMadeByItsLengthIsEmpty) {
    for (auto [channels, rate] : {std::pair{3, 8000}, std::pair{0, 8000}, std::pair{1, 0}}) {
        testing::internal::CaptureStderr();
        audio_clip c = audio_clip::of_length("bad", 600, channels, rate);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(c.empty()) << channels << " channels at " << rate;
        EXPECT_EQ(c.length(), 0.0f);
        EXPECT_NE(log.find("[error] audio: clip 'bad'"), std::string::npos) << log;
    }
}
