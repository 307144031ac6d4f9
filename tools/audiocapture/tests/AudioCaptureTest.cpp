/*
 * Checks the audio test tools against signals whose answers can be worked out by hand. The
 * analysis and file tests build synthetic stereo recordings at 22050 Hz and compare the measured
 * spans, frequencies and levels, or the samples read back, with what went in. The device test
 * drives one endpoint step by step on a hand-advanced clock, so its expected padding values depend
 * on the order of the releases and advances before them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "audiocapture/AudioAnalysis.h"
#include "audiocapture/AudioFiles.h"
#include "audiocapture/FakeAudioDevice.h"
#include "testsupport/FakeClock.h"
#include "testsupport/TempDir.h"

namespace mrth::test {
namespace {

// A stereo tone with silence around it: lead frames of zeros, then the
// tone in both channels, then tail frames of zeros.
PcmRecording ToneWithSilence(double frequency, double amplitude, std::size_t lead,
                             std::size_t toneFrames, std::size_t tail) {
    PcmRecording recording;
    recording.rate = 22050;
    recording.channels = 2;
    // Samples are interleaved, two per frame, so frame f sits at indexes 2f and 2f + 1.
    recording.samples.assign((lead + toneFrames + tail) * 2, 0);
    for (std::size_t j = 0; j < toneFrames; ++j) {
        // The phase starts at zero, so the tone's own first frame is a zero too. The amplitude
        // must not exceed 1, or the scaled value would leave the 16-bit range.
        const double value =
            amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(j) / 22050);
        const auto sample = static_cast<std::int16_t>(std::lround(value * 32767));
        recording.samples[(lead + j) * 2] = sample;
        recording.samples[(lead + j) * 2 + 1] = sample;
    }
    return recording;
}

TEST(AudioAnalysis, MeasuresPitchLevelsAndSilence) {
    const PcmRecording recording = ToneWithSilence(1000.0, 0.5, 3000, 44100, 5000);
    const FrameSpan sounding = SoundingSpan(recording);
    // The tone's first sample is sin(0) = 0 and looks like part of the lead, hence the slack of
    // two frames.
    EXPECT_NEAR(static_cast<double>(sounding.start), 3000, 2);
    EXPECT_NEAR(static_cast<double>(sounding.End()), 3000 + 44100, 2);
    EXPECT_NEAR(MeasureFrequency(recording, 1, sounding), 1000.0, 0.01);
    const ChannelLevels levels = MeasureLevels(recording, 0, sounding);
    EXPECT_NEAR(levels.peak, 0.5, 0.001);
    // A sine's RMS is its peak divided by the square root of two, here about 0.354.
    EXPECT_NEAR(levels.rms, 0.5 / std::sqrt(2.0), 0.001);
    // The lead of 3000 frames and the tail of 5000 are both longer than 2205 frames, which is 100
    // ms at this rate.
    const std::vector<FrameSpan> silent = SilentSpans(recording, 2205);
    ASSERT_EQ(silent.size(), 2u);
    EXPECT_EQ(silent[0].start, 0u);
    EXPECT_NEAR(static_cast<double>(silent[1].frames), 5000, 2);
    EXPECT_FALSE(AllZero(recording));
    EXPECT_TRUE(AllZero(ToneWithSilence(1000.0, 0.5, 10, 0, 10)));

    // Two tones apart, then one still sounding at the end.
    PcmRecording sounds = ToneWithSilence(1000.0, 0.5, 3000, 4410, 3000);
    const PcmRecording second = ToneWithSilence(500.0, 0.5, 0, 2205, 3000);
    const PcmRecording unended = ToneWithSilence(500.0, 0.5, 0, 2205, 0);
    sounds.samples.insert(sounds.samples.end(), second.samples.begin(), second.samples.end());
    sounds.samples.insert(sounds.samples.end(), unended.samples.begin(), unended.samples.end());
    const std::vector<FrameSpan> spans = SoundingSpans(sounds, 1000);
    // The third tone runs to the last frame with no silence after it and is not reported, so two
    // spans are expected. The second starts at 3000 + 4410 + 3000 = 10410.
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(static_cast<double>(spans[0].start), 3000, 2);
    EXPECT_NEAR(static_cast<double>(spans[0].End()), 3000 + 4410, 2);
    EXPECT_NEAR(static_cast<double>(spans[1].start), 10410, 2);
    EXPECT_NEAR(MeasureFrequency(sounds, 0, spans[1]), 500.0, 0.1);
}

// One note over a chord and a bass: the strongest frequency in the note's
// range is its own, where the zero crossings count the mix.
TEST(AudioAnalysis, PeakFrequencyFindsANoteAmongOthers) {
    PcmRecording mix = ToneWithSilence(440.0, 0.3, 0, 5512, 0);
    for (const double other : {73.4, 146.8, 174.6, 220.0}) {
        const PcmRecording tone = ToneWithSilence(other, 0.15, 0, 5512, 0);
        // The amplitudes add up to at most 0.3 + 4 * 0.15 = 0.9, so the sums fit in 16 bits. Mix
        // and tone have equal lengths, which lets one index serve both.
        for (std::size_t j = 0; j < mix.samples.size(); ++j)
            mix.samples[j] = static_cast<std::int16_t>(mix.samples[j] + tone.samples[j]);
    }
    const FrameSpan all{0, mix.Frames()};
    EXPECT_NEAR(MeasurePeakFrequency(mix, 0, all, 400, 480), 440.0, 0.5);
    // The margin of 4.4 Hz is 1% of the note.
    EXPECT_GT(std::abs(MeasureFrequency(mix, 0, all) - 440.0), 4.4);
    // An empty span, and channel 2 where the channels are 0 and 1, both give 0 instead of a
    // frequency.
    EXPECT_EQ(MeasurePeakFrequency(mix, 0, {0, 0}, 400, 480), 0);
    EXPECT_EQ(MeasurePeakFrequency(mix, 2, all, 400, 480), 0);
}

TEST(AudioFiles, WavAndRawRoundTrip) {
    TempDir folder;
    const PcmRecording written = ToneWithSilence(441.0, 0.25, 10, 1000, 10);
    std::string error;
    ASSERT_TRUE(WriteWav(folder / "tone.wav", written, error)) << error;
    PcmRecording read;
    ASSERT_TRUE(ReadWav(folder / "tone.wav", read, error)) << error;
    EXPECT_EQ(read.rate, 22050);
    EXPECT_EQ(read.channels, 2);
    EXPECT_EQ(read.samples, written.samples);
    // The WAV's bytes past its 44-byte header are the raw frames.
    ASSERT_TRUE(ReadRawS16(folder / "tone.wav", 22050, 2, read, error)) << error;
    // A stereo frame takes 4 bytes, so the header reads as 44 / 4 = 11 extra frames: 1031 in place
    // of 1020.
    EXPECT_EQ(read.Frames(), written.Frames() + 11);
    EXPECT_FALSE(ReadWav(folder / "missing.wav", read, error));
}

TEST(FakeAudioDevice, PlaysByItsClockAndFollowsItsScript) {
    FakeClock clock;
    FakeAudioDevice device(clock);
    auto endpoint = device.MakeEndpoint();
    std::uint32_t frames = 0;
    std::string id;
    std::string error;
    ASSERT_EQ(endpoint->Open({22050, 2, 1024, 3}, frames, id, error), os::AudioStatus::Ok);
    // The capacity is 3 buffers of 1024 frames.
    EXPECT_EQ(frames, 3072u);
    EXPECT_EQ(id, "fake output");
    std::int16_t* samples = nullptr;
    ASSERT_EQ(endpoint->GetBuffer(1024, samples), os::AudioStatus::Ok);
    // A marker value, looked for again at the start of the recording.
    samples[0] = 7;
    ASSERT_EQ(endpoint->ReleaseBuffer(1024, os::AudioEndpoint::Release::Written),
              os::AudioStatus::Ok);
    ASSERT_EQ(endpoint->Start(), os::AudioStatus::Ok);

    std::uint32_t padding = 0;
    ASSERT_EQ(endpoint->Padding(padding), os::AudioStatus::Ok);
    EXPECT_EQ(padding, 1024u);
    clock.AdvanceMilliseconds(20);  // 441 frames
    ASSERT_EQ(endpoint->Padding(padding), os::AudioStatus::Ok);
    EXPECT_EQ(padding, 1024u - 441u);
    // Far past the end: an empty queue, and no debt when frames come again.
    clock.AdvanceMilliseconds(1000);
    ASSERT_EQ(endpoint->Padding(padding), os::AudioStatus::Ok);
    EXPECT_EQ(padding, 0u);
    // The second that passed is worth 22050 frames while 583 were queued; the overrun must not be
    // taken from these 100.
    ASSERT_EQ(endpoint->ReleaseBuffer(100, os::AudioEndpoint::Release::Silent),
              os::AudioStatus::Ok);
    ASSERT_EQ(endpoint->Padding(padding), os::AudioStatus::Ok);
    EXPECT_EQ(padding, 100u);

    device.FailNext(FakeAudioDevice::Call::Padding, os::AudioStatus::Invalidated);
    // The scripted failure is used up by one call; the next one succeeds again.
    EXPECT_EQ(endpoint->Padding(padding), os::AudioStatus::Invalidated);
    EXPECT_EQ(endpoint->Padding(padding), os::AudioStatus::Ok);
    device.SetDefaultId("another output");
    ASSERT_EQ(endpoint->DefaultDeviceId(id), os::AudioStatus::Ok);
    EXPECT_EQ(id, "another output");

    const PcmRecording recording = device.Recording();
    // Silent frames are recorded as well: 1024 + 100.
    EXPECT_EQ(recording.Frames(), 1124u);
    EXPECT_EQ(recording.samples[0], 7);
    EXPECT_EQ(device.Releases(), (std::vector<std::uint32_t>{1024, 100}));
    // The failed call counts too: four before the script was set, then the failure and the success
    // after it.
    EXPECT_EQ(device.Calls(FakeAudioDevice::Call::Padding), 6u);
}

}  // namespace
}  // namespace mrth::test
