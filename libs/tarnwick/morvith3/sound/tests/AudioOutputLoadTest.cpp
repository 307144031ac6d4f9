// The output under load, as the PCM player will drive it: a producer keeps
// the master bus half full while another thread starts and stops sample
// and streamed voices, over two seconds of rendering. ThreadSanitizer runs
// it too: no race, no deadlock, and no period the bus could not fill.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "AudioOutputRig.h"
#include "audiocapture/AudioAnalysis.h"
#include "tarnwick/morvith3/sound/SampleSource.h"
#include "tarnwick/morvith3/sound/pcm_player/DevicePCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"
#include "vorbissample/VorbisSample.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t HalfBus = 2048;
constexpr int StepMilliseconds = 5;
constexpr int Steps = 400;  // two seconds
// Zero samples can occur where only a tone sounds; silence a period would
// leave is far longer.
constexpr std::size_t GapFrames = 64;

TEST(AudioOutputLoad, ProducerAndVoicesKeepEveryPeriodFilled) {
    test::AudioOutputRig rig;
    ASSERT_TRUE(rig.Start());
    AudioMixer& mixer = rig.Mixer();

    AudioBuffer block(256, 1, 22050);
    for (float& value : block.ChannelData(0)) value = 0.25f;
    block.Commit(256);
    auto sample = std::make_shared<AudioBuffer>(100, 1, 22050);
    for (float& value : sample->ChannelData(0)) value = 0.1f;
    sample->Commit(100);
    auto chunk = std::make_shared<StreamChunk>();
    chunk->bytes = mrth::test::ToneOgg(700.0, 0.3, 22050, 1, 0.3f);
    const auto chunks = std::make_shared<StreamChunks>(StreamChunks{chunk});

    std::atomic<bool> done{false};
    std::thread voices([&] {
        std::mt19937 random(118);
        while (!done.load()) {
            const std::uint32_t choice = random();
            MixerStream& voice = mixer.Voice(choice % 8);
            MixerStream::PlayRequest request;
            request.bus = mixer.MasterBusShared();
            request.target = &mixer.MasterBus();
            request.loops = static_cast<std::int32_t>(choice / 8 % 3);
            if (choice / 32 % 3 == 0) {
                voice.Stop();
            } else if (choice / 32 % 3 == 1) {
                request.source = std::make_shared<SampleSource>(sample);
                voice.Play(request);
            } else {
                request.chunks = chunks;
                voice.Play(request);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    for (int step = 0; step < Steps; ++step) {
        rig.WithDevice([&](WasapiAudioDevice* device) {
            AudioBuffer& ring = *device->Mixer()->MasterBus().Ring();
            while (ring.Readable(0) < HalfBus) {
                AudioBuffer::MixCounts counts;
                for (std::uint32_t c = 0; c < 2; ++c)
                    counts = ring.MixResampled(block, 0, c, false, 1.0f, 0.0f);
                ring.Commit(counts.written);
            }
        });
        rig.Step(StepMilliseconds);
    }
    done.store(true);
    voices.join();
    for (std::size_t i = 0; i < 8; ++i) mixer.Voice(i).Stop();

    const mrth::test::PcmRecording recording = rig.Fake().Recording();
    const mrth::test::FrameSpan sounding = mrth::test::SoundingSpan(recording);
    // Two seconds played, the first period of sound right after the
    // endpoint's opening silence.
    EXPECT_GE(recording.Frames(), 3072u + 44100u - 1024u);
    EXPECT_EQ(sounding.start, 3072u);
    for (const mrth::test::FrameSpan& gap : mrth::test::SilentSpans(recording, GapFrames)) {
        EXPECT_LT(gap.start, sounding.start)
            << "silence at frame " << gap.start << " for " << gap.frames;
    }
}

class RigPlayers final : public PCMPlayerFactory {
public:
    explicit RigPlayers(AudioOutput& output) : m_output(output) {}
    std::unique_ptr<PCMPlayer> CreatePlayer() override {
        return std::make_unique<DevicePCMPlayer>(&m_output);
    }

private:
    AudioOutput& m_output;
};

// The PCM player's task and the MixerWorker while another thread does what
// the logic thread does: adds voices to the effects mixer and removes
// them, requests volumes and flips the pause.
TEST(AudioOutputLoad, PlayerTaskBesideTheLogicThread) {
    test::AudioOutputRig rig;
    ASSERT_TRUE(rig.Start());
    PCMPlayer::SetFormat(22050, true);
    SetPCMPlayerFactory(std::make_unique<RigPlayers>(rig.Output()));
    std::unique_ptr<PCMPlayer> player = PCMPlayer::Create();
    SetPCMPlayerFactory(nullptr);
    auto root = std::make_shared<PcmStreamMixer>();
    auto effects = std::make_shared<PcmStreamMixer>();
    root->AddSubStream(effects);
    player->StartPlayerTask(root);
    ASSERT_TRUE(player->HasTask());

    auto sound = std::make_shared<RawSound>(22050, std::vector<std::int8_t>(3000, 40), 0, 3000);
    std::atomic<bool> done{false};
    std::thread logic([&] {
        std::mt19937 random(121);
        std::vector<std::shared_ptr<RawPcmStream>> playing;
        while (!done.load()) {
            const std::uint32_t choice = random();
            if (choice % 3 != 0 || playing.empty()) {
                auto voice = RawPcmStream::Create(sound, 100);
                voice->SetLoopCount(static_cast<std::int32_t>(choice / 3 % 4) - 1);
                effects->AddSubStream(voice);
                playing.push_back(std::move(voice));
            } else {
                effects->RemoveSubStream(playing.back());
                playing.pop_back();
            }
            if (!playing.empty())
                playing.front()->RequestVolume(static_cast<std::int32_t>(choice % 256));
            player->SetPaused(choice % 11 == 0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        player->SetPaused(false);
    });
    for (int step = 0; step < 200; ++step) rig.Step(StepMilliseconds);
    done.store(true);
    logic.join();
    player->Stop();
    EXPECT_GT(rig.Fake().RecordedFrames(), 3072u);
}

}  // namespace
}  // namespace mrth::tarnwick
