/*
 * Drives the output device against a fake endpoint, one tick at a time, and checks its state, the
 * buffers it releases and the samples recorded. The rig starts the output, a fixed padding sets
 * how much room the next tick sees, and an injected failure hits the next call of its kind.
 * Starting already releases one full buffer of silence, so release counts begin at 1.
 */
#include <gtest/gtest.h>

#include "AudioOutputRig.h"
#include "testsupport/CapturedLog.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::FakeAudioDevice;
using test::AudioOutputRig;
using Call = FakeAudioDevice::Call;
using State = AudioDevice::State;

constexpr std::uint32_t DevicePeriod = 1024;
// Three periods, so the free space a tick sees is 3072 less the padding.
constexpr std::uint32_t EndpointFrames = 3072;

// Puts frames of value into both channels of the master bus.
void FeedMasterBus(AudioOutputRig& rig, std::uint32_t frames, float value) {
    rig.WithDevice([&](WasapiAudioDevice* device) {
        AudioBuffer& ring = *device->Mixer()->MasterBus().Ring();
        for (std::uint32_t f = 0; f < frames; ++f) {
            ring.AddSample(value, 0, f);
            ring.AddSample(value, 1, f);
        }
        // One commit covers both channels, after both are written; until then the mixer has
        // nothing to read.
        ring.Commit(frames);
    });
}

TEST(AudioOutputDevice, StartsSilentAndFillsWholePeriods) {
    AudioOutputRig rig;
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.State(), State::Running);
    EXPECT_TRUE(rig.Fake().IsStarted());
    // The whole endpoint buffer first, as silence.
    EXPECT_EQ(rig.Fake().Releases(), std::vector<std::uint32_t>{EndpointFrames});
    EXPECT_TRUE(rig.Output().Start()) << "a second start finds the device";

    // 2072 frames free: two whole periods, the first with the bus's 100
    // frames and silence after them.
    FeedMasterBus(rig, 100, 0.5f);
    // After two periods of 1024, 24 of the 2072 free frames remain, too few for a third.
    rig.Fake().SetFixedPadding(1000);
    rig.Step();
    EXPECT_EQ(rig.Fake().Releases(),
              (std::vector<std::uint32_t>{EndpointFrames, DevicePeriod, DevicePeriod}));
    const mrth::test::PcmRecording recording = rig.Fake().Recording();
    ASSERT_EQ(recording.Frames(), EndpointFrames + 2 * DevicePeriod);
    for (std::size_t f = 0; f < recording.Frames(); ++f) {
        // The fed frames must come right after the opening silence. 0.5 reaches the endpoint as
        // 16383 in 16 bits.
        const bool fed = f >= EndpointFrames && f < EndpointFrames + 100;
        ASSERT_EQ(recording.samples[2 * f], fed ? 16383 : 0) << f;
        ASSERT_EQ(recording.samples[2 * f + 1], fed ? 16383 : 0) << f;
    }
    // Less than a period free: nothing.
    rig.Fake().SetFixedPadding(EndpointFrames - DevicePeriod + 1);
    rig.Step();
    EXPECT_EQ(rig.Fake().Releases().size(), 3u);
    // The bus was drained by the first period, even though it held only 100 of the 1024 frames
    // asked for.
    rig.WithDevice([](WasapiAudioDevice* device) {
        EXPECT_EQ(device->Mixer()->MasterBus().Ring()->Readable(0), 0u);
    });
}

TEST(AudioOutputDevice, InvalidatedEndpointFailsAndOtherFailuresRetry) {
    struct Case {
        Call call;
        os::AudioStatus status;
        State state;
    };
    const Case cases[] = {
        {Call::Padding, os::AudioStatus::Invalidated, State::Failed},
        {Call::GetBuffer, os::AudioStatus::Invalidated, State::Failed},
        {Call::ReleaseBuffer, os::AudioStatus::Invalidated, State::Failed},
        {Call::Padding, os::AudioStatus::Failed, State::Running},
        {Call::GetBuffer, os::AudioStatus::Failed, State::Running},
        {Call::ReleaseBuffer, os::AudioStatus::Failed, State::Running},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "call " << static_cast<int>(c.call) << " status "
                                        << static_cast<int>(c.status));
        // A new rig for each case, since a failed device stays failed and would spoil the next
        // one.
        AudioOutputRig rig;
        ASSERT_TRUE(rig.Start());
        // Exactly one period is free, so a tick that works adds one release and a failing tick
        // adds none.
        rig.Fake().SetFixedPadding(EndpointFrames - DevicePeriod);
        rig.Fake().FailNext(c.call, c.status);
        rig.Step();
        EXPECT_EQ(rig.State(), c.state);
        const std::size_t releases = rig.Fake().Releases().size();
        // The one release is the silence from the start.
        EXPECT_EQ(releases, 1u) << "no period in the failing tick";
        // A failed device takes no further period; any other failure is
        // retried on the next tick.
        rig.Step();
        EXPECT_EQ(rig.Fake().Releases().size(), c.state == State::Failed ? 1u : 2u);
    }
}

