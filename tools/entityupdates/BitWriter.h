#pragma once
// Bits written most significant first, as Buffer::readBits reads them.

#include <cstdint>
#include <vector>

namespace mrth::tarnwick::test {

class BitWriter {
public:
    // The low count (1..32) bits of value.
    void writeBits(int count, std::uint32_t value);
    // Pads with zero bits to the next whole byte.
    void align() {
        m_bits = (m_bits + 7) & ~std::uint64_t{7};
        m_widths.push_back(0);
    }
    std::uint64_t bitCount() const { return m_bits; }
    // The bytes so far, the last one padded.
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    // The width of every field written, in order; a 0 marks an alignment.
    const std::vector<std::uint8_t>& fieldWidths() const { return m_widths; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::uint8_t> m_widths;
    std::uint64_t m_bits = 0;
};

}  // namespace mrth::tarnwick::test
