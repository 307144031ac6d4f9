#pragma once
// The packets libvorbisenc makes of code-made samples: the three headers
// and the audio packets with their granule positions, and the Ogg stream
// that carries them.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace mrth::test {

struct VorbisPacket {
    std::vector<std::uint8_t> bytes;
    std::int64_t granule = 0;
    std::int64_t number = 0;
    bool endOfStream = false;
};

struct VorbisPackets {
    // Identification, comment and setup.
    std::array<VorbisPacket, 3> headers;
    std::vector<VorbisPacket> audio;
};

// Interleaved samples in -1..1 at quality -0.1..1 (variable bit rate).
// False when the encoder refuses the parameters.
[[nodiscard]] bool EncodeVorbisPackets(std::span<const float> interleaved, int channels, int rate,
                                       float quality, VorbisPackets& out);

// The packets as one Ogg stream: the headers on pages of their own, then
// the audio, a page ending after pagePackets packets when pagePackets > 0
// (else where libogg ends them).
[[nodiscard]] std::vector<std::uint8_t> PageVorbisPackets(const VorbisPackets& packets,
                                                          int pagePackets);

}  // namespace mrth::test
