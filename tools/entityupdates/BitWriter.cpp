/*
 * Appends values to a byte list bit by bit, each byte filled from its top bit down and added as
 * zero when the bit position first reaches it.
 */
#include "entityupdates/BitWriter.h"

namespace mrth::tarnwick::test {

void BitWriter::writeBits(int count, std::uint32_t value) {
    m_widths.push_back(static_cast<std::uint8_t>(count));
    for (int bit = count - 1; bit >= 0; --bit) {
        const std::uint64_t byte = m_bits >> 3;
        if (byte >= m_bytes.size()) m_bytes.push_back(0);
        if ((value >> bit) & 1) m_bytes[byte] |= static_cast<std::uint8_t>(0x80 >> (m_bits & 7));
        ++m_bits;
    }
}

}  // namespace mrth::tarnwick::test
