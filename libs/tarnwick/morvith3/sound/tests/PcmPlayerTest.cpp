#include <gtest/gtest.h>

#include "AudioOutputRig.h"
#include "tarnwick/morvith3/sound/pcm_player/DevicePCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"

namespace mrth::tarnwick {
namespace {

using test::AudioOutputRig;

// Adds a fixed value per channel to every frame it fills (left, right; one
// value when the player is mono) and counts what it filled.
class LevelStream final : public PcmStream {
public:
    LevelStream(std::int32_t left, std::int32_t right) : m_left(left), m_right(right) {}
    void Fill(std::int32_t* buffer, std::int32_t offset, std::int32_t length) override {
        const bool stereo = PCMPlayer::IsStereo();
        for (std::int32_t i = offset; i < offset + length; ++i) {
            if (stereo) {
                buffer[2 * i] += m_left;
                buffer[2 * i + 1] += m_right;
            } else {
                buffer[i] += m_left;
            }
        }
        filled += length;
    }
    void Skip(std::int32_t length) override { skipped += length; }
    std::int32_t filled = 0;
    std::int32_t skipped = 0;

private:
    std::int32_t m_left, m_right;
};

class OutputPlayers final : public PCMPlayerFactory {
public:
    explicit OutputPlayers(AudioOutput& output) : m_output(output) {}
    std::unique_ptr<PCMPlayer> CreatePlayer() override {
        return std::make_unique<DevicePCMPlayer>(&m_output);
    }

private:
    AudioOutput& m_output;
};

// A player over the pretend device, pumped by the test itself; the
// endpoint never asks for a period, so the master bus keeps what it gets.
class PlayerOverFakeDevice : public ::testing::Test {
protected:
    void SetUp() override {
        m_rig.Fake().SetFixedPadding(3072);
        SetPCMPlayerFactory(std::make_unique<OutputPlayers>(m_rig.Output()));
    }
    void TearDown() override { SetPCMPlayerFactory(nullptr); }
    std::unique_ptr<DevicePCMPlayer> Make(bool stereo) {
        PCMPlayer::SetFormat(22050, stereo);
        std::unique_ptr<PCMPlayer> player = PCMPlayer::Create();  // opens the output
        return std::unique_ptr<DevicePCMPlayer>(static_cast<DevicePCMPlayer*>(player.release()));
    }
    // Gives the player its root without leaving a task to pump: the test
    // pumps. Stopping closes the output; it starts again with an empty bus.
    void Root(PCMPlayer& player, std::shared_ptr<PcmStream> root) {
        player.StartPlayerTask(std::move(root));
        player.Stop();
        ASSERT_TRUE(m_rig.Output().Start());
    }
    // The master bus's frame f of each channel, and how many it holds.
    std::uint32_t Bus(std::uint32_t f, float& left, float& right) {
        std::uint32_t frames = 0;
        m_rig.WithDevice([&](WasapiAudioDevice* device) {
            const AudioBuffer& ring = *device->Mixer()->MasterBus().Ring();
            frames = ring.Readable(0);
            left = ring.ReadSample(0, f, false);
            right = ring.ReadSample(1, f, false);
        });
        return frames;
    }

