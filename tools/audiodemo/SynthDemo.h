#pragma once
// The synthesiser rendered offline, without a device: filled in the PCM
// player's blocks into a stereo 16-bit recording (the player's 2^23 full
// scale to 16 bits), as the player's task would fill it.

#include <cstdint>

#include "audiocapture/AudioFiles.h"

namespace mrth::tarnwick {
class PcmStream;
}

namespace mrth::test {

// Sets the PCM player's format to 22050 Hz stereo, which the stream's
// voices read; call before making the streams.
void UseOfflineFormat();

// frames frames of the stream, in blocks of the player's size.
[[nodiscard]] PcmRecording RenderStream(tarnwick::PcmStream& stream, std::int64_t frames);

}  // namespace mrth::test
