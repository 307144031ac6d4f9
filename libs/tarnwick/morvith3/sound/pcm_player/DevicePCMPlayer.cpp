/*
 * Turns the base player's integer blocks into float and mixes them into the device's master ring.
 * Update calls Pump, which under the device mutex reads the device's state and, while it runs
 * unpaused, alternates FillBlock and MixBlockInto until the ring is half full. Pump only reports
 * that the output needs starting or stopping; Update does that once the mutex is released. The two
 * float blocks are scratch space, overwritten in each round.
 */
#include "tarnwick/morvith3/sound/pcm_player/DevicePCMPlayer.h"

#include <bit>
#include <mutex>

#include "tarnwick/morvith3/sound/AudioLocks.h"
#include "tarnwick/morvith3/sound/AudioMixer.h"
#include "tarnwick/morvith3/sound/AudioOutput.h"
#include "tarnwick/morvith3/sound/WasapiAudioDevice.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t MaxSample = 8388607;
constexpr std::int32_t MinSample = -8388608;

// A mixed sample as a float: beyond 24 bits it is clamped first.
inline float ToFloat(std::int32_t x, float scale) {
    // The sum is taken in 64 bits so that values near the 32-bit limits don't overflow. It shifts
    // down to 0 exactly for -8388608 to 8388607; 8388608 gives 16777216 >> 24 = 1 and is clamped
    // to 8388607.
    if (((static_cast<std::int64_t>(x) + 0x800000) >> 24) != 0) x = x >= 0 ? MaxSample : MinSample;
    return static_cast<float>(x) * scale;
}

}  // namespace

float DevicePCMPlayer::SampleScale() {
    return std::bit_cast<float>(std::uint32_t{0x34000001});
}

DevicePCMPlayer::DevicePCMPlayer(AudioOutput* output)
    : m_output(output),
      m_stereoBlock(BlockFrames, 2, PlayerRate),
      m_monoBlock(BlockFrames, 1, PlayerRate) {
    // Both hold a whole block, always: the pump writes them from frame 0.
    m_stereoBlock.Commit(BlockFrames);
    m_monoBlock.Commit(BlockFrames);
}

DevicePCMPlayer::~DevicePCMPlayer() {
    // The base destructor stops the task too, but by then the blocks and this Update override are
    // gone.
    StopTask();
}

void DevicePCMPlayer::Open(std::int32_t) {
    if (m_output != nullptr) static_cast<void>(m_output->Start());
}

void DevicePCMPlayer::Close() {
    if (m_output != nullptr) m_output->Stop();
}

std::int32_t DevicePCMPlayer::QueuedFrames() {
    std::lock_guard lock(AudioDeviceMutex());
    return QueuedFramesLocked(m_output != nullptr ? m_output->GetDeviceHandle().Device() : nullptr);
}

std::int32_t DevicePCMPlayer::QueuedFramesLocked(WasapiAudioDevice* device) const {
    if (device == nullptr || device->Mixer() == nullptr) return 0;
    return static_cast<std::int32_t>(device->Mixer()->MasterBus().Ring()->Readable(0));
}

void DevicePCMPlayer::Update() {
    switch (Pump()) {
        case PumpResult::StopOutput:
            if (m_output != nullptr) m_output->Stop();
            break;
        case PumpResult::StartOutput:
            if (m_output != nullptr) static_cast<void>(m_output->Start());
            break;
        case PumpResult::Nothing:
            break;
    }
}

DevicePCMPlayer::PumpResult DevicePCMPlayer::Pump() {
    std::lock_guard lock(AudioDeviceMutex());
    WasapiAudioDevice* const device =
        m_output != nullptr ? m_output->GetDeviceHandle().Device() : nullptr;
    if (++m_updateCounter >= DefaultCheckPumps) {
        m_updateCounter = 0;
        // Comes before GetState, so that a state it changes is acted on in this same pump.
        if (device != nullptr) device->CheckDefaultDevice();
    }
    // No output at all: nothing will ever be heard.
    if (m_output == nullptr) m_silentForGood.store(true, std::memory_order_release);
    // Also the way out with a null output, where Update ignores the result.
    if (device == nullptr) return PumpResult::StartOutput;
    const AudioDevice::State state = device->GetState();
    // A device that did not open stays shut down until the output stops.
    m_silentForGood.store(m_output == nullptr || state == AudioDevice::State::ShutDown,
                          std::memory_order_release);
    if (state == AudioDevice::State::Failed) return PumpResult::StopOutput;
    // While paused no block is filled, so the streams hold their positions.
    if (state != AudioDevice::State::Running || IsPaused()) return PumpResult::Nothing;
    AudioMixer* const mixer = device->Mixer();
    if (mixer == nullptr) return PumpResult::Nothing;
    AudioBuffer& ring = *mixer->MasterBus().Ring();
    const auto target = static_cast<std::int32_t>(ring.CapacityFrames() / 2);
    // Measured again after each block, since 256 frames at 22050 Hz take up a different number at
    // the ring's rate, about 557 at 48000 Hz. The last block can carry the ring past the target.
    while (QueuedFramesLocked(device) < target) {
        FillBlock();
        MixBlockInto(ring);
    }
    return PumpResult::Nothing;
}

void DevicePCMPlayer::MixBlockInto(AudioBuffer& ring) {
    const float scale = SampleScale();
    const std::span<const std::int32_t> mixed = MixBuffer();
    AudioBuffer& block = IsStereo() ? m_stereoBlock : m_monoBlock;
    if (IsStereo()) {
        float* const left = block.ChannelData(0).data();
        float* const right = block.ChannelData(1).data();
        for (std::int32_t j = 0; j < BlockFrames; ++j) {
            left[j] = ToFloat(mixed[2 * static_cast<std::size_t>(j)], scale);
            right[j] = ToFloat(mixed[2 * static_cast<std::size_t>(j) + 1], scale);
        }
    } else {
        float* const out = block.ChannelData(0).data();
        for (std::int32_t j = 0; j < BlockFrames; ++j)
            out[j] = ToFloat(mixed[static_cast<std::size_t>(j)], scale);
    }
    // A mono block feeds both channels; pan 0 puts each at -3 dB.
    AudioBuffer::MixCounts counts;
    // Ring channels that the block lacks read its channel 0. The commit comes once, after the last
    // channel has been mixed.
    for (std::uint32_t c = 0; c < ring.Channels(); ++c) {
        counts = ring.MixResampled(block, block.HasChannel(c) ? c : 0, c, false, 1.0f, 0.0f);
    }
    ring.Commit(counts.written);
}

}  // namespace mrth::tarnwick
