/*
 * Turns variable-width integers and raw bytes into writes on one buffer, whose written prefix take
 * copies out.
 */
#include "entityupdates/BlockWriter.h"

namespace mrth::tarnwick::test {

void BlockWriter::unsignedSmart(std::int32_t value) {
    // The offset marks the two-byte form: 200 goes out as 0x80C8, while 127 stays one byte.
    if (value >= 0 && value < 128)
        m_buffer.writeByte(value);
    else
        m_buffer.writeShort(value + 0x8000);
}

void BlockWriter::smartInt(std::int32_t value) {
    // The short 0x7FFF is taken by -1, so the value 0x7FFF itself needs the four-byte form.
    if (value == -1)
        m_buffer.writeShort(0x7FFF);
    else if (value >= 0 && value < 0x7FFF)
        m_buffer.writeShort(value);
    else
        m_buffer.writeInt(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(value) | 0x80000000u));
}

void BlockWriter::bytes(const std::vector<std::uint8_t>& values) {
    m_buffer.appendBytes(values.data(), values.size());
}

std::vector<std::uint8_t> BlockWriter::take() const {
    return {m_buffer.data(), m_buffer.data() + m_buffer.position()};
}

}  // namespace mrth::tarnwick::test
