#pragma once
// Ogg Vorbis streams made in code: tones and any float samples, encoded
// with libvorbisenc, and the page layout of a stream (to cut it into chunks
// at page boundaries).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace mrth::test {

// Interleaved samples in -1..1 as one Ogg Vorbis stream (variable bit rate
// at quality -0.1..1). pagePackets > 0 ends a page after that many audio
// packets (short pages, for streams cut into chunks); 0 leaves the paging
// to libogg. Empty when the encoder refuses the parameters.
std::vector<std::uint8_t> EncodeOggVorbis(std::span<const float> interleaved, int channels,
                                          int rate, float quality = 0.5f, int pagePackets = 0);

// A sine of frequency Hz, seconds long, at amplitude, the same in every
// channel, interleaved.
std::vector<float> ToneSamples(double frequency, double seconds, int rate, int channels,
                               float amplitude);

inline std::vector<std::uint8_t> ToneOgg(double frequency, double seconds, int rate, int channels,
                                         float amplitude) {
    return EncodeOggVorbis(ToneSamples(frequency, seconds, rate, channels, amplitude), channels,
                           rate);
}

// The byte offset of every Ogg page of a stream, in order; stops at the
// first byte that does not start a whole page.
std::vector<std::size_t> OggPageOffsets(std::span<const std::uint8_t> stream);

}  // namespace mrth::test
