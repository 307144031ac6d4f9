#pragma once
// Decodes the audio packets of one Vorbis sample in order, as Vorbis I does
// for one channel: mode and window flags, floor type 1, the residues, the
// inverse MDCT, the window and the overlap with the block before. Each
// packet yields the samples from the previous block's centre to its own
// (none for the first packet). The bit reader, the work vectors and the
// previous block live here, one decoder per sample being decoded.
//
// Packets are cache input: a read past a packet's end ends it (its floor
// then reads as unused, its residue stops where it was), and a packet
// whose mode cannot be read yields nothing and leaves the state as it was.

#include <cstdint>
#include <span>
#include <vector>

#include "tarnwick/morvith3/sound/VorbisBitReader.h"
#include "tarnwick/morvith3/sound/VorbisSetup.h"

namespace mrth::tarnwick {

class VorbisPacketDecoder {
public:
    // The setup outlives the decoder.
    explicit VorbisPacketDecoder(const VorbisSetup& setup);

    // The packet's samples, valid until the next call.
    std::span<const float> Decode(std::span<const std::uint8_t> packet);

private:
    // False: the floor is unused (the block is silent).
    bool DecodeFloor(const VorbisFloor& floor);
    void RenderFloor(const VorbisFloor& floor, std::int32_t half, float* out);
    void DecodeResidue(const VorbisResidue& residue, std::int32_t half, float* out);

    const VorbisSetup& m_setup;
    VorbisBitReader m_reader;
    std::vector<float> m_block;     // this block: coefficients, then its n samples
    std::vector<float> m_previous;  // the block before, windowed
    std::vector<float> m_scratch;
    std::vector<float> m_result;
    std::vector<std::int32_t> m_floorCurve;
    std::vector<std::int32_t> m_classes;
    std::int32_t m_floorY[VorbisFloor::MaxValues] = {};
    std::int32_t m_finalY[VorbisFloor::MaxValues] = {};
    bool m_step2[VorbisFloor::MaxValues] = {};
    std::int32_t m_previousSize = 0;  // 0 before the first packet
    std::int32_t m_previousRightLength = 0;
    bool m_previousSilent = false;
};

}  // namespace mrth::tarnwick
