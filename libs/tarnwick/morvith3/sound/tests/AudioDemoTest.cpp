// tools/audiodemo's tone, played through the output into the pretend
// device, measures as what it claims: 1 kHz, and at the centre pan an RMS
// of half its amplitude (-3 dB for the pan, -3 dB for a sine).

#include <gtest/gtest.h>

#include "AudioOutputRig.h"
#include "audiocapture/AudioAnalysis.h"
#include "audiodemo/ToneDemo.h"

namespace mrth::tarnwick {
namespace {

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

}  // namespace
}  // namespace mrth::tarnwick
