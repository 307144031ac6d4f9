#pragma once
// One Vorbis I codebook of the shared setup: codeword lengths (ordered,
// sparse or full), the canonical codeword assignment, and for lookup types
// 1 and 2 the value vectors built from float32_unpack'ed minimum and delta.
// Decoding reads one codeword bit by bit in effect: a table of the first
// FastBits bits, then a search of the longer codewords.

#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/morvith3/sound/VorbisBitReader.h"

namespace mrth::tarnwick {

// What one setup may make in all its codebooks together: the setup is cache
// input, and a few bytes of ordered lengths can ask for 2^24 entries.
struct VorbisSetupBudget {
    std::uint64_t entries = 0;  // codewords of all codebooks
    std::uint64_t values = 0;   // floats of all value vectors
};

class VorbisCodebook {
public:
    static constexpr int FastBits = 10;
    // Fifty times what libvorbisenc's setups hold (about 5,000 entries and
    // 10,000 values at any rate and quality).
    static constexpr std::uint64_t MaxSetupEntries = 1u << 18;
    static constexpr std::uint64_t MaxSetupValues = 1u << 20;

    // Reads the codebook at the reader's position. False, with the reason,
    // when it breaks Vorbis I's rules or the setup's budget.
    [[nodiscard]] bool Read(VorbisBitReader& reader, VorbisSetupBudget& budget,
                            std::string& error);

    [[nodiscard]] std::int32_t Dimensions() const { return m_dimensions; }
    [[nodiscard]] std::int32_t Entries() const { return m_entries; }
    [[nodiscard]] bool HasValues() const { return !m_values.empty(); }

    // The entry of the next codeword; -1 once the packet has ended (a
    // codeword cut by the end, or bits that match no codeword, end it).
    std::int32_t DecodeScalar(VorbisBitReader& reader) const {
        const std::uint32_t fast = m_fast[reader.PeekBits(FastBits)];
        if (fast != 0) {
            return reader.Consume(static_cast<int>(fast & LengthMask))
                       ? static_cast<std::int32_t>(fast >> LengthBits)
                       : -1;
        }
        return DecodeLong(reader);
    }

    // The value vector (Dimensions() floats) of the next codeword; null once
    // the packet has ended. Only for a codebook with values.
    const float* DecodeVector(VorbisBitReader& reader) const {
        const std::int32_t entry = DecodeScalar(reader);
        if (entry < 0) return nullptr;
        return m_values.data() + static_cast<std::size_t>(entry) *
                                     static_cast<std::size_t>(m_dimensions);
    }

    // The largest r with r^dimensions <= entries (Vorbis I's lookup1_values).
    [[nodiscard]] static std::uint32_t Lookup1Values(std::uint32_t entries,
                                                     std::uint32_t dimensions);
    // Vorbis I's float32_unpack.
    [[nodiscard]] static float Float32Unpack(std::uint32_t bits);

private:
    static constexpr int LengthBits = 6;
    static constexpr std::uint32_t LengthMask = (1u << LengthBits) - 1;

    struct LongCode {
        std::uint32_t code;  // most significant bit first, left-aligned
        std::uint32_t entry;
        std::uint8_t length;
    };

    std::int32_t DecodeLong(VorbisBitReader& reader) const;
    bool ReadLengths(VorbisBitReader& reader, std::vector<std::uint8_t>& lengths,
                     std::string& error);
    bool AssignCodewords(const std::vector<std::uint8_t>& lengths, std::string& error);
    bool ReadLookup(VorbisBitReader& reader, VorbisSetupBudget& budget, std::string& error);

    std::int32_t m_dimensions = 0;
    std::int32_t m_entries = 0;
    // Indexed by the next FastBits bits as read: entry << LengthBits | length,
    // 0 when the codeword is longer (or there is none).
    std::vector<std::uint32_t> m_fast;
    // Codewords longer than FastBits, by code.
    std::vector<LongCode> m_long;
    // Entries × dimensions floats; empty for lookup type 0.
    std::vector<float> m_values;
};

}  // namespace mrth::tarnwick
