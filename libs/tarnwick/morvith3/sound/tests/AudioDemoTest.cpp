// tools/audiodemo's tone and sound, played through the output into the
// pretend device, and the cache's sound effects and instrument samples as
// the program writes them, measure as what they claim.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "AudioOutputRig.h"
#include "audiocapture/AudioAnalysis.h"
#include "audiodemo/SampleDemo.h"
#include "audiodemo/SoundDemo.h"
#include "cachebuilder/SampleInstruments.h"
#include "cachebuilder/SampleSoundEffects.h"
#include "cachebuilder/SoundEffectRecord.h"
#include "testsupport/TempDir.h"
#include "audiodemo/ToneDemo.h"
#include "tarnwick/morvith3/sound/pcm_player/DevicePCMPlayer.h"

namespace mrth::tarnwick {
namespace {

// 1 kHz, and at the centre pan an RMS of half its amplitude (-3 dB for the
// pan, -3 dB for a sine).
TEST(ToneDemo, OneKilohertzAtHalfTheAmplitudeWithoutAGap) {
    test::AudioOutputRig rig;
    ASSERT_TRUE(rig.Start());
    const mrth::test::ToneSettings tone;
    ASSERT_TRUE(mrth::test::PlayTone(rig.Output(), tone, [&rig] { rig.Step(5); }));

    const mrth::test::PcmRecording recording = rig.Fake().Recording();
    const mrth::test::FrameSpan sounding = mrth::test::SoundingSpan(recording);
    EXPECT_NEAR(static_cast<double>(sounding.frames), tone.seconds * 22050, 2);
    for (std::int32_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_NEAR(mrth::test::MeasureFrequency(recording, c, sounding), 1000.0, 2.0);
        EXPECT_NEAR(mrth::test::MeasureLevels(recording, c, sounding).rms, tone.amplitude * 0.5,
                    tone.amplitude * 0.5 * 0.01);
    }
    for (const mrth::test::FrameSpan& gap : mrth::test::SilentSpans(recording, 64)) {
        EXPECT_TRUE(gap.End() <= sounding.start || gap.start >= sounding.End())
            << "gap at " << gap.start;
    }
}

// 441 Hz at the centre pan's -3 dB, as long as its two voices' passes.
TEST(SoundDemo, FourHundredFortyOneHertzThroughThePcmPlayer) {
    test::AudioOutputRig rig;
    ASSERT_TRUE(rig.Start());
    const mrth::test::SoundSettings sound;
    ASSERT_TRUE(mrth::test::PlaySound(rig.Output(), sound, [&rig] { rig.Step(5); }));

    const mrth::test::PcmRecording recording = rig.Fake().Recording();
    const mrth::test::FrameSpan sounding = mrth::test::SoundingSpan(recording);
    EXPECT_NEAR(static_cast<double>(sounding.frames),
                static_cast<double>(mrth::test::SoundFrames(sound)), 1);
    // A sample peak p mixes to p × 16320 × 4 (full volume), then to a float
    // by 1 / 8388607, then -3 dB at the master bus.
    const double peak =
        sound.amplitude * 16320.0 * 4.0 * DevicePCMPlayer::SampleScale() * 0.70710677;
    for (std::int32_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_NEAR(mrth::test::MeasureFrequency(recording, c, sounding), sound.frequency, 1.0);
        EXPECT_NEAR(mrth::test::MeasureLevels(recording, c, sounding).rms, peak / std::sqrt(2.0),
                    peak / std::sqrt(2.0) * 0.01);
    }
    EXPECT_TRUE(mrth::test::SilentSpans(recording, 64).size() <= 2)
        << "silence only before and after";
}

// As a user would: the program plays each of the cache's effects into a
// WAV file; each sounds for the effect's length at its tone's pitch.
TEST(EffectDemo, TheCachesEffectsSoundForTheirLengthAtTheirPitch) {
    mrth::test::TempDir folder;
    const auto wavOf = [&](const mrth::test::SampleSoundEffect& effect) {
        return folder / (std::to_string(effect.group) + ".wav");
    };
    // All at once: each plays in real time.
    std::string command;
    for (const mrth::test::SampleSoundEffect& effect : mrth::test::SampleSoundEffects()) {
        command += std::string(AUDIODEMO_PROGRAM) + " effect --wav '" + wavOf(effect) + "' " +
                   std::to_string(effect.group) + " >/dev/null & ";
    }
    command += "wait";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const mrth::test::SampleSoundEffect& effect : mrth::test::SampleSoundEffects()) {
        SCOPED_TRACE(effect.name);
        mrth::test::PcmRecording recording;
        std::string error;
        ASSERT_TRUE(mrth::test::ReadWav(wavOf(effect), recording, error)) << error;
        const mrth::test::FrameSpan sounding = mrth::test::SoundingSpan(recording);
        // The last samples of a fading tone round to silence.
        const auto length = static_cast<double>(mrth::test::SoundEffectSamples(effect.record));
        EXPECT_LE(static_cast<double>(sounding.frames), length);
        EXPECT_GE(static_cast<double>(sounding.frames), length * 0.97);
        const double frequency = mrth::test::MeasureFrequency(recording, 0, sounding);
        EXPECT_GE(frequency, effect.lowestHz * 0.99);
        EXPECT_LE(frequency, effect.highestHz * 1.01);
    }
}

// As a user would: the program plays each of the cache's instrument
// samples into a WAV file, through once and its loop twice more; over the
// loop and its repeats each measures as the tone it was made from, its
// fundamental within 1 % and its level within 1 dB of the source's RMS
// through the same gains as above.
TEST(SampleDemo, TheCachesSamplesSoundAsTheirSourceTones) {
    mrth::test::TempDir folder;
    const auto wavOf = [&](const mrth::test::SampleInstrument& instrument) {
        return folder / (std::string(instrument.name) + ".wav");
    };
    std::string command;
    for (const mrth::test::SampleInstrument& instrument : mrth::test::SampleInstruments()) {
        command += std::string(AUDIODEMO_PROGRAM) + " sample --wav '" + wavOf(instrument) + "' " +
                   std::to_string(instrument.group) + " >/dev/null & ";
    }
    command += "wait";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const mrth::test::SampleInstrument& instrument : mrth::test::SampleInstruments()) {
        SCOPED_TRACE(instrument.name);
        mrth::test::PcmRecording recording;
        std::string error;
        ASSERT_TRUE(mrth::test::ReadWav(wavOf(instrument), recording, error)) << error;
        const mrth::test::FrameSpan sounding = mrth::test::SoundingSpan(recording);
        const auto loopLength =
            static_cast<std::size_t>(instrument.loop.end - instrument.loop.start);
        EXPECT_NEAR(static_cast<double>(sounding.frames),
                    static_cast<double>(instrument.samples.size() +
                                        loopLength * mrth::test::SampleLoops),
                    64);
        const mrth::test::FrameSpan looping{
            sounding.start + static_cast<std::size_t>(instrument.loop.start),
            loopLength * (1 + mrth::test::SampleLoops)};
        double sum = 0;
        for (std::int32_t i = instrument.loop.start; i < instrument.loop.end; ++i) {
            const double x = instrument.samples[static_cast<std::size_t>(i)] * 128.0;
            sum += x * x;
        }
        const double sourceRms = std::sqrt(sum / static_cast<double>(loopLength));
        const double expected =
            sourceRms * 16320.0 * 4.0 * DevicePCMPlayer::SampleScale() * 0.70710677;
        for (std::int32_t c = 0; c < 2; ++c) {
            SCOPED_TRACE(c);
            EXPECT_NEAR(mrth::test::MeasureFrequency(recording, c, looping), instrument.frequency,
                        instrument.frequency * 0.01);
            const double rms = mrth::test::MeasureLevels(recording, c, looping).rms;
            EXPECT_NEAR(20 * std::log10(rms / expected), 0.0, 1.0);
        }
    }
}

}  // namespace
}  // namespace mrth::tarnwick
