#pragma once
// A code-made RawSound through a real PCM player on a running audio
// output: a cosine of whole cycles (its ends at peaks, so that a ping-pong
// reflection stays smooth), played with a plain loop and then with a
// ping-pong loop, at full volume and the centre pan. Each voice plays a
// whole number of player blocks, so the second follows the first without
// a gap.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace mrth::tarnwick {
class AudioOutput;
class RawPcmStream;
}

namespace mrth::test {

struct SoundSettings {
    double frequency = 441.0;  // 50 samples a cycle at 22050 Hz
    std::int32_t samples = 800;    // 16 cycles
    std::int32_t amplitude = 100;  // of 127
    std::int32_t loops = 31;       // further passes: 32 × 800 frames = 100 blocks a voice
};

// The frames both voices play together.
std::int64_t SoundFrames(const SoundSettings& settings);

// Plays both voices one after the other, calling pace while they play, and
// returns once the sound has left the output. False when the output has no
// running device.
[[nodiscard]] bool PlaySound(tarnwick::AudioOutput& output, const SoundSettings& settings,
                             const std::function<void()>& pace);

using VoiceMaker = std::function<std::vector<std::shared_ptr<tarnwick::RawPcmStream>>()>;

// The voices that makeVoices makes once the PCM player (22050 Hz stereo)
// is set up, played one after the other; returns as PlaySound does.
[[nodiscard]] bool PlayVoices(tarnwick::AudioOutput& output, const VoiceMaker& makeVoices,
                              const std::function<void()>& pace);

}  // namespace mrth::test
