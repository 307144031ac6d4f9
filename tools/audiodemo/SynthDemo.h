#pragma once
// The synthesiser rendered offline, without a device: filled in the PCM
// player's blocks into a stereo 16-bit recording (the player's 2^23 full
// scale to 16 bits), as the player's task would fill it.

#include <cstdint>
#include <span>
#include <string>

#include "audiocapture/AudioFiles.h"

namespace mrth::tarnwick {
class Archive;
class PcmStream;
}

namespace mrth::test {

// Sets the PCM player's format to 22050 Hz stereo, which the stream's
// voices read; call before making the streams.
void UseOfflineFormat();

// frames frames of the stream, in blocks of the player's size.
[[nodiscard]] PcmRecording RenderStream(tarnwick::PcmStream& stream, std::int64_t frames);

struct SongRendering {
    PcmRecording recording;
    // The frames up to the end of the block in which the song ended.
    std::int64_t songFrames = 0;
    // The loading rounds (the music player's frames) the instruments took.
    std::int32_t loadRounds = 0;
};

// Silence rendered after the song: the voices' last fade.
constexpr std::int64_t SongTailFrames = 22050 / 4;

// A song record played as the client plays it: decoded, its patches and
// their samples loaded through a sound cache (the effects synthesised, the
// Vorbis samples decoded) with the music player's budget of 22050 samples
// a patch and round, the percussion channel on patch 128, then rendered
// once through, with a tail. False, with the reason, when the record, a
// patch or a sample is refused, or the song runs past ten minutes.
[[nodiscard]] bool RenderSong(tarnwick::Archive& effects, tarnwick::Archive& samples,
                              tarnwick::Archive& patches, std::span<const std::uint8_t> record,
                              SongRendering& out, std::string& error);

}  // namespace mrth::test
