/*
 * Builds two cosine sounds and plays them one after the other through a PCM player bound to the
 * given audio output. PlaySound hands a voice maker to PlayVoices, which sets the player's format
 * first, then makes the voices, queues them in one stream and starts the player's task on it. From
 * there the task thread moves from voice to voice while it fills blocks, and the calling thread
 * paces until an atomic flag says the queue has run out. The player is then paused, the output
 * drained and the player stopped, in that order.
 */
#include "audiodemo/SoundDemo.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "audiodemo/ToneDemo.h"
#include "tarnwick/morvith3/sound/AudioOutput.h"
#include "tarnwick/morvith3/sound/pcm_player/DevicePCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"

namespace mrth::test {
namespace {

using namespace tarnwick;

constexpr std::int32_t FullVolume = 255;

// Plays its voices one after the other: the next is linked once the one
// before has unlinked itself. On the player's task thread.
class TakeTurns final : public PcmStream {
public:
    explicit TakeTurns(std::vector<std::shared_ptr<RawPcmStream>> voices)
        : m_voices(std::move(voices)) {}

    std::shared_ptr<PcmStream> FirstSubStream() override { return m_turn; }
    void Fill(std::int32_t* buffer, std::int32_t offset, std::int32_t length) override {
        NextTurn();
        m_turn->Fill(buffer, offset, length);
    }
    void Skip(std::int32_t length) override {
        NextTurn();
        m_turn->Skip(length);
    }
    bool Done() const { return m_done.load(std::memory_order_acquire); }

private:
    // Runs ahead of each fill or skip, so it sees what the previous block left behind. With two
    // voices, the first call links voice 0, a later call that finds the mixer empty links voice 1,
    // and the next empty one sets the flag. An empty voice list sets the flag on the first call.
    void NextTurn() {
        if (m_turn->FirstSubStream()) return;
        if (m_next < m_voices.size()) {
            m_turn->LinkSubStream(m_voices[m_next++]);
        } else {
            m_done.store(true, std::memory_order_release);
        }
    }

    std::vector<std::shared_ptr<RawPcmStream>> m_voices;
    std::size_t m_next = 0;
    std::shared_ptr<PcmStreamMixer> m_turn = std::make_shared<PcmStreamMixer>();
    // Stored on the player's task thread and polled by the thread in PlayVoices, hence the release
    // and acquire pair.
    std::atomic<bool> m_done{false};
};

class OutputPlayers final : public PCMPlayerFactory {
public:
    explicit OutputPlayers(AudioOutput& output) : m_output(output) {}
    std::unique_ptr<PCMPlayer> CreatePlayer() override {
        return std::make_unique<DevicePCMPlayer>(&m_output);
    }

private:
    // Held by reference and passed on to the player by address, so the output must outlive both.
    AudioOutput& m_output;
};

std::shared_ptr<RawSound> Cosine(const SoundSettings& settings, bool pingPong) {
    std::vector<std::int8_t> samples(static_cast<std::size_t>(settings.samples));
    // The phase advance per sample: 441 Hz at 22050 Hz gives 2π/50, so samples 0 and 50 are at
    // +100 and sample 25 is at -100.
    const double step = 2.0 * std::numbers::pi * settings.frequency / PCMPlayer::PlayerRate;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int8_t>(
            std::lround(settings.amplitude * std::cos(step * static_cast<double>(i))));
    }
    return std::make_shared<RawSound>(PCMPlayer::PlayerRate, std::move(samples), 0,
                                      settings.samples, pingPong);
}

}  // namespace

// Two voices, each one first pass and loops further ones: 2 × 32 × 800 = 51200 frames with the
// default settings.
std::int64_t SoundFrames(const SoundSettings& settings) {
    return 2 * std::int64_t{settings.loops + 1} * settings.samples;
}

bool PlaySound(AudioOutput& output, const SoundSettings& settings,
               const std::function<void()>& pace) {
    return PlayVoices(
        output,
        [&settings] {
            std::vector<std::shared_ptr<RawPcmStream>> voices;
            for (const bool pingPong : {false, true}) {
                auto voice = RawPcmStream::Create(Cosine(settings, pingPong), FullVolume);
                voice->SetLoopCount(settings.loops);
                voices.push_back(std::move(voice));
            }
            return voices;
        },
        pace);
}

bool PlayVoices(AudioOutput& output, const VoiceMaker& makeVoices,
                const std::function<void()>& pace) {
    PCMPlayer::SetFormat(PCMPlayer::PlayerRate, true);
    // The factory is installed just for the one Create call, as it refers to this caller's output.
    SetPCMPlayerFactory(std::make_unique<OutputPlayers>(output));
    std::unique_ptr<PCMPlayer> player = PCMPlayer::Create();
    SetPCMPlayerFactory(nullptr);
    auto turns = std::make_shared<TakeTurns>(makeVoices());
    player->StartPlayerTask(turns);
    while (!turns->Done()) pace();
    // No more blocks, not even silent ones: the bus runs dry.
    player->SetPaused(true);
    const bool drained = WaitForOutputToDrain(output, pace);
    // The player is stopped whether or not the drain succeeded; the drain's result is what the
    // caller gets.
    player->Stop();
    return drained;
}

}  // namespace mrth::test