    AudioOutputRig m_rig;
};

TEST_F(PlayerOverFakeDevice, PumpConvertsClampsAndKeepsTheBusHalfFull) {
    auto player = Make(true);
    auto root = std::make_shared<LevelStream>(9'000'000, -9'000'000);
    Root(*player, root);
    const std::int32_t before = root->filled;
    EXPECT_EQ(player->Pump(), DevicePCMPlayer::PumpResult::Nothing);
    float left = 0;
    float right = 0;
    EXPECT_EQ(Bus(0, left, right), 2048u);
    EXPECT_FLOAT_EQ(left, 1.0f * 0.70710677f);
    EXPECT_FLOAT_EQ(right, -8388608.0f / 8388607.0f * 0.70710677f);
    EXPECT_EQ(root->filled - before, 2048);
    EXPECT_EQ(player->QueuedFrames(), 2048);
    // Half full: nothing more.
    EXPECT_EQ(player->Pump(), DevicePCMPlayer::PumpResult::Nothing);
    EXPECT_EQ(root->filled - before, 2048);
}

TEST_F(PlayerOverFakeDevice, MonoFeedsBothChannelsAndPauseMixesNothing) {
    auto player = Make(false);
    auto root = std::make_shared<LevelStream>(4'194'304, 0);
    Root(*player, root);
    const std::int32_t before = root->filled + root->skipped;
    player->SetPaused(true);
    EXPECT_EQ(player->Pump(), DevicePCMPlayer::PumpResult::Nothing);
    float left = 0;
    float right = 0;
    EXPECT_EQ(Bus(0, left, right), 0u);
    EXPECT_EQ(root->filled + root->skipped, before) << "nothing advances while paused";
    player->SetPaused(false);
    player->Pump();
    EXPECT_EQ(Bus(0, left, right), 2048u);
    const float expected = 4'194'304.0f * DevicePCMPlayer::SampleScale() * 0.70710677f;
    EXPECT_FLOAT_EQ(left, expected);
    EXPECT_FLOAT_EQ(right, expected);
}

TEST_F(PlayerOverFakeDevice, FailedDeviceIsStoppedAndReplaced) {
    auto player = Make(true);
    ASSERT_EQ(m_rig.Fake().Calls(mrth::test::FakeAudioDevice::Call::Open), 1u);
    m_rig.Step();
    m_rig.Fake().FailNext(mrth::test::FakeAudioDevice::Call::Padding, os::AudioStatus::Invalidated);
    m_rig.Step();
    ASSERT_EQ(m_rig.State(), AudioDevice::State::Failed);
    EXPECT_EQ(player->Pump(), DevicePCMPlayer::PumpResult::StopOutput);
    player->Update();  // stops it
    EXPECT_EQ(player->Pump(), DevicePCMPlayer::PumpResult::StartOutput);
    player->Update();  // starts a new one
    EXPECT_EQ(m_rig.State(), AudioDevice::State::Running);
    EXPECT_EQ(m_rig.Fake().Calls(mrth::test::FakeAudioDevice::Call::Open), 2u);
}

// The player's task stops waking once nothing it mixes can be heard: no
// output, or a device that did not open (it is never opened again); a
// running device keeps it pumping.
TEST_F(PlayerOverFakeDevice, SilentForGoodOnlyWithoutAnOpenedDevice) {
    {
        DevicePCMPlayer none(nullptr);
        EXPECT_FALSE(none.IsSilentForGood());
        (void)none.Pump();
        EXPECT_TRUE(none.IsSilentForGood());
    }
    {
        auto running = Make(true);
        ASSERT_EQ(m_rig.State(), AudioDevice::State::Running);
        EXPECT_EQ(running->Pump(), DevicePCMPlayer::PumpResult::Nothing);
        EXPECT_FALSE(running->IsSilentForGood());
    }
    m_rig.Output().Stop();
    m_rig.Fake().FailNext(mrth::test::FakeAudioDevice::Call::Open, os::AudioStatus::Failed);
    auto refused = Make(true);
    ASSERT_EQ(m_rig.State(), AudioDevice::State::ShutDown);
    EXPECT_EQ(refused->Pump(), DevicePCMPlayer::PumpResult::Nothing);
    EXPECT_TRUE(refused->IsSilentForGood());
}

TEST_F(PlayerOverFakeDevice, EveryHundredthPumpChecksTheDefaultOutput) {
    auto player = Make(true);
    m_rig.Fake().SetDefaultId("headphones");
    for (int pump = 1; pump < DevicePCMPlayer::DefaultCheckPumps; ++pump) player->Pump();
    EXPECT_EQ(m_rig.State(), AudioDevice::State::Running);
    // The hundredth finds the change and asks for the stop at once.
    EXPECT_EQ(player->Pump(), DevicePCMPlayer::PumpResult::StopOutput);
    EXPECT_EQ(m_rig.State(), AudioDevice::State::Failed);
}

// The priority pass, on a player the test fills block by block.
class PriorityPass : public ::testing::Test {
protected:
    void SetUp() override {
        PCMPlayer::SetFormat(22050, true);
        SetPCMPlayerFactory(nullptr);
        m_player = PCMPlayer::Create();
        m_player->StartPlayerTask(m_root);
        m_player->Stop();  // no thread: the test fills
    }
    // The first block links the voices added so far; the sixth is the
    // first pass that sees them.
    void FillUntilThePass() {
        for (int block = 0; block < 6; ++block) m_player->FillBlock();
    }
    std::shared_ptr<RawPcmStream> Voice(std::shared_ptr<RawSound> sound = nullptr) {
        if (!sound)
            sound = std::make_shared<RawSound>(22050, std::vector<std::int8_t>(22050, 10), 0, 0);
        auto voice = RawPcmStream::Create(std::move(sound), 100);
        m_root->AddSubStream(voice);
        return voice;
    }

    std::shared_ptr<PcmStreamMixer> m_root = std::make_shared<PcmStreamMixer>();
    std::unique_ptr<PCMPlayer> m_player;
};

TEST_F(PriorityPass, AdmitsThirtyTwoVoices) {
    std::vector<std::shared_ptr<RawPcmStream>> voices;
    for (int i = 0; i < 40; ++i) voices.push_back(Voice());
    FillUntilThePass();
    const auto active =
        std::count_if(voices.begin(), voices.end(), [](const auto& v) { return v->IsActive(); });
    EXPECT_EQ(active, PCMPlayer::StreamBudget);
}

TEST_F(PriorityPass, AnotherSoundComesBeforeASecondVoiceOfOne) {
    std::vector<std::shared_ptr<RawPcmStream>> fillers;
    for (int i = 0; i < 30; ++i) fillers.push_back(Voice());
    auto shared = std::make_shared<RawSound>(22050, std::vector<std::int8_t>(22050, 10), 0, 0);
    const auto first = Voice(shared);
    const auto second = Voice(shared);
    const auto other = Voice();
    // Newest first in the mixer: other, second, first, then the fillers.
    FillUntilThePass();
    EXPECT_TRUE(other->IsActive());
    EXPECT_TRUE(second->IsActive());
    EXPECT_FALSE(first->IsActive()) << "the sound's second voice in pass order waits";
    for (const auto& filler : fillers) EXPECT_TRUE(filler->IsActive());
    // A voice added between passes is filled at once.
    const auto late = Voice();
    m_player->FillBlock();
    EXPECT_TRUE(late->IsActive());
    EXPECT_EQ(late->Snapshot().position, PCMPlayer::BlockFrames * 256);
}

}  // namespace
}  // namespace mrth::tarnwick
