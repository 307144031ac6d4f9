#pragma once
// Vorbis I bit packing over one packet (or the shared setup), read in place:
// bits come least significant first from each byte in turn. A read past the
// last byte is the end-of-packet condition: the missing bits read as zero,
// and the condition stays until the next Start, every later read giving
// zeros.
//
// The reader keeps up to 64 bits ahead; the bytes it has loaded but not yet
// counted are copies of the bytes that follow, so a later load over them
// changes nothing.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace mrth::tarnwick {

// Vorbis I's ilog: the bits of a value (0 for 0).
[[nodiscard]] inline int VorbisILog(std::uint32_t value) {
    return static_cast<int>(std::bit_width(value));
}

// A refusal's reason, printf-formatted with up to two integers.
[[nodiscard]] std::string VorbisMessage(const char* format, long long a = 0, long long b = 0);

class VorbisBitReader {
public:
    void Start(std::span<const std::uint8_t> bytes) {
        m_next = bytes.data();
        m_end = bytes.data() + bytes.size();
        m_bits = 0;
        m_count = 0;
        m_endOfPacket = false;
    }

    // n in 0..32.
    std::uint32_t ReadBits(int n) {
        const std::uint32_t value = PeekBits(n);
        Consume(n);
        return value;
    }
    std::uint32_t ReadBit() { return ReadBits(1); }

    // The next n bits (n in 0..32) without taking them; zeros past the end,
    // which alone does not end the packet.
    std::uint32_t PeekBits(int n) {
        if (m_count < n) Refill();
        return static_cast<std::uint32_t>(m_bits & Mask(n));
    }

    // Takes n bits (n in 0..32); fewer than n left ends the packet.
    // Answers whether all n were there.
    bool Consume(int n) {
        if (m_count < n) Refill();
        if (m_count < n) {
            m_bits = 0;
            m_count = 0;
            m_next = m_end;
            m_endOfPacket = true;
            return false;
        }
        m_bits >>= n;
        m_count -= n;
        return true;
    }

    // Ends the packet (a codeword that matches no entry).
    void EndPacket() {
        m_bits = 0;
        m_count = 0;
        m_next = m_end;
        m_endOfPacket = true;
    }

    [[nodiscard]] bool EndOfPacket() const { return m_endOfPacket; }
    [[nodiscard]] std::uint64_t BitsLeft() const {
        return static_cast<std::uint64_t>(m_count) +
               8 * static_cast<std::uint64_t>(m_end - m_next);
    }

private:
    static constexpr std::uint64_t Mask(int n) { return (std::uint64_t{1} << n) - 1; }

    void Refill() {
        if (m_end - m_next >= 8) {
            std::uint64_t word;
            std::memcpy(&word, m_next, sizeof word);
            // Little-endian hosts only (x86-64): the first byte is the low one.
            m_bits |= word << m_count;
            const int taken = (64 - m_count) >> 3;
            m_next += taken;
            m_count += taken * 8;
            return;
        }
        while (m_count <= 56 && m_next < m_end) {
            m_bits |= std::uint64_t{*m_next++} << m_count;
            m_count += 8;
        }
    }

    const std::uint8_t* m_next = nullptr;
    const std::uint8_t* m_end = nullptr;
    std::uint64_t m_bits = 0;
    int m_count = 0;
    bool m_endOfPacket = false;
};

}  // namespace mrth::tarnwick
