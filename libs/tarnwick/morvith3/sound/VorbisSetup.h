#pragma once
// The setup every Vorbis sample of an archive shares (group 0, file 0): one
// bit-packed stream of 4 bits e0 and 4 bits e1 (block sizes 1 << e0 and
// 1 << e1), then the Vorbis I setup header from its codebook count on. The
// channel count is always 1.
//
// As the format has it, the sync pattern of a codebook is skipped, every
// floor is read as floor type 1 and every mapping as type 0 (their type
// fields skipped), a residue of type 0 decodes interleaved and any other
// type as type 1, a lookup type other than 0 and 1 is built as type 2, and
// window and transform types are skipped. Decode checks the rest against
// Vorbis I's limits (codebooks, floors, residues, mappings, modes, block
// exponents 6 to 13 with e0 ≤ e1): the setup is cache input.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tarnwick/morvith3/sound/VorbisCodebook.h"
#include "tarnwick/morvith3/sound/VorbisImdct.h"

namespace mrth::tarnwick {

struct VorbisFloor {
    static constexpr int MaxValues = 65;

    std::int32_t partitions = 0;
    std::array<std::uint8_t, 31> partitionClass{};
    std::array<std::uint8_t, 16> classDimensions{};
    std::array<std::uint8_t, 16> classSubclasses{};
    std::array<std::int16_t, 16> classMasterbook{};
    std::array<std::array<std::int16_t, 8>, 16> subclassBooks{};  // -1: none
    std::int32_t multiplier = 1;
    std::int32_t values = 0;
    std::array<std::int32_t, MaxValues> x{};
    // Made from x: the values in increasing x, and for each value the ones
    // before it in the list nearest below and above it (Vorbis I's
    // low_neighbor and high_neighbor).
    std::array<std::uint8_t, MaxValues> sorted{};
    std::array<std::uint8_t, MaxValues> lowNeighbour{};
    std::array<std::uint8_t, MaxValues> highNeighbour{};
};

struct VorbisResidue {
    bool interleaved = false;  // type 0
    std::int32_t begin = 0;
    std::int32_t end = 0;
    std::int32_t partitionSize = 1;
    std::int32_t classifications = 1;
    std::int32_t classbook = 0;
    std::array<std::array<std::int16_t, 8>, 64> books{};  // per class and pass; -1: none
};

struct VorbisMapping {
    std::int32_t submaps = 1;
    std::int32_t mux = 0;  // the one channel's submap
    std::array<std::uint8_t, 16> submapFloor{};
    std::array<std::uint8_t, 16> submapResidue{};
};

struct VorbisMode {
    bool blockFlag = false;
    std::int32_t mapping = 0;
};

class VorbisSetup {
public:
    static constexpr int MinBlockExponent = 6;
    static constexpr int MaxBlockExponent = 13;

    // Null, with the reason, when the setup breaks the rules above.
    [[nodiscard]] static std::unique_ptr<VorbisSetup> Decode(std::span<const std::uint8_t> bytes,
                                                             std::string& error);

    // flag 0: the short block, 1: the long one.
    [[nodiscard]] std::int32_t BlockSize(int flag) const { return m_blockSize[flag]; }
    [[nodiscard]] const VorbisImdct& Imdct(int flag) const { return *m_imdct[flag]; }
    // The rising window slope of a block's half, blockSize(flag) / 2 floats.
    [[nodiscard]] const float* WindowSlope(int flag) const { return m_slope[flag].data(); }

    [[nodiscard]] const std::vector<VorbisCodebook>& Codebooks() const { return m_codebooks; }
    [[nodiscard]] const std::vector<VorbisFloor>& Floors() const { return m_floors; }
    [[nodiscard]] const std::vector<VorbisResidue>& Residues() const { return m_residues; }
    [[nodiscard]] const std::vector<VorbisMapping>& Mappings() const { return m_mappings; }
    [[nodiscard]] const std::vector<VorbisMode>& Modes() const { return m_modes; }
    [[nodiscard]] int ModeBits() const { return m_modeBits; }
    // The classifications a residue decode of the long block may hold.
    [[nodiscard]] std::size_t MaxClassifications() const { return m_maxClassifications; }

private:
    bool ReadFloor(VorbisBitReader& reader, VorbisFloor& floor, std::string& error) const;
    bool ReadResidue(VorbisBitReader& reader, VorbisResidue& residue, std::string& error) const;
    bool ReadMapping(VorbisBitReader& reader, VorbisMapping& mapping, std::string& error) const;
    bool ReadModes(VorbisBitReader& reader, std::string& error);
    void MakeTables();

    std::array<std::int32_t, 2> m_blockSize{};
    std::array<std::unique_ptr<VorbisImdct>, 2> m_imdct;
    std::array<std::vector<float>, 2> m_slope;
    std::vector<VorbisCodebook> m_codebooks;
    std::vector<VorbisFloor> m_floors;
    std::vector<VorbisResidue> m_residues;
    std::vector<VorbisMapping> m_mappings;
    std::vector<VorbisMode> m_modes;
    int m_modeBits = 0;
    std::size_t m_maxClassifications = 0;
};

}  // namespace mrth::tarnwick
