#pragma once
// What the loading stages call of the audio code: the output, the PCM
// player, the sound-effect and music loaders and the mixer inputs.
//
// The bodies here are the seam until the audio library (and its SDL2
// output) exists: they do nothing.

#include <cstdint>

namespace mrth::tarnwick {

class Archive;

class AudioServices {
public:
    static constexpr std::int32_t SampleRate = 22050;

    virtual ~AudioServices() = default;

    // The output at sampleRate, stereo or mono.
    virtual void setupOutput(std::int32_t, bool) {}
    // The PCM player, the loaders over the sound-effect, music-sample and
    // music-patch archives, and the mixer inputs.
    virtual void createPlayers(Archive&, Archive&, Archive&) {}
};

}  // namespace mrth::tarnwick
