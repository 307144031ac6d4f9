/*
 * Checks a ring of audio frames in two ways: mixing a channel into another buffer across rates,
 * gains and pans, and the ring's own count of free and filled frames. The mixing tests build a
 * committed ramp, mix it into a zeroed or prefilled ring and compare counts or samples. The ring
 * tests write at offsets from the write position and read at offsets from the read position, so
 * the order of write, commit and consume matters. The last test covers 16-bit samples in borrowed
 * memory and interleaved input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>

#include "tarnwick/morvith3/sound/AudioBuffer.h"

namespace mrth::tarnwick {
namespace {

constexpr float CentreGain = 0.70710677f;

// A committed planar float buffer whose frame i holds first + i × step.
std::unique_ptr<AudioBuffer> Ramp(std::uint32_t frames, std::uint32_t channels, std::int32_t rate,
                                  float first = 1.0f, float step = 1.0f) {
    auto buffer = std::make_unique<AudioBuffer>(frames, channels, rate);
    for (std::uint32_t c = 0; c < channels; ++c) {
        const std::span<float> data = buffer->ChannelData(c);
        for (std::uint32_t i = 0; i < frames; ++i) data[i] = first + step * static_cast<float>(i);
    }
    // Written frames count as readable only once committed; without this a mix would find nothing
    // to read.
    buffer->Commit(frames);
    return buffer;
}

TEST(AudioBufferMix, CountsAtEachRateAndRoom) {
    struct Case {
        const char* name;
        std::int32_t sourceRate;
        std::uint32_t sourceFrames;
        std::int32_t destinationRate;
        std::uint32_t destinationFrames;
        bool skip;
        std::uint32_t used;
        std::uint32_t written;
    };
    // Written is the source count scaled to the destination rate and rounded down: 256 × 48000 /
    // 22050 is 557.28, so 557. One frame at half the rate gives 0.5, so 0, yet it is still used
    // up; otherwise a caller that loops until the source is empty would not advance.
    const Case cases[] = {
        {"equal rates, 100 free", 22050, 256, 22050, 100, false, 100, 100},
        {"equal rates, room to spare", 22050, 256, 22050, 1024, false, 256, 256},
        {"twice the rate", 22050, 256, 44100, 1024, false, 256, 512},
        {"22050 to 48000", 22050, 256, 48000, 1024, false, 256, 557},
        {"one frame that yields none", 44100, 1, 22050, 1024, false, 1, 0},
        {"skipped", 22050, 256, 48000, 1024, true, 256, 557},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = Ramp(c.sourceFrames, 1, c.sourceRate);
        AudioBuffer destination(c.destinationFrames, 2, c.destinationRate);
        const AudioBuffer::MixCounts counts =
            destination.MixResampled(*source, 0, 0, c.skip, 1.0f, 0.0f);
        EXPECT_EQ(counts.used, c.used);
        EXPECT_EQ(counts.written, c.written);
        // Skipping reports the same counts as mixing, 256 used and 557 written, but leaves the
        // samples at zero.
        if (c.skip) {
            for (const float value : destination.ChannelData(0)) ASSERT_EQ(value, 0.0f);
        }
    }
    // Nothing to read or no room: nothing at all.
    AudioBuffer empty(16, 1, 22050);
    AudioBuffer destination(16, 1, 22050);
    EXPECT_EQ(destination.MixResampled(empty, 0, 0, false, 1.0f, 0.0f).written, 0u);
    // The source has four frames but a single channel, and the second argument asks for index 1.
    EXPECT_EQ(destination.MixResampled(*Ramp(4, 1, 22050), 1, 0, false, 1.0f, 0.0f).used, 0u);
}

TEST(AudioBufferMix, ValuesAtEachRate) {
    auto source = Ramp(256, 1, 22050);
    // Equal rates: sample for sample, at the centre pan's gain.
    AudioBuffer equal(1024, 1, 22050);
    equal.MixResampled(*source, 0, 0, false, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(equal.ChannelData(0)[0], 1.0f * CentreGain);
    // The ramp starts at 1, so frame 255 holds 256.
    EXPECT_FLOAT_EQ(equal.ChannelData(0)[255], 256.0f * CentreGain);
    // Twice the rate: each sample twice.
    AudioBuffer doubled(1024, 1, 44100);
    // A pan of -1 leaves the left channel at full gain, so the expected values carry the gain of 2
    // alone.
    doubled.MixResampled(*source, 0, 0, false, 2.0f, -1.0f);
    for (std::uint32_t i = 0; i < 512; ++i) {
        // i / 2 is an integer division: frames 2 and 3 both expect 2 × (1 + 1) = 4.
        ASSERT_FLOAT_EQ(doubled.ChannelData(0)[i], 2.0f * static_cast<float>(1 + i / 2)) << i;
    }
    // 48000: between the samples, and the last frames clamped to the last.
    AudioBuffer interpolated(1024, 1, 48000);
    interpolated.MixResampled(*source, 0, 0, false, 1.0f, -1.0f);
    const std::span<float> out = interpolated.ChannelData(0);
    for (std::uint32_t i = 0; i < 557; ++i) {
        const float x = static_cast<float>(i) / 48000.0f * 22050.0f;
        // Output frame 1 lies at source position 0.459 and expects 1.459. Frame 556 lies at
        // 255.41, past the last source frame, and is held at 255.
        ASSERT_NEAR(out[i], 1.0f + std::min(x, 255.0f), 1e-4) << i;
    }
    EXPECT_FLOAT_EQ(out[556], 256.0f);
    // The frame after the written count must be untouched.
    EXPECT_EQ(out[557], 0.0f);
}

TEST(AudioBufferMix, PanLawAndDestinationWrap) {
    struct Case {
        float pan;
        float left;
        float right;
    };
    const Case cases[] = {{0.0f, CentreGain, CentreGain}, {-1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        // A step of 0 makes every frame 1.0, so the mixed sample is the pan gain itself.
        auto mono = Ramp(4, 1, 22050, 1.0f, 0.0f);
        AudioBuffer stereo(8, 2, 22050);
        // Each mix fills one destination channel, so a stereo result takes two, with the same pan.
        for (std::uint32_t d = 0; d < 2; ++d) stereo.MixResampled(*mono, 0, d, false, 1.0f, c.pan);
        EXPECT_NEAR(stereo.ChannelData(0)[0], c.left, 1e-7);
        EXPECT_NEAR(stereo.ChannelData(1)[0], c.right, 1e-7);
    }
    // A write position of 6 in 8 frames: five frames land at 6, 7, 0, 1, 2.
    AudioBuffer ring(8, 1, 22050);
    // Committing and consuming the same count moves both positions to 6 and leaves the ring empty,
    // with all 8 frames free.
    ring.Commit(6);
    ring.Consume(6);
    const AudioBuffer::MixCounts counts =
        ring.MixResampled(*Ramp(5, 1, 22050), 0, 0, false, 1.0f, -1.0f);
    EXPECT_EQ(counts.written, 5u);
    // In memory order, not read order: the ramp's 1 and 2 sit at 6 and 7, and its 3, 4 and 5 wrap
    // to the front.
    const std::vector<float> expected{3, 4, 5, 0, 0, 0, 1, 2};
    EXPECT_EQ(std::vector<float>(ring.ChannelData(0).begin(), ring.ChannelData(0).end()), expected);

    // Runs of every length around the wrap, onto a filled ring: each frame
    // is its old value plus the sample times the gain, as a plain loop
    // adds them.
    constexpr std::uint32_t Capacity = 64;
    // Worked out in float like the samples, because the comparison below is exact and a double
    // gain could differ in the last bit.
    const float gain = 0.3f * std::cos(0.7853982f);
    // From 0 no run wraps, from 63 each run longer than one frame does, and 5 and 45 wrap for the
    // longer runs.
    for (std::uint32_t start : {0u, 5u, 45u, 63u}) {
        for (std::uint32_t frames = 1; frames <= Capacity - 1; frames += 6) {
            SCOPED_TRACE(std::to_string(start) + " " + std::to_string(frames));
            AudioBuffer filled(Capacity, 1, 22050);
            std::vector<float> before(Capacity);
            for (std::uint32_t i = 0; i < Capacity; ++i) {
                before[i] = 0.25f * static_cast<float>(i) - 3.0f;
                // Written without a commit, so the ring counts as empty while it holds old values.
                // This shows that mixing adds to a frame and does not replace it.
                filled.ChannelData(0)[i] = before[i];
            }
            filled.Commit(start);
            filled.Consume(start);
            auto source = Ramp(frames, 1, 22050, -2.5f, 0.37f);
            ASSERT_EQ(filled.MixResampled(*source, 0, 0, false, 0.3f, 0.0f).written, frames);
            for (std::uint32_t i = 0; i < frames; ++i)
                before[(start + i) % Capacity] += source->ChannelData(0)[i] * gain;
            for (std::uint32_t i = 0; i < Capacity; ++i)
                ASSERT_EQ(filled.ChannelData(0)[i], before[i]) << i;
        }
    }
}

TEST(AudioBuffer, RateScale) {
    struct Case {
        std::int32_t scale;
        std::int32_t rate;
    };
    // The scale is in 1/256 of the buffer's own rate: 1 gives 22050 / 256 = 86.1, so 86. Zero and
    // negative scales act as 1. The 256 after a 1 must return to 22050, which shows that scales do
    // not compound.
    const Case cases[] = {{0, 86}, {1, 86}, {256, 22050}, {512, 44100}, {-5, 86}};
    AudioBuffer buffer(4, 1, 22050);
    for (const Case& c : cases) {
        buffer.SetRateScale(c.scale);
        EXPECT_EQ(buffer.Rate(), c.rate) << c.scale;
    }
}

// Seeded random produce, consume and reset steps on a planar stereo ring,
// checked against a model after each: free + filled is the capacity, the
// filled frames are what was produced, and everything else is zero.
TEST(AudioBuffer, RingInvariantsOverRandomSteps) {
    constexpr std::uint32_t Capacity = 64;
    AudioBuffer ring(Capacity, 2, 22050);
    std::deque<float> model;
    // A fixed seed repeats the same steps on each run, so a failing step number can be reproduced.
    std::mt19937 random(117);
    // Each frame gets its own number. At most 64 are added per step, so 5000 steps stay far below
    // 2^24 and the floats remain exact.
    float next = 1.0f;
    for (int step = 0; step < 5000; ++step) {
        const std::uint32_t choice = random() % 16;
        if (choice < 7) {
            // The + 1 lets the count reach the whole free space, so completely full rings and
            // empty writes are both tried.
            const std::uint32_t frames = random() % (ring.FreeFrames(0) + 1);
            for (std::uint32_t f = 0; f < frames; ++f, next += 1.0f) {
                for (std::uint32_t c = 0; c < 2; ++c)
                    ring.AddSample(next * (c == 0 ? 1.0f : -1.0f), c, f);
                model.push_back(next);
            }
            ring.Commit(frames);
        } else if (choice < 14) {
            const std::uint32_t frames = random() % (ring.Readable(0) + 1);
            // Clearing comes before consuming, while the read position still points at these
            // frames. Samples are added to what is there, so uncleared frames would spoil later
            // ones.
            for (std::uint32_t c = 0; c < 2; ++c) ring.ClearRange(ring.ReadPosition(c), frames, c);
            ring.Consume(frames);
            model.erase(model.begin(), model.begin() + frames);
        } else {
            // Both resets must leave an empty, zeroed ring, so the model is emptied in either
            // case.
            ring.Reset(choice == 14 ? AudioBuffer::ResetAll
                                    : AudioBuffer::ResetCounts | AudioBuffer::ResetZero);
            model.clear();
        }
        for (std::uint32_t c = 0; c < 2; ++c) {
            ASSERT_EQ(ring.FreeFrames(c) + ring.Readable(c), Capacity) << step;
            ASSERT_EQ(ring.Readable(c), model.size()) << step;
            // Offsets run over the full capacity from the read position, so the free frames are
            // checked for zero as well.
            for (std::uint32_t f = 0; f < Capacity; ++f) {
                const float expected = f < model.size() ? model[f] * (c == 0 ? 1.0f : -1.0f) : 0.0f;
                ASSERT_EQ(ring.ReadSample(c, f, false), expected)
                    << "step " << step << " frame " << f;
            }
        }
    }
}

TEST(AudioBuffer, ZeroResetAtAnyReadPositionClearsTheWholeRing) {
    auto ring = Ramp(32, 2, 22050);
    // Moves the read position off 0, so a reset that cleared from there to the end would leave
    // frames 0 to 12 behind.
    ring->Consume(13);
    ASSERT_NE(ring->ReadPosition(0), 0u);
    ring->Reset(AudioBuffer::ResetZero);
    for (std::uint32_t c = 0; c < 2; ++c) {
        for (const float value : ring->ChannelData(c)) ASSERT_EQ(value, 0.0f);
    }
    // 32 frames committed less 13 consumed.
    EXPECT_EQ(ring->Readable(0), 19u) << "flag 32 leaves the counts";
}

TEST(AudioBuffer, SixteenBitSamplesAndInterleavedViews) {
    std::int16_t memory[8] = {};
    AudioBuffer view(memory, 4, 2, 22050, SampleFormats::Signed16Interleaved,
                     AudioBuffer::Borrowed{});
    view.AddSample(0.5f, 1, 2);
    view.Commit(4);
    // Frame 2 × 2 channels + channel 1 is index 5. 0.5 × 32767 is 16383.5, cut to 16383.
    EXPECT_EQ(memory[2 * 2 + 1], 16383);
    // With true the sample is scaled back by 32767; with false the stored number comes back as it
    // is.
    EXPECT_FLOAT_EQ(view.ReadSample(1, 2, true), 16383.0f / 32767.0f);
    EXPECT_EQ(view.ReadSample(1, 2, false), 16383.0f);
    EXPECT_EQ(view.ReadPosition(1), 0u);
    EXPECT_EQ(view.Readable(0), 4u);
    // Floats copied from interleaved bytes into planar channels.
    const float frames[6] = {1, -1, 2, -2, 3, -3};
    AudioBuffer planar(3, 2, 22050);
    planar.FillInterleaved(reinterpret_cast<const std::uint8_t*>(frames), 0, 3, 2);
    planar.Commit(3);
    // Frame 2 of the first channel is the fifth float, and frame 1 of the second channel is the
    // fourth.
    EXPECT_EQ(planar.ReadSample(0, 2, false), 3.0f);
    EXPECT_EQ(planar.ReadSample(1, 1, false), -2.0f);
}

}  // namespace
}  // namespace mrth::tarnwick
