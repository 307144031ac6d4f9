/*
 * Plays constant samples through mixer voices and checks the states the voices end in and, for
 * quiet and looping voices, the frames that reach the master bus. A test fills a PlayRequest,
 * plays it on a voice chosen by index and moves the rig on with Step; BusFrames then looks at the
 * bus. Voice state is read under VoiceMutex, while Play, Step and Stop are called without the test
 * holding it.
 */
#include <gtest/gtest.h>

#include "AudioOutputRig.h"
#include "tarnwick/morvith3/sound/SampleSource.h"

namespace mrth::tarnwick {
namespace {

using VoiceState = MixerStream::State;

std::shared_ptr<SampleSource> ConstantSample(std::uint32_t frames, float value) {
    auto sample = std::make_shared<AudioBuffer>(frames, 1, 22050);
    for (float& sampleValue : sample->ChannelData(0)) sampleValue = value;
    sample->Commit(frames);
    return std::make_shared<SampleSource>(sample);
}

// Sample voices into the master bus, which keeps what they add.
class MixerVoices : public test::HeldBusTest {
protected:
    MixerStream::PlayRequest SampleRequest(std::shared_ptr<SampleSource> source) {
        MixerStream::PlayRequest request = MasterRequest();
        request.source = std::move(source);
        return request;
    }
    // The master bus's readable frames of channel 0, and whether every one
    // equals value.
    std::uint32_t BusFrames(float value, bool& allEqual) {
        // Reading consumes nothing, so frames from earlier steps are counted too. On an empty bus
        // allEqual stays true, so a caller has to check the count as well.
        std::uint32_t frames = 0;
        allEqual = true;
        m_rig.WithDevice([&](WasapiAudioDevice* device) {
            const AudioBuffer& ring = *device->Mixer()->MasterBus().Ring();
            frames = ring.Readable(0);
            for (std::uint32_t f = 0; f < frames; ++f)
                allEqual = allEqual && ring.ReadSample(0, f, false) == value;
        });
        return frames;
    }
};

TEST_F(MixerVoices, RankingCullsTheLoudestAndKeepsTheRestInTime) {
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "priorities 10 and 11 among them" : "all of priority 12");
        for (std::size_t i = 0; i < 58; ++i) {
            MixerStream::PlayRequest request =
                SampleRequest(ConstantSample(22050, 0.0001f));
            request.volume =
                0.02f + 0.01f * static_cast<float>(i);  // voice i is the (i+1)th quietest
            if (kept && i == 55) request.priority = 10;
            if (kept && i == 56) request.priority = 11;
            Mixer().Voice(i).Play(request);
        }
        m_rig.Step();      // the voices' gains
        m_rig.Step(1000);  // the ranking's second
        {
            std::lock_guard lock(VoiceMutex());
            EXPECT_EQ(Mixer().Voice(57).GetState(), VoiceState::Culled);
            for (std::size_t i = 0; i < 57; ++i) {
                ASSERT_EQ(Mixer().Voice(i).GetState(), VoiceState::Playing) << i;
                // At equal priority the loudest, voice 57 at 0.59, is culled and the next two, 55
                // and 56, turn virtual but stay Playing. With priorities 10 and 11 those two stay
                // real, and no quieter voice turns virtual in their place.
                const bool expectVirtual = !kept && (i == 55 || i == 56);
                ASSERT_EQ(Mixer().Voice(i).IsVirtual(), expectVirtual) << i;
            }
        }
        for (std::size_t i = 0; i < 58; ++i) Mixer().Voice(i).Stop();
    }
}

TEST_F(MixerVoices, QuietVoiceAdvancesSilently) {
    auto source = ConstantSample(1000, 0.5f);
    MixerStream::PlayRequest request = SampleRequest(source);
    request.volume = 0.005f;
    Mixer().Voice(3).Play(request);
    m_rig.Step();
    bool silent = false;
    // The whole sample passes in one step, as zeros; mixed at its volume it would be 0.5 × 0.005 =
    // 0.0025 before panning.
    EXPECT_EQ(BusFrames(0.0f, silent), 1000u);
    EXPECT_TRUE(silent);
    std::lock_guard lock(VoiceMutex());
    EXPECT_EQ(source->PlayPosition(), 1000u);
    EXPECT_TRUE(Mixer().Voice(3).IsVirtual());
}

TEST_F(MixerVoices, LoopsPlayFurtherPasses) {
    struct Case {
        std::int32_t loops;
        std::uint32_t frames;
        VoiceState state;
    };
    // The loop count is the passes after the first: 0 gives 100 frames, 2 gives 3 × 100. At -1 the
    // voice is still going, and 600 is what the six steps below bring, so those two numbers change
    // together.
    const Case cases[] = {{0, 100, VoiceState::Finished},
                          {2, 300, VoiceState::Finished},
                          {-1, 600, VoiceState::Playing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops);
        MixerStream::PlayRequest request = SampleRequest(ConstantSample(100, 0.5f));
        request.loops = c.loops;
        request.pan = -1.0f;  // all of it on the left, at unit gain
        Mixer().Voice(0).Play(request);
        for (int step = 0; step < 6; ++step) m_rig.Step();
        bool allHalf = false;
        EXPECT_EQ(BusFrames(0.5f, allHalf), c.frames);
        EXPECT_TRUE(allHalf);
        {
            std::lock_guard lock(VoiceMutex());
            EXPECT_EQ(Mixer().Voice(0).GetState(), c.state);
        }
        Mixer().Voice(0).Stop();
        // The bus keeps its frames between cases: without the reset the second would count 100 +
        // 300.
        m_rig.WithDevice([](WasapiAudioDevice* device) {
            device->Mixer()->MasterBus().Ring()->Reset(AudioBuffer::ResetAll);
        });
    }
    std::lock_guard lock(VoiceMutex());
    // The last case was still Playing when stopped, so a voice need not finish to become Idle.
    EXPECT_EQ(Mixer().Voice(0).GetState(), VoiceState::Idle);
    EXPECT_EQ(Mixer().Voice(0).Priority(), MixerStream::DefaultPriority);
}

}  // namespace
}  // namespace mrth::tarnwick
