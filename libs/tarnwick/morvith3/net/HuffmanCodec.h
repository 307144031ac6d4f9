#pragma once
// The chat text codec: a text travels as its CP1252 byte count (one byte
// below 128, else two bytes + 0x8000) followed by each byte's Huffman code,
// most significant bit first, the last byte padded with zero bits. Codes are
// assigned from a lengths file (one code length per CP1252 byte) by a fixed
// rule, so that client and server agree bit for bit.
//
// Lives on the logic thread.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/morvith3/net/CacheFileSource.h"

namespace mrth::tarnwick {

class Buffer;

class HuffmanCodec {
public:
    static constexpr std::size_t MaxSymbols = 256;
    static constexpr unsigned MaxCodeBits = 32;
    // Texts from this many CP1252 bytes on have no count and are not sent.
    static constexpr std::size_t MaxTextBytes = 32767;

    // Not loaded: encode and decode refuse.
    HuffmanCodec() = default;
    // Built at once from the lengths file (from its position to its end).
    explicit HuffmanCodec(Buffer& lengthsFile);
    // Loaded on first use from the source (see ensureLoaded).
    explicit HuffmanCodec(std::unique_ptr<CacheFileSource> source);

    // Builds the codes and the decoding tree from the lengths. Refuses, and
    // leaves the codec unloaded, a file of more than 256 lengths or with no
    // code, a length above 32, and lengths that are not a prefix code (a code
    // would run through or onto another); the first refusal is logged.
    bool build(std::span<const std::uint8_t> lengths);
    bool build(Buffer& lengthsFile);

    // True when the codes exist. A codec with a source otherwise asks it for
    // the file and builds from it once it arrives; a refused file is not
    // asked for again.
    [[nodiscard]] bool ensureLoaded();
    bool isLoaded() const { return !m_steps.empty(); }

    // Writes text (UTF-8, taken as CP1252 as Buffer::writeString does) and
    // returns the bytes written. Bytes without a code are left out. Writes
    // nothing and returns 0 when the codec is not loaded, when the text has
    // more than MaxTextBytes bytes, or when the buffer lacks the room (which
    // sets its overrun flag).
    std::uint64_t encode(Buffer& buffer, std::string_view text);

    // Reads one text into text (UTF-8). False, with text empty and the
    // position where it was, when the codec is not loaded, or when the bits
    // leave the decoding tree or run past the buffer's readable end before
    // the count is reached; true otherwise, with the position after the last
    // byte a bit was taken from.
    [[nodiscard]] bool decode(Buffer& buffer, std::string& text);

    // The code of a byte, left-aligned (its first bit is bit 31), and its
    // length in bits (0: no code).
    std::uint32_t code(std::uint8_t byte) const { return m_codes[byte]; }
    unsigned codeLength(std::uint8_t byte) const { return m_lengths[byte]; }

private:
    static constexpr std::int32_t NoStep = -0x7FFFFFFF;

    bool refuse(const char* reason);

    std::unique_ptr<CacheFileSource> m_source;
    bool m_refused = false;
    // By CP1252 byte; 0 for a byte without a code.
    std::array<std::uint32_t, MaxSymbols> m_codes{};
    std::array<std::uint8_t, MaxSymbols> m_lengths{};
    // The decoding tree as one step per node and bit: entry 2n + b is the
    // node a bit b leads to from node n, ~s when that is a leaf of symbol s,
    // or NoStep when the bit leaves the tree. Node 0 is the root.
    std::vector<std::int32_t> m_steps;
    std::string m_scratch;  // CP1252 bytes of the text at hand
};

}  // namespace mrth::tarnwick