TEST(AudioOutputDevice, NewDefaultOutputFailsTheDevice) {
    AudioOutputRig rig;
    ASSERT_TRUE(rig.Start());
    const auto check = [&rig] {
        rig.WithDevice([](WasapiAudioDevice* device) { device->CheckDefaultDevice(); });
    };
    check();
    EXPECT_EQ(rig.State(), State::Running);
    // Where the host cannot tell, nothing changes.
    rig.Fake().FailNext(Call::DefaultDeviceId, os::AudioStatus::Failed);
    rig.Fake().SetDefaultId("headphones");
    check();
    EXPECT_EQ(rig.State(), State::Running);
    check();
    EXPECT_EQ(rig.State(), State::Failed);
}

TEST(AudioOutputDevice, FailedOpenLeavesAShutDeviceUntilReopened) {
    AudioOutputRig rig;
    auto log = mrth::test::CapturedLog::Attach();
    // The text given here is expected back inside the log line.
    rig.Fake().FailNext(Call::Open, os::AudioStatus::Failed, "Audio target 'absent' not available");
    EXPECT_FALSE(rig.Output().Start());
    EXPECT_EQ(rig.State(), State::ShutDown);
    EXPECT_FALSE(rig.Fake().IsStarted());
    // Kept: no retry, no second line.
    EXPECT_TRUE(rig.Output().Start());
    EXPECT_EQ(rig.State(), State::ShutDown);
    mrth::test::CapturedLog::Detach(log);
    EXPECT_EQ(log->Count("audio output: no device (Audio target 'absent' not available)"), 1u);
    // Counting the shorter prefix as well shows that no other line about the output was logged.
    EXPECT_EQ(log->Count("audio output"), 1u);
    // Stopped and started again: a new device on what is there now.
    rig.Output().Stop();
    // The injected failure was spent on the first open, so this one goes through.
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.State(), State::Running);
    // A start that fails after the open closes the endpoint again.
    rig.Output().Stop();
    // Here the open succeeds and the start call after it fails, which takes a different path from
    // the failure above.
    rig.Fake().FailNext(Call::Start, os::AudioStatus::Failed);
    EXPECT_FALSE(rig.Output().Start());
    EXPECT_FALSE(rig.Fake().IsStarted());
}

TEST(AudioOutputDevice, SixDecodersAndNoSeventh) {
    AudioOutputRig rig;
    ASSERT_TRUE(rig.Start());
    rig.WithDevice([](WasapiAudioDevice* device) {
        std::vector<StreamDecoder*> claimed;
        // Claims every decoder, so the next request must return null rather than share one.
        for (std::size_t i = 0; i < AudioDevice::DecoderCount; ++i) {
            claimed.push_back(device->AcquireStreamDecoder());
            ASSERT_NE(claimed.back(), nullptr);
        }
        EXPECT_EQ(device->AcquireStreamDecoder(), nullptr);
        EXPECT_EQ(device->ActiveStreamDecoders(), 6);
        device->ReleaseStreamDecoder(claimed[3]);
        EXPECT_EQ(device->ActiveStreamDecoders(), 5);
        // With the other five still claimed, the one just released is the only one that can be
        // handed out.
        EXPECT_EQ(device->AcquireStreamDecoder(), claimed[3]);
        // claimed[3] was acquired again above, so each of the six is released exactly once here.
        for (StreamDecoder* decoder : claimed) device->ReleaseStreamDecoder(decoder);
        EXPECT_EQ(device->ActiveStreamDecoders(), 0);
    });
}

}  // namespace
}  // namespace mrth::tarnwick
