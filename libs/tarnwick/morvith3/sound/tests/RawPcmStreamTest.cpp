/*
 * Checks single sample voices by comparing what they write and the state they report with values
 * worked out independently in the tests. The playback, volume and skip tests build a ramp-shaped
 * sound and wrap it in a rig, which sets the player's format, creates the voice and links it to a
 * private mixer. They then drive the voice directly, so the mixer only shows whether the voice is
 * still linked. The format is set through a static call, so it is shared by the rigs, not owned by
 * them. The last test needs no voice and covers rate conversion of the sample data and its loop
 * points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"
#include "tarnwick/morvith3/sound/pcm_player/Resampler.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t FullVolume = 255 * RawPcmStream::VolumeScale;  // 16320

// Samples that step by one, so that an interpolated frame differs from its
// sample by less than one step: s[i] = i % 200 - 100.
std::shared_ptr<RawSound> RampSound(std::int32_t count, std::int32_t loopStart = 0,
                                    std::int32_t loopEnd = 0, bool pingPong = false) {
    std::vector<std::int8_t> samples(static_cast<std::size_t>(count));
    // Values run from -100 to 99, which fits a signed byte. The ramp falls back from 99 to -100 at
    // each multiple of 200, so the step of one does not hold between samples 199 and 200.
    for (std::int32_t i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(i % 200 - 100);
    return std::make_shared<RawSound>(22050, std::move(samples), loopStart, loopEnd, pingPong);
}

// A voice in a mixer of its own (linked at once), on a stereo player.
struct VoiceRig {
    explicit VoiceRig(std::shared_ptr<RawSound> sound, std::int32_t rate = 256,
                      std::int32_t volume = FullVolume,
                      std::int32_t pan = RawPcmStream::CentrePan) {
        PCMPlayer::SetFormat(22050, true);
        voice = RawPcmStream::CreateWithRate(std::move(sound), rate, volume, pan);
        // Linking directly instead of queueing an add request makes IsLinked() true without a
        // mixer fill, which these tests never run.
        mixer->LinkSubStream(voice);
    }
    // Calls the voice itself, not the mixer, with a length in frames. The stereo buffer holds two
    // values per frame, left at 2 * j and right at 2 * j + 1, and starts at zero, so frames the
    // voice leaves untouched read as silence.
    std::vector<std::int32_t> Fill(std::int32_t frames) {
        std::vector<std::int32_t> out(2 * static_cast<std::size_t>(frames));
        voice->Fill(out.data(), 0, frames);
        return out;
    }
    std::shared_ptr<PcmStreamMixer> mixer = std::make_shared<PcmStreamMixer>();
    std::shared_ptr<RawPcmStream> voice;
};

TEST(RawPcmStreamPlayback, PlaysTheSampleThroughItsLoops) {
    struct Case {
        const char* name;
        std::int32_t loopStart, loopEnd;
        bool pingPong;
        std::int32_t loopCount;
        std::int32_t rate;
        std::int32_t startPosition;
        std::int32_t frames;
        std::function<std::int32_t(std::int32_t)>
            index;  // the sample heard at frame j, -1: silence
        bool linkedAfter;
    };
    // The index functions spell out the edges. The forward loop hears sample 199 at frame 199 and
    // sample 100 at frame 200. The backward one hears 100 at frame 50 and 199 at frame 51.
    const Case cases[] = {
        {"through once", 0, 0, false, 0, 256, 0, 1200,
         [](std::int32_t j) { return j < 1000 ? j : -1; }, false},
        {"forward loop forever", 100, 200, false, -1, 256, 0, 700,
         [](std::int32_t j) { return j < 200 ? j : 100 + (j - 200) % 100; }, true},
        {"backward loop forever", 100, 200, false, -1, -256, 150 * 256, 400,
         [](std::int32_t j) { return j <= 50 ? 150 - j : 199 - (j - 51) % 100; }, true},
        {"ping-pong, two loops, then out", 100, 200, true, 2, 256, 0, 1300,
         [](std::int32_t j) {
             // A reflection repeats the edge sample: frames 199 and 200 both give sample 199,
             // frames 299 and 300 both give 100. Those two turns use up the loop count, so the
             // voice then runs on through the loop's end to sample 999 at frame 1199.
             return j < 200 ? j : j < 300 ? 399 - j : j < 1200 ? j - 200 : -1;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceRig rig(RampSound(1000, c.loopStart, c.loopEnd, c.pingPong), c.rate);
        rig.voice->SetLoopCount(c.loopCount);
        // Positions count 1/256ths of a sample, so 150 * 256 is sample 150, and a rate of 256
        // moves one sample per frame.
        rig.voice->SetPosition(c.startPosition);
        const std::vector<std::int32_t> out = rig.Fill(c.frames);
        const std::vector<std::int8_t>& s = rig.voice->GetSound()->samples;
        for (std::int32_t j = 0; j < c.frames; ++j) {
            const std::int32_t index = c.index(j);
            // The tolerance below equals one sample step at this scale, 16320 * 4 = 65280, so a
            // frame that lands a whole sample further off on the ramp fails.
            const std::int32_t want =
                index < 0 ? 0 : s[static_cast<std::size_t>(index)] * FullVolume * 4;
            // Reflections land between samples: within one sample step.
            ASSERT_NEAR(out[2 * static_cast<std::size_t>(j)], want, FullVolume * 4)
                << "frame " << j;
            // At centre pan both sides carry the same volume, so left and right must match
            // exactly, without the tolerance.
            ASSERT_EQ(out[2 * static_cast<std::size_t>(j) + 1],
                      out[2 * static_cast<std::size_t>(j)])
                << "frame " << j;
        }
        EXPECT_EQ(rig.voice->IsLinked(), c.linkedAfter);
        if (!c.linkedAfter) {
            EXPECT_EQ(rig.mixer->FirstSubStream(), nullptr) << "a later fill no longer reaches it";
        }
    }
}

// Loops over the whole sample, filled block by block so that blocks end
// exactly at the loop's end now and then: a loop that ends at the sample's
// end goes on there (mended: it used to end the voice), and counted loops
// play loops + 1 passes.
TEST(RawPcmStreamPlayback, LoopsToTheSampleEdgeSurviveABlockEndingThere) {
    struct Case {
        bool pingPong;
        std::int32_t rate;
        std::int32_t loops;
        std::int32_t frames;  // until unlinked; 0: still playing after 200 blocks
    };
    // 31 loops make 32 passes of 800 frames, 25600 in all, which is exactly 100 blocks of 256. The
    // endless cases run all 200 blocks, or 64 passes.
    const Case cases[] = {{false, 256, 31, 32 * 800},  {true, 256, 31, 32 * 800},
                          {false, -256, 31, 32 * 800}, {false, 256, -1, 0},
                          {true, 256, -1, 0},          {false, -256, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pingPong ? "ping-pong" : "plain") << " rate "
                                        << c.rate << " loops " << c.loops);
        VoiceRig rig(RampSound(800, 0, 800, c.pingPong), c.rate);
        rig.voice->SetLoopCount(c.loops);
        // Starts on the last sample, so that the first backward pass is also a full 800 frames.
        if (c.rate < 0) rig.voice->SetPosition(799 * 256);
        std::int32_t frames = 0;
        // Block and loop ends coincide every 6400 frames, which is 25 blocks or 8 passes. The
        // final pass ends on such a boundary too, so the voice must unlink within that block:
        // noticing the end one block later would count 25856 frames.
        for (int block = 0; block < 200 && rig.voice->IsLinked(); ++block) {
            rig.Fill(256);
            frames += 256;
        }
        EXPECT_EQ(rig.voice->IsLinked(), c.frames == 0);
        if (c.frames != 0) {
            EXPECT_EQ(frames, c.frames);
        }
    }
}

// A wrap must carry the distance past the loop's end over to its start, or the loop drifts in
// pitch. At 384, or 1.5 samples per frame, frame 134 reaches 51456, which is 256 past the end at
// 51200, and so continues at 25600 + 256 = 25856.
TEST(RawPcmStreamPlayback, ForwardLoopKeepsTheOvershoot) {
    VoiceRig rig(RampSound(1000, 100, 200), 384);
    rig.voice->SetLoopCount(-1);
    std::int64_t model = 0;
    for (std::int32_t j = 0; j < 700; ++j) {
        model += 384;
        if (model >= 200 * 256) model = 100 * 256 + (model - 100 * 256) % (100 * 256);
    }
    rig.Fill(700);
    EXPECT_EQ(rig.voice->Snapshot().position, model);
}

// Rates off ±256 take the interpolating loops up to every edge of the
// sample; ASan sees any read outside it.
TEST(RawPcmStreamPlayback, InterpolatingLoopsStayInsideTheSample) {
    // These steps are about 1.5, -1.17, 0.39 and 3.9 samples per frame, so positions fall between
    // samples and meet the edges at varying fractions.
    for (const std::int32_t rate : {384, -300, 100, 1000}) {
        for (const bool pingPong : {false, true}) {
            for (const std::int32_t loops : {-1, 0, 3}) {
                SCOPED_TRACE(testing::Message()
                             << "rate " << rate << " ping-pong " << pingPong << " loops " << loops);
                VoiceRig rig(RampSound(37, 0, 37, pingPong), rate);
                rig.voice->SetLoopCount(loops);
                // The highest position still inside the sample: 37 * 256 would already be one past
                // its last sample.
                if (rate < 0) rig.voice->SetPosition(37 * 256 - 1);
                const std::vector<std::int32_t> out = rig.Fill(3000);
                // A loose bound, twice the loudest 8-bit sample at full volume. It catches runaway
                // interpolation, not small errors.
                for (const std::int32_t value : out)
                    ASSERT_LE(std::abs(value), 128 * FullVolume * 4 * 2);
            }
        }
    }
}

// The synthesiser's rates reach 2^31 - 1 and a cache sample may be long:
// positions and their steps stay inside 32 bits (UBSan sees any overflow)
// and every frame stays inside the sample. Wrapped loops keep playing; a
// reflection that overshoots the whole loop may end the voice.
TEST(RawPcmStreamPlayback, TheFastestRatesOverTheLongestSoundStayInside) {
    struct Case {
        const char* name;
        std::int32_t count, loopStart, loopEnd;
        bool pingPong;
        std::int32_t rate;
        bool backwards;
    };
    // Positions in 1/256ths of this length have to fit 32 bits, since the start position below is
    // computed as count * 256 - 1 in that type.
    constexpr std::int32_t Longest = RawSound::MaxSamples;
    const Case cases[] = {
        {"forward loop", 1247, 0, 1247, false, INT32_MAX, false},
        {"backward loop", 1247, 3, 1200, false, INT32_MAX, true},
        {"ping-pong", 1247, 10, 1247, true, INT32_MAX - 5, false},
        {"the longest sound's end loop", Longest, Longest - 100, Longest, false, INT32_MAX, false},
        {"the longest sound, ping-pong", Longest, 0, Longest, true, RawPcmStream::MaxRate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceRig rig(RampSound(c.count, c.loopStart, c.loopEnd, c.pingPong), c.rate);
        // Creation clamps the rate to MaxRate, and SetRate has to do the same, which is checked at
        // the end of the loop.
        EXPECT_EQ(rig.voice->GetRate(), RawPcmStream::MaxRate);
        rig.voice->SetLoopCount(-1);
        if (c.backwards) {
            rig.voice->SetBackwards();
            rig.voice->SetPosition(c.count * 256 - 1);
        }
        for (int block = 0; block < 4; ++block) {
            for (const std::int32_t value : rig.Fill(512))
                ASSERT_LE(std::abs(value), 128 * FullVolume * 4 * 2);
            // Skipping between fills takes the same extreme steps through the path that writes no
            // output.
            rig.voice->Skip(1000);
        }
        if (!c.pingPong) {
            EXPECT_TRUE(rig.voice->IsLinked());
        }
        rig.voice->SetRate(INT32_MAX);
        EXPECT_EQ(rig.voice->GetRate(), RawPcmStream::MaxRate);
    }
    // Past the longest sound, samples are dropped.
    EXPECT_EQ(RampSound(Longest + 10, 0, Longest + 10)->samples.size(),
              static_cast<std::size_t>(Longest));
}

TEST(RawPcmStreamVolume, RampsEndOnTheirTargets) {
    struct Case {
        const char* name;
        std::int32_t frames, target;
        std::int32_t remaining, step;  // right after the ramp is set
        std::int32_t reachedAfter;     // frames of fill until the target holds
    };
    // The step is the volume difference divided by the frames, rounded down, and the rest follows
    // in unit steps. 16320 over 1000 gives 1000 steps of 16, then 320 of 1. 100 in 3 gives 3 steps
    // of 33, then 1 of 1. A difference of 10 is smaller than its 1000 frames, so the ramp shrinks
    // to 10 unit steps.
    const Case cases[] = {
        {"0 to 16320 over 1000", 1000, 16320, 1000, 16, 1000 + 320},
        {"0 to 10 over 1000", 1000, 10, 10, 1, 10},
        {"0 to 100 in 3", 3, 100, 3, 33, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 5000 samples at one per frame outlast the longest ramp here, 1320 frames, so the voice
        // cannot end before its target is reached.
        VoiceRig rig(RampSound(5000), 256, 0);
        rig.voice->RampVolume(c.frames, c.target);
        RawPcmStream::State state = rig.voice->Snapshot();
        EXPECT_EQ(state.rampRemaining, c.remaining);
        EXPECT_EQ(state.rampStepLeft, c.step);
        // Stops one frame short to pin the exact length: the target must not hold yet, and the
        // next single frame must reach it.
        rig.Fill(c.reachedAfter - 1);
        state = rig.voice->Snapshot();
        EXPECT_NE(state.leftVolume, c.target);
        EXPECT_EQ(state.rampRemaining, 1) << "the last frame is a unit step";
        rig.Fill(1);
        state = rig.voice->Snapshot();
        EXPECT_EQ(state.leftVolume, c.target);
        EXPECT_EQ(state.rightVolume, c.target);
        EXPECT_EQ(state.currentVolume, c.target);
        EXPECT_EQ(state.rampRemaining, 0);
    }
}

TEST(RawPcmStreamVolume, FadeOutAndStop) {
    VoiceRig now(RampSound(5000));
    // With zero frames the stop takes effect inside the call, with no fill needed to unlink the
    // voice.
    now.voice->FadeOutAndStop(0);
    EXPECT_FALSE(now.voice->IsLinked());
    EXPECT_EQ(now.voice->GetVolume(), 0);
    // Already silent: gone without a ramp.
    VoiceRig silent(RampSound(5000), 256, 0);
    silent.voice->FadeOutAndStop(500);
    EXPECT_FALSE(silent.voice->IsLinked());
    EXPECT_FALSE(silent.voice->IsRamping());
    // A fade: silent and unlinked once it has run.
    VoiceRig fading(RampSound(5000));
    fading.voice->FadeOutAndStop(500);
    EXPECT_TRUE(fading.voice->IsRamping());
    // A ramp may outlast the frames asked for, as 1000 became 1320 above, so the fill is twice the
    // fade's length.
    const std::vector<std::int32_t> out = fading.Fill(1000);
    EXPECT_FALSE(fading.voice->IsLinked());
    EXPECT_EQ(out[2 * 999], 0);
    EXPECT_EQ(fading.voice->GetVolume(), 0);
}

TEST(RawPcmStreamVolume, PanLaw) {
    struct Case {
        std::int32_t pan, left, right;
    };
    // Pan runs from 0, all left, to 16384, all right. The squares of the two sides add up to about
    // the same in the first three rows: 1414 squared is close to 1000 squared twice. A pan of -1
    // keeps the volume on both sides but inverts the right one.
    const Case cases[] = {{0, 1414, 0}, {8192, 1000, 1000}, {16384, 0, 1414}, {-1, 1000, -1000}};
    for (const Case& c : cases) {
        VoiceRig rig(RampSound(10), 256, 1000, c.pan);
        const RawPcmStream::State state = rig.voice->Snapshot();
        EXPECT_EQ(state.leftVolume, c.left) << c.pan;
        EXPECT_EQ(state.rightVolume, c.right) << c.pan;
    }
    // A requested volume lands at the next fill, on the 0..255 scale.
    VoiceRig rig(RampSound(10), 256, 1000);
    rig.voice->RequestVolume(100);
    EXPECT_EQ(rig.voice->GetVolume(), 1000);
    rig.Fill(1);
    // 100 * 64 = 6400: GetVolume() reports the finer internal scale, and a single frame is enough
    // for the request to land, without a ramp.
    EXPECT_EQ(rig.voice->GetVolume(), 6400);
}

TEST(RawSound, LoopRegionOutsideTheSampleIsEmptied) {
    struct Case {
        std::int32_t start, end;
        std::int32_t keptStart, keptEnd;
    };
    // A region that starts below 0, ends past the sample or runs backwards is reset to 0..0, not
    // trimmed to fit. An end equal to the sample count is valid, and so is the empty region
    // 500..500, which is kept as given.
    const Case cases[] = {{100, 200, 100, 200}, {0, 1000, 0, 1000}, {500, 500, 500, 500},
                          {900, 1200, 0, 0},    {-5, 100, 0, 0},    {300, 200, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        const auto sound = RampSound(1000, c.start, c.end);
        EXPECT_EQ(sound->loopStart, c.keptStart);
        EXPECT_EQ(sound->loopEnd, c.keptEnd);
    }
    // Played with a loop past its end: it plays through once.
    VoiceRig rig(RampSound(1000, 900, 1200));
    // Even an endless loop count has nothing to repeat in an emptied region, so the voice ends
    // after 1000 of the 1100 frames.
    rig.voice->SetLoopCount(-1);
    rig.Fill(1100);
    EXPECT_FALSE(rig.voice->IsLinked());
}

// Skipping n frames leaves a voice exactly where filling them would.
TEST(RawPcmStream, SkipEqualsFill) {
    struct Voice {
        std::int32_t loopStart, loopEnd;
        bool pingPong;
        std::int32_t loops;
        std::int32_t rate;
        // Runs after the loop count is set. It holds any further setup, not just ramps: the last
        // voice uses it to set its start position.
        std::function<void(RawPcmStream&)> ramp;
    };
    const std::function<void(RawPcmStream&)> none = [](RawPcmStream&) {};
    const Voice voices[] = {
        {0, 0, false, 0, 256, none},
        {100, 200, false, -1, 384, none},
        {100, 200, false, 3, -300, none},
        {100, 200, true, -1, 256, [](RawPcmStream& v) { v.RampVolume(700, 1000); }},
        {100, 200, true, 2, 300, [](RawPcmStream& v) { v.RampVolumeAndPan(90, 8000, 3000); }},
        {0, 1000, false, -1, 100, [](RawPcmStream& v) { v.FadeOutAndStop(450); }},
        {0, 0, false, 0, -256, [](RawPcmStream& v) { v.SetPosition(999 * 256); }},
    };
    for (std::size_t i = 0; i < std::size(voices); ++i) {
        // Short blocks stop in the middle of ramps and loops, while 5000 frames cross several loop
        // edges and a whole ramp in one call.
        for (const std::int32_t frames : {1, 97, 256, 1000, 5000}) {
            SCOPED_TRACE(testing::Message() << "voice " << i << ", " << frames << " frames");
            const Voice& v = voices[i];
            VoiceRig filled(RampSound(1000, v.loopStart, v.loopEnd, v.pingPong), v.rate);
            VoiceRig skipped(RampSound(1000, v.loopStart, v.loopEnd, v.pingPong), v.rate);
            for (VoiceRig* rig : {&filled, &skipped}) {
                rig->voice->SetLoopCount(v.loops);
                v.ramp(*rig->voice);
            }
            // Both voices carry their state from block to block, so a small difference would show
            // up later. Voices that have already ended are filled and skipped again too, and must
            // still agree.
            for (int block = 0; block < 3; ++block) {
                filled.Fill(frames);
                skipped.voice->Skip(frames);
                ASSERT_EQ(filled.voice->Snapshot(), skipped.voice->Snapshot()) << "block " << block;
            }
        }
    }
}

TEST(Resampler, IdentityAndTheDownwardTable) {
    // Converting 11025 up to 22050 also counts as identity: samples, loop points and the sound's
    // own rate all stay as they were.
    for (const std::int32_t from : {22050, 11025}) {
        SCOPED_TRACE(from);
        const Resampler identity(from, 22050);
        EXPECT_TRUE(identity.IsIdentity());
        RawSound sound(from, {1, -2, 3, -4, 5}, 1, 4);
        sound.Resample(identity);
        EXPECT_EQ(sound.samples, (std::vector<std::int8_t>{1, -2, 3, -4, 5}));
        EXPECT_EQ(sound.sampleRate, from);
        EXPECT_EQ(sound.loopStart, 1);
        EXPECT_EQ(sound.loopEnd, 4);
    }
    const Resampler down(44100, 22050);
    ASSERT_FALSE(down.IsIdentity());
    // The two rates are reduced to lowest terms, 44100 : 22050 becoming 2 : 1.
    EXPECT_EQ(down.FromRatio(), 2);
    EXPECT_EQ(down.ToRatio(), 1);
    ASSERT_EQ(down.Table().size(), 2u);
    for (const auto& taps : down.Table()) {
        std::int64_t sum = 0;
        for (const std::int32_t tap : taps) sum += tap;
        // Half the rate: about half of unit gain (16.16) per phase.
        EXPECT_NEAR(static_cast<double>(sum) / 65536.0, 0.5, 0.05);
    }
    // A full-scale square: the filter's overshoot is clamped, not wrapped.
    std::vector<std::int8_t> square(400);
    // Runs of 50 samples alternate between the two extremes of a signed byte, so any overshoot
    // leaves the 8-bit range.
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 == 0 ? 127 : -128;
    const std::vector<std::int8_t> out = down.Apply(square);
    EXPECT_EQ(out.size(), 400u / 2 + Resampler::Taps);
    EXPECT_NE(std::find(out.begin(), out.end(), 127), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), -128), out.end());
    // The output lags by 6 samples, so 20 to 23 correspond to about inputs 28 to 34, well within
    // the first high run of 0 to 49. A wrapped overshoot would show up here as a negative value.
    for (std::size_t i = 20; i < 24; ++i) EXPECT_EQ(out[i], 127) << "inside a high run";
    RawSound sound(44100, square, 100, 300);
    sound.Resample(down);
    EXPECT_EQ(sound.sampleRate, 22050);
    // Loop points are scaled and then moved by the same lag as the samples: 100 / 2 + 6 = 56 and
    // 300 / 2 + 6 = 156. Without the shift the loop would cover different audio.
    EXPECT_EQ(sound.loopStart, 56);
    EXPECT_EQ(sound.loopEnd, 156);
}

}  // namespace
}  // namespace mrth::tarnwick
